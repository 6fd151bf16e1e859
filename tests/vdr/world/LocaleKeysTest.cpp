// The name key tables: their edges and every key they give present in the game's locale table in each language.
#include "resource/LocaleManager.h"
#include "resource/ResourceData.h"
#include "world/LocaleKeys.h"

#include <gtest/gtest.h>

#include <cctype>
#include <climits>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

namespace {

// Each 16-bit unit is cut down to one char, which is lossless only for plain ASCII. It is used on
// keys, never on translated text.
std::string Narrow(const std::u16string& s) { return std::string(s.begin(), s.end()); }

TEST(LocaleKeysTest, TablesAndTheirEdges)
{
    // Wrapping the function lets one row shape cover every table, though a failure message prints
    // only the code and not which table was called.
    struct Case {
        std::function<std::u16string(int32_t)> table;
        int32_t code;
        const char* key;
    };
    // Rows sit on both sides of the range ends. Collection tables answer "error" outside their
    // range, as for 0 and 18, while the entity and achievement tables answer an empty string. Keys
    // are compared letter for letter, so spellings such as "houskeeper" must stay as they are.
    const Case cases[] = {
        {vdr::getEntityNameKey, 1, "$animal_chicken"},
        {vdr::getEntityNameKey, 8, ""},
        {vdr::getEntityNameKey, 11, "$animal_info_mole_hard_head"},
        {vdr::getEntityNameKey, 12, ""},
        {vdr::getEntityNameKey, 100, "$build_well"},
        {vdr::getEntityNameKey, 112, "$build_mixer"},
        {vdr::getEntityNameKey, 184, "$build_grill"},
        {vdr::getEntityNameKey, 185, ""},
        {vdr::getEntityNameKey, 204, "$trans_car"},
        {vdr::getEntityNameKey, 205, "$trans_plane"},
        {vdr::getEntityNameKey, 210, ""},
        {vdr::getEntityNameKey, 301, "$item_chicken"},
        {vdr::getEntityNameKey, 306, ""},
        {vdr::getEntityNameKey, 325, "$item_grill"},
        {vdr::getEntityNameKey, 327, "$item_"},
        {vdr::getEntityNameKey, 329, ""},
        {vdr::getEntityNameKey, 400, "$item_money"},
        {vdr::getEntityNameKey, 401, "$item_food"},
        {vdr::getEntityNameKey, 402, "$item_food"},
        {vdr::getEntityNameKey, 403, ""},
        {vdr::getEntityNameKey, -1, ""},
        {vdr::getEntityNameKey, INT_MIN, ""},
        {vdr::getCollectionNameKey, 0, "error"},
        {vdr::getCollectionNameKey, 1, "$collection_resource"},
        {vdr::getCollectionNameKey, 17, "$collection_fisher"},
        {vdr::getCollectionNameKey, 18, "error"},
        {vdr::getCollectionNameKey, INT_MIN, "error"},
        {vdr::getCollectionDescrKey, 11, "$ideal_farm_collection_about"},
        {vdr::getCollectionDescrKey, 18, "error"},
        {vdr::getCollectionItemNameKey, 0, "error"},
        {vdr::getCollectionItemNameKey, 1, "$collection_resources_coal"},
        {vdr::getCollectionItemNameKey, 50, "$collection_houskeeper_cleaner"},
        {vdr::getCollectionItemNameKey, 70, "$collection_sprint_maypole"},
        {vdr::getCollectionItemNameKey, 85, "$collection_fisher_bait"},
        {vdr::getCollectionItemNameKey, 86, "error"},
        {vdr::getAchievementNameKey, 0, "$ach_airborne"},
        {vdr::getAchievementNameKey, 33, "$ach_zoos_best_friend"},
        {vdr::getAchievementDescrKey, 6, "$ach_entreprneur_descr"},
        {vdr::getAchievementNameKey, 34, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Narrow(c.table(c.code)), c.key) << c.code;
}

TEST(LocaleKeysTest, EveryKeyIsInTheLocaleTableInEachLanguage)
{
    kel::LocaleManager locale;
    std::unique_ptr<kel::ResourceData> table(
        kel::ResourceData::OpenFile((std::string(std::getenv("VDR_GAME_DIR")) + "/store/MTF_1.0").c_str()));
    ASSERT_TRUE(locale.Load(table.get()));
    std::vector<std::string> keys;
    // The sweep deliberately runs across the gaps between entity ranges; the empty keys it
    // collects are skipped later.
    for (int32_t uid = 0; uid < 520; ++uid)
        keys.push_back(Narrow(vdr::getEntityNameKey(uid)));
    // Collections and their items count from 1, whereas achievements count from 0. Starting at 0
    // here would add "error", which fails the '$' check.
    for (int32_t id = 1; id <= 17; ++id) {
        keys.push_back(Narrow(vdr::getCollectionNameKey(id)));
        keys.push_back(Narrow(vdr::getCollectionDescrKey(id)));
    }
    for (int32_t id = 1; id <= 85; ++id)
        keys.push_back(Narrow(vdr::getCollectionItemNameKey(id)));
    for (int32_t i = 0; i <= 33; ++i) {
        keys.push_back(Narrow(vdr::getAchievementNameKey(i)));
        keys.push_back(Narrow(vdr::getAchievementDescrKey(i)));
    }
    // With fewer than two languages the loop below would prove little about translations.
    ASSERT_GE(locale.GetLanguages().size(), 2u);
    for (const std::string& language : locale.GetLanguages()) {
        ASSERT_TRUE(locale.SetLanguage(language));
        for (const std::string& key : keys) {
            if (key.empty())
                continue;
            // The leading '$' marks a key and is dropped for the lookup, so "$build_well" is
            // looked up as "build_well". The bare "$item_" is not empty, so it needs an entry
            // "item_" as well.
            ASSERT_EQ(key[0], '$');
            const std::string text = locale.GetString(key.substr(1));
            EXPECT_EQ(text.find("Not_Found:"), std::string::npos) << language << " " << key;
            EXPECT_FALSE(text.empty()) << language << " " << key;
        }
    }
}

// The tutorials call each building by the name its hint and board show: a building whose shown name is not its
// key's word (the "mixer" is a "Feed mill") is never called by that word in a tutorial text.
TEST(LocaleKeysTest, TutorialsCallBuildingsByTheNameTheirHintsShow)
{
    kel::LocaleManager locale;
    std::unique_ptr<kel::ResourceData> table(
        kel::ResourceData::OpenFile((std::string(std::getenv("VDR_GAME_DIR")) + "/store/MTF_1.0").c_str()));
    ASSERT_TRUE(locale.Load(table.get()));
    // Only the first listed language is checked, since the words compared come from the keys
    // themselves.
    ASSERT_TRUE(locale.SetLanguage(locale.GetLanguages().front()));
    auto lower = [](std::string text) {
        // The cast matters for text beyond ASCII: passing a negative char to tolower is undefined.
        for (char& c : text)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return text;
    };
    // Matches whole words only: "well" is found in "the well." but not in "farewell". After a
    // rejected hit the search resumes one character on, so a later proper match is still found.
    auto hasWord = [](const std::string& text, const std::string& word) {
        for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) {
            const bool before = at == 0 || !std::isalpha(static_cast<unsigned char>(text[at - 1]));
            const size_t end = at + word.size();
            const bool after = end >= text.size() || !std::isalpha(static_cast<unsigned char>(text[end]));
            if (before && after)
                return true;
        }
        return false;
    };
    std::vector<std::string> tutorials;
    for (int tutorial = 1; tutorial <= 7; ++tutorial)
        for (int step = 1; step <= 60; ++step) {
            const std::string text = locale.GetString("tutorial_" + std::to_string(tutorial) + "_" + std::to_string(step));
            // Not every tutorial has 60 steps, so numbers without text are left out. The size
            // check below makes sure that enough real texts remain.
            if (!text.empty() && text.find("Not_Found:") == std::string::npos)
                tutorials.push_back(lower(text));
        }
    ASSERT_GT(tutorials.size(), 20u);
    size_t checked = 0;
    for (int32_t uid = 0; uid < 520; ++uid) {
        const std::string key = Narrow(vdr::getEntityNameKey(uid));
        if (key.rfind("$build_", 0) != 0)
            continue;
        // Seven is the length of "$build_". Only the part up to the next underscore is kept, and a
        // key without one keeps its whole remainder.
        std::string word = key.substr(7);
        word = word.substr(0, word.find('_'));
        // A building whose shown name contains the word may be called by it. For "mixer", shown as
        // "Feed mill", the word is absent, so every tutorial text is searched for it.
        if (hasWord(lower(locale.GetString(key.substr(1))), word))
            continue;
        ++checked;
        for (const std::string& text : tutorials)
            EXPECT_FALSE(hasWord(text, word)) << "\"" << word << "\" in: " << text;
    }
    // If every building were skipped above, the test would pass without having compared anything.
    EXPECT_GT(checked, 0u) << "some building is shown by another name than its key's";
}

} // namespace
