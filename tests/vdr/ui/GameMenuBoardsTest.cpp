// The HUD's upgrade and replace boards over their real templates: names and records, enabling by money,
// trips, collection 11 and tutorial locks, sliding, confirm/accept/cancel with the time-out, the production
// hint, the production table the level shares, and a picture of boards while one is confirming.
#include "HudFixture.h"

#include "core/Math.h"
#include "core/MurmurHash3.h"
#include "gui/Image.h"
#include "gui/Label.h"
#include "gui/ProgressBar.h"
#include "gui/Window.h"
#include "ui/Hint.h"
#include "ui/IconTables.h"
#include "world/ProductionTable.h"

#include <cstring>
#include <string>

namespace {

using hud_test::HudFixture;

// Works out the id a board should have: the 32-bit MurmurHash3 of its base name, seed 0, without
// the closing zero.
uint32_t Hash(const char* text)
{
    uint32_t hash = 0;
    MurmurHash3_x86_32(text, static_cast<int>(std::strlen(text)), 0, &hash);
    return hash;
}

// The boards are built directly with BuildBoard(first number, second number, x, y, z, type, price,
// fixed). The two numbers go into the control names, and confirm, accept and cancel find their
// board again through the hash of that name.
class GameMenuBoardsTest : public HudFixture {
protected:
    // Takes back the profile fields the tests change: active collections, transport levels, trip
    // starts and the buildings on the slots.
    void TearDown() override
    {
        vdr::ProfileManager& p = profile();
        p.activeCollections[0] = p.activeCollections[1] = p.activeCollections[2] = 0;
        p.transportLevel[1] = p.transportLevel[2] = 0;
        p.tripStart[1] = p.tripStart[2] = 0;
        for (uint32_t& slot : p.slotBuilding)
            slot = 0;
        HudFixture::TearDown();
    }

    kel::GUI::Control* control(const char* name) const { return menu->hudControl(name); }
    // A missing control fails the test here as well as giving false, so EXPECT_FALSE(shown(...))
    // cannot pass because of a mistyped name.
    bool shown(const char* name) const
    {
        kel::GUI::Control* c = control(name);
        EXPECT_NE(c, nullptr) << name;
        return c && c->visible;
    }
    // Sends the click straight to the menu, so a board need not be enabled or on screen. The test
    // that clicks on a board with the pointer covers the way through hit testing.
    void clickBoard(const char* name)
    {
        kel::GUI::Control* c = control(name);
        ASSERT_NE(c, nullptr) << name;
        kel::GUI::ControlEvent e;
        e.code = kel::GUI::EVENT_CLICK;
        menu->onControlEvent(c, e);
    }
};

TEST_F(GameMenuBoardsTest, BoardsTakeTheirNamesUserDataAndIdsFromTheirNumbers)
{
    // A board of type 1, an upgrade, for 500. The four bytes of user data hold the price.
    kel::GUI::Window* board = menu->BuildBoard(3, 116, 0, 0, 0, 1, 500, false);
    ASSERT_NE(board, nullptr);
    EXPECT_STREQ(board->name, "board_update_3_116");
    for (const char* name : {"building_set_3_116_confirm", "building_set_3_116_accept", "building_set_3_116_cancel"})
        EXPECT_NE(board->getControl(name), nullptr) << name;
    ASSERT_EQ(board->userDataSize, 4u);
    uint32_t stored = 0;
    std::memcpy(&stored, board->userData, 4);
    EXPECT_EQ(stored, 500u);
    ASSERT_EQ(menu->boards.size(), 1u);
    const vdr::BoardRecord& record = menu->boards[0];
    // The id comes from the name without its ending, so the confirm, accept and cancel buttons of
    // one board all lead to the same record.
    EXPECT_EQ(record.id, Hash("building_set_3_116"));
    EXPECT_EQ(record.type, 1);
    EXPECT_EQ(record.price, 500u);
    EXPECT_EQ(menu->FindBoard(Hash("building_set_3_116")), &menu->boards[0]);
    // Normal face: the price shows, accept and cancel wait for the confirm.
    EXPECT_TRUE(shown("price"));
    EXPECT_FALSE(shown("building_set_3_116_accept"));
    EXPECT_FALSE(shown("building_set_3_116_cancel"));

    struct Row {
        int32_t type;
        const char* window;
        const char* confirm;
        // Whether the window carries user data: here only the transport board of type 3 does,
        // besides the type 1 board above.
        bool userData;
    } rows[] = {
        {0, "board_replace_4_110", "building_set_4_110_confirm", false},
        {2, "board_replace_5_126", "building_set_5_126_confirm", false},
        {3, "board_update_1_202", "transport_set_1_202_confirm", true},
    };
    const int32_t numbers[][2] = {{4, 110}, {5, 126}, {1, 202}};
    for (size_t i = 0; i < 3; ++i) {
        const Row& row = rows[i];
        SCOPED_TRACE(row.window);
        kel::GUI::Window* w = menu->BuildBoard(numbers[i][0], numbers[i][1], 10, 20, 30, row.type, 80, false);
        ASSERT_NE(w, nullptr);
        EXPECT_STREQ(w->name, row.window);
        EXPECT_NE(w->getControl(row.confirm), nullptr);
        EXPECT_EQ(w->userDataSize != 0, row.userData);
        EXPECT_EQ((w->getControl("icon_back") != nullptr), row.type != 3) << "the replace template's plate";
        EXPECT_EQ(w->get_positioning(), kel::GUI::POSITION_PROJECTED);
    }
    EXPECT_EQ(menu->boards.back().id, Hash("transport_set_1_202"));
    // Another type builds nothing and records nothing.
    EXPECT_EQ(menu->BuildBoard(1, 111, 0, 0, 0, 4, 10, false), nullptr);
    EXPECT_EQ(menu->BuildBoard(1, 111, 0, 0, 0, -1, 10, false), nullptr);
    EXPECT_EQ(menu->boards.size(), 4u);

    // Bars share the list of records with the boards but have no buttons, so their id is 0 and
    // there is nothing for a click to find.
    kel::GUI::ProgressBar* bar = menu->AddProgressBar("well", 1, 2, 3, 6);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(menu->boards.back().type, 6);
    EXPECT_EQ(menu->boards.back().id, 0u);
    EXPECT_FLOAT_EQ(bar->get_width(), 30.0f);
    EXPECT_FLOAT_EQ(bar->get_height(), 80.0f);

    // Clearing drops the records and takes the windows off the HUD together.
    menu->ClearBoards();
    EXPECT_TRUE(menu->boards.empty());
    EXPECT_EQ(control("board_update_3_116"), nullptr);
}

// The enabled state is worked out anew in each draw, so each change to the profile or the locks is
// followed by one before the checks.
TEST_F(GameMenuBoardsTest, EnablingFollowsMoneyTripsCollectionElevenAndTutorialLocks)
{
    vdr::ProfileManager& p = profile();
    // With 100 to spend, the prices 100 and 101 lie on either side of the limit.
    p.stock[vdr::ProfileManager::kMoney] = 100;
    p.transportLevel[1] = p.transportLevel[2] = 1;
    kel::GUI::Window* cheap = menu->BuildBoard(3, 111, 0, 0, 0, 1, 100, false);
    kel::GUI::Window* dear = menu->BuildBoard(3, 116, 0, 0, 0, 1, 101, false);
    kel::GUI::Window* replace = menu->BuildBoard(4, 126, 0, 0, 0, 2, 500, false);
    kel::GUI::Window* truck = menu->BuildBoard(1, 202, 0, 0, 0, 3, 0, false);
    kel::GUI::Window* plane = menu->BuildBoard(2, 207, 0, 0, 0, 3, 0, false);
    kel::GUI::ProgressBar* bar = menu->AddProgressBar("storage", 0, 0, 0, 4);

    draw(20);
    EXPECT_TRUE(cheap->enabled) << "a price equal to the money";
    EXPECT_FALSE(dear->enabled);
    EXPECT_FALSE(replace->enabled);
    EXPECT_TRUE(truck->enabled && plane->enabled && bar->enabled);

    // Collection 11 replaces for free: the dear replace board stays as it is.
    p.activeCollections[1] = 11;
    // Money rises to 1000 for one draw, which enables the board for 500, and falls back to 100.
    // With collection 11 active the fall does not disable it; without the collection the next draw
    // does.
    p.stock[vdr::ProfileManager::kMoney] = 1000;
    draw(20);
    p.stock[vdr::ProfileManager::kMoney] = 100;
    draw(20);
    EXPECT_TRUE(replace->enabled);
    p.activeCollections[1] = 0;
    draw(20);
    EXPECT_FALSE(replace->enabled);

    // A truck on its trip cannot be upgraded, whatever the money.
    p.tripStart[1] = 12345;
    p.stock[vdr::ProfileManager::kMoney] = 100000;
    draw(20);
    EXPECT_FALSE(truck->enabled);
    EXPECT_TRUE(plane->enabled);
    p.tripStart[1] = 0;

    // A tutorial: only the mixer (lock 18 free) and the transports whose locks are free; bars never.
    callback.tutorial = true;
    // The set holds the locks in force: here 3 holds the truck while 4, the plane's, and 18 are
    // free. Below, 18 and 4 are held instead, and the results turn round.
    callback.locks = {3};
    draw(20);
    // Sound goes with the enabled state, so a board locked by a tutorial does not answer the
    // pointer with a sound either.
    EXPECT_TRUE(cheap->enabled && cheap->soundEnabled);
    EXPECT_FALSE(dear->enabled || dear->soundEnabled);
    EXPECT_FALSE(replace->enabled || replace->soundEnabled);
    EXPECT_FALSE(truck->enabled || truck->soundEnabled);
    EXPECT_TRUE(plane->enabled);
    EXPECT_FALSE(bar->enabled || bar->soundEnabled);
    callback.locks = {18, 4};
    draw(20);
    EXPECT_FALSE(cheap->enabled);
    EXPECT_TRUE(truck->enabled && truck->soundEnabled);
    EXPECT_FALSE(plane->enabled);
    callback.tutorial = false;
    callback.locks.clear();
    draw(20);
    // The tutorial's locks leave no trace: one draw later money alone decides, and with 100000
    // both prices can be paid.
    EXPECT_TRUE(cheap->enabled && dear->enabled && bar->enabled && bar->soundEnabled);
}

// Which boards move, and how far, depends on type, slot number and the fixed flag. One board of
// each kind is placed, most of them at the same anchor so that the differences come from the rule
// alone.
TEST_F(GameMenuBoardsTest, SlidingMovesBoardsFromTheirAnchorsByTheZoomFactor)
{
    kel::GUI::Window* left = menu->BuildBoard(3, 116, -20, 10, 5, 1, 0, false);
    kel::GUI::Window* right = menu->BuildBoard(3, 127, 40, 10, 5, 2, 0, false);
    kel::GUI::Window* plot = menu->BuildBoard(4, 110, -20, 10, 5, 0, 0, false);
    kel::GUI::Window* slot6 = menu->BuildBoard(6, 116, -20, 10, 5, 1, 0, false);
    kel::GUI::Window* slot10 = menu->BuildBoard(10, 116, -20, 10, 5, 2, 0, false);
    // The last argument marks the board as fixed, which keeps it at its anchor.
    kel::GUI::Window* fixed = menu->BuildBoard(11, 116, -20, 10, 5, 1, 0, true);
    kel::GUI::Window* truck = menu->BuildBoard(1, 202, -20, 10, 5, 3, 0, false);
    kel::GUI::ProgressBar* storage = menu->AddProgressBar("storage", 10, 10, 5, 4);
    kel::GUI::ProgressBar* progress = menu->AddProgressBar("progress", -20, 10, 5, 5);

    // Twice: each step starts from the anchor, not from the last place.
    menu->SlideBoards(0.5f);
    menu->SlideBoards(0.5f);
    EXPECT_FLOAT_EQ(menu->boardSlide, 0.5f);
    struct Row {
        kel::GUI::Control* control;
        float x, y, z;
    } rows[] = {
        {left, 30, 60, 55},    {right, -10, 60, 55}, {plot, -20, 60, 5},  {slot6, -20, 10, 5},
        {slot10, -20, 10, 5},  {fixed, -20, 10, 5},  {truck, -20, 10, 5}, {storage, -25, 10, 5},
        {progress, -20, 10, 5},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.control->name);
        EXPECT_FLOAT_EQ(row.control->get_x(), row.x);
        EXPECT_FLOAT_EQ(row.control->get_y(), row.y);
        EXPECT_FLOAT_EQ(row.control->get_z(), row.z);
    }
    // A factor of 0 brings a board back exactly to its anchor, with nothing left over from the
    // slides before.
    menu->SlideBoards(0.0f);
    EXPECT_FLOAT_EQ(left->get_x(), -20.0f);
}

// At most one board waits for an answer, and pendingBoardId names it, with 0 for none. The prices
// are 0, so money plays no part.
TEST_F(GameMenuBoardsTest, ConfirmAcceptCancelAndTheTimeOut)
{
    menu->BuildBoard(3, 116, 0, 0, 0, 1, 0, false);
    menu->BuildBoard(4, 110, 0, 0, 0, 0, 0, false);
    menu->BuildBoard(1, 202, 0, 0, 0, 3, 0, false);

    clickBoard("building_set_3_116_confirm");
    EXPECT_EQ(menu->pendingBoardId, Hash("building_set_3_116"));
    EXPECT_TRUE(shown("building_set_3_116_accept") && shown("building_set_3_116_cancel"));
    // The price gives way to the accept and cancel buttons while the board waits.
    EXPECT_FALSE(menu->FindBoard(Hash("building_set_3_116"))->control->GetContainer()->getControl("price")->visible);

    // Confirming B resets A at once.
    clickBoard("building_set_4_110_confirm");
    EXPECT_EQ(menu->pendingBoardId, Hash("building_set_4_110"));
    EXPECT_FALSE(shown("building_set_3_116_accept"));
    EXPECT_TRUE(shown("building_set_4_110_accept"));
    // A replace board hides this plate together with its price. The pointer is kept to check that
    // cancelling shows it again.
    auto* plate = menu->FindBoard(Hash("building_set_4_110"))->control->GetContainer()->getControl("icon_back");
    EXPECT_FALSE(plate->visible);

    clickBoard("building_set_4_110_cancel");
    EXPECT_EQ(menu->pendingBoardId, 0u);
    EXPECT_FALSE(shown("building_set_4_110_accept"));
    EXPECT_TRUE(plate->visible);
    // So far two confirms and a cancel; none of them may reach the controller.
    EXPECT_TRUE(controller.calls.empty());

    clickBoard("transport_set_1_202_confirm");
    clickBoard("transport_set_1_202_accept");
    EXPECT_EQ(menu->pendingBoardId, 0u);
    EXPECT_FALSE(shown("transport_set_1_202_accept"));
    // Only accept does, and it passes on the two numbers of the board's name.
    EXPECT_EQ(controller.calls, (std::vector<std::string>{"upgradeTransport 1 202"}));

    // Left alone, a confirm falls back after 5000 ms.
    clickBoard("building_set_3_116_confirm");
    // One millisecond short of the limit the board still waits; the next one brings it to 5000.
    draw(4999);
    EXPECT_TRUE(shown("building_set_3_116_accept"));
    draw(1);
    EXPECT_FALSE(shown("building_set_3_116_accept"));
    EXPECT_EQ(menu->pendingBoardId, 0u);

    // A pending board rebuilt away: the next confirm resets nothing and replaces it; its time-out clears it.
    clickBoard("building_set_3_116_confirm");
    // Clearing the boards leaves the pending id pointing at a board that is gone, so each later
    // step has to cope with finding no record for it.
    menu->ClearBoards();
    menu->BuildBoard(4, 110, 0, 0, 0, 0, 0, false);
    clickBoard("building_set_4_110_confirm");
    EXPECT_EQ(menu->pendingBoardId, Hash("building_set_4_110"));
    menu->ClearBoards();
    draw(5000);
    EXPECT_EQ(menu->pendingBoardId, 0u);
}

// The hint is filled at once but shown only after a delay, so its contents can be checked before
// it becomes visible.
TEST_F(GameMenuBoardsTest, TheHoverHintShowsTheOfferedProductionChain)
{
    vdr::ProfileManager& p = profile();
    vdr::Hint& hint = *menu->boardHint;
    auto icon = [](uint32_t uid) { return vdr::GetEntityIconTexture(uid); };

    // A new confectionery (b 125) on an empty plot: two inputs, one output, "x 1" under both inputs.
    p.slotBuilding[3] = 125;
    menu->ShowBoardHint(3, 125, 100, 100);
    // Type 8 is the form with two inputs, type 7 the one with a single input.
    EXPECT_EQ(hint.GetType(), 8);
    EXPECT_EQ(hint.icon1->texture, icon(307));
    EXPECT_EQ(hint.icon2->texture, icon(308));
    EXPECT_EQ(hint.icon3->texture, icon(312));
    EXPECT_EQ(std::u16string(hint.label2->text), u"x 1");
    EXPECT_EQ(std::u16string(hint.label3->text), u"x 1");
    // The hint sits 40 pixels right of and below the pointer, in fractions of the 1280 by 720
    // screen: (100 + 40) / 1280.
    EXPECT_FLOAT_EQ(hint.get_x(), 140.0f / 1280.0f);
    EXPECT_FLOAT_EQ(hint.get_y(), 140.0f / 720.0f);
    EXPECT_TRUE(menu->boardHintPending);
    // The delay is 1000 ms: still hidden at 999, shown one millisecond later.
    draw(999);
    EXPECT_FALSE(hint.visible);
    draw(1);
    EXPECT_TRUE(hint.visible);
    menu->HideBoardHint();
    EXPECT_FALSE(hint.visible || menu->boardHintPending);

    // The next level of a dryer at level 2: one input, the amount of level 3; near the corner it flips.
    p.slotBuilding[3] = 117;
    menu->ShowBoardHint(3, 118, 1270, 710);
    EXPECT_EQ(hint.GetType(), 7);
    EXPECT_EQ(hint.icon1->texture, icon(302));
    EXPECT_EQ(hint.icon3->texture, icon(314));
    EXPECT_EQ(std::u16string(hint.label2->text), u"x 3");
    // 1270 + 40 = 1310 would run past the right edge, so the hint's right side goes to that place
    // instead, and likewise its lower side to 710 + 40 = 750.
    EXPECT_FLOAT_EQ(hint.get_x(), 1310.0f / 1280.0f - hint.get_width());
    EXPECT_FLOAT_EQ(hint.get_y(), 750.0f / 720.0f - hint.get_height());

    // A butchery stands where a confectionery is offered: its input beside the offer's second one.
    p.slotBuilding[3] = 131;
    menu->ShowBoardHint(3, 126, 100, 100);
    EXPECT_EQ(hint.GetType(), 7);
    EXPECT_EQ(hint.icon1->texture, icon(309));
    EXPECT_EQ(hint.icon3->texture, icon(308));
    // In this form the amount stays empty, for the two icons are an input of the old building and
    // one of the new, not a product and its cost.
    EXPECT_EQ(std::u16string(hint.label2->text), u"");
    menu->HideBoardHint();

    // Nothing over a well, a storage or a transport, nor during a tutorial.
    p.slotBuilding[2] = 100;
    for (int32_t uid : {100, 102, 105, 107, 202, 207}) {
        menu->ShowBoardHint(2, uid, 100, 100);
        EXPECT_FALSE(menu->boardHintPending) << uid;
    }
    callback.tutorial = true;
    // Slot 3 gave a hint for this very offer above; now the tutorial holds it back.
    menu->ShowBoardHint(3, 125, 100, 100);
    EXPECT_FALSE(menu->boardHintPending);
}

// The level scene, the buildings and the hint read one table.
TEST_F(GameMenuBoardsTest, TheProductionTableIsTheOneTheLevelAndTheWorldUse)
{
    // Each row is a building, its first input, its second input and its product, with 0 for none.
    // The last two numbers are not in the table and must give 0 throughout instead of failing.
    const int32_t chains[][4] = {
        {100, 0, 0, 401}, {104, 0, 0, 401}, {106, 0, 0, 0},     {110, 301, 0, 302}, {127, 307, 308, 312},
        {150, 315, 313, 324}, {184, 317, 318, 325}, {999, 0, 0, 0}, {-1, 0, 0, 0},
    };
    for (const auto& c : chains) {
        SCOPED_TRACE(c[0]);
        EXPECT_EQ(vdr::BuildingFirstInput(c[0]), c[1]);
        EXPECT_EQ(vdr::BuildingSecondInput(c[0]), c[2]);
        EXPECT_EQ(vdr::BuildingOutputProduct(c[0]), c[3]);
    }
    const vdr::ProductionRow* well = vdr::findProductionRow(100);
    ASSERT_NE(well, nullptr);
    for (int level = 1; level <= 4; ++level)
        EXPECT_EQ(vdr::productionSettings(*well, level).waterCharges, vdr::BuildingUpgradeValue(100 + level)) << level;
}

// Through the HUD's pointer entry: a board too dear asks for money once, an affordable one confirms.
TEST_F(GameMenuBoardsTest, ClicksOnABoardReachItsBodyOrItsDisabledWindow)
{
    // With two identity matrices and an orthographic one of the screen's size, a world unit is a
    // pixel and a board's place can be worked out by hand.
    kel::Matrix4f identity, ortho;
    kel::MatrixIdentity4x4(identity);
    kel::MatrixOrtho(ortho, 1280, 720, 0, 1000);
    menu->SetHudMatrix0(identity);
    menu->SetHudMatrix1(identity);
    menu->SetHudMatrix2(ortho);
    profile().stock[vdr::ProfileManager::kMoney] = 100;
    kel::GUI::Window* board = menu->BuildBoard(3, 116, -100, 100, 10, 1, 500, false);
    ASSERT_NE(board, nullptr);
    // Brings the board's rectangle up to date at its anchor; it is read below to find the point to
    // click.
    menu->SlideBoards(0.0f);
    draw(20);
    ASSERT_FALSE(board->enabled);
    kel::Rect r;
    board->GetAbsoluteRect(r);
    // Ten pixels below the upper edge, on the body of the board.
    const int32_t x = static_cast<int32_t>((r.left + r.right) / 2), y = static_cast<int32_t>(r.top + 10);
    auto press = [&] {
        menu->onPointerMove(x, y);
        draw(20);
        menu->onPointerDown(x, y, 1);
        menu->onPointerUp(x, y, 1);
        draw(20);
    };
    // The board costs 500 and there are 100: the click on the disabled window turns into the
    // request for money and leaves nothing pending.
    press();
    EXPECT_EQ(controller.calls, (std::vector<std::string>{"notifyNoMoney"}));
    EXPECT_EQ(menu->pendingBoardId, 0u);

    profile().stock[vdr::ProfileManager::kMoney] = 500;
    draw(20);
    ASSERT_TRUE(board->enabled);
    press();
    // Still the one call from before: confirming by the board's body asks for no money and buys
    // nothing yet.
    EXPECT_EQ(controller.calls.size(), 1u);
    EXPECT_EQ(menu->pendingBoardId, Hash("building_set_3_116"));
    EXPECT_TRUE(shown("building_set_3_116_accept"));

    // A bar leaves the pointer to the building under it.
    kel::GUI::ProgressBar* bar = menu->AddProgressBar("storage", 200, -100, 10, 4);
    menu->SlideBoards(0.0f);
    draw(20);
    bar->GetAbsoluteRect(r);
    const int32_t bx = static_cast<int32_t>((r.left + r.right) / 2), by = static_cast<int32_t>((r.top + r.bottom) / 2);
    // Makes sure the bar was projected to the right half of the screen, away from the board at x =
    // -100, so the two cannot be mistaken for each other.
    ASSERT_GT(bx, 640);
    // A control takes the pointer from the second move over it on.
    menu->onPointerMove(bx, by);
    EXPECT_FALSE(menu->onPointerMove(bx, by));
    // The same two moves over the board are taken, which shows that the bar's result does not come
    // from moving too few times.
    menu->onPointerMove(x, y);
    EXPECT_TRUE(menu->onPointerMove(x, y)) << "while a board takes it";
}

// Shows boards of each type side by side, affordable and too dear, with one waiting for its
// answer, and compares the frame with a stored picture.
TEST_F(GameMenuBoardsTest, PictureOfBoardsWhileOneIsConfirming)
{
    // World units are pixels: an orthographic view of the screen, y up.
    kel::Matrix4f identity, ortho;
    kel::MatrixIdentity4x4(identity);
    kel::MatrixOrtho(ortho, 1280, 720, 0, 1000);
    menu->SetHudMatrix0(identity);
    menu->SetHudMatrix1(identity);
    menu->SetHudMatrix2(ortho);
    vdr::ProfileManager& p = profile();
    // 300 covers each offer below except the one for 800, so the picture holds one disabled board.
    p.stock[vdr::ProfileManager::kMoney] = 300;
    p.transportLevel[1] = 1;
    auto offer = [this](int32_t a, int32_t b, float x, int32_t type, uint32_t price) {
        kel::GUI::Window* board = menu->BuildBoard(a, b, x, 100, 10, type, price, false);
        ASSERT_NE(board, nullptr);
        // Type 0 boards get their picture here, taken from the building numbered one higher than
        // the offer. The whole texture is used, not the part of an atlas that the template may
        // have set.
        if (auto* image = dynamic_cast<kel::GUI::Image*>(board->getControl("icon")); image && type == 0) {
            image->texture = vdr::GetEntityIconTexture(static_cast<uint32_t>(b + 1));
            image->useSubRect = false;
        }
    };
    offer(4, 110, -450, 0, 150);
    offer(4, 125, -300, 0, 800);
    offer(3, 116, -100, 1, 250);
    offer(5, 131, 100, 2, 200);
    offer(1, 202, 300, 3, 120);
    menu->AddProgressBar("storage", 450, 100, 10, 4)->SetProgress(0.6f);
    // The level slides its boards every frame, which also brings their bounds up to date.
    menu->SlideBoards(0.0f);
    draw(20);
    // After this the boards are slid and drawn once more, so that the buttons which have just
    // appeared have their places before the picture is taken.
    clickBoard("building_set_3_116_confirm");
    menu->SlideBoards(0.0f);
    draw(20);
    // Only the boards and bars: the rest of the HUD has pictures of its own.
    kel::GUI::Window* gameplay = menu->menus()->getWindow("gameplay");
    ASSERT_NE(gameplay, nullptr);
    // Leaves only the HUD's container visible in its window; the loop below then leaves only the
    // controls that have a board record.
    for (kel::GUI::Control* c : gameplay->GetChildren())
        c->SetVisible(c->GetContainer() == menu->hud());
    for (kel::GUI::Control* c : menu->hud()->GetChildren()) {
        bool board = false;
        for (const vdr::BoardRecord& record : menu->boards)
            board = board || record.control == c;
        c->SetVisible(board);
    }
    // A flat colour behind the boards, so the picture does not depend on a level being drawn.
    flat2D(0xff406030);
    menu->onDraw();
    renderer_test::ExpectMatchesReference("../../../vdr/ui/reference/boards_confirming_1280x720", readBack());
}

} // namespace
