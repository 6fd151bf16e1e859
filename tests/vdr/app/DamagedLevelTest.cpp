// The real program from a copy of its folder whose level script or creatures' AI script is cut short: the level is
// refused with a notice and the player is back on the planet menu the level was started from.
#include "LogCapture.h"
#include "ProgramWalk.h"

#include "win32/dialogs.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using level_driver::LevelDriver;
using namespace program_walk;

// Links every entry of `from` into `to`, except along the way to `damaged` (a path under `from`), where folders are
// made and the file itself is written as the first half of the original.
void Mirror(const fs::path& from, const fs::path& to, const fs::path& damaged)
{
    fs::create_directories(to);
    for (const fs::directory_entry& entry : fs::directory_iterator(from)) {
        const fs::path target = to / entry.path().filename();
        const std::string rest = fs::relative(damaged, entry.path()).string();
        if (entry.path() == damaged) {
            const std::string text = testing_support::ReadFile(entry.path().string());
            std::ofstream(target, std::ios::binary) << text.substr(0, text.size() / 2);
        } else if (entry.is_directory() && rest.compare(0, 2, "..") != 0) {
            Mirror(entry.path(), target, damaged);
        } else {
            fs::create_symlink(entry.path(), target);
        }
    }
}

// The game started from a copy whose script is cut in half; level_02 chosen on the planet, and chosen again.
void RefusedFromThePlanet(const char* script)
{
    const std::string game = std::getenv("VDR_GAME_DIR");
    {
        const fs::path copy = fs::path(testing_support::MakeTempFolder("damaged_level")) / "game";
        Mirror(game, copy, fs::path(game) / script);
        ASSERT_LT(fs::file_size(copy / script), fs::file_size(fs::path(game) / script));

        Notices notices;
        testing_support::LogCapture log;
        ::setenv("VDR_GAME_DIR", copy.c_str(), 1);
        {
            LevelDriver driver;
            const bool started = driver.startUp();
            ::setenv("VDR_GAME_DIR", game.c_str(), 1);
            ASSERT_TRUE(started);
            driver.screens()->benchmarkFrames = 2;
            ASSERT_TRUE(StepUntilState(driver, vdr::SCREEN_MAIN_MENU, 1200));
            vdr::ProfileManager& profile = vdr::ProfileManager::instance();
            if (!profile.current) {
                ASSERT_TRUE(profile.createProfile(u"Player"));
            }
            // A player who finished the first level and saw the planet's tour: the quest button opens level_02.
            vdr::LevelRecord* first = profile.findLevelByLid(1);
            vdr::LevelRecord* second = profile.findLevelByLid(2);
            ASSERT_TRUE(first && second);
            first->flags |= vdr::LevelRecord::FLAG_OPEN | vdr::LevelRecord::FLAG_COMPLETED;
            second->flags |= vdr::LevelRecord::FLAG_OPEN;
            profile.hintShown[9] = 1;
            driver.screens()->mainMenuScreen->onActivate();
            ASSERT_NO_FATAL_FAILURE(MainMenuSlidIn(driver));
            ASSERT_NO_FATAL_FAILURE(ClickInCurrentMenu(driver, "continue_game"));
            ASSERT_NO_FATAL_FAILURE(ClickOnPlanet(driver, "quest_1"));
            EXPECT_EQ(profile.currentLevel, static_cast<int32_t>(second->index));

            // No level with no goals or brainless creatures: the notice, then the planet menu again.
            ASSERT_TRUE(StepUntilPastLoading(driver, [&] { return notices.count("This level cannot be played") > 0; },
                                             600));
            EXPECT_EQ(log.count("did not load"), 1);
            EXPECT_EQ(log.count(std::string("refused: '") + script + "' did not load"), 1);
            ASSERT_NO_FATAL_FAILURE(WaitForMenu(driver, "planet_menu"));
            EXPECT_EQ(driver.screens()->GetState(), vdr::SCREEN_PLANET_MENU);
            EXPECT_EQ(driver.level(), nullptr);
            EXPECT_EQ(notices.count("This level cannot be played"), 1);
            // The planet goes on: its quest button tries the level again, and is refused again.
            ASSERT_NO_FATAL_FAILURE(ClickOnPlanet(driver, "quest_1"));
            ASSERT_TRUE(StepUntilPastLoading(driver, [&] { return notices.count("This level cannot be played") > 1; },
                                             600));
            ASSERT_NO_FATAL_FAILURE(WaitForMenu(driver, "planet_menu"));
            EXPECT_EQ(driver.level(), nullptr);
        }
        ::setenv("VDR_GAME_DIR", game.c_str(), 1);
    }
}

TEST(DamagedLevelTest, ALevelWhoseScriptDoesNotLoadIsRefusedAndThePlayerIsBackOnThePlanet)
{
    RefusedFromThePlanet("store/scripts/levels/level_02.lua");
}

TEST(DamagedLevelTest, ALevelWhoseCreaturesAIDoesNotLoadIsRefusedAndThePlayerIsBackOnThePlanet)
{
    RefusedFromThePlanet("store/scripts/ai/animals.lua");
}

} // namespace
