// Clicks on a level through injected events on the real window: the HUD first, grass on the field, drags, bonus
// products, a full storage, the well by level, the travelling truck, the Escape table, F1 and a resize.
#include "LevelDriver.h"

#include "profile/GameTriggers.h"
#include "profile/ProfileManager.h"
#include "resource/MOModel.h"
#include "resource/MOTag.h"
#include "win32/keys.h"
#include "world/Building.h"
#include "world/Item.h"
#include "world/Mole.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

namespace {

using level_driver::LevelDriver;
using vdr::Item;

// "type/id value" of each event heard; the trigger is armed again.
struct Heard : vdr::ITriggerHandler {
    // Builds each entry from the name given to listen and the first data value read as an integer,
    // so a count of 2 for item 402 under type 1 is kept as "1/402 2".
    void onTrigger(vdr::TriggerRecord& record) override
    {
        seen.push_back(record.name + " " + std::to_string(record.data1.getInt()));
        // Without this reset a second event of the same trigger would go unheard, and the tests
        // that expect two reports in a row would see one.
        record.fired = false;
    }
    // Grows over the whole test in order of arrival; a test that compares per case has to clear it
    // first.
    std::vector<std::string> seen;
};

// Shared ground for the click tests: open brings a level into play, listen records its events, and
// the other helpers place products or send pointer input. Checks read the scene and the profile
// directly, so a test can tell an ignored click from one that had a different effect.
class LevelClicksTest : public ::testing::Test {
protected:
    // A level of the index in play, its opening done, with water in stock and money to spend.
    void open(int32_t index)
    {
        // A fatal assertion leaves only this method, not the test that called it. That is why
        // callers wrap open in ASSERT_NO_FATAL_FAILURE; otherwise they would go on with a null
        // scene.
        ASSERT_TRUE(driver.start(3));
        // No help description comes over the level.
        profile().hintsOff = 1;
        ASSERT_TRUE(driver.openLevel(index, 3));
        scene = driver.level();
        driver.step();
        ASSERT_EQ(profile().currentLevel, index);
        ASSERT_FALSE(scene->tutorialActive);
        // The status passes through TO_PLAY, and the frames that follow carry it to PLAY, which is
        // checked before the test touches anything.
        scene->setStatus(vdr::GAME_STATUS_TO_PLAY);
        driver.steps(2);
        ASSERT_EQ(scene->getStatus(), vdr::GAME_STATUS_PLAY);
        // Chance must not bring a mole into tests that count events and items; the strike test
        // adds its own.
        scene->moleChance = 0.0f;
        // The amounts are fixed here so that the tests don't depend on the level's own stock. One
        // planting takes one water, so three covers the plain clicks.
        profile().setItemCount(vdr::ProfileManager::kWater, 3);
        profile().stock[vdr::ProfileManager::kMoney] = 500;
    }
    // Registers a trigger without a condition on the value and ties the handler to it by the same
    // name. The id is whatever the event type reports on, such as an item or a building code.
    void listen(uint32_t type, int32_t id)
    {
        const std::string name = std::to_string(type) + "/" + std::to_string(id);
        scene->add(name, type, vdr::TRIGGER_OP_ALWAYS, id, kel::Variable(0));
        scene->setHandler(name, &heard);
    }
    // A product lying at (x, y) on the field.
    Item* put(uint32_t uid, float x, float y)
    {
        // The scene keeps its items in unique pointers, so the pointer handed back is borrowed and
        // the test must not delete it.
        auto* item = new Item(uid);
        scene->addItem(item);
        // Elements 12 to 14 of the matrix are the translation, so the product is placed at once on
        // the ground, at height 0.
        item->model->transform.m[12] = x;
        item->model->transform.m[13] = y;
        item->model->transform.m[14] = 0.0f;
        return item;
    }
    // The pointer over an empty spot of the field (nothing picked under it); false when none of the spots is.
    bool hoverGround(int& x, int& y)
    {
        // A spot counts only if it projects to the screen, the HUD does not take the pointer and
        // no object is picked there. The pointer is left on the spot that passed, so a test can
        // press there at once.
        for (const kel::Vector3f& spot : {kel::Vector3f{0, -150, 0}, kel::Vector3f{-150, -350, 0},
                                          kel::Vector3f{150, -350, 0}, kel::Vector3f{0, -480, 0}})
            if (driver.screenPoint(spot, x, y) && driver.hover(x, y) && scene->hoveredPickId == -1)
                return true;
        // By now x and y may hold a spot that was refused, so callers assert on the result before
        // using them.
        return false;
    }
    // Press and release at (x, y) with the ground under the pointer taken as the point, delivered without a frame.
    void releaseOnGround(int x, int y, const kel::Vector3f& ground)
    {
        // Lets a test choose exact field coordinates, such as half a unit past an edge, which a
        // whole pixel could hardly hit.
        HWND window = kel::DeviceManager::instance().window;
        platform::InjectMouseButton(window, 1, true, x, y);
        driver.deliver();
        // Has to come after the press is delivered and before the release. No frame runs in
        // between, so nothing recomputes the point from the real pointer position.
        scene->cursorGroundPoint = ground;
        platform::InjectMouseButton(window, 1, false, x, y);
        driver.deliver();
    }
    static uint32_t water() { return profile().getStock(vdr::ProfileManager::kWater); }

    LevelDriver driver;
    // Borrowed from the driver and null until open has succeeded.
    vdr::SceneGamePlay* scene = nullptr;
    // Not touched before the driver started: the profile manager reads the game folder once, when first used.
    static vdr::ProfileManager& profile() { return vdr::ProfileManager::instance(); }
    Heard heard;
};

// The HUD check has two halves: the pointer over a button gives the scene no cursor position, and
// a release there plants nothing even when a valid ground point is waiting.
TEST_F(LevelClicksTest, AReleaseOverTheHudNeverReachesTheWorld)
{
    ASSERT_NO_FATAL_FAILURE(open(4));
    int x = 0, y = 0;
    ASSERT_TRUE(driver.controlCentre("button-pause", x, y));
    EXPECT_FALSE(driver.hover(x, y));
    EXPECT_EQ(scene->cursorX, -1);
    EXPECT_EQ(scene->cursorY, -1);
    EXPECT_EQ(scene->gameCursorX, -1);
    EXPECT_EQ(scene->hoveredPickId, -1) << "picking looks through (-1, -1)";

    const int32_t grass = scene->grassCount;
    const uint32_t waterBefore = water();
    // The same point plants in the well test, so only the HUD can be what stops the grass here.
    releaseOnGround(x, y, {0.0f, -150.0f, 0.0f});
    EXPECT_EQ(scene->grassCount, grass) << "no grass under the HUD";
    EXPECT_EQ(water(), waterBefore);
}

// Takes two opposite corners as inside and half a unit beyond each of the four sides as outside,
// so a comparison that wrongly leaves out the edge, or lets a little more in, fails.
TEST_F(LevelClicksTest, GroundClicksPlantInsideTheFieldItsEdgeIncluded)
{
    ASSERT_NO_FATAL_FAILURE(open(4));
    int x = 0, y = 0;
    ASSERT_TRUE(hoverGround(x, y));
    const kel::Rect field = scene->getFieldRect();
    const struct {
        kel::Vector3f ground;
        bool plants;
    } cases[] = {
        {{field.right, field.bottom, 0.0f}, true},
        {{field.left, field.top, 0.0f}, true},
        {{field.right + 0.5f, 0.0f, 0.0f}, false},
        {{0.0f, field.bottom + 0.5f, 0.0f}, false},
        {{field.left - 0.5f, -300.0f, 0.0f}, false},
        {{0.0f, field.top - 0.5f, 0.0f}, false},
    };
    // The water's id is 402, which is where the "1/402" in the expected reports comes from.
    listen(1, vdr::ProfileManager::kWater);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.ground.x) + ", " + std::to_string(c.ground.y));
        profile().setItemCount(vdr::ProfileManager::kWater, 3);
        // Cleared after the refill, because setting the stock can itself report a new water count
        // and would add an entry that no click caused.
        heard.seen.clear();
        const int32_t grass = scene->grassCount;
        releaseOnGround(x, y, c.ground);
        // One planting adds four tufts and takes one water: from 3 the stock falls to 2, while a
        // refused click leaves it at 3.
        EXPECT_EQ(scene->grassCount - grass, c.plants ? 4 : 0);
        EXPECT_EQ(water(), c.plants ? 2u : 3u);
        // The stock's own report and the planting's both tell the new water count.
        const std::vector<std::string> told = c.plants ? std::vector<std::string>{"1/402 2", "1/402 2"}
                                                       : std::vector<std::string>{};
        EXPECT_EQ(heard.seen, told);
    }
    // Four tufts within 80 of the point.
    size_t tufts = 0;
    // Counts the items themselves as well as the counter. Only the two corner cases plant, so two
    // times four gives the 8 expected below.
    for (const std::unique_ptr<Item>& item : scene->items)
        if (item->itemId == 401) {
            const kel::Vector3f p = item->getPosition();
            const bool nearOne = std::hypot(p.x - field.right, p.y - field.bottom) <= 80.0f ||
                                 std::hypot(p.x - field.left, p.y - field.top) <= 80.0f;
            EXPECT_TRUE(nearOne) << p.x << ", " << p.y;
            ++tufts;
        }
    EXPECT_EQ(tufts, 8u);
}

// Holds the button from empty ground across two products and back, so collecting, the spared bonus
// product and the missing grass are all seen in one drag. The plain clicks at the end prove that
// the drag alone made the difference.
TEST_F(LevelClicksTest, DraggingCollectsProductsButNoBonusAndPlantsNoGrass)
{
    ASSERT_NO_FATAL_FAILURE(open(4));
    int gx = 0, gy = 0;
    ASSERT_TRUE(hoverGround(gx, gy));
    Item* egg = put(301, 250.0f, -100.0f);
    Item* paste = put(328, -250.0f, -100.0f);
    int ex = 0, ey = 0, px = 0, py = 0;
    ASSERT_TRUE(driver.screenPoint(egg->getPosition(), ex, ey));
    ASSERT_TRUE(driver.screenPoint(paste->getPosition(), px, py));
    const uint32_t eggs = profile().getStock(301);

    HWND window = kel::DeviceManager::instance().window;
    // The press lands on empty ground; starting on a product would mix a click's pick-up with the
    // drag's.
    platform::InjectMouseButton(window, 1, true, gx, gy);
    driver.step();
    ASSERT_TRUE(scene->pointerHeld);
    // Each product is picked in the frame after the pointer came over it; the next move collects it.
    for (auto [x, y] : {std::pair{ex, ey}, std::pair{ex + 1, ey}, std::pair{px, py}, std::pair{px + 1, py}}) {
        // The second stop on each product lies one pixel further, which makes it a new move event
        // while the product is still under the pointer.
        platform::InjectMouseMove(window, x, y);
        driver.step();
    }
    EXPECT_EQ(profile().getStock(301), eggs + 1);
    EXPECT_FALSE(egg->pickable);
    EXPECT_TRUE(scene->dragCollected);
    EXPECT_TRUE(paste->pickable) << "a drag leaves the bonus products";

    platform::InjectMouseMove(window, gx, gy);
    driver.step();
    // With nothing under the pointer, a release would normally plant, so the unchanged grass count
    // below can only come from the drag.
    ASSERT_EQ(scene->hoveredPickId, -1);
    const int32_t grass = scene->grassCount;
    platform::InjectMouseButton(window, 1, false, gx, gy);
    driver.step();
    EXPECT_EQ(scene->grassCount, grass) << "no grass after a drag";
    EXPECT_FALSE(scene->pointerHeld);

    ASSERT_TRUE(driver.clickWorld(paste->getPosition()));
    EXPECT_FALSE(paste->pickable) << "a click takes the bonus product";
    EXPECT_GT(scene->doubleSpeedTime, 29.0f);
    // The pointer still rests where the bonus product was, so it goes back to the empty spot
    // before the click.
    ASSERT_TRUE(driver.hover(gx, gy));
    driver.clickHere(gx, gy);
    EXPECT_EQ(scene->grassCount, grass + 4) << "a plain click on the ground plants";
}

TEST_F(LevelClicksTest, AFullStorageLeavesTheProductAndABonusStillPays)
{
    ASSERT_NO_FATAL_FAILURE(open(4));
    Item* egg = put(301, 250.0f, -100.0f);
    Item* paste = put(328, -250.0f, -100.0f);
    // Used space equal to capacity plus bonus leaves no room at all, so even a single product is
    // refused.
    profile().storageUsed = profile().storageCapacity + profile().storageBonus;
    const uint32_t eggs = profile().getStock(301);
    listen(1, 301);
    const uint32_t notices = scene->storageFullNotices;

    ASSERT_TRUE(driver.clickWorld(egg->getPosition()));
    EXPECT_TRUE(egg->pickable) << "the product stays on the field";
    EXPECT_EQ(egg->state, Item::kLying);
    EXPECT_EQ(profile().getStock(301), eggs);
    EXPECT_EQ(scene->storageFullNotices, notices + 1);
    // The refused product still sends its event, with the old count; a listener can't take the
    // event alone as proof that something was collected.
    EXPECT_EQ(heard.seen, std::vector<std::string>{"1/301 " + std::to_string(eggs)}) << "event 1, count unchanged";

    ASSERT_TRUE(driver.clickWorld(paste->getPosition()));
    EXPECT_FALSE(paste->pickable);
    EXPECT_GT(scene->doubleSpeedTime, 29.0f) << "the bonus is given without room for the box";
}

// First checks when the well accepts a click, then what planting costs at level 4. The building
// found is the level's own, while the planting rule is driven by the profile's well level, set by
// hand halfway through.
TEST_F(LevelClicksTest, TheWellAnswersByItsLevelAndPlantingAtLevelFourTakesMoney)
{
    // A level whose well stands at level 2.
    ASSERT_NO_FATAL_FAILURE(open(30));
    vdr::Building* well = nullptr;
    // The search goes by uid 101, but events carry the building code, which is 102 for this well
    // at level 2.
    for (const std::unique_ptr<vdr::Building>& b : scene->buildings)
        if (b->uid == 101)
            well = b.get();
    ASSERT_NE(well, nullptr);
    ASSERT_EQ(well->buildingCode(), 102);
    listen(17, 102);

    // Any water left makes the click void, so the same click is repeated below with the stock at
    // 0, where it starts production.
    profile().setItemCount(vdr::ProfileManager::kWater, 2);
    ASSERT_TRUE(driver.clickWorld(well->getPosition()));
    EXPECT_TRUE(heard.seen.empty()) << "water in stock: the click is ignored";
    EXPECT_FALSE(well->producing);

    profile().setItemCount(vdr::ProfileManager::kWater, 0);
    ASSERT_TRUE(driver.clickWorld(well->getPosition()));
    EXPECT_EQ(heard.seen, std::vector<std::string>{"17/102 7"});
    EXPECT_TRUE(well->producing);

    // At well level 4 a planting needs water in stock, but pays 2 money and adds a tenth of a point.
    profile().wellLevel = 4;
    int x = 0, y = 0;
    ASSERT_TRUE(hoverGround(x, y));
    const struct {
        uint32_t water, money;
        int32_t grass;
        uint32_t moneyAfter;
    } cases[] = {{1, 10, 4, 8}, {0, 10, 0, 10}, {1, 1, 0, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.water) + " water, " + std::to_string(c.money) + " money");
        profile().setItemCount(vdr::ProfileManager::kWater, c.water);
        profile().stock[vdr::ProfileManager::kMoney] = c.money;
        const int32_t grass = scene->grassCount;
        const float combo = scene->comboPoints;
        const uint32_t noMoney = scene->noMoneyNotices;
        releaseOnGround(x, y, {0.0f, -150.0f, 0.0f});
        EXPECT_EQ(scene->grassCount - grass, c.grass);
        EXPECT_EQ(profile().getMoney(), c.moneyAfter);
        EXPECT_EQ(water(), c.water) << "no water is taken";
        if (c.grass != 0) {
            // A tenth has no exact float value and the combo is a running sum, hence the
            // tolerance.
            EXPECT_NEAR(scene->comboPoints - combo, 0.1f, 1e-4f);
        }
        // Of the three cases only 1 water with 1 money expects a notice; a lack of water is not
        // reported as a lack of money.
        EXPECT_EQ(scene->noMoneyNotices - noMoney, c.water != 0 && c.money < 2 ? 1u : 0u);
    }
}

TEST_F(LevelClicksTest, AClickOnTheTravellingTruckDoesNothing)
{
    // A level with the truck.
    ASSERT_NO_FATAL_FAILURE(open(5));
    ASSERT_NE(scene->truckTag, nullptr);
    ASSERT_EQ(profile().transportLevel[vdr::ProfileManager::kTruck], 1u);
    listen(8, 0);
    const kel::Matrix4f at = scene->truckTag->GetMatrix();
    const kel::Vector3f truck{at.m[12], at.m[13], at.m[14]};

    // A trip start other than 0 marks the truck as on its way; setting it back to 0 makes the
    // truck available again.
    profile().tripStart[vdr::ProfileManager::kTruck] = 1;
    ASSERT_TRUE(driver.clickWorld(truck));
    // Proves that the click did hit the truck, so the silence that follows is a refusal and not a
    // miss.
    ASSERT_EQ(scene->hoveredPickId, 1);
    EXPECT_EQ(scene->getStatus(), vdr::GAME_STATUS_PLAY);
    EXPECT_TRUE(heard.seen.empty());

    profile().tripStart[vdr::ProfileManager::kTruck] = 0;
    ASSERT_TRUE(driver.clickWorld(truck));
    EXPECT_EQ(heard.seen, std::vector<std::string>{"8/0 0"});
    EXPECT_EQ(scene->statusStack.back(), vdr::GAME_STATUS_SHOP_SELL);
}

// The same click is sent twice with only the cursor mode changed, so a difference in the mole's
// hits can come from nothing else.
TEST_F(LevelClicksTest, AStrikeWhileTheHammerStrikesIsIgnored)
{
    ASSERT_NO_FATAL_FAILURE(open(4));
    Item* egg = put(301, 150.0f, -250.0f);
    auto* mole = new vdr::Mole(vdr::Mole::kBucket);
    // Takes the scene's next free pick id and moves the counter on, so the mole can be found under
    // the pointer without sharing an id with another object.
    mole->setPickId(true, scene->nextPickId++);
    mole->setTargetItem(egg);
    scene->molesAndTargets.emplace_back(mole);
    listen(4, 1);
    // The pointer follows the mole until it is up under it.
    int x = 0, y = 0;
    // The one-pixel shift on every other pass keeps the pointer moving even if the mole stands
    // still. After 200 passes the loop gives up and the assertion below fails the test.
    for (int i = 0; i < 200 && !scene->hoverMole; ++i) {
        if (driver.screenPoint(mole->getPosition(), x, y))
            driver.hover(x + i % 2, y);
        else
            driver.step();
    }
    ASSERT_TRUE(scene->hoverMole);
    x = scene->cursorX;
    y = scene->cursorY;
    HWND window = kel::DeviceManager::instance().window;
    const uint32_t hits = mole->hits();
    // More than one hit must be left, so that the accepted strike lowers the count without using
    // it up.
    ASSERT_GT(hits, 1u);

    scene->setCursorMode(2);
    platform::InjectMouseButton(window, 1, true, x, y);
    // Press and release are delivered together without a frame, so neither the mole's position nor
    // the cursor mode set above can change in between.
    platform::InjectMouseButton(window, 1, false, x, y);
    driver.deliver();
    EXPECT_EQ(mole->hits(), hits) << "the striking hammer takes no second strike";
    EXPECT_TRUE(heard.seen.empty());

    scene->setCursorMode(0);
    platform::InjectMouseButton(window, 1, true, x, y);
    platform::InjectMouseButton(window, 1, false, x, y);
    driver.deliver();
    EXPECT_EQ(mole->hits(), hits - 1);
    EXPECT_EQ(scene->cursorMode, 2) << "the hammer strikes";
    EXPECT_EQ(heard.seen, std::vector<std::string>{"4/1 0"});
}

// Each row gives the status stack before Escape, the tutorial flag and the stack after the
// release. Play gains a pause on top, a pause is taken off again, and a shop goes back to play,
// but during the tutorial a shop stays and is paused. The results and goals screens don't react.
TEST_F(LevelClicksTest, EscapeOnReleaseByTheStatus)
{
    ASSERT_NO_FATAL_FAILURE(open(4));
    using S = vdr::GameStatus;
    const struct {
        std::vector<S> stack;
        bool tutorial;
        std::vector<S> after;
    } cases[] = {
        {{vdr::GAME_STATUS_PLAY}, false, {vdr::GAME_STATUS_PLAY, vdr::GAME_STATUS_PAUSE}},
        {{vdr::GAME_STATUS_PLAY, vdr::GAME_STATUS_PAUSE}, false, {vdr::GAME_STATUS_PLAY}},
        {{vdr::GAME_STATUS_SHOP_SELL}, false, {vdr::GAME_STATUS_PLAY}},
        {{vdr::GAME_STATUS_SHOP_BUY}, true, {vdr::GAME_STATUS_SHOP_BUY, vdr::GAME_STATUS_PAUSE}},
        {{vdr::GAME_STATUS_RESULTS_SCREEN}, false, {vdr::GAME_STATUS_RESULTS_SCREEN}},
        {{vdr::GAME_STATUS_GOALS_SCREEN}, false, {vdr::GAME_STATUS_GOALS_SCREEN}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(vdr::GameController::statusName(c.stack.back()));
        // The stack is replaced directly, without the steps that normally lead to these screens,
        // so every case starts from the exact state in its row.
        scene->statusStack.assign(c.stack.begin(), c.stack.end());
        scene->tutorialActive = c.tutorial;
        platform::InjectKey(VK_ESCAPE, true);
        driver.deliver();
        EXPECT_EQ(std::vector<S>(scene->statusStack.begin(), scene->statusStack.end()), c.stack) << "a press does nothing";
        platform::InjectKey(VK_ESCAPE, false);
        driver.deliver();
        // Only events were delivered and no frame was stepped, so the new stack comes from
        // handling the key itself.
        EXPECT_EQ(std::vector<S>(scene->statusStack.begin(), scene->statusStack.end()), c.after)
            << "the status step ran at once";
    }
    // Puts the scene back into ordinary play, as the last case leaves it on the goals screen.
    scene->tutorialActive = false;
    scene->statusStack.assign(1, vdr::GAME_STATUS_PLAY);
}

TEST_F(LevelClicksTest, F1ShowsTheCheatsOnlyWithTheMarkerFileAndAlwaysReachesTheScene)
{
    ASSERT_NO_FATAL_FAILURE(open(4));
    vdr::GameMenu* hud = driver.hud();
    kel::GUI::Control* cheats = vdr::FindControl(hud->menus()->getWindow("gameplay"), "cheats");
    ASSERT_NE(cheats, nullptr);
    const bool fog = scene->fogEnabled;
    // Sends a full press and release, then returns the menu's flag and the control's visibility
    // together, so a flag that changes without the control is noticed.
    auto f1 = [&] {
        platform::InjectKey(VK_F1, true);
        driver.deliver();
        platform::InjectKey(VK_F1, false);
        driver.deliver();
        return std::pair{hud->cheatsVisible, cheats->visible};
    };
    EXPECT_EQ(f1(), std::pair(false, false)) << "no marker file in the working folder";
    EXPECT_NE(scene->fogEnabled, fog) << "the key goes on to the scene's own keys";

    // The marker lies in a folder of its own while the keys arrive: the game's folder is shared by the tests.
    const std::string game = kel::GetCurrentFolder();
    const std::string own = testing_support::MakeTempFolder("level_cheats_marker");
    // The temporary stream closes at the end of this statement, so the empty file is on disk
    // before the first key arrives.
    std::ofstream(own + "/pumpkinrodeo.kiwi") << "";
    kel::ChangeFolder(own.c_str());
    const auto shown = f1();
    const auto hidden = f1();
    // The working folder belongs to the whole process, so it is restored before the results are
    // checked, and no fatal assertion stands between the two changes.
    kel::ChangeFolder(game.c_str());
    EXPECT_EQ(shown, std::pair(true, true));
    EXPECT_EQ(hidden, std::pair(false, false));
    // Each press flips the fog, and after an odd number of presses it differs from the start: once
    // without the marker and twice with it.
    EXPECT_NE(scene->fogEnabled, fog) << "three presses, three fog switches";
}

TEST_F(LevelClicksTest, AResizeOfTheWindowReloadsTheHudAndRebuildsTheBoardsForTheNewSize)
{
    // The mixer on plot 1, whose upgrade board sits nearer to it at 1024 x 768.
    ASSERT_NO_FATAL_FAILURE(open(8));
    // Unlocking 112, the step after the mixer's code 111, lets its upgrade board appear once the
    // boards are refreshed.
    profile().unlocked[112] = 1;
    scene->refreshBoards();
    vdr::GameMenu* hud = driver.hud();
    const vdr::Building* mixer = nullptr;
    for (const std::unique_ptr<vdr::Building>& b : scene->buildings)
        if (b->plotSlot == 1)
            mixer = b.get();
    ASSERT_NE(mixer, nullptr);
    ASSERT_EQ(mixer->buildingCode(), 111);
    // Looks for the board of type 1 on plot 1 that offers building 112. The far-off value for a
    // missing board makes the position checks fail instead of passing by accident.
    auto upgradeBoardX = [&] {
        for (const vdr::BoardRecord& board : hud->boards)
            if (board.type == 1 && board.a == 1 && board.b == 112)
                return board.anchorX;
        return -1e9f;
    };
    const size_t boards = hud->boards.size();
    const float size = mixer->model->GetSize();
    // The board stands on the outer side of the building: to the right when the mixer is right of
    // the centre, to the left otherwise.
    const float side = mixer->getPosition().x > 0.0f ? 1.0f : -1.0f;
    // At the driver's own size the distance is 0.7 times 0.75, or 0.525 of the model's size. A
    // mixer of size 100 at x = 200 would have its board at 252.5, and at 230 with the factor 0.3
    // used for 1024 x 768.
    ASSERT_NEAR(upgradeBoardX(), mixer->getPosition().x + 0.7f * 0.75f * size * side, 0.01f);

    kel::DeviceManager& device = kel::DeviceManager::instance();
    auto resize = [&](int width, int height) {
        // The device learns the new size before the window changes, so whatever handles the resize
        // already reads the new numbers.
        device.width = width;
        device.height = height;
        SetWindowPos(device.window, HWND_NOTOPMOST, 0, 0, width, height, SWP_SHOWWINDOW);
        driver.deliver();
    };
    // Capturing starts after the level is open, so the count covers the resize alone and not the
    // first loading of the HUD.
    testing_support::LogCapture log;
    resize(1024, 768);
    EXPECT_EQ(log.count("Reload interface: store/gui/game_play.ui"), 1) << "the HUD reloads its layouts once";
    EXPECT_EQ(hud->boards.size(), boards) << "one set of boards";
    EXPECT_NEAR(upgradeBoardX(), mixer->getPosition().x + 0.3f * size * side, 0.01f);

    // Going back to the first size has to restore the first distance and the same number of
    // boards, which shows that a rebuild replaces the old set and adds nothing to it.
    resize(LevelDriver::kWidth, LevelDriver::kHeight);
    EXPECT_EQ(hud->boards.size(), boards);
    EXPECT_NEAR(upgradeBoardX(), mixer->getPosition().x + 0.7f * 0.75f * size * side, 0.01f);
    driver.step();
    EXPECT_EQ(scene->getStatus(), vdr::GAME_STATUS_PLAY);
}

} // namespace
