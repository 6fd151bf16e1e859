// The shop over its layout and the real economy: cells by stock and mode, the load as cells with their records,
// hover selection and hint, loading and removing, the refused send and its arrows, the capacity bar, the totals per
// screen, closing, and the tutorial's locks.
#include "HudFixture.h"

#include "gui/Button.h"
#include "gui/CheckButton.h"
#include "gui/Image.h"
#include "gui/Label.h"
#include "gui/List.h"
#include "gui/ProgressBar.h"
#include "ui/Popup.h"
#include "ui/PopupCloseRegistry.h"
#include "ui/ShopUI.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using hud_test::HudFixture;

// A null control, a control that is not a label and a label without text all come back as an empty
// string, because dynamic_cast passes null through. Compare with a non-empty expected text when
// the control's presence matters.
std::u16string TextOf(kel::GUI::Control* control)
{
    auto* label = dynamic_cast<kel::GUI::Label*>(control);
    return label && label->text ? std::u16string(label->text) : std::u16string();
}

// The tests reach the shop in two ways: send() hands an event straight to the shop's handler,
// while clickOn() and the menu's pointer calls go through the HUD's own hit testing. Results are
// read back from the controls by name and from the profile, so both the display and the economy
// are checked after one action.
class ShopUITest : public HudFixture {
protected:
    void SetUp() override
    {
        // The base fixture goes first because the lines below already use its profile; TearDown
        // runs in the reverse order.
        HudFixture::SetUp();
        // The game's unit sizes (each test runs in a process of its own) and price table; a level-4 storage
        // holds everything below.
        ASSERT_TRUE(profile().loadPrices("store/scripts/prices.lua"));
        profile().setStorageLevel(4);
        // These two counts are what later expectations are built on: 301 shows "0/4" when nothing
        // is loaded and 303 shows "0/2".
        profile().setItemCount(301, 4);
        profile().setItemCount(303, 2);
    }
    void TearDown() override
    {
        // The registry is a singleton, and a test that stops at a failed ASSERT after registering
        // the name never reaches its own Unregister. Dropping the name here covers that path too.
        vdr::PopupCloseRegistry::Instance().Unregister("shop_window-close");
        HudFixture::TearDown();
    }

    vdr::ShopUI& shop() { return *menu->shopHandler; }

    // Opens the shop in the mode from play, as the level does.
    void open(int32_t mode)
    {
        // Mode 0 comes first so that an opening starts from a closed shop even when the same test
        // already has one up; several tests call open() repeatedly and rely on the lists being
        // built anew.
        menu->ShowShop(0);
        draw(20);
        // The whole stack is replaced by the one status that belongs to the mode: 2 gives buy, 3
        // gives storage, anything else gives sell. The closing tests read the status that follows
        // from it.
        controller.statusStack = {mode == 2 ? vdr::GAME_STATUS_SHOP_BUY
                                            : mode == 3 ? vdr::GAME_STATUS_SHOP_STORAGE : vdr::GAME_STATUS_SHOP_SELL};
        menu->ShowShop(mode);
        draw(20);
        // A failed ASSERT leaves only this helper, not the test that called it, so the test goes
        // on with the failure recorded and later lines may fail as a consequence.
        ASSERT_EQ(menu->menus()->getCurrentMenu(), menu->menus()->getWindow("shop"));
        ASSERT_EQ(shop().mode, mode);
    }
    kel::GUI::List* list(const char* name) { return dynamic_cast<kel::GUI::List*>(find(name)); }
    std::vector<std::string> cells(const char* name)
    {
        // Names come in display order, so comparing the vector checks order as well as content. A
        // list that is not found gives an empty vector, the same as a list without cells.
        std::vector<std::string> out;
        if (kel::GUI::List* l = list(name))
            for (kel::GUI::Control* c : l->items->GetChildren())
                out.push_back(c->name);
        return out;
    }
    kel::GUI::Container* cell(const char* listName, size_t index)
    {
        // Cells are fetched by position because empty ones share a name such as "item_0", which a
        // lookup by name cannot tell apart. An index past the end gives null, and most callers use
        // the result unchecked.
        kel::GUI::List* l = list(listName);
        if (!l || index >= l->items->GetChildren().size())
            return nullptr;
        return l->items->GetChildren()[index]->GetContainer();
    }
    kel::GUI::Control* part(const char* cellName, const char* name)
    {
        // Looks for the part inside the named cell's own container, since the same part names
        // occur in many cells. It suits cells whose name is unique, such as "item_301".
        kel::GUI::Control* c = find(cellName);
        return c && c->GetContainer() ? c->GetContainer()->getControl(name) : nullptr;
    }
    bool shown(const char* cellName, const char* name)
    {
        // A missing part is reported as a failure here, so an EXPECT_FALSE on the result cannot
        // pass quietly because a name was misspelt or dropped from the layout.
        kel::GUI::Control* c = part(cellName, name);
        EXPECT_NE(c, nullptr) << cellName << "/" << name;
        return c && c->visible;
    }
    // Bypasses hit testing: the event reaches the handler even if the control is hidden or
    // covered. The position travels with the event and decides where the name hint appears.
    void send(kel::GUI::Control* control, int32_t code, int32_t x = 400, int32_t y = 300)
    {
        ASSERT_NE(control, nullptr);
        kel::GUI::ControlEvent event;
        event.code = code;
        event.x = x;
        event.y = y;
        shop().onControlEvent(control, event);
    }
    void hoverItem(uint32_t uid) { send(find(("item_" + std::to_string(uid)).c_str()), kel::GUI::EVENT_ENTER); }
    kel::GUI::Control* overlay(const char* name)
    {
        // The totals are overlay controls of the popup, so they are asked from the popup itself
        // instead of through find().
        auto* popup = dynamic_cast<vdr::Popup*>(find("shop_window"));
        return popup ? popup->GetOverlayControl(name) : nullptr;
    }
    float bar()
    {
        // The fill is read from the width of the bar's scale control. The value -1 matches no
        // expected fill, so a missing bar fails the comparison instead of passing as empty.
        auto* b = dynamic_cast<kel::GUI::ProgressBar*>(find("transport_space"));
        return b ? b->scale.control->get_width() : -1.0f;
    }
    bool hintShown() { return shop().hint && shop().hint->visible; }
    // A left click in the middle of the control through the HUD's pointer entry.
    bool clickOn(kel::GUI::Control* control)
    {
        EXPECT_NE(control, nullptr);
        if (!control)
            return false;
        // The centre is worked out from the absolute rectangle at the moment of the call, so the
        // control has to be laid out where it will be clicked.
        kel::Rect r;
        control->GetAbsoluteRect(r);
        const int32_t x = static_cast<int32_t>((r.left + r.right) / 2), y = static_cast<int32_t>((r.top + r.bottom) / 2);
        menu->onPointerMove(x, y);
        bool taken = menu->onPointerDown(x, y, 1);
        // The release stands left of the || on purpose: with the operands swapped, a press that
        // was taken would short-circuit the expression and the release would never be sent.
        return menu->onPointerUp(x, y, 1) || taken;
    }
};

TEST_F(ShopUITest, CellsFollowTheStockAndTheModeAndFillUpToTwelve)
{
    struct Case {
        const char* what;
        int32_t mode;
        int32_t tab;
        std::vector<uint32_t> stocked; // products or animals
        const char* list;
        size_t filled;
        size_t total;
    } cases[] = {
        {"fifteen products give fifteen cells and no empty one", 1, 0,
         {301, 302, 303, 304, 305, 307, 308, 309, 310, 311, 312, 313, 314, 315, 316}, "shop_list_sell", 15, 15},
        {"three products give three cells and nine empty ones", 1, 0, {301, 303, 325}, "shop_list_sell", 3, 12},
        {"the animals tab lists the animals only", 1, 1, {1, 4}, "shop_list_sell", 2, 12},
        {"the storage lists the stock too", 3, 0, {301, 303, 325}, "shop_list_sell", 3, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Without the reset the fifteen products of the first case would still fill cells in the
        // second, which expects three. The storage level is set again after it, before the stock
        // is added.
        profile().resetLevelState();
        profile().setStorageLevel(4);
        for (uint32_t uid : c.stocked)
            ASSERT_TRUE(profile().setItemCount(uid, 2)) << uid;
        // A stocked animal is not in the products tab, nor a product in the animals tab.
        profile().setItemCount(c.tab == 0 ? 2 : 302, 1);
        // The tab is set before the opening, so the opening itself has to build the right list and
        // check the matching tab button.
        shop().tab = c.tab;
        open(c.mode);
        const std::vector<std::string> names = cells(c.list);
        // The list is padded up to twelve cells and not beyond: three products give 3 + 9 empty,
        // while fifteen give 15 and no padding.
        ASSERT_EQ(names.size(), c.total);
        // The stocked uids are written in ascending order, and the cells are expected in that same
        // order, one per uid.
        for (size_t i = 0; i < c.filled; ++i)
            EXPECT_EQ(names[i], "item_" + std::to_string(c.stocked[i]));
        for (size_t i = c.filled; i < c.total; ++i)
            EXPECT_EQ(names[i], "item_0") << i;
        // The cases use modes 1 and 3, so the buy list is the one that must be hidden here.
        EXPECT_FALSE(list(c.mode == 2 ? "shop_list_sell" : "shop_list_buy")->visible);
        kel::GUI::Container* first = cell(c.list, 0);
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(TextOf(first->getControl("count")), u"2");
        EXPECT_TRUE(first->getControl("panel_notselect")->visible);
        EXPECT_FALSE(first->getControl("panel_select")->visible);
        EXPECT_FLOAT_EQ(list(c.list)->items->GetChildren()[0]->height, 0.3146f);
        // The first cell after the filled ones shows only the free panel and picture; the parts of
        // a real item have to be hidden, or a blank cell would show a price or a button.
        if (c.filled < c.total) {
            kel::GUI::Container* empty = cell(c.list, c.filled);
            for (const char* name : {"panel_free", "image_free"})
                EXPECT_TRUE(empty->getControl(name)->visible) << name;
            for (const char* name : {"item", "count", "price", "coin", "panel_price", "panel_notselect", "button_all"})
                EXPECT_FALSE(empty->getControl(name)->visible) << name;
        }
        auto* products = dynamic_cast<kel::GUI::CheckButton*>(find("button_products"));
        auto* animals = dynamic_cast<kel::GUI::CheckButton*>(find("button_animals"));
        EXPECT_EQ(products->checked, c.tab == 0);
        EXPECT_EQ(animals->checked, c.tab == 1);
    }
    shop().tab = 0;

    // The plane offers the unlocked supplies, a hundred each, without a count on the cell.
    profile().unlocked[313] = profile().unlocked[320] = 1;
    open(2);
    const std::vector<std::string> names = cells("shop_list_buy");
    ASSERT_EQ(names.size(), 12u);
    // Two supplies were unlocked, so two cells are filled in uid order and the third is already an
    // empty one.
    EXPECT_EQ(names[0], "item_313");
    EXPECT_EQ(names[1], "item_320");
    EXPECT_EQ(names[2], "item_0");
    EXPECT_FALSE(shown("item_313", "count"));
    EXPECT_FALSE(shown("item_313", "panel_count"));
    // The buy list has its own cell height, lower than the 0.3146 checked for the selling and
    // storage lists above.
    EXPECT_FLOAT_EQ(list("shop_list_buy")->items->GetChildren()[0]->height, 0.28112f);
}

TEST_F(ShopUITest, EachModeShowsItsCaptionPictureAndParts)
{
    // The two levels differ so that the picture shows which vehicle was asked: mode 1 must give
    // car_2 and mode 2 plane_3. The storage mode shows the car's picture as well.
    profile().transportLevel[1] = 2;
    profile().transportLevel[2] = 3;
    struct Case {
        int32_t mode;
        const char16_t* caption;
        const char* picture;
        bool tabs;
        bool load;
    } cases[] = {
        {1, u"$shop", "store/textures/ui/shop/car_2", true, true},
        {2, u"$shop", "store/textures/ui/shop/plane_3", false, true},
        {3, u"$build_storage", "store/textures/ui/shop/car_2", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        open(c.mode);
        auto* popup = dynamic_cast<vdr::Popup*>(find("shop_window"));
        // The expected text is passed through the same SetText as the popup's, so the comparison
        // holds whatever that call makes of a "$" key and does not fix the wording here.
        kel::GUI::Caption expected;
        expected.SetText(c.caption);
        ASSERT_NE(popup->caption->text, nullptr);
        EXPECT_EQ(std::u16string(popup->caption->text), std::u16string(expected.text));
        // The offset is kept in pixels: -0.02083 of a 720 high screen is about -15.
        EXPECT_FLOAT_EQ(popup->captionOffsets[1], -0.02083f * 720);
        // The texture objects themselves are compared, which relies on the content manager
        // returning the same object for the same path.
        EXPECT_EQ(dynamic_cast<kel::GUI::Image*>(find("icon"))->texture,
                  kel::ContentManager::instance().LoadTexture2D(c.picture, false));
        for (const char* name : {"button_products", "button_animals", "tab_line"})
            EXPECT_EQ(find(name)->visible, c.tabs) << name;
        for (const char* name : {"total_price", "panel_price", "coin", "transport_list", "button_shop_buy"})
            EXPECT_EQ(find(name)->visible, c.load) << name;
        EXPECT_EQ(TextOf(find("total_price")), u"0");
        EXPECT_EQ(TextOf(overlay("money_total")), u"0");
    }
    // A car away on a trip shows the storage's picture.
    profile().tripStart[1] = 5;
    open(1);
    // The 4 in the picture's name follows the storage level set in SetUp, not the car's level,
    // which is still 2.
    EXPECT_EQ(dynamic_cast<kel::GUI::Image*>(find("icon"))->texture,
              kel::ContentManager::instance().LoadTexture2D("store/textures/ui/shop/storage_4", false));
}

TEST_F(ShopUITest, TheLoadShowsItsLinesItsFreeSlotsAndTheSlotsTheLevelLacks)
{
    profile().transportLevel[1] = 1;
    profile().addOrderItem(1, 301);
    open(1);
    // Level 1 gives two usable slots out of eight cells. One holds the order line, one is "empty",
    // and the six named "free" are those the level does not have yet.
    const std::vector<std::string> expected = {"transport_item",      "transport_item_empty", "transport_item_free",
                                               "transport_item_free", "transport_item_free",  "transport_item_free",
                                               "transport_item_free", "transport_item_free"};
    EXPECT_EQ(cells("transport_list"), expected);
    // The bytes are copied out only when the control carries enough of them. Otherwise the record
    // stays all zeros, which the checks for uid 301 or for a slot above 0 then catch.
    auto record = [](kel::GUI::Control* c) {
        vdr::TransportCellRecord r{};
        if (c && c->userData && c->userDataSize >= sizeof r)
            std::memcpy(&r, c->userData, sizeof r);
        return r;
    };
    kel::GUI::Container* loaded = cell("transport_list", 0);
    // The cell, its icon and its remove overlay carry the same record, so an event on any of the
    // three identifies the slot without a search through the parents.
    for (kel::GUI::Control* c : {static_cast<kel::GUI::Control*>(list("transport_list")->items->GetChildren()[0]),
                                 loaded->getControl("transport_cell_icon"), loaded->getControl("transport_cell_free")}) {
        const vdr::TransportCellRecord r = record(c);
        EXPECT_EQ(r.marker, vdr::TransportCellRecord::kMarker);
        EXPECT_EQ(r.slot, 0u);
        EXPECT_EQ(r.uid, 301u);
        EXPECT_EQ(r.filled, 1);
    }
    EXPECT_EQ(TextOf(loaded->getControl("count")), u"1");
    EXPECT_FALSE(loaded->getControl("transport_cell_free")->visible);
    kel::GUI::Control* emptyRemove = cell("transport_list", 1)->getControl("transport_cell_free");
    // The overlay of an empty slot has a record too, but it is disabled, so there is nothing to
    // remove by clicking it.
    EXPECT_FALSE(emptyRemove->enabled);
    EXPECT_EQ(record(emptyRemove).slot, 1u);
    EXPECT_EQ(record(emptyRemove).filled, 0);
    EXPECT_FALSE(cell("transport_list", 1)->getControl("count")->visible);
    kel::GUI::Container* lacking = cell("transport_list", 7);
    EXPECT_EQ(record(lacking->getControl("transport_cell_free")).slot, 7u);
    EXPECT_TRUE(lacking->getControl("image_free")->visible);
    for (const char* name : {"panel_back", "transport_cell_icon", "count"})
        EXPECT_FALSE(lacking->getControl(name)->visible) << name;

    // A car not bought has no slots and no cells; the storage has no load at all.
    profile().orders[1].clear();
    profile().transportLevel[1] = 0;
    open(1);
    EXPECT_TRUE(cells("transport_list").empty());
}

TEST_F(ShopUITest, HoverSelectsLoadingFollowsTheCountsAndTheLoadLosesALineOnClick)
{
    profile().transportLevel[1] = 1;
    open(1);
    // An empty cell selects nothing and shows no hint.
    send(list("shop_list_sell")->items->GetChildren()[5], kel::GUI::EVENT_ENTER);
    // Only 301 and 303 are in stock, so the cell at index 5 is one of the padding cells and
    // carries no item to select.
    EXPECT_EQ(shop().selectedUid, 0u);
    EXPECT_FALSE(hintShown());

    send(find("item_301"), kel::GUI::EVENT_ENTER, 300, 200);
    EXPECT_EQ(shop().selectedUid, 301u);
    EXPECT_TRUE(shown("item_301", "panel_select"));
    EXPECT_FALSE(shown("item_301", "panel_notselect"));
    EXPECT_TRUE(shown("item_301", "count_select"));
    for (const char* name : {"button_dec", "button_inc", "button_all"})
        EXPECT_TRUE(shown("item_301", name)) << name;
    // The text is loaded/available. With nothing loaded the minus button has nothing to take back
    // and is disabled, while plus and "all" still have room.
    EXPECT_EQ(TextOf(part("item_301", "count_select")), u"0/4");
    EXPECT_FALSE(part("item_301", "button_dec")->enabled);
    EXPECT_TRUE(part("item_301", "button_inc")->enabled);
    ASSERT_TRUE(hintShown());
    // The hint stands 50 to the right of the pointer and 32 below it: 300 + 50 = 350 and 200 + 32
    // = 232. A move to x = 310 shifts it to 360.
    EXPECT_FLOAT_EQ(shop().hint->x, 350.0f);
    EXPECT_FLOAT_EQ(shop().hint->y, 232.0f);
    kel::GUI::Caption name;
    name.SetText(u"$item_chicken");
    EXPECT_EQ(TextOf(shop().hint->getControl("text")), std::u16string(name.text));
    send(find("item_301"), kel::GUI::EVENT_MOVE, 310, 220);
    EXPECT_FLOAT_EQ(shop().hint->x, 360.0f);

    // The picture loads all it can, one more is refused, one less is taken back.
    send(part("item_301", "item"), kel::GUI::EVENT_CLICK);
    EXPECT_EQ(profile().getOrderItemCount(1, 301), 4u);
    EXPECT_EQ(TextOf(part("item_301", "count_select")), u"4/4");
    // The cell's own count is what remains after loading, 4 - 4 = 0, although the profile's stock
    // is still 4, as checked further down.
    EXPECT_EQ(TextOf(part("item_301", "count")), u"0");
    // Four units are worth 40, ten apiece.
    EXPECT_EQ(TextOf(find("total_price")), u"40");
    EXPECT_FALSE(part("item_301", "button_inc")->enabled);
    EXPECT_FALSE(part("item_301", "button_all")->enabled);
    EXPECT_TRUE(find("button_shop_buy")->enabled);
    send(part("item_301", "button_dec"), kel::GUI::EVENT_CLICK);
    EXPECT_EQ(profile().getOrderItemCount(1, 301), 3u);
    EXPECT_EQ(TextOf(part("item_301", "count_select")), u"3/4");
    send(part("item_301", "button_inc"), kel::GUI::EVENT_CLICK);
    EXPECT_EQ(profile().getOrderItemCount(1, 301), 4u);
    // Taking one back and loading it again changes the amount on the existing line, which stays in
    // the first load cell.
    ASSERT_EQ(cells("transport_list")[0], "transport_item");

    send(find("item_301"), kel::GUI::EVENT_LEAVE);
    EXPECT_EQ(shop().selectedUid, 0u);
    EXPECT_TRUE(shown("item_301", "panel_notselect"));
    EXPECT_FALSE(shown("item_301", "button_all"));
    EXPECT_FALSE(hintShown());

    // Hovering the line shows its remove overlay and its name; the overlay's click drops the line.
    send(list("transport_list")->items->GetChildren()[0], kel::GUI::EVENT_ENTER);
    EXPECT_TRUE(cell("transport_list", 0)->getControl("transport_cell_free")->visible);
    EXPECT_TRUE(hintShown());
    send(list("transport_list")->items->GetChildren()[0], kel::GUI::EVENT_LEAVE);
    EXPECT_FALSE(cell("transport_list", 0)->getControl("transport_cell_free")->visible);
    // No item is selected at this point and the overlay is hidden again after the leave event, so
    // the line to drop has to come from the clicked control itself.
    send(cell("transport_list", 0)->getControl("transport_cell_free"), kel::GUI::EVENT_CLICK);
    EXPECT_TRUE(profile().orders[1].empty());
    EXPECT_EQ(cells("transport_list")[0], "transport_item_empty");
    EXPECT_EQ(shop().selectedUid, 0u);
    EXPECT_EQ(profile().getStock(301), 4u) << "the stock is the player's until the car leaves";

    // The tutorial selects a cell through the HUD as a hover would; the storage has nothing to select.
    menu->ShopRefresh(303);
    // A refresh with a uid has the same effect as a hover: the cell is selected and its loading
    // controls appear.
    EXPECT_EQ(shop().selectedUid, 303u);
    EXPECT_TRUE(shown("item_303", "panel_select"));
    EXPECT_TRUE(shown("item_303", "button_all"));
    EXPECT_EQ(TextOf(part("item_303", "count_select")), u"0/2");
    open(3);
    menu->ShopRefresh(301);
    // In storage mode the same call must leave the cell unselected, since nothing can be loaded
    // from there.
    EXPECT_FALSE(shown("item_301", "panel_select"));
}

TEST_F(ShopUITest, ThePointerReachesTheCellsThroughTheHud)
{
    profile().transportLevel[1] = 1;
    open(1);
    draw(20);
    // Entering a cell selects it; its "all" button then loads what the car takes; the load's line takes a click.
    kel::Rect r;
    // A point 5 pixels inside the cell's corner is enough to enter it, and it is away from the
    // loading buttons that appear once the cell is selected.
    find("item_303")->GetAbsoluteRect(r);
    menu->onPointerMove(static_cast<int32_t>(r.left + 5), static_cast<int32_t>(r.top + 5));
    EXPECT_EQ(shop().selectedUid, 303u);
    draw(20);
    // clickOn() first moves the pointer from the cell onto the button inside it. The selection has
    // to survive that move, because leaving the cell hides the button.
    ASSERT_TRUE(clickOn(part("item_303", "button_all")));
    EXPECT_EQ(profile().getOrderItemCount(1, 303), 2u);
    draw(20);
    // The hover is on the icon inside the cell, not on the cell itself, and still has to bring up
    // the remove overlay that the next click needs.
    kel::GUI::Control* line = cell("transport_list", 0)->getControl("transport_cell_icon");
    line->GetAbsoluteRect(r);
    menu->onPointerMove(static_cast<int32_t>((r.left + r.right) / 2), static_cast<int32_t>((r.top + r.bottom) / 2));
    EXPECT_TRUE(cell("transport_list", 0)->getControl("transport_cell_free")->visible);
    draw(20);
    ASSERT_TRUE(clickOn(cell("transport_list", 0)->getControl("transport_cell_free")));
    EXPECT_TRUE(profile().orders[1].empty());
}

// The name hint follows the pointer below and right of it, so on its way to a cell's "+" the pointer finds the
// hint lying over the button: a click there still loads one more, since the hint never takes the pointer.
TEST_F(ShopUITest, TheNameHintNeverTakesAClickFromTheButtonItLiesOver)
{
    profile().transportLevel[1] = 1;
    open(1);
    draw(20);
    kel::GUI::Control* plus = part("item_301", "button_inc");
    ASSERT_NE(plus, nullptr);
    kel::Rect r;
    find("item_301")->GetAbsoluteRect(r);
    menu->onPointerMove(static_cast<int32_t>(r.left + 5), static_cast<int32_t>(r.top + 5));
    ASSERT_EQ(shop().selectedUid, 301u);
    draw(20);
    kel::Rect b;
    plus->GetAbsoluteRect(b);
    const int32_t x = static_cast<int32_t>((b.left + b.right) / 2), y = static_cast<int32_t>((b.top + b.bottom) / 2);
    // The hint sits 50 right and 32 below the pointer, so from (x - 55, y - 37) its corner lands
    // at (x - 5, y - 5). The button's centre is then 5 pixels inside the hint.
    menu->onPointerMove(x - 55, y - 37);
    draw(20);
    ASSERT_TRUE(hintShown());
    kel::Rect h;
    shop().hint->GetAbsoluteRect(h);
    ASSERT_TRUE(h.left <= x && x <= h.right && h.top <= y && y <= h.bottom) << "the hint lies over the + button";
    // The press is sent directly and not through clickOn(), which would move the pointer to the
    // button first and carry the hint away from the point being clicked.
    menu->onPointerDown(x, y, 1);
    menu->onPointerUp(x, y, 1);
    EXPECT_EQ(profile().getOrderItemCount(1, 301), 1u);
}

// The send button's glyph stands left of its caption: no drawn pixel of it reaches the caption's part of the
// button, at each screen size.
TEST_F(ShopUITest, TheSendGlyphStandsBesideItsCaption)
{
    profile().transportLevel[1] = 1;
    open(1);
    // This local variable hides the fixture's send() helper for the rest of the test.
    auto* send = dynamic_cast<kel::GUI::Button*>(find("button_shop_buy"));
    ASSERT_NE(send, nullptr);
    ASSERT_NE(send->glyph, nullptr);
    renderer_test::Image glyph;
    ASSERT_TRUE(renderer_test::ReadPng("store/textures/ui/car_accept.png", glyph));
    // Finds the right edge of the drawn part: one past the last column that has a pixel with
    // non-zero alpha. Transparent margins of the picture do not count as glyph.
    unsigned right = 0;
    for (unsigned y = 0; y < glyph.height; ++y)
        for (unsigned x = 0; x < glyph.width; ++x)
            if ((glyph.at(x, y) >> 24) != 0)
                right = std::max(right, x + 1);
    kel::Rect r;
    send->GetAbsoluteRect(r);
    const float w = r.right - r.left, h = r.bottom - r.top;
    // The glyph is a square centred in the button, with a side of glyphScale times the shorter
    // edge. Its right edge is the square's left edge plus the drawn share of the side; a picture
    // drawn to its last column would give centre + side / 2.
    const float side = send->glyphScale * std::min(w, h);
    const float glyphRight = r.left + w * 0.5f - side * 0.5f + side * right / glyph.width;
    // The left padding is a fraction of the button's width, and the caption's part of the button
    // begins there.
    const float captionLeft = r.left + w * send->padding[0];
    EXPECT_LE(glyphRight, captionLeft);
}

// Text shows in the colour its skin describes: the checked tab's caption is cream (a font colour written as
// 0xAARRGGBB), so its brightest pixels carry more red than blue.
TEST_F(ShopUITest, ACaptionShowsTheColourItsSkinDescribes)
{
    profile().transportLevel[1] = 1;
    open(1);
    for (int i = 0; i < 3; ++i) {
        flat2D(0xff304020);
        draw(33);
    }
    renderer_test::Image image = readBack();
    device->BeginScene();
    kel::GUI::CheckButton* tab = nullptr;
    for (const char* name : {"button_products", "button_animals"})
        if (auto* button = dynamic_cast<kel::GUI::CheckButton*>(find(name)); button && button->checked)
            tab = button;
    ASSERT_NE(tab, nullptr);
    kel::Rect r;
    tab->GetAbsoluteRect(r);
    uint32_t brightest = 0;
    // Starting at -1 lets even a black pixel, whose sum is 0, be taken as the first candidate.
    int best = -1;
    for (int y = static_cast<int>(r.top); y < static_cast<int>(r.bottom); ++y)
        for (int x = static_cast<int>(r.left); x < static_cast<int>(r.right); ++x) {
            const uint32_t p = image.at(static_cast<unsigned>(x), static_cast<unsigned>(y));
            // The largest sum of the three channels picks a pixel from the text itself, not from
            // its blended edges or the button behind it.
            const int sum = static_cast<int>((p >> 16) & 0xFF) + static_cast<int>((p >> 8) & 0xFF) + static_cast<int>(p & 0xFF);
            if (sum > best) {
                best = sum;
                brightest = p;
            }
        }
    // Red is read from bits 16 to 23 and blue from the lowest byte. If the two were swapped on the
    // way to the screen, cream would come out with more blue than red and fail; the margin of 32
    // rules out a near-grey pixel.
    EXPECT_GT((brightest >> 16) & 0xFF, (brightest & 0xFF) + 32) << std::hex << brightest;
}

TEST_F(ShopUITest, ARefusedSendPointsAtWhatIsMissing)
{
    // A plane order of 120 with 100 in hand cannot go; the release on the button points at the money.
    profile().transportLevel[2] = 3;
    profile().unlocked[308] = 1;
    ASSERT_TRUE(profile().addMoney(100, 0, 0));
    for (int i = 0; i < 12; ++i)
        profile().addOrderItem(2, 308);
    // Twelve units at ten apiece make 120, which is 20 more than the player holds.
    ASSERT_EQ(profile().getOrderPrice(2), 120u);
    open(2);
    // This call also decides whether the send button is enabled. It is made before the button is
    // read, here and again after the money is changed directly in the profile.
    shop().UpdateCapacityBar();
    EXPECT_FALSE(find("button_shop_buy")->enabled);
    // A disabled button reports its release with an event code of its own, and that is what brings
    // up the arrow.
    send(find("button_shop_buy"), kel::GUI::EVENT_DISABLED_RELEASE);
    vdr::NotifyControl* money = menu->FindNotification("notify_shop_no_money");
    ASSERT_NE(money, nullptr);
    EXPECT_EQ(money->target, overlay("coin_total"));
    EXPECT_FALSE(menu->HasNotification("notify_shop_empty_transport"));
    // Twenty more and it goes, paid at once.
    ASSERT_TRUE(profile().addMoney(20, 0, 0));
    shop().UpdateCapacityBar();
    EXPECT_TRUE(find("button_shop_buy")->enabled);

    // An empty car load points at the first free load cell.
    menu->ClearNotifications();
    profile().transportLevel[1] = 2;
    open(1);
    EXPECT_FALSE(find("button_shop_buy")->enabled);
    send(find("button_shop_buy"), kel::GUI::EVENT_DISABLED_RELEASE);
    vdr::NotifyControl* empty = menu->FindNotification("notify_shop_empty_transport");
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->target, list("transport_list")->items->GetChildren()[0]);
    EXPECT_FALSE(menu->HasNotification("notify_shop_no_money"));
}

TEST_F(ShopUITest, TheBarKeepsSmallAndNearlyFullFillsVisible)
{
    profile().transportLevel[1] = 4;
    ASSERT_EQ(profile().getTransportCapacity(1), 500u);
    struct Case {
        // The fill is used / 500 with limits near both ends: 1 gives 0.002 and is raised to 0.044,
        // 22 gives exactly 0.044, and 499 gives 0.998 and is held at 0.95. Only 0 and 500 show as
        // truly empty and full.
        uint32_t used;
        float shown;
    } cases[] = {{0, 0.0f}, {1, 0.044f}, {22, 0.044f}, {250, 0.5f}, {499, 0.95f}, {500, 1.0f}};
    open(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.used);
        profile().orders[1].clear();
        if (c.used)
            profile().orders[1].push_back({301, c.used, c.used});
        shop().UpdateCapacityBar();
        EXPECT_FLOAT_EQ(bar(), c.shown) << "the car";
    }
    // The storage's bar counts its bonus as capacity.
    profile().storageCapacity = 400;
    // 400 plus the bonus of 100 makes 500 again, so the same table applies to the storage.
    profile().setStorageBonus(100);
    open(3);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.used);
        profile().storageUsed = c.used;
        shop().UpdateCapacityBar();
        EXPECT_FLOAT_EQ(bar(), c.shown) << "the storage";
    }
    profile().storageUsed = 6;
    send(find("transport_space"), kel::GUI::EVENT_ENTER);
    ASSERT_TRUE(hintShown());
    EXPECT_EQ(TextOf(shop().hint->getControl("text")), u"6 / 500");
    send(find("transport_space"), kel::GUI::EVENT_LEAVE);
    EXPECT_FALSE(hintShown());
    // A hint still up when the shop closes is gone at the next opening.
    send(find("transport_space"), kel::GUI::EVENT_ENTER);
    // The hint is still up when open() closes the shop by its mode 0 step, so this checks that the
    // new opening does not inherit it.
    open(1);
    EXPECT_FALSE(hintShown());
}

TEST_F(ShopUITest, ClosingDropsAnUnsentLoadAndSendingStartsTheTrip)
{
    profile().transportLevel[1] = 1;
    profile().addOrderMax(1, 301);
    open(1);
    ASSERT_TRUE(click("shop_window-close"));
    EXPECT_EQ(controller.getStatus(), vdr::GAME_STATUS_SHOP_SELL_CLOSE);
    // Closing empties the order, and the stock is still 4 because loading had not reduced it.
    EXPECT_TRUE(profile().orders[1].empty());
    EXPECT_EQ(profile().getStock(301), 4u);

    profile().addOrderMax(1, 301);
    open(1);
    send(find("button_shop_buy"), kel::GUI::EVENT_CLICK);
    EXPECT_EQ(controller.getStatus(), vdr::GAME_STATUS_SHOP_SELL_CLOSE);
    EXPECT_NE(profile().tripStart[1], 0u);
    // Sending is what takes the goods from the stock, 4 down to 0, together with setting the
    // trip's start.
    EXPECT_EQ(profile().getStock(301), 0u);
}

TEST_F(ShopUITest, TheRegistryHoldsTheCloseButtonButTheLevelStillHearsIt)
{
    open(1);
    // While the name is registered the shop ignores its close button and the status stays at
    // selling, yet the click still reaches the callback. Once the name is dropped, the same click
    // closes the shop.
    vdr::PopupCloseRegistry::Instance().Register("shop_window-close");
    ASSERT_TRUE(click("shop_window-close"));
    EXPECT_EQ(controller.getStatus(), vdr::GAME_STATUS_SHOP_SELL);
    EXPECT_EQ(callback.codesOf("shop_window-close").back(), kel::GUI::EVENT_CLICK);
    vdr::PopupCloseRegistry::Instance().Unregister("shop_window-close");
    ASSERT_TRUE(click("shop_window-close"));
    EXPECT_EQ(controller.getStatus(), vdr::GAME_STATUS_SHOP_SELL_CLOSE);
}

TEST_F(ShopUITest, EachTutorialLockHoldsItsAction)
{
    // Each case tries one action from a fresh shop and tells whether it took effect.
    struct Case {
        int32_t lock;
        int32_t mode;
        std::function<bool()> act;
    };
    // The actions look their controls up when they run, after the shop has been opened for the
    // case, so they never hold a control from an earlier opening. Lock 26 appears twice because it
    // holds both loading by one and removing a line.
    const std::vector<Case> cases = {
        {19, 1, [&] { return click("shop_window-close") && controller.getStatus() == vdr::GAME_STATUS_SHOP_SELL_CLOSE; }},
        {20, 1, [&] { send(find("button_animals"), kel::GUI::EVENT_CLICK); return shop().tab == 1; }},
        {21, 1,
         [&] {
             send(find("button_shop_buy"), kel::GUI::EVENT_CLICK);
             return profile().tripStart[1] != 0;
         }},
        {22, 1, [&] { hoverItem(303); return shown("item_303", "panel_select"); }},
        {23, 1, [&] { hoverItem(302); return shown("item_302", "panel_select"); }},
        {24, 2, [&] { hoverItem(308); return shown("item_308", "panel_select"); }},
        {26, 1,
         [&] {
             hoverItem(303);
             send(part("item_303", "button_inc"), kel::GUI::EVENT_CLICK);
             return profile().getOrderItemCount(1, 303) == 1;
         }},
        {26, 1,
         [&] {
             send(cell("transport_list", 0)->getControl("transport_cell_free"), kel::GUI::EVENT_CLICK);
             return profile().getOrderItemCount(1, 301) == 0;
         }},
        {27, 1,
         [&] {
             hoverItem(303);
             send(part("item_303", "button_all"), kel::GUI::EVENT_CLICK);
             return profile().getOrderItemCount(1, 303) == 2;
         }},
        {28, 1,
         [&] {
             send(list("transport_list")->items->GetChildren()[0], kel::GUI::EVENT_ENTER);
             return cell("transport_list", 0)->getControl("transport_cell_free")->visible;
         }},
    };
    // These give the actions something to work on: 302 needs stock to have a cell in the selling
    // list, and 308 must be unlocked to be offered by the plane.
    profile().setItemCount(302, 1);
    profile().unlocked[308] = 1;
    ASSERT_TRUE(profile().addMoney(1000, 0, 0));
    for (const Case& c : cases) {
        for (bool locked : {true, false}) {
            SCOPED_TRACE(std::to_string(c.lock) + (locked ? " locked" : " free"));
            // The locks are put in place before the shop opens, so the opening already runs under
            // them.
            callback.locks.clear();
            if (locked)
                callback.locks.insert(c.lock);
            // The free run of one case leaves traces, such as the animals tab being chosen or a
            // trip started, so tab, trip, levels and orders are put back before the next run.
            shop().tab = 0;
            profile().tripStart[1] = 0;
            profile().transportLevel[1] = profile().transportLevel[2] = 2;
            // One unit of 301 is loaded beforehand: it gives the send action a load, and the
            // removing and hovering actions a line in the first load cell.
            profile().orders[1] = {{301, 1, 1}};
            profile().orders[2].clear();
            open(c.mode);
            // The same action has to fail under the lock and succeed without it, which shows that
            // the lock, and not some other condition, held it back.
            EXPECT_EQ(c.act(), !locked);
        }
    }
    // While tabs are locked, every frame keeps the products tab on and the animals tab off.
    callback.locks = {20};
    open(1);
    draw(20);
    EXPECT_FALSE(find("button_animals")->enabled);
    EXPECT_TRUE(find("button_products")->enabled);
    EXPECT_TRUE(dynamic_cast<kel::GUI::CheckButton*>(find("button_products"))->checked);
    callback.locks.clear();
    // One frame after the lock is lifted the tab is usable again, without reopening the shop.
    draw(20);
    EXPECT_TRUE(find("button_animals")->enabled);
}

TEST_F(ShopUITest, TheTotalsSitInTheRowOfTheScreenAtOpeningAndAfterAResize)
{
    struct Expect {
        // The four numbers are x, y, width and height, in the order expectPlace() reads them.
        float coin[4];
        float money[4];
    };
    struct Case {
        uint32_t width, height;
        // The place at opening and the place after a resize are separate rows, as they can differ
        // for one screen: at 1024x768 the coin's y is -0.039 at first and -0.047 after.
        Expect first, resized;
    } cases[] = {
        {800, 600, {{0.45435f, -0.048f, 0.026f, 0.041f}, {0.49256f, -0.0599f, 0.11783f, 0.04991f}},
         {{0.45435f, -0.048f, 0.026f, 0.041f}, {0.49256f, -0.0599f, 0.11783f, 0.04991f}}},
        {1024, 768, {{0.45435f, -0.039f, 0.02184f, 0.03f}, {0.49f, -0.0509f, 0.11783f, 0.04991f}},
         {{0.45435f, -0.047f, 0.02184f, 0.03f}, {0.49256f, -0.0599f, 0.11783f, 0.04991f}}},
        {1366, 768, {{0.45435f, -0.035f, 0.02184f, 0.03f}, {0.49f, -0.0509f, 0.11783f, 0.04991f}},
         {{0.45435f, -0.048f, 0.026f, 0.041f}, {0.49256f, -0.0599f, 0.11783f, 0.04991f}}},
        {1280, 720, {{0.45435f, -0.048f, 0.02184f, 0.03f}, {0.49256f, -0.0599f, 0.11783f, 0.04991f}},
         {{0.45435f, -0.048f, 0.026f, 0.041f}, {0.49256f, -0.0599f, 0.11783f, 0.04991f}}},
        {1280, 1024, {{0.45435f, -0.018f, 0.02184f, 0.03f}, {0.49256f, -0.0299f, 0.11783f, 0.04991f}},
         {{0.45435f, -0.021f, 0.02184f, 0.03f}, {0.49256f, -0.0299f, 0.11783f, 0.04991f}}},
        {1920, 1080, {{0.45435f, -0.005f, 0.02184f, 0.03f}, {0.49256f, -0.02f, 0.15f, 0.04991f}},
         {{0.45435f, -0.005f, 0.02184f, 0.03f}, {0.49256f, -0.02f, 0.15f, 0.04991f}}},
    };
    auto expectPlace = [](kel::GUI::Control* c, const float (&p)[4]) {
        ASSERT_NE(c, nullptr);
        EXPECT_FLOAT_EQ(c->x, p[0]);
        EXPECT_FLOAT_EQ(c->y, p[1]);
        EXPECT_FLOAT_EQ(c->width, p[2]);
        EXPECT_FLOAT_EQ(c->height, p[3]);
    };
    ASSERT_TRUE(profile().addMoney(250, 0, 0));
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        // A HUD of its own, so that the shop opens for the first time on this screen.
        kel::DeviceManager::instance().width = c.width;
        kel::DeviceManager::instance().height = c.height;
        // The new menu is constructed before the assignment destroys the old one. Control pointers
        // taken from the earlier HUD are invalid from here on, so the lookups below are made
        // afresh.
        menu = std::make_unique<vdr::GameMenu>(&controller, &callback);
        menu->load();
        draw();
        open(1);
        expectPlace(overlay("coin_total"), c.first.coin);
        expectPlace(overlay("money_total"), c.first.money);
        EXPECT_EQ(TextOf(overlay("money_total")), u"250");
        EXPECT_EQ(dynamic_cast<kel::GUI::Label*>(overlay("money_total"))->hAlign, 0);
        // The size passed is the one already in use; the call alone moves the totals from the
        // opening row to the resize row.
        shop().onResize(static_cast<int32_t>(c.width), static_cast<int32_t>(c.height));
        expectPlace(overlay("coin_total"), c.resized.coin);
        expectPlace(overlay("money_total"), c.resized.money);
    }
    // The HUD's own resize reloads the layouts over the open shop and keeps the totals, placed for the new size.
    kel::DeviceManager::instance().width = 1024;
    kel::DeviceManager::instance().height = 768;
    menu->onResize(1024, 768);
    draw(20);
    // Index 1 is the 1024x768 case, and its resize row applies because the shop was already open
    // when the size changed.
    expectPlace(overlay("coin_total"), cases[1].resized.coin);
    EXPECT_EQ(TextOf(overlay("money_total")), u"250");
    EXPECT_EQ(cells("shop_list_sell").size(), 12u);
    // The device manager is shared by the whole process, so the size is put back for what runs
    // after this test.
    kel::DeviceManager::instance().width = 1280;
    kel::DeviceManager::instance().height = 720;
}

} // namespace
