// The whole story played headless at 800 x 600 through the real program's message path on the manual clock: a new
// player made in the main menu, every level started from the planet menu, a hub or the world map and won through the
// developer's skip cheat, every opening cutscene clicked through its lines (one skipped), a flight to a hub, and after
// the last level the outro, the last cutscene and the planet menu with its final help; the cutscenes in story order,
// no error line.
#include "CutsceneLines.h"
#include "LevelDriver.h"
#include "ProgramWalk.h"

#include "gui/Edit.h"
#include "gui/List.h"
#include "gui/Window.h"
#include "profile/ProfileManager.h"
#include "resource/MOModel.h"
#include "story/HubLocations.h"
#include "story/SceneGameBrief.h"
#include "story/SceneMap.h"
#include "story/ScenePlanet.h"
#include "ui/BriefMenu.h"
#include "ui/Collections.h"
#include "ui/CutsceneMenu.h"
#include "ui/GameMenu.h"
#include "ui/MapMenu.h"
#include "ui/PlanetMenuScreen.h"
#include "win32/keys.h"
#include "win32/ui_testing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using level_driver::LevelDriver;

// The cutscene ids in the order the screen manager brings them up; a frame listener fills it.
std::vector<int32_t> SeenCutscenes;
const void* LastScene = nullptr;
int32_t LastSceneId = -1;

void RecordCutscene()
{
    vdr::UserMenuManager* screens = vdr::ScreenManager;
    auto* brief = screens ? dynamic_cast<vdr::SceneGameBrief*>(screens->currentScene) : nullptr;
    if (!brief) {
        LastScene = nullptr;
        return;
    }
    if (brief == LastScene && brief->sceneId == LastSceneId)
        return;
    LastScene = brief;
    LastSceneId = brief->sceneId;
    if (brief->isCutscene())
        SeenCutscenes.push_back(brief->sceneId);
}

// The recording listener for as long as it lives.
struct CutsceneRecorder {
    CutsceneRecorder() : id(kel::DeviceManager::instance().addListener(&RecordCutscene, kel::EVENT_FRAME, false)) {}
    ~CutsceneRecorder() { kel::DeviceManager::instance().removeListener(id); }
    uint32_t id;
};

std::string Join(const std::vector<int32_t>& ids)
{
    std::string s;
    for (int32_t id : ids)
        s += (s.empty() ? "" : ", ") + std::to_string(id);
    return s;
}

class WholeStory {
public:
    explicit WholeStory(LevelDriver& driver) : driver(driver) {}

    vdr::UserMenuManager* screens() const { return driver.screens(); }
    vdr::SceneGameBrief* brief() const { return dynamic_cast<vdr::SceneGameBrief*>(screens()->currentScene); }
    vdr::SceneGameBrief* cutscene() const
    {
        vdr::SceneGameBrief* b = brief();
        return b && b->isCutscene() ? b : nullptr;
    }
    vdr::ScenePlanet* planet() const { return screens()->planetScene; }
    vdr::SceneMap* map() const
    {
        vdr::SceneGame* scene = screens()->currentScene;
        return scene && scene->sceneKind == vdr::SceneMap::kSceneId ? dynamic_cast<vdr::SceneMap*>(scene) : nullptr;
    }
    std::string where() const
    {
        return "state " + std::to_string(screens()->GetState()) + " level " +
               std::to_string(vdr::ProfileManager::instance().currentLevel);
    }

    // Frames until done; a loading window that waits for input gets a click.
    template <typename Done>
    bool until(Done done, int frames)
    {
        for (int i = 0; i < frames && !done(); ++i) {
            if (screens()->GetState() == vdr::SCREEN_WAITING_FOR_INPUT)
                driver.clickPoint(kel::DeviceManager::instance().width / 2, kel::DeviceManager::instance().height / 2);
            else
                driver.step();
        }
        return done();
    }

    // A click at the middle of a visible control, through the platform's event path.
    void click(kel::GUI::Control* control, const char* name)
    {
        ASSERT_NE(control, nullptr) << name << " at " << where();
        ASSERT_TRUE(control->visible) << name << " at " << where();
        kel::Rect r;
        control->GetAbsoluteRect(r);
        driver.clickPoint(static_cast<int>((r.left + r.right) / 2), static_cast<int>((r.top + r.bottom) / 2));
    }
    void clickIn(kel::GUI::MenuManager* menus, const char* window, const char* name)
    {
        program_walk::ClickIn(driver, menus, window, name);
    }
    void clickMenu(const char* name) { click(vdr::FindControl(screens()->menuManager->getCurrentMenu(), name), name); }
    kel::GUI::Control* menuControl(const char* name) const
    {
        return vdr::FindControl(screens()->menuManager->getCurrentMenu(), name);
    }

    // The main menu's new game: a player typed, its gender and outfit chosen; the first cutscene follows.
    void newPlayer()
    {
        ASSERT_NO_FATAL_FAILURE(program_walk::MainMenuSlidIn(driver));
        clickMenu("new_game");
        auto* edit = dynamic_cast<kel::GUI::Edit*>(menuControl("edit-player-small-name"));
        ASSERT_NE(edit, nullptr);
        while (!edit->text.empty() && edit->text.size() < 20)
            program_walk::Tap(driver, VK_BACK);
        for (const char* c : {"s", "t", "o", "r", "y"})
            program_walk::Tap(driver, static_cast<BYTE>(c[0] - 32), c);
        ASSERT_EQ(std::u16string(edit->text.c_str()), u"story");
        clickMenu("button-player-small-create");
        clickMenu("button-player-male");
        clickMenu("button-player-gender-ok");
        clickMenu("button-custom-1");
        clickMenu("button-player-custom-ok");
        ASSERT_NE(vdr::ProfileManager::instance().current, nullptr);
        EXPECT_EQ(vdr::ProfileManager::instance().current->name, u"story");
    }

    // The planet menu up with its buttons; the first visit's tour (encyclopedia, then achievements) walked through.
    void toPlanetMenu()
    {
        kel::GUI::MenuManager* menus = screens()->menuManager.get();
        ASSERT_TRUE(until([&] {
            return screens()->GetState() == vdr::SCREEN_PLANET_MENU &&
                   menus->getCurrentMenu() == menus->getWindow("planet_menu");
        }, 900)) << where();
        driver.steps(5);
        vdr::PlanetMenuScreen* planetMenu = screens()->planetMenuScreen;
        ASSERT_NE(planetMenu, nullptr);
        if (!planetMenu->tourActive)
            return;
        struct Visit {
            const char* button;
            const char* window;
            const char* close;
            int32_t state;
        };
        for (const Visit& v : {Visit{"help-animals", "help-animals", "animals_ok", vdr::SCREEN_HELP_ANIMALS},
                               Visit{"help-achieve", "help-achieve", "achieve_ok", vdr::SCREEN_HELP_ACHIEVE}}) {
            SCOPED_TRACE(v.button);
            ASSERT_TRUE(until([&] { kel::GUI::Control* c = menuControl(v.button); return c && c->visible; }, 30));
            clickMenu(v.button);
            ASSERT_TRUE(until([&] { return screens()->GetState() == v.state; }, 30));
            closePresenterText(screens()->presenter);
            clickIn(menus, v.window, v.close);
            ASSERT_TRUE(until([&] { return screens()->GetState() == vdr::SCREEN_PLANET_MENU; }, 30));
            driver.steps(3);
        }
        ASSERT_TRUE(until([&] { return !planetMenu->tourActive; }, 30));
        driver.steps(3);
    }

    // A first-run text of the presenter, when one opens: its next button until it has gone.
    void closePresenterText(vdr::CutsceneMenu* presenter)
    {
        ASSERT_NE(presenter, nullptr);
        if (!until([&] { return presenter->state == vdr::PRESENTER_IDLE && presenter->popupVisible; }, 90))
            return;
        driver.step();
        clickIn(presenter->presenterMenu(), "cutscene", "cutscene-next");
        ASSERT_TRUE(until([&] { return !presenter->popupVisible; }, 90));
        driver.step();
    }

    // The planet menu's quest button: the first open level.
    void startFromQuest(int32_t index)
    {
        clickMenu("quest_1");
        EXPECT_EQ(vdr::ProfileManager::instance().currentLevel, index);
    }

    // The planet menu's map button, the clouds, and the level's button on the map.
    void startFromMap(int32_t index)
    {
        clickMenu("map");
        ASSERT_TRUE(until([&] { return map() && screens()->GetState() == vdr::SCREEN_SCENE; }, 600)) << where();
        driver.steps(5);
        kel::GUI::Control* button = nullptr;
        for (int g = 0; g < vdr::MapMenu::kGivers && !button; ++g) {
            auto* list = dynamic_cast<kel::GUI::List*>(
                map()->mapMenu->container()->getControl(("list-" + std::to_string(g)).c_str()));
            if (list)
                button = list->items->getControl(("button-level-" + std::to_string(index)).c_str());
        }
        click(button, "the map's level button");
        EXPECT_EQ(vdr::ProfileManager::instance().currentLevel, index);
    }

    // A flight from the planet to a location's lit icon, then a giver's click in its hub and the question's OK.
    void startFromHub(int32_t index, int icon, int32_t hubId, int giverSlot)
    {
        kel::Renderer* renderer = kel::DeviceManager::instance().renderer;
        // The planet builds its view with y up.
        const kel::Vector3f up = renderer->upVector();
        renderer->setUpVector({0.0f, 1.0f, 0.0f});
        renderer->applyCamera(planet()->camera);
        kel::Matrix4f identity;
        kel::MatrixIdentity4x4(identity);
        kel::Vector3f pixel{0.0f, 0.0f, 0.0f};
        const kel::Vector3f at = planet()->icons[static_cast<size_t>(icon - 1)].position;
        renderer->project(&at, &pixel, &identity, nullptr, nullptr);
        renderer->setUpVector(up);
        const int x = static_cast<int>(std::lround(pixel.x)), y = static_cast<int>(std::lround(pixel.y));
        HWND window = kel::DeviceManager::instance().window;
        platform::InjectMouseMove(window, x, y);
        driver.steps(2);
        ASSERT_EQ(planet()->hoveredIcon, icon) << "the icon is lit under the pointer at " << x << "," << y;
        platform::InjectMouseButton(window, 1, true, x, y);
        platform::InjectMouseButton(window, 1, false, x, y);
        driver.step();
        ASSERT_TRUE(planet()->flying);
        vdr::SceneGameBrief* hub = nullptr;
        ASSERT_TRUE(until([&] {
            hub = brief();
            return hub && hub->sceneId == hubId && screens()->GetState() == vdr::SCREEN_SCENE;
        }, 1200)) << where();
        driver.steps(5);
        // The giver offers its last reached level.
        kel::MOModel* giver = hub->hub->actors[giverSlot];
        ASSERT_NE(giver, nullptr);
        renderer->applyCamera(hub->camera);
        const kel::Vector3f body{giver->transform.m[12], giver->transform.m[13], giver->transform.m[14] + 60.0f};
        renderer->project(&body, &pixel, &identity, nullptr, nullptr);
        driver.clickPoint(static_cast<int>(pixel.x), static_cast<int>(pixel.y));
        ASSERT_TRUE(hub->briefMenu->isConfirmationOpen()) << "the giver at " << pixel.x << "," << pixel.y;
        EXPECT_EQ(vdr::ProfileManager::instance().currentLevel, index);
        // The OK's release deletes the hub.
        clickIn(hub->briefMenu->presenterMenu(), "confirmation", "button-ok-confirmation");
    }

    // The level's opening cutscene when one comes: its lines clicked through, or Escape and the question's OK.
    void playOpening(bool skip)
    {
        ASSERT_TRUE(until([&] { return driver.level() || cutscene(); }, 900)) << where();
        if (!cutscene())
            return;
        ASSERT_TRUE(until([&] { return screens()->GetState() == vdr::SCREEN_SCENE; }, 900)) << where();
        vdr::SceneGameBrief* scene = cutscene();
        ASSERT_NE(scene, nullptr);
        vdr::BriefMenu* menu = scene->briefMenu.get();
        ASSERT_NE(menu, nullptr);
        const int32_t id = scene->sceneId;
        SCOPED_TRACE("cutscene " + std::to_string(id));
        const uint32_t frameMs = driver.frameMs;
        // The scenes step at most 50 ms a frame.
        driver.frameMs = std::max<uint32_t>(driver.frameMs, 50);
        if (skip) {
            driver.steps(10);
            platform::InjectKey(VK_ESCAPE, true);
            platform::InjectKey(VK_ESCAPE, false);
            ASSERT_TRUE(until([&] { return menu->confirmationShown; }, 10));
            driver.step();
            clickIn(menu->presenterMenu(), "confirmation", "button-ok-confirmation");
        } else {
            const std::vector<cutscene_lines::Line> lines = cutscene_lines::ExpectedLines(id);
            for (size_t line = 0; line < lines.size(); ++line) {
                SCOPED_TRACE(line);
                ASSERT_TRUE(until([&] {
                    return menu->state == vdr::PRESENTER_IDLE && menu->popupVisible &&
                           menu->storedText == lines[line].key;
                }, 1200));
                EXPECT_EQ(menu->currentSpeaker, lines[line].speaker);
                driver.step();
                clickIn(menu->presenterMenu(), "cutscene", "cutscene-next");
            }
        }
        // The next scene may take this one's address (the outro's last cutscene does in Release): its id tells.
        ASSERT_TRUE(until([&] { return brief() == nullptr || brief()->sceneId != id || cutscene() != scene; }, 1200))
            << "the cutscene ends";
        driver.frameMs = frameMs;
    }

    // The help descriptions over the level, one after another: each one's next button.
    void closeDescriptions(vdr::SceneGamePlay* level, vdr::GameMenu* hud)
    {
        for (int texts = 0; texts < 20 && level->descriptionShowing; ++texts) {
            ASSERT_TRUE(until([&] { return hud->popupVisible && hud->state == vdr::PRESENTER_IDLE; }, 300))
                << "presenter state " << hud->state;
            driver.step();
            const std::u16string text = hud->storedText;
            clickIn(hud->presenterMenu(), "cutscene", "cutscene-next");
            until([&] { return !level->descriptionShowing || hud->storedText != text; }, 30);
        }
        ASSERT_FALSE(level->descriptionShowing) << "a help description stays open";
    }

    // The level from its goals to its results through the skip cheat, and out to what follows.
    void winLevel(int32_t index)
    {
        ASSERT_TRUE(until([&] { return driver.level() && screens()->GetState() == vdr::SCREEN_SCENE; }, 900))
            << where();
        vdr::SceneGamePlay* level = driver.level();
        vdr::GameMenu* hud = driver.hud();
        ASSERT_EQ(vdr::ProfileManager::instance().currentLevel, index);
        ASSERT_TRUE(until([&] { return level->getStatus() == vdr::GAME_STATUS_GOALS_SCREEN; }, 60));
        driver.steps(3);
        ASSERT_TRUE(driver.clickControl("goals-button-ok"));
        ASSERT_TRUE(until([&] { return level->getStatus() != vdr::GAME_STATUS_GOALS_SCREEN; }, 30));
        // A complete collection opens the level's slots first: left empty.
        if (until([&] { return level->getStatus() == vdr::GAME_STATUS_COLLECTIONS_SCREEN; }, 3)) {
            driver.steps(2);
            vdr::Collections* collections = hud->collections.get();
            click(vdr::FindControl(collections->menus()->getCurrentMenu(), "collections-slots-ok"),
                  "collections-slots-ok");
            ASSERT_TRUE(until([&] { return level->getStatus() != vdr::GAME_STATUS_COLLECTIONS_SCREEN; }, 30));
        }
        // A teaching level's texts: each closed, and the question whether to skip the rest answered OK.
        for (int texts = 0; texts < 5 && level->tutorialActive; ++texts) {
            if (!until([&] { return hud->popupVisible && hud->state == vdr::PRESENTER_IDLE; }, 300))
                break;
            driver.step();
            kel::GUI::Control* close =
                vdr::FindControl(hud->presenterMenu()->getWindow("cutscene"), "cutscene-windows-close");
            ASSERT_NE(close, nullptr);
            if (close->visible) {
                clickIn(hud->presenterMenu(), "cutscene", "cutscene-windows-close");
                ASSERT_TRUE(until([&] { return hud->confirmationShown; }, 10));
                driver.step();
                clickIn(hud->presenterMenu(), "confirmation", "button-ok-confirmation");
            } else {
                clickIn(hud->presenterMenu(), "cutscene", "cutscene-next");
            }
            until([&] { return !level->tutorialActive; }, 10);
        }
        ASSERT_FALSE(level->tutorialActive);
        ASSERT_TRUE(until([&] { return level->getStatus() == vdr::GAME_STATUS_PLAY || level->descriptionShowing; }, 60))
            << where() << " status " << level->getStatus();
        // A help description over the level holds the pointer: closed first, and again when one came up
        // as the cheat was clicked.
        kel::GUI::Control* cheats = vdr::FindControl(hud->menus()->getWindow("gameplay"), "cheats");
        ASSERT_NE(cheats, nullptr);
        vdr::ProfileManager& profile = vdr::ProfileManager::instance();
        for (int tries = 0; tries < 5 && !profile.allGoalsDone; ++tries) {
            driver.steps(2);
            ASSERT_NO_FATAL_FAILURE(closeDescriptions(level, hud));
            if (!cheats->visible) {
                driver.key(VK_F1, true);
                driver.key(VK_F1, false);
            }
            ASSERT_TRUE(cheats->visible);
            ASSERT_TRUE(driver.clickControl("cheats-skip-level"));
        }
        ASSERT_TRUE(profile.allGoalsDone) << where();
        for (int i = 0; i < 600 && level->getStatus() != vdr::GAME_STATUS_RESULTS_SCREEN; ++i) {
            if (level->descriptionShowing) {
                ASSERT_NO_FATAL_FAILURE(closeDescriptions(level, hud));
            } else {
                driver.step();
            }
        }
        ASSERT_EQ(level->getStatus(), vdr::GAME_STATUS_RESULTS_SCREEN) << where();
        driver.steps(5);
        ASSERT_TRUE(driver.clickControl("results-button-ok"));
        ASSERT_NO_FATAL_FAILURE(program_walk::CloseEarnedAchievements(driver, level));
        ASSERT_TRUE(until([&] { return driver.level() != level; }, 900)) << where();
        const vdr::LevelRecord* record = vdr::ProfileManager::instance().getLevelByIndex(static_cast<uint32_t>(index));
        ASSERT_NE(record, nullptr);
        EXPECT_NE(record->flags & vdr::LevelRecord::FLAG_COMPLETED, 0u) << "level " << index << " won";
    }

    LevelDriver& driver;
};

TEST(WholeStoryTest, ANewPlayerPlaysEveryLevelAndEveryCutsceneToTheOutroAndThePlanetsFinalHelp)
{
    const std::string own = program_walk::OwnGameFolderWithMarker("whole_story_game");
    ASSERT_FALSE(own.empty());
    const std::string game = std::getenv("VDR_GAME_DIR");
    ::setenv("VDR_GAME_DIR", own.c_str(), 1);
    // The log from before the start-up on: no error line over the whole run.
    testing_support::LogCapture log;
    LevelDriver driver;
    driver.multiSampling = false;
    driver.frameMs = 50;
    // The game's smallest screen: the rasteriser's cost follows the pixels, most of the run's processor time, and
    // the pictures at the sizes players pick are the picture tests'. Every click still goes through the layouts.
    driver.screenWidth = 800;
    driver.screenHeight = 600;
    const bool started = driver.startUp();
    ::setenv("VDR_GAME_DIR", game.c_str(), 1);
    ASSERT_TRUE(started);
    vdr::UserMenuManager* screens = driver.screens();
    screens->benchmarkFrames = 2;
    WholeStory story(driver);
    ASSERT_TRUE(story.until([&] { return screens->GetState() == vdr::SCREEN_MAIN_MENU; }, 1200));
    const CutsceneRecorder recorder;

    ASSERT_NO_FATAL_FAILURE(story.newPlayer());
    constexpr int32_t kLastLevel = 89;
    // The map once, a flight to the town and its chef once, Escape once; the rest from the planet menu's quest.
    constexpr int32_t kFromMap = 2, kFromHub = 20, kSkipped = 12;
    for (int32_t index = 0; index <= kLastLevel; ++index) {
        SCOPED_TRACE("level " + std::to_string(index));
        if (index > 0) {
            ASSERT_NO_FATAL_FAILURE(story.toPlanetMenu());
            if (index == kFromMap) {
                ASSERT_NO_FATAL_FAILURE(story.startFromMap(index));
            } else if (index == kFromHub) {
                ASSERT_NO_FATAL_FAILURE(story.startFromHub(index, 1, vdr::BRIEF_TOWN_HUB, 0));
            } else {
                ASSERT_NO_FATAL_FAILURE(story.startFromQuest(index));
            }
        }
        ASSERT_NO_FATAL_FAILURE(story.playOpening(index == kSkipped));
        ASSERT_NO_FATAL_FAILURE(story.winLevel(index));
    }

    // The last level's win: the outro, then the last cutscene, then the planet menu with its final help.
    const auto running = [&](int32_t id) { return story.cutscene() && story.cutscene()->sceneId == id; };
    ASSERT_TRUE(story.until([&] { return running(vdr::BRIEF_OUTRO); }, 60))
        << story.where();
    // The credits roll on the clock's whole move while the dance steps at most 50 ms a frame: longer frames
    // roll them out sooner.
    driver.frameMs = 200;
    ASSERT_NO_FATAL_FAILURE(story.playOpening(false));
    driver.frameMs = 50;
    ASSERT_TRUE(story.until([&] { return running(vdr::BRIEF_CUTSCENE_16); }, 60))
        << story.where();
    ASSERT_NO_FATAL_FAILURE(story.playOpening(false));
    ASSERT_TRUE(story.until([&] { return screens->GetState() == vdr::SCREEN_PLANET_MENU; }, 900)) << story.where();
    ASSERT_TRUE(story.planet()->isShowingHelp()) << "the final help";
    vdr::CutsceneMenu* presenter = story.planet()->helpPresenter;
    ASSERT_NE(presenter, nullptr);
    for (const char16_t* text : {u"$description_27", u"$description_42"}) {
        ASSERT_TRUE(story.until(
            [&] { return presenter->state == vdr::PRESENTER_IDLE && presenter->storedText == text; }, 300));
        driver.step();
        story.clickIn(presenter->presenterMenu(), "cutscene", "cutscene-next");
    }
    EXPECT_TRUE(story.until([&] { return !story.planet()->isShowingHelp(); }, 300));

    // The story's order: each level's opening cutscene, then the outro and the last cutscene.
    const std::vector<int32_t> order{8, 26, 13, 9, 10, 11, 15, 14, 16, 18, 17, 20, 21, 22, 23, 24, 27, 25};
    EXPECT_EQ(SeenCutscenes, order) << Join(SeenCutscenes);
    for (const testing_support::LogCapture::Entry& entry : log.entries()) {
        EXPECT_NE(entry.level, "error") << entry.message;
    }
}

} // namespace
