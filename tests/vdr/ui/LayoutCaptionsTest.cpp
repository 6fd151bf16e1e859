// The store's layouts: every "$key" caption or label text they carry has its text in the game's locale table in each language.
#include "resource/LocaleManager.h"
#include "resource/ResourceData.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>

namespace {

// Collects the caption keys of all .ui files below store/gui, then looks each one up in every
// language of the loaded table. The keys are kept in a set, so one used by many layouts is looked
// up once per language.
TEST(LayoutCaptionsTest, EveryCaptionKeyOfTheStoresLayoutsIsInTheLocaleTable)
{
    const std::string game = std::getenv("VDR_GAME_DIR");
    kel::LocaleManager locale;
    std::unique_ptr<kel::ResourceData> table(kel::ResourceData::OpenFile((game + "/store/MTF_1.0").c_str()));
    ASSERT_TRUE(locale.Load(table.get()));

    std::set<std::string> keys;
    // Group 2 is the key without its "$", and \1 demands the matching closing tag:
    // "<text>$empty_name</text>" gives empty_name. An element holding anything besides the key
    // does not match.
    const std::regex key(R"(<(caption|text)>\$([A-Za-z0-9_]+)</\1>)");
    for (const auto& entry : std::filesystem::recursive_directory_iterator(game + "/store/gui")) {
        if (entry.path().extension() != ".ui")
            continue;
        std::ifstream file(entry.path());
        std::stringstream text;
        text << file.rdbuf();
        const std::string layout = text.str();
        for (std::sregex_iterator it(layout.begin(), layout.end(), key), end; it != end; ++it)
            keys.insert((*it)[2]);
    }
    // Without keys or languages the loops below would check nothing and still pass.
    ASSERT_FALSE(keys.empty());
    ASSERT_GE(locale.GetLanguages().size(), 2u);
    for (const std::string& language : locale.GetLanguages()) {
        ASSERT_TRUE(locale.SetLanguage(language));
        for (const std::string& k : keys) {
            const std::string text = locale.GetString(k);
            EXPECT_EQ(text.find("Not_Found:"), std::string::npos) << language << " $" << k;
            EXPECT_FALSE(text.empty()) << language << " $" << k;
        }
    }
}

} // namespace
