// The tutorial scripts' edge cases on a real level scene, HUD and presenter: the events each wait takes or refuses,
// the money top-up, the texts that wait for the next control, and tutorial 7's guarded close button.
#include "../ui/HudFixture.h"

#include "LevelSceneSupport.h"
#include "gui/MenuManager.h"
#include "gui/Window.h"
#include "play/SceneGamePlay.h"
#include "resource/LocaleManager.h"
#include "ui/CutsceneMenu.h"
#include "ui/PopupCloseRegistry.h"
#include "ui/UINotifications.h"
#include "world/Building.h"

#include <cstring>
#include <string>

namespace {

// Drives the tutorial step functions one call at a time on a scene and HUD built afresh for each
// test, without running a whole level. The profile's current level ties the helpers together:
// begin() sets it and restarts the tutorial, and frame() picks the step function by it, so begin()
// has to come before the first frame(). A test then fires a scene event or presses the presenter's
// control, runs another frame() for the step function to see it, and checks the scene's step
// number and what the step left behind.
class TutorialScriptsTest : public hud_test::HudFixture {
protected:
    void SetUp() override
    {
        HudFixture::SetUp();
        // A fatal assertion in the base set-up returns only from that function, so the failure has
        // to be tested here before the scene is built on it.
        ASSERT_FALSE(HasFatalFailure());
        profile().tutorialOff = 0;
        profile().hintsOff = 1;
        scene = std::make_unique<vdr::SceneGamePlay>(&owner, vdr::kLocationPlayerFarm, profile());
        scene->statusStack.back() = vdr::GAME_STATUS_PLAY;
        hud = scene->getGameMenu();
        ASSERT_NE(hud, nullptr);
        hud->ShowHud(true);
    }
    void TearDown() override
    {
        // The scene was built with the profile, so it goes before the profile is reset and the
        // base fixture is taken down.
        scene.reset();
        // The registry is shared by the whole process: a test that ends while tutorial 7 still
        // guards the close button would otherwise pass the guard on to the next test.
        vdr::PopupCloseRegistry::Instance().Unregister();
        profile().currentLevel = -1;
        profile().tutorialOff = 0;
        profile().hintsOff = 0;
        profile().tutorialRunning = 0;
        HudFixture::TearDown();
    }
    // A new attempt at the level, then its tutorial run from step `from` (the set-up steps before it replayed).
    void begin(int32_t levelIndex, int32_t from)
    {
        profile().currentLevel = levelIndex;
        scene->initHelpNotifications(profile());
        ASSERT_TRUE(scene->tutorialActive);
        // Stops with step `from` reached but not yet run. A step that moves on by itself has its
        // effects applied; a step still the same after its frame is a wait, and is passed by
        // raising the number, without its event being fired.
        while (scene->step < from) {
            const int32_t before = scene->step;
            frame();
            if (scene->step == before)
                scene->step = before + 1; // a wait: skip it
        }
    }
    void frame()
    {
        switch (profile().currentLevel) {
        case 0: scene->tutorial1(); break;
        case 1: scene->tutorial2(); break;
        case 2: scene->tutorial3(); break;
        case 3: scene->tutorial4(); break;
        // Tutorial 7 has level index 6, but any index other than 0 to 3 lands here.
        default: scene->tutorial7(); break;
        }
    }
    void frames(int n)
    {
        for (int i = 0; i < n; ++i)
            frame();
    }
    void pressNext()
    {
        kel::GUI::Window* w = hud->presenterMenu()->getWindow("cutscene");
        ASSERT_NE(w, nullptr);
        kel::GUI::Control* control = vdr::FindControl(w, "cutscene-skip");
        ASSERT_NE(control, nullptr);
        kel::GUI::ControlEvent event{};
        event.code = kel::GUI::EVENT_CLICK;
        // Naming the class in the call turns off virtual dispatch, so CutsceneMenu's own handler
        // runs even where the menu's class overrides it. The step function acts on the press in
        // the next frame().
        static_cast<vdr::CutsceneMenu*>(hud)->CutsceneMenu::onControlEvent(control, event);
    }

    // Declared ahead of the scene, which is given its address: members are destroyed in reverse
    // order, so the owner outlives the scene.
    level_test::QuietOwner owner;
    std::unique_ptr<vdr::SceneGamePlay> scene;
    vdr::GameMenu* hud = nullptr;
};

// Each wait against the events it must refuse and the one it takes: (level, wait step, refused events, taken event).
TEST_F(TutorialScriptsTest, WaitsTakeTheirEventAndRefuseOthers)
{
    // The three arguments of scene->fire(), in its order; the value is wrapped in a Variable when
    // fired.
    struct Event {
        uint32_t type;
        int32_t id;
        int32_t value;
    };
    struct Case {
        const char* what;
        int32_t level, step;
        std::vector<Event> refused;
        Event taken;
    } cases[] = {
        {"tutorial 1: the water falls to 4", 0, 5, {{1, 402, 5}, {1, 301, 4}}, {1, 402, 4}},
        {"tutorial 1: the well used", 0, 7, {{1, 402, 0}}, {1, 402, 1}},
        {"tutorial 1: two chickens already there, a count event is needed", 0, 11, {{1, 2, 2}}, {1, 1, 2}},
        {"tutorial 2: the mixer stands", 1, 3, {{1, 110, 1}}, {1, 111, 1}},
        {"tutorial 2: the sell shop closed", 1, 11, {{8, 0, 0}}, {8, 2, 0}},
        {"tutorial 2: the truck sent", 1, 25, {{8, 2, 0}}, {8, 4, 0}},
        {"tutorial 2: a mole beaten, not just hit", 1, 37, {{4, 1, 0}}, {4, 2, 0}},
        {"tutorial 3: the owl, not another target", 2, 13, {{5, 14, 0}, {5, 25, 0}}, {5, 13, 0}},
        {"tutorial 3: the bear left", 2, 21, {{6, 2, 0}}, {6, 1, 0}},
        {"tutorial 3: the first combometer event", 2, 25, {}, {3, 0, 1}},
        {"tutorial 3: the mixer upgraded", 2, 31, {{1, 111, 1}}, {1, 112, 1}},
        {"tutorial 4: exactly one 326", 3, 9, {{1, 326, 2}, {1, 326, 0}}, {1, 326, 1}},
        {"tutorial 7: the plane sent", 6, 9, {{8, 1, 0}}, {8, 5, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NO_FATAL_FAILURE(begin(c.level, c.step));
        ASSERT_EQ(scene->step, c.step);
        // The wait runs once with nothing fired, so that the events meet a step already waiting.
        frame();
        // The refused events differ from the taken one in as little as one field. In the first
        // case 402 = 5 has the right id and the wrong value, 301 = 4 the right value and the wrong
        // id; both must leave step 5 standing, and only 402 = 4 moves it to 6.
        for (const Event& e : c.refused) {
            scene->fire(e.type, e.id, kel::Variable(e.value));
            frame();
            EXPECT_EQ(scene->step, c.step) << e.type << "/" << e.id << " = " << e.value;
        }
        scene->fire(c.taken.type, c.taken.id, kel::Variable(c.taken.value));
        frame();
        EXPECT_EQ(scene->step, c.step + 1);
    }
}

TEST_F(TutorialScriptsTest, TextsWithNextWaitForTheNextControl)
{
    // Tutorial 2's step 35 waits like 5, 21, 31 and 39; the same for tutorial 3's and 7's texts.
    struct Case {
        int32_t level, step;
    } cases[] = {{1, 5}, {1, 21}, {1, 31}, {1, 35}, {1, 39}, {2, 3}, {2, 29}, {3, 13}, {6, 15}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.level) + "/" + std::to_string(c.step));
        // Starts one step early so that the text is really put up by its set-up step. For {1, 5}:
        // begin() stops at 4, one frame leads to 5, twenty more stay at 5, and the press with one
        // frame gives 6.
        ASSERT_NO_FATAL_FAILURE(begin(c.level, c.step - 1));
        frame(); // the text's set-up step
        ASSERT_EQ(scene->step, c.step);
        EXPECT_EQ(scene->getStatus(), vdr::GAME_STATUS_TUTORIAL_DIALOG);
        frames(20);
        EXPECT_EQ(scene->step, c.step);
        pressNext();
        frame();
        EXPECT_EQ(scene->step, c.step + 1);
    }
}

TEST_F(TutorialScriptsTest, ASecondPressOnAClosingTextDoesNotDoTheNextTask)
{
    // Tutorial 1: the text of step 3 closed, then its next control pressed once more before step 5 waits for the
    // player's planting: that press must not plant for the player.
    ASSERT_NO_FATAL_FAILURE(begin(0, 3));
    frame();
    pressNext();
    frame();
    ASSERT_EQ(scene->step, 4);
    // Pressed while step 4, the set-up step, is still to run, so the next frame() meets the press
    // there and not in the wait of step 5.
    pressNext();
    frame();
    EXPECT_EQ(scene->step, 5);
    // The step number alone cannot show this: a press still pending would act only in the next
    // frame, when step 5 runs. So the pending press is asked for directly.
    EXPECT_FALSE(scene->takeNextPressed()) << "the set-up step dropped the press";
}

TEST_F(TutorialScriptsTest, Tutorial3TopsTheMoneyUpTo200AtStep28)
{
    for (uint32_t money : {150u, 250u}) {
        ASSERT_NO_FATAL_FAILURE(begin(2, 28));
        // Set after begin(), so that nothing the replayed steps do to the money counts. 150 must
        // become 200, while 250 stays: the top-up never takes money away.
        profile().stock[vdr::ProfileManager::kMoney] = money;
        frame();
        EXPECT_EQ(profile().getMoney(), money < 200 ? 200u : money);
        EXPECT_EQ(scene->step, 29);
    }
    // Step 0 freezes the combometer at limit 19, step 22 sets 19 and lifts the limit, step 26 unfreezes.
    ASSERT_NO_FATAL_FAILURE(begin(2, 1));
    // begin(2, n) leaves step n - 1 run and step n not, so 1, 23 and 27 look at the state right
    // after steps 0, 22 and 26.
    EXPECT_TRUE(scene->comboFrozen);
    EXPECT_EQ(scene->comboLimit, 19u);
    ASSERT_NO_FATAL_FAILURE(begin(2, 23));
    EXPECT_EQ(scene->comboLimit, 0u);
    EXPECT_TRUE(scene->comboFrozen);
    ASSERT_NO_FATAL_FAILURE(begin(2, 27));
    EXPECT_FALSE(scene->comboFrozen);
}

TEST_F(TutorialScriptsTest, Tutorial7GuardsTheShopsCloseButtonFromStep8To10)
{
    vdr::PopupCloseRegistry& registry = vdr::PopupCloseRegistry::Instance();
    ASSERT_NO_FATAL_FAILURE(begin(6, 9));
    EXPECT_TRUE(registry.IsRegistered(vdr::PopupCloseRegistry::kShopClose));
    EXPECT_NE(scene->find("tut7_close_arrow"), nullptr);
    EXPECT_NE(scene->find("tut7_sugar_arrow"), nullptr);
    // The event that the wait of step 9 takes. The first frame moves to 10 and the second runs
    // step 10, which lifts the guard and leads to 11.
    scene->fire(8, 5, kel::Variable(0));
    frames(2);
    EXPECT_EQ(scene->step, 11);
    EXPECT_FALSE(registry.IsRegistered(vdr::PopupCloseRegistry::kShopClose)) << "the close button works again";
    EXPECT_NE(scene->find("tut7_close_arrow"), nullptr) << "the handler triggers stay until the end";
    // Step 17 is the last, so replaying up to 18 runs the whole tutorial including its clean-up.
    ASSERT_NO_FATAL_FAILURE(begin(6, 18));
    EXPECT_FALSE(scene->tutorialActive);
    EXPECT_EQ(scene->find("tut7_close_arrow"), nullptr);
    EXPECT_EQ(scene->find("tut7_sugar_arrow"), nullptr);

    // Closed by the player while the guard holds: the close button must not stay dead.
    ASSERT_NO_FATAL_FAILURE(begin(6, 9));
    // Without this check the last expectation would also pass on a guard that was never set.
    ASSERT_TRUE(registry.IsRegistered(vdr::PopupCloseRegistry::kShopClose));
    static_cast<vdr::CutsceneMenu*>(hud)->ShowSkipConfirmation(true);
    kel::GUI::Window* w = hud->presenterMenu()->getWindow("confirmation");
    if (!w)
        w = hud->menus()->getWindow("confirmation");
    ASSERT_NE(w, nullptr);
    kel::GUI::Control* ok = vdr::FindControl(w, "button-ok-confirmation");
    ASSERT_NE(ok, nullptr);
    kel::GUI::ControlEvent event{};
    event.code = kel::GUI::EVENT_CLICK;
    static_cast<vdr::CutsceneMenu*>(hud)->CutsceneMenu::onControlEvent(ok, event);
    frame();
    EXPECT_FALSE(scene->tutorialActive);
    EXPECT_FALSE(registry.IsRegistered(vdr::PopupCloseRegistry::kShopClose));
}

TEST_F(TutorialScriptsTest, Tutorial2PlacesTheStorageArrowByTheLanguage)
{
    // Code 106 is of the storage type (106 - 106 % 5 = 105); the arrow needs the building to point
    // at.
    scene->addBuilding(new vdr::Building(106, 1, 10));
    kel::LocaleManager& locale = kel::LocaleManager::instance();
    // A copy, because the loop overwrites the name in the shared locale manager and it is put back
    // at the end.
    const std::string language = locale.currentLanguageName;
    struct Case {
        const char* language;
        int32_t flag;
    } cases[] = {{"japanese", 1}, {"English", 0}, {"Japanese", 0}};
    // The language name is compared with case: "japanese" gives flag 1, "Japanese" gives 0 like
    // any other name here. The hint height stays 130 in each case.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        // Clears the arrow of the previous language, so that the one found below was placed under
        // this one.
        hud->ClearNotifications();
        locale.currentLanguageName = c.language;
        ASSERT_NO_FATAL_FAILURE(begin(1, 9));
        frame();
        const vdr::NotifyControl* arrow = hud->FindNotification("tut2_arrow8");
        ASSERT_NE(arrow, nullptr);
        EXPECT_EQ(arrow->dropFlag, c.flag);
        EXPECT_EQ(arrow->hintHeight, 130);
    }
    locale.currentLanguageName = language;
}

TEST_F(TutorialScriptsTest, AResizeWhileTutorial2WaitsAtStep27ShowsNoArrow)
{
    // Every arrow target of the rows before 27 exists, so that each row really adds its arrow.
    scene->addBuilding(new vdr::Building(106, 1, 10));
    scene->addBuilding(new vdr::Building(111, 1, 4));
    scene->levelIndex = 1; // the resize replays the tutorial of the scene's level
    ASSERT_NO_FATAL_FAILURE(begin(1, 27));
    frame();
    ASSERT_EQ(scene->step, 27);
    hud->ClearNotifications();
    const float point[3] = {0.0f, 0.0f, 0.0f};
    // Put in by hand, so that an empty list afterwards shows the resize removed what stood there,
    // and not that there was nothing to remove.
    hud->AddArrowWithHintAtPoint("stale", nullptr, point, 0);
    scene->onResize(1024, 768);
    // Gathers the names rather than a count, so that a failure tells which arrows were left.
    std::string left;
    for (const auto& record : hud->notifications)
        left += " " + record->name;
    EXPECT_TRUE(left.empty()) << "arrows after the resize:" << left;
    // The replay really adds and removes: at step 9 the storage arrow comes back.
    ASSERT_NO_FATAL_FAILURE(begin(1, 9));
    // Emptied first, so that the arrow found below can only come from the resize.
    hud->ClearNotifications();
    scene->onResize(1280, 720);
    EXPECT_NE(hud->FindNotification("tut2_arrow8"), nullptr);
}

TEST_F(TutorialScriptsTest, TheLastStepEndsTheTutorialWithTheCombometerFree)
{
    for (int32_t level : {0, 1, 3}) {
        SCOPED_TRACE(level);
        // The scene is shared by the three levels, so the combometer starts free for each and
        // nothing carries over from the one before.
        scene->comboFrozen = false;
        scene->comboLimit = 0;
        const int32_t last = level == 0 ? 17 : level == 1 ? 41 : 15;
        // Set to true beforehand, so that finding it false at the end proves it was cleared.
        scene->savedStatusValid = true;
        ASSERT_NO_FATAL_FAILURE(begin(level, last));
        frame();
        EXPECT_FALSE(scene->tutorialActive);
        EXPECT_EQ(profile().tutorialRunning, 0);
        EXPECT_FALSE(scene->savedStatusValid);
        EXPECT_FALSE(scene->comboFrozen);
        // The ending step still advances the number: level 0 ends at 18, level 1 at 42 and level 3
        // at 16.
        EXPECT_EQ(scene->step, last + 1);
        for (int a = 0; a < vdr::GameLock::kActions; ++a)
            EXPECT_FALSE(scene->isLockedAction(a)) << a;
    }
}

} // namespace
