// Credits tests' locale tables: the game's own, or one written for the test with a credits text of our choosing.
#pragma once

#include "LogCapture.h"
#include "resource/LocaleManager.h"
#include "resource/ResourceData.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

namespace credits_test {

// The game's locale table is put back when the fixture goes.
class LocaleTable {
public:
    ~LocaleTable()
    {
        if (!replaced)
            return;
        kel::LocaleManager& locale = kel::LocaleManager::instance();
        locale.Load();
        locale.SetLanguage("English");
    }

    // An English table holding only str_credits (none with the text null), made by the game's table writer.
    bool useCredits(const char* credits)
    {
        const char* game = std::getenv("VDR_GAME_DIR");
        if (!game)
            return false;
        const std::string folder = testing_support::MakeTempFolder("credits_locale");
        const std::string source = folder + "/strings.tsv", table = folder + "/MTF_1.0";
        {
            std::ofstream out(source, std::ios::binary);
            out << "key\tEnglish\nwindow_name\tVendrilla\n";
            if (credits)
                out << "str_credits\t" << credits << "\n";
        }
        const std::string command =
            "'" + std::string(game) + "/../tools/mtf/mtf_writer' '" + source + "' '" + table + "'";
        if (std::system(command.c_str()) != 0)
            return false;
        std::unique_ptr<kel::ResourceData> stream(kel::ResourceData::OpenFile(table.c_str()));
        kel::LocaleManager& locale = kel::LocaleManager::instance();
        replaced = true;
        return locale.Load(stream.get()) && locale.SetLanguage("English");
    }

private:
    bool replaced = false;
};

} // namespace credits_test
