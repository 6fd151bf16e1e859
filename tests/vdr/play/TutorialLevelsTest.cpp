// The tutorial levels played end to end headless on the manual clock, once by the presenter's next control alone and
// once by doing each task with clicks through the platform's event path; afterwards the tutorial is over, the locks
// are clear, the combometer runs free and play goes on.
#include "LevelDriver.h"

#include "play/SceneGamePlay.h"
#include "profile/ProfileManager.h"
#include "resource/MOTag.h"
#include "ui/CutsceneMenu.h"
#include "ui/GameControls.h"
#include "ui/PopupCloseRegistry.h"
#include "ui/ShopUI.h"
#include "world/Building.h"
#include "world/Item.h"
#include "world/Creature.h"
#include "world/Mole.h"
#include "world/Shooting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

using level_driver::LevelDriver;

constexpr unsigned kSeed = 5;
// Far more frames than the longest tutorial needs (about 500), few enough that a stall fails within the timeout.
constexpr int kFrameLimit = 1200;

// The presenter's next control, pressed as its click would (its handler answers a click whether or not the
// text's next arrow shows, which is how a wait without a shown text takes the player's "do it for me").
void PressNext(LevelDriver& driver)
{
    vdr::GameMenu* hud = driver.hud();
    ASSERT_NE(hud, nullptr);
    kel::GUI::Window* window = hud->presenterMenu()->getWindow("cutscene");
    ASSERT_NE(window, nullptr);
    kel::GUI::Control* next = vdr::FindControl(window, "cutscene-skip");
    ASSERT_NE(next, nullptr);
    kel::GUI::ControlEvent event{};
    event.code = kel::GUI::EVENT_CLICK;
    static_cast<vdr::CutsceneMenu*>(hud)->CutsceneMenu::onControlEvent(next, event);
}

// Opens the level and leaves its goals screen for play.
void Open(LevelDriver& driver, int32_t index)
{
    vdr::ProfileManager& profile = vdr::ProfileManager::instance();
    profile.tutorialOff = 0;
    profile.hintsOff = 1; // no help description after the tutorial stretches the run
    ASSERT_TRUE(driver.openLevel(index, kSeed));
    vdr::SceneGamePlay* scene = driver.level();
    ASSERT_TRUE(scene->tutorialActive) << index;
    for (int i = 0; i < 10 && scene->getStatus() != vdr::GAME_STATUS_GOALS_SCREEN; ++i)
        driver.step();
    int x = 0, y = 0;
    if (scene->getStatus() == vdr::GAME_STATUS_GOALS_SCREEN && driver.controlCentre("goals-button-ok", x, y)) {
        driver.hover(x, y);
        driver.clickHere(x, y);
    }
    for (int i = 0; i < 30 && scene->getStatus() == vdr::GAME_STATUS_GOALS_SCREEN; ++i)
        driver.step();
}

void ExpectTutorialOver(LevelDriver& driver, int32_t lastStep, const std::string& steps)
{
    vdr::SceneGamePlay* scene = driver.level();
    ASSERT_FALSE(scene->tutorialActive) << "stuck at step " << scene->step << "; steps:" << steps;
    EXPECT_EQ(scene->step, lastStep + 1) << steps;
    EXPECT_EQ(vdr::ProfileManager::instance().tutorialRunning, 0u);
    for (int a = 0; a < vdr::GameLock::kActions; ++a)
        EXPECT_FALSE(scene->isLockedAction(a)) << a;
    EXPECT_FALSE(scene->comboFrozen);
    EXPECT_EQ(scene->comboLimit, 0u);
    EXPECT_FALSE(vdr::PopupCloseRegistry::Instance().IsRegistered(vdr::PopupCloseRegistry::kShopClose));
    EXPECT_EQ(scene->find("tut7_close_arrow"), nullptr);
    // The level goes on: the status step runs play again.
    for (int i = 0; i < 40 && scene->getStatus() != vdr::GAME_STATUS_PLAY; ++i)
        driver.step();
    EXPECT_EQ(scene->getStatus(), vdr::GAME_STATUS_PLAY);
}

// The steps a run went through, each with the frames it took.
struct StepLog {
    std::vector<std::pair<int32_t, int>> seen;
    // True when the step changed since the last call.
    bool note(int32_t step)
    {
        if (!seen.empty() && seen.back().first == step) {
            ++seen.back().second;
            return false;
        }
        seen.push_back({step, 1});
        return true;
    }
    std::string text() const
    {
        std::string s;
        for (const auto& [step, frames] : seen)
            s += " " + std::to_string(step) + "(" + std::to_string(frames) + ")";
        return s;
    }
};

void PlayByNext(int32_t level, int32_t lastStep)
{
    LevelDriver driver;
    driver.multiSampling = false; // single-sampled: the runs compare no pictures
    ASSERT_TRUE(driver.start(kSeed));
    driver.frameMs = 50; // the most of a frame the world takes whole
    ASSERT_NO_FATAL_FAILURE(Open(driver, level));
    vdr::SceneGamePlay* scene = driver.level();
    StepLog log;
    int stuck = 0;
    for (int frame = 0; frame < kFrameLimit && scene->tutorialActive; ++frame) {
        if (log.note(scene->step))
            stuck = 0;
        // Waits on the game clock pass on their own; every other wait takes the next control.
        if (++stuck % 5 == 0) {
            ASSERT_NO_FATAL_FAILURE(PressNext(driver));
        }
        driver.step();
    }
    ExpectTutorialOver(driver, lastStep, log.text());
}

TEST(TutorialLevelsTest, Tutorial1EndsByPressingOnlyThePresentersNextControl) { PlayByNext(0, 17); }
TEST(TutorialLevelsTest, Tutorial2EndsByPressingOnlyThePresentersNextControl) { PlayByNext(1, 41); }
TEST(TutorialLevelsTest, Tutorial3EndsByPressingOnlyThePresentersNextControl) { PlayByNext(2, 34); }
TEST(TutorialLevelsTest, Tutorial4EndsByPressingOnlyThePresentersNextControl) { PlayByNext(3, 15); }
TEST(TutorialLevelsTest, Tutorial7EndsByPressingOnlyThePresentersNextControl) { PlayByNext(6, 17); }

// The player who does each task with clicks: the presenter's next control when a text waits for it, else the task
// of the step, found on screen where the level's camera shows it.
class ClickingPlayer {
public:
    using Task = std::function<bool(ClickingPlayer&)>;

    explicit ClickingPlayer(LevelDriver& driver) : driver(driver), scene(driver.level()) {}

    // The presenter's next control, clicked where it shows; false when no text waits for it.
    bool clickNext()
    {
        vdr::GameMenu* hud = driver.hud();
        // The text up and still: a popup that slides in takes no click yet.
        if (scene->getStatus() != vdr::GAME_STATUS_TUTORIAL_DIALOG || !hud->popupVisible ||
            hud->state != vdr::PRESENTER_IDLE)
            return false;
        kel::GUI::Window* cutscene = hud->presenterMenu()->getWindow("cutscene");
        kel::GUI::Control* next = cutscene ? vdr::FindControl(cutscene, "cutscene-next") : nullptr;
        if (!next || !next->visible)
            return false;
        kel::Rect r;
        next->GetAbsoluteRect(r);
        const int x = static_cast<int>((r.left + r.right) / 2), y = static_cast<int>((r.top + r.bottom) / 2);
        driver.clickPoint(x, y);
        return true;
    }
    // The first product of that uid the player can take, clicked.
    bool collect(uint32_t uid)
    {
        for (const std::unique_ptr<vdr::Item>& item : scene->items)
            if (item->itemId == uid && LevelDriver::IsCollectable(*item))
                return driver.clickWorld(item->getPosition());
        return false;
    }
    // The building whose code lies in the type of `base` (100 the well, 105 the storage, 110 the mixer), clicked.
    bool clickBuilding(int32_t base)
    {
        for (const std::unique_ptr<vdr::Building>& building : scene->buildings) {
            const int32_t code = building->buildingCode();
            if (code - code % 5 != base)
                continue;
            // Its middle first, then points around it that no arrow or hint covers.
            const kel::Vector3f at = building->getPosition();
            for (const kel::Vector3f& off : {kel::Vector3f{0, 0, 0}, kel::Vector3f{0, 0, 60}, kel::Vector3f{-60, 0, 30},
                                             kel::Vector3f{60, 0, 30}, kel::Vector3f{0, 60, 0}, kel::Vector3f{0, -60, 0}})
                if (driver.clickWorld({at.x + off.x, at.y + off.y, at.z + off.z}))
                    return true;
            return false;
        }
        return false;
    }
    // Grass on the next spot of the field.
    bool plant()
    {
        static const kel::Vector3f kSpots[] = {{0.0f, -100.0f, 0.0f},   {-150.0f, -150.0f, 0.0f}, {150.0f, -150.0f, 0.0f},
                                               {-250.0f, -50.0f, 0.0f}, {250.0f, -50.0f, 0.0f},   {0.0f, 50.0f, 0.0f}};
        return driver.clickWorld(kSpots[spot++ % (sizeof kSpots / sizeof kSpots[0])]);
    }
    bool clickControl(const char* name) { return driver.clickControl(name); }
    // A shop entry entered by the pointer (which selects it), then one of its own buttons clicked. Both go to the
    // shop's control handler directly: the entries' parts are not yet laid out inside their entry on screen.
    bool clickInEntry(const char* entry, const char* part)
    {
        vdr::ShopUI* shop = driver.hud()->shopHandler;
        kel::GUI::Control* item = vdr::FindControl(driver.hud()->menus()->getCurrentMenu(), entry);
        auto* cell = dynamic_cast<kel::GUI::Container*>(item); // the entry is a window holding its parts
        kel::GUI::Control* button = cell ? cell->getControl(part) : nullptr;
        if (!shop || !button)
            return false;
        kel::GUI::ControlEvent event{};
        event.code = kel::GUI::EVENT_ENTER;
        shop->onControlEvent(item, event);
        event.code = kel::GUI::EVENT_CLICK;
        shop->onControlEvent(button, event);
        driver.step();
        return true;
    }
    // A building board's body, then its accept button: the purchase of `uid` at `plot`.
    bool buyFromBoard(int32_t plot, int32_t uid)
    {
        const std::string board = "building_set_" + std::to_string(plot) + "_" + std::to_string(uid);
        if (!driver.clickControl((board + "_confirm").c_str()))
            return false;
        driver.step();
        return driver.clickControl((board + "_accept").c_str());
    }
    // The truck (1) or the plane (2) where its tag stands.
    bool clickTransport(int kind)
    {
        kel::MOTag* tag = kind == 1 ? scene->truckTag : scene->planeTag;
        if (!tag)
            return false;
        const kel::Matrix4f m = tag->GetMatrix();
        return driver.clickWorld({m.m[12], m.m[13], m.m[14]});
    }
    // The first live ambient target of that kind, clicked where it flies or stands.
    bool shoot(int32_t kind)
    {
        for (const std::unique_ptr<vdr::Entity>& entry : scene->molesAndTargets)
            if (entry->type == vdr::kEntityShooting && !entry->isDead() &&
                static_cast<const vdr::Shooting&>(*entry).kind == kind)
                return driver.clickWorld(entry->getPosition());
        return false;
    }
    // The first live creature of that kind, clicked.
    bool clickCreature(int32_t kind)
    {
        for (const std::unique_ptr<vdr::Creature>& creature : scene->creatures)
            if (creature->kind == kind && !creature->isDead())
                return driver.clickWorld(creature->getPosition());
        return false;
    }
    // A mole up on the field, struck once the hammer hovers over it.
    bool strikeMole()
    {
        for (const std::unique_ptr<vdr::Entity>& entry : scene->molesAndTargets) {
            if (entry->type != vdr::kEntityMole || entry->isDead() ||
                !static_cast<const vdr::Mole&>(*entry).isVulnerable())
                continue;
            int x = 0, y = 0;
            if (!driver.screenPoint(entry->getPosition(), x, y))
                continue;
            x += static_cast<int>(nudge++ % 2); // the pointer must move for the pick to look again
            if (!driver.hover(x, y) || !scene->hoverMole || scene->cursorMode == 2)
                return false;
            driver.clickHere(x, y);
            return true;
        }
        return false;
    }

    LevelDriver& driver;
    vdr::SceneGamePlay* scene;
    size_t spot = 0;
    uint32_t nudge = 0;
};

struct ClickRun {
    int32_t level;
    int32_t lastStep;
    std::map<int32_t, ClickingPlayer::Task> tasks; // by wait step
};

void PlayByClicks(const ClickRun& run)
{
    LevelDriver driver;
    driver.multiSampling = false;
    ASSERT_TRUE(driver.start(kSeed));
    driver.frameMs = 50;
    ASSERT_NO_FATAL_FAILURE(Open(driver, run.level));
    vdr::SceneGamePlay* scene = driver.level();
    ClickingPlayer player(driver);
    StepLog log;
    std::vector<int32_t> done; // the steps a task click was made in
    for (int frame = 0; frame < kFrameLimit && scene->tutorialActive; ++frame) {
        log.note(scene->step);
        if (player.clickNext())
            continue;
        auto task = run.tasks.find(scene->step);
        if (task != run.tasks.end() && task->second(player)) {
            done.push_back(log.seen.back().first);
            driver.step(); // the wait sees what the click did before the next task is tried
            continue;
        }
        driver.step();
    }
    ExpectTutorialOver(driver, run.lastStep, log.text());
    // Every task was the player's: each wait with a task was left by a click of its own.
    for (const auto& [step, task] : run.tasks)
        EXPECT_NE(std::find(done.begin(), done.end(), step), done.end()) << "no click at step " << step;
}

TEST(TutorialLevelsTest, Tutorial1EndsByDoingEachTaskWithClicks)
{
    PlayByClicks({0,
                  17,
                  {
                      {5, [](ClickingPlayer& p) { return p.plant(); }},
                      {7, [](ClickingPlayer& p) { return p.clickBuilding(100); }},
                      {9, [](ClickingPlayer& p) { return p.collect(301); }},
                      {11, [](ClickingPlayer& p) { return p.clickControl("buy-chicken"); }},
                  }});
}

TEST(TutorialLevelsTest, Tutorial4EndsByDoingEachTaskWithClicks)
{
    PlayByClicks({3,
                  15,
                  {
                      {5, [](ClickingPlayer& p) { return p.clickControl("buy-pig"); }},
                      {9, [](ClickingPlayer& p) { return p.collect(326); }},
                  }});
}

TEST(TutorialLevelsTest, Tutorial2EndsByDoingEachTaskWithClicks)
{
    PlayByClicks({1,
                  41,
                  {
                      {3, [](ClickingPlayer& p) { return p.buyFromBoard(4, 110); }},
                      {7, [](ClickingPlayer& p) { return p.collect(301); }},
                      {9, [](ClickingPlayer& p) { return p.clickBuilding(105); }},
                      {11, [](ClickingPlayer& p) { return p.clickControl("shop_window-close"); }},
                      {13, [](ClickingPlayer& p) { return p.clickBuilding(110); }},
                      {17, [](ClickingPlayer& p) { return p.collect(302); }},
                      {19, [](ClickingPlayer& p) { return p.clickTransport(1); }},
                      {23, [](ClickingPlayer& p) { return p.clickInEntry("item_302", "button_all"); }},
                      {25, [](ClickingPlayer& p) { return p.clickControl("button_shop_buy"); }},
                      {33, [](ClickingPlayer& p) { return p.strikeMole(); }},
                      {37, [](ClickingPlayer& p) { return p.strikeMole(); }},
                  }});
}

TEST(TutorialLevelsTest, Tutorial3EndsByDoingEachTaskWithClicks)
{
    PlayByClicks({2,
                  34,
                  {
                      {7, [](ClickingPlayer& p) { return p.plant(); }},
                      {13, [](ClickingPlayer& p) { return p.shoot(vdr::kShootOwl); }},
                      {21, [](ClickingPlayer& p) { return p.clickCreature(5); }},
                      {25, [](ClickingPlayer& p) { return p.shoot(vdr::kShootAshberry); }},
                      {31, [](ClickingPlayer& p) { return p.buyFromBoard(4, 112); }},
                  }});
}

TEST(TutorialLevelsTest, Tutorial7EndsByDoingEachTaskWithClicks)
{
    PlayByClicks({6,
                  17,
                  {
                      {5, [](ClickingPlayer& p) { return p.clickTransport(2); }},
                      {9,
                       [](ClickingPlayer& p) {
                           // Sugar chosen in the buy list, loaded, and the plane sent, which closes the shop.
                           return p.clickInEntry("item_308", "button_all") && p.clickControl("button_shop_buy");
                       }},
                  }});
}

} // namespace
