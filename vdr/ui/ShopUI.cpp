// The shop's lists, selection, loading and sending, its totals and hint, and its close button held by the popup registry.
#include "ui/ShopUI.h"

#include "core/DeviceManager.h"
#include "core/Utils.h"
#include "gui/Button.h"
#include "gui/CheckButton.h"
#include "gui/Image.h"
#include "gui/Label.h"
#include "gui/List.h"
#include "gui/MenuManager.h"
#include "gui/ProgressBar.h"
#include "gui/Window.h"
#include "play/GameUICallback.h"
#include "profile/ProfileManager.h"
#include "resource/ContentManager.h"
#include "sound/Sound.h"
#include "ui/GameMenu.h"
#include "ui/IconTables.h"
#include "ui/Popup.h"
#include "ui/PopupCloseRegistry.h"
#include "world/LocaleKeys.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace vdr {

namespace {

// Supplies the plane offers, each only once the level has unlocked it.
const uint32_t kSupplies[5] = {308, 313, 318, 320, 322};

// Codes passed to the game callback's isLocked. Each one switches off a kind of input in this
// window, and the handlers below ask again at every event, so a lock takes effect at once.
enum Lock : int32_t {
    LOCK_CLOSE = 19,
    LOCK_TABS = 20,
    LOCK_SEND = 21,
    LOCK_SELECT = 22,
    LOCK_SELECT_302 = 23,
    LOCK_SELECT_308 = 24,
    LOCK_ONE_UNIT = 26,
    LOCK_MAX = 27,
    LOCK_HOVER_LOAD = 28,
};

// Items 302 and 308 have selection locks of their own, so either can be held or released apart
// from all the others.
int32_t SelectLock(uint32_t uid) { return uid == 302 ? LOCK_SELECT_302 : uid == 308 ? LOCK_SELECT_308 : LOCK_SELECT; }

// The plane's order counts against this many units of a supply.
constexpr uint32_t kPlaneAvailable = 1000;

void SetLabel(kel::GUI::Container* container, const char* name, const char16_t* format, int32_t value)
{
    // A control that is missing or of another type makes the cast null and the call does nothing,
    // so one list of names can serve templates that lack some of them.
    if (auto* label = dynamic_cast<kel::GUI::Label*>(FindControl(container, name)))
        label->SetText(format, value);
}

void SetShown(kel::GUI::Container* container, const char* name, bool on)
{
    if (kel::GUI::Control* control = FindControl(container, name))
        control->SetVisible(on);
}

void SetEnabled(kel::GUI::Container* container, const char* name, bool on)
{
    if (kel::GUI::Control* control = FindControl(container, name))
        control->SetEnabled(on);
}

// Attaches the control to its anchor: it then follows the anchor's rectangle with margins in pixels.
void Attach(kel::GUI::Container* container, const char* name, const char* anchorName, float margin)
{
    kel::GUI::Control* control = FindControl(container, name);
    kel::GUI::Control* anchor = FindControl(container, anchorName);
    if (!control || !anchor)
        return;
    // Used to keep a background panel around its text: with a margin of 5 the panel is tied to the
    // label's rectangle, so it needs no new size when the number in the label changes.
    control->SetAnchor(anchor);
    control->SetAttached(true);
    control->SetMargins(margin, margin, margin, margin);
}

void SetIcon(kel::GUI::Control* control, uint32_t uid)
{
    if (auto* image = dynamic_cast<kel::GUI::Image*>(control)) {
        // A uid of 0 clears the picture, which empty transport slots use. The rectangle passed is
        // all zeros, so sub-rectangle drawing is switched off afterwards.
        image->SetImageRect(uid ? GetEntityIconTexture(uid) : nullptr, 0, 0, 0, 0);
        image->useSubRect = false;
    }
}

void SetChecked(kel::GUI::Container* container, const char* name, bool on)
{
    if (auto* button = dynamic_cast<kel::GUI::CheckButton*>(FindControl(container, name)))
        button->checked = on;
}

// The record a control carries, or false when it carries none with the marker.
bool RecordOf(kel::GUI::Control* control, TransportCellRecord& out)
{
    // The size is tested before anything is read, because a control may carry no data or a smaller
    // block.
    if (!control || !control->userData || control->userDataSize < sizeof out)
        return false;
    // Copied out, not read through a cast pointer, so the data needs no particular alignment and
    // the record outlives the control it came from. Only a matching marker makes the copy count as
    // a record.
    std::memcpy(&out, control->userData, sizeof out);
    return out.marker == TransportCellRecord::kMarker;
}

// Places of the money total and its coin in fractions of the popup; kSame keeps the default row's value.
constexpr float kSame = 1e9f;
struct Place {
    float x, y, width, height;
};
// Placement for one exact screen size. The "First" places are used when the totals are created,
// the "Resized" ones after the window has been resized.
struct TotalsRow {
    int32_t width, height;
    Place coinFirst, moneyFirst, coinResized, moneyResized;
};
const Place kCoinDefault = {0.45435f, -0.048f, 0.026f, 0.041f};
const Place kMoneyDefault = {0.49256f, -0.0599f, 0.11783f, 0.04991f};
const Place kKeep = {kSame, kSame, kSame, kSame};
// Sizes not listed keep the two default places. In the 1280 by 720 row, for example, only the
// coin's width and height change on creation, and after a resize nothing differs from the
// defaults.
const TotalsRow kTotalsRows[] = {
    {1024, 768, {kSame, -0.039f, 0.02184f, 0.03f}, {0.49f, -0.0509f, kSame, kSame}, {kSame, -0.047f, 0.02184f, 0.03f},
     kKeep},
    {1366, 768, {kSame, -0.035f, 0.02184f, 0.03f}, {0.49f, -0.0509f, kSame, kSame}, kKeep, kKeep},
    {1280, 720, {kSame, kSame, 0.02184f, 0.03f}, kKeep, kKeep, kKeep},
    {1280, 1024, {kSame, -0.018f, 0.02184f, 0.03f}, {kSame, -0.0299f, kSame, kSame}, {kSame, -0.021f, 0.02184f, 0.03f},
     {kSame, -0.0299f, kSame, kSame}},
    {1920, 1080, {kSame, -0.005f, 0.02184f, 0.03f}, {kSame, -0.02f, 0.15f, kSame}, {kSame, -0.005f, 0.02184f, 0.03f},
     {kSame, -0.02f, 0.15f, kSame}},
};

// Comparing floats exactly is sound here because kSame is only ever stored as the same constant
// and never calculated.
void ApplyPlace(kel::GUI::Control* control, const Place& place)
{
    if (place.x != kSame)
        control->set_x(place.x);
    if (place.y != kSame)
        control->set_y(place.y);
    if (place.width != kSame)
        control->set_width(place.width);
    if (place.height != kSame)
        control->set_height(place.height);
}

} // namespace

// Stores the mode and nothing more. The window shows it from the next onActivate or Refresh, so
// the mode has to be set before the shop is opened.
void ShopUI::setIntParam(const char* key, int32_t value)
{
    if (key && std::strcmp(key, "mode") == 0)
        mode = value;
}

int32_t ShopUI::getIntParam(const char* key) { return key && std::strcmp(key, "mode") == 0 ? mode : 0; }

kel::GUI::Window* ShopUI::shopWindow() const
{
    kel::GUI::Window* shop = owner_->menus()->getWindow("shop");
    // The inner window is looked up anew on each call and may be null, so callers check it before
    // use.
    return shop ? dynamic_cast<kel::GUI::Window*>(shop->getControl("shop_window")) : nullptr;
}

bool ShopUI::transportAtHome() const
{
    // Storage mode involves no transport, so it counts as being at home and callers that need one
    // test the mode as well.
    return mode == MODE_STORAGE || ProfileManager::instance().isTransportReady(transport());
}

kel::GUI::List* ShopUI::modeList() const
{
    if (mode == MODE_STORAGE)
        return nullptr;
    // Cells are searched only in the list of the current mode. Storage returns null because
    // nothing can be selected there.
    return dynamic_cast<kel::GUI::List*>(FindControl(shopWindow(), mode == MODE_BUY ? "shop_list_buy" : "shop_list_sell"));
}

// Fills in and places the money total and its coin, both kept in the popup's overlay. Defaults are
// applied first and the row for the current screen size afterwards, so a kSame entry leaves the
// default standing.
void ShopUI::placeTotals(bool afterResize)
{
    auto* popup = dynamic_cast<Popup*>(shopWindow());
    if (!popup)
        return;
    auto* coin = dynamic_cast<kel::GUI::Image*>(popup->GetOverlayControl("coin_total"));
    auto* money = dynamic_cast<kel::GUI::Label*>(popup->GetOverlayControl("money_total"));
    if (!coin || !money)
        return;
    coin->SetImage("store/textures/ui/coin");
    coin->SetVisible(true);
    coin->set_positioning(kel::GUI::POSITION_PERCENTS);
    ApplyPlace(coin, kCoinDefault);
    money->SetText(u"%d", static_cast<int32_t>(ProfileManager::instance().getMoney()));
    money->hAlign = 0;
    money->SetVisible(true);
    money->set_positioning(kel::GUI::POSITION_PERCENTS);
    money->SetSkin(kel::ContentManager::instance().LoadSkin("store/gui/vdr.moss"), "label-large");
    ApplyPlace(money, kMoneyDefault);
    const kel::DeviceManager& device = kel::DeviceManager::instance();
    for (const TotalsRow& row : kTotalsRows) {
        // Both dimensions must match exactly; a screen of 1366 by 800 gets no correction.
        if (static_cast<uint32_t>(row.width) != device.width || static_cast<uint32_t>(row.height) != device.height)
            continue;
        ApplyPlace(coin, afterResize ? row.coinResized : row.coinFirst);
        ApplyPlace(money, afterResize ? row.moneyResized : row.moneyFirst);
    }
}

// Prepares the window for the current mode: totals, caption, hint, tabs, transport picture and
// send button. Refresh comes last, since it fills the lists for the mode and decides whether the
// send button is enabled.
void ShopUI::onActivate()
{
    kel::GUI::Window* window = shopWindow();
    if (!window)
        return;
    auto* popup = dynamic_cast<Popup*>(window);
    ProfileManager& profile = ProfileManager::instance();
    if (popup) {
        // The caption sits a little higher than the popups' usual header text.
        popup->SetCaptionOffsets(0, -0.02083f, 0, 0);
        // The two overlay controls are created once and kept for later openings. After that only
        // the amount is written again, because the money may have changed since, while the places
        // stay as they are.
        if (!totalsCreated) {
            popup->AddOverlayControl(new kel::GUI::Image("coin_total", popup->overlay));
            popup->AddOverlayControl(new kel::GUI::Label("money_total", popup->overlay));
            placeTotals(false);
            totalsCreated = true;
        } else if (auto* money = dynamic_cast<kel::GUI::Label*>(popup->GetOverlayControl("money_total"))) {
            money->SetText(u"%d", static_cast<int32_t>(profile.getMoney()));
            money->hAlign = 0;
        }
        popup->caption->SetText(mode == MODE_STORAGE ? u"$build_storage" : u"$shop");
    }
    // Loaded on the first opening and kept. If the template could not be loaded the pointer stays
    // null, the next opening tries again, and the hint functions do nothing until then.
    if (!hint) {
        hint = owner_->menus()->loadTemplateWindow("store/gui/hint_tmpl.ui", "shop_hint", this);
        if (hint) {
            hint->SetParent(window);
            window->AddChild(hint);
            hint->SetVisible(false);
            Attach(hint, "panel_back", "text", 5.0f);
        }
    }

    // A hover's hint never outlives the opening it was shown in.
    HideHint();

    const bool storage = mode == MODE_STORAGE, buying = mode == MODE_BUY;
    for (const char* name : {"button_products", "button_animals", "tab_line"})
        SetShown(window, name, !buying);
    if (!buying)
        SetChecked(window, "button_animals", true);
    char picture[64];
    // The number at the end is the transport's level, so a plane at level 2 shows "plane_2". When
    // not buying, the truck is pictured only while it is ready; otherwise the storage picture
    // takes its place.
    if (buying)
        std::snprintf(picture, sizeof picture, "store/textures/ui/shop/plane_%d",
                      static_cast<int>(profile.transportLevel[ProfileManager::kPlane]));
    else if (profile.isTransportReady(ProfileManager::kTruck))
        std::snprintf(picture, sizeof picture, "store/textures/ui/shop/car_%d",
                      static_cast<int>(profile.transportLevel[ProfileManager::kTruck]));
    else
        std::snprintf(picture, sizeof picture, "store/textures/ui/shop/storage_4");
    if (auto* icon = dynamic_cast<kel::GUI::Image*>(FindControl(window, "icon")))
        icon->SetImage(picture);
    if (auto* send = dynamic_cast<kel::GUI::Button*>(FindControl(window, "button_shop_buy"))) {
        send->SetGlyph(buying ? "store/textures/ui/plane_accept.png" : "store/textures/ui/car_accept.png");
        send->SetDisabledGlyph(buying ? "store/textures/ui/plane_accept_disabled.png"
                                      : "store/textures/ui/car_accept_disabled.png");
    }
    // Storage only displays the stock, so the price, the load and the send button are hidden
    // there.
    for (const char* name : {"total_price", "panel_price", "coin", "transport_list", "button_shop_buy"})
        SetShown(window, name, !storage);
    // Starts at zero; UpdateSelection writes the real price once an item has been selected.
    SetLabel(window, "total_price", u"%d", 0);
    Refresh();
}

void ShopUI::onResize(int32_t width, int32_t height)
{
    kel::GUI::MenuHandler::onResize(width, height);
    // Before the first opening there are no totals to place.
    if (totalsCreated)
        placeTotals(true);
}

void ShopUI::onUpdate(kel::GUI::Container* window)
{
    owner_->onUpdate(window);
    kel::GUI::Window* shop = shopWindow();
    if (!shop)
        return;
    // Checked on every update, so the tabs react as soon as the lock is set or lifted. While it
    // holds, the animals tab is greyed out and the products button is kept enabled and checked.
    // Only the buttons change here; the list shown depends on tab.
    if (!owner_->callback->isLocked(LOCK_TABS)) {
        SetEnabled(shop, "button_animals", true);
    } else {
        SetEnabled(shop, "button_animals", false);
        SetEnabled(shop, "button_products", true);
        SetChecked(shop, "button_products", true);
    }
}

// Adds one cell to a shop list. A uid of 0 makes a blank filler, and its hover is ignored later
// because "item_0" parses back to 0.
void ShopUI::AddItemCell(kel::GUI::List* list, uint32_t uid, uint32_t count, int32_t kind)
{
    char name[32];
    // The name carries the uid: UpdateSelection and SelectItem find the cell by it, and
    // onControlEvent reads the number back out of it. Changing the format means changing all of
    // these.
    std::snprintf(name, sizeof name, "item_%u", uid);
    kel::GUI::Window* cell = owner_->menus()->loadTemplateWindow("store/gui/shop_item_tmpl.ui", name, this);
    if (!cell)
        return;
    cell->SetParent(list->items);
    cell->set_width(0.22978f);
    cell->set_height(kind == CELL_BUY ? 0.28112f : 0.3146f);
    if (uid != 0) {
        SetIcon(cell->getControl("item"), uid);
        SetLabel(cell, "price", u"%d", ProfileManager::instance().getPrice(uid));
        SetLabel(cell, "count", u"%d", static_cast<int32_t>(count));
        SetShown(cell, "panel_notselect", true);
        // The selected look and the unit buttons start hidden; hovering the cell or SelectItem
        // brings them up.
        for (const char* part : {"panel_select", "count_select", "button_dec", "button_inc", "button_all",
                                 "panel_free", "image_free"})
            SetShown(cell, part, false);
        // Supplies for the plane are not taken from stock, so no remaining count is shown for
        // them.
        if (kind == CELL_BUY) {
            SetShown(cell, "panel_count", false);
            SetShown(cell, "count", false);
        } else {
            Attach(cell, "panel_count", "count", 5.0f);
        }
    } else {
        SetShown(cell, "panel_free", true);
        SetShown(cell, "image_free", true);
        for (const char* part : {"panel_notselect", "panel_select", "count_select", "button_dec", "button_inc",
                                 "button_all", "item", "panel_count", "count", "panel_price", "coin", "price"})
            SetShown(cell, part, false);
    }
    cell->SetVisible(true);
    list->items->AddChild(cell);
}

// Rebuilds the item list for the mode and tab, then the capacity bar and the load. All existing
// cells are thrown away, so no pointer to a cell may be kept across this call, and a selected cell
// loses its selected look.
void ShopUI::Refresh()
{
    kel::GUI::Window* window = shopWindow();
    if (!window)
        return;
    window->SetVisible(true);
    ProfileManager& profile = ProfileManager::instance();
    auto* sell = dynamic_cast<kel::GUI::List*>(FindControl(window, "shop_list_sell"));
    auto* buy = dynamic_cast<kel::GUI::List*>(FindControl(window, "shop_list_buy"));
    if (!sell || !buy)
        return;
    // Both lists are emptied, even the one about to be hidden, so no cells of another mode are
    // left behind.
    for (kel::GUI::List* list : {sell, buy}) {
        list->RemoveAllItems();
        list->items->SetHandler(this);
        list->layout = kel::GUI::List::LAYOUT_GRID;
        list->itemWidth = 0.23f;
        list->itemHeight = 0.32f;
    }
    const bool buying = mode == MODE_BUY;
    sell->SetVisible(!buying);
    SetShown(window, "panel_sell", !buying);
    buy->SetVisible(buying);
    SetShown(window, "panel_buy", buying);
    // Storage shares the sell list, so its tabs and stock work the same way.
    kel::GUI::List* list = buying ? buy : sell;
    size_t cells = 0;
    if (buying) {
        for (uint32_t uid : kSupplies) {
            if (profile.isUnlocked(uid)) {
                // The count of 100 is not seen by the player, since buy cells hide their count.
                AddItemCell(list, uid, 100, CELL_BUY);
                ++cells;
            }
        }
    } else {
        const bool products = tab == TAB_PRODUCTS;
        SetChecked(window, "button_products", products);
        SetChecked(window, "button_animals", !products);
        if (kel::GUI::Control* front = FindControl(window, products ? "button_products" : "button_animals"))
            front->BringToFront();
        // Both ends are included: products cover uids 300 to 325 and animals 1 to 8.
        const uint32_t first = products ? 300 : 1, last = products ? 325 : 8;
        for (uint32_t uid = first; uid <= last; ++uid) {
            // The test is on the stock, not on what remains. With 5 in stock and all 5 loaded the
            // cell stays and shows 0, so the units can still be taken off again.
            if (profile.getStock(uid) > 0) {
                // What is loaded already is not offered twice.
                AddItemCell(list, uid, profile.getStock(uid) - profile.getOrderItemCount(transport(), uid), mode);
                ++cells;
            }
        }
    }
    // Fills the grid up to 12 cells: five items are followed by seven blanks, and twelve or more
    // get none.
    for (; cells < 12; ++cells)
        AddItemCell(list, 0, 0, buying ? CELL_BUY : mode);
    UpdateCapacityBar();
    FillTransportList();
}

// Adds one cell to the load list. The name decides its look: "transport_item" for a loaded slot,
// "transport_item_empty" for a usable slot without cargo, and any other name for a slot the
// transport does not have. Event handling relies on the same names.
void ShopUI::addTransportCell(kel::GUI::Container* list, const char* name, const TransportCellRecord& record,
                              uint32_t count)
{
    kel::GUI::Window* cell = owner_->menus()->loadTemplateWindow("store/gui/shop_transport_item_tmpl.ui", name, this);
    if (!cell)
        return;
    cell->SetParent(list);
    cell->set_width(0.23809f);
    cell->set_height(0.46445f);
    kel::GUI::Control* icon = cell->getControl("transport_cell_icon");
    kel::GUI::Control* remove = cell->getControl("transport_cell_free");
    const bool loaded = std::strcmp(name, "transport_item") == 0, empty = std::strcmp(name, "transport_item_empty") == 0;
    if (remove) {
        // The remove button carries the record, because hover, move and click all read the slot
        // and uid from it. It is hidden until the pointer enters a loaded cell.
        remove->SetUserData(&record, sizeof record);
        remove->SetVisible(false);
        if (empty)
            remove->SetEnabled(false);
    }
    if (loaded) {
        cell->SetUserData(&record, sizeof record);
        if (icon) {
            // The icon gets the record as well, so a click on it unloads the slot just like the
            // remove button.
            icon->SetUserData(&record, sizeof record);
            SetIcon(icon, record.uid);
        }
        SetLabel(cell, "count", u"%d", static_cast<int32_t>(count));
        Attach(cell, "panel_count", "count", 5.0f);
        SetShown(cell, "panel_free", false);
        SetShown(cell, "image_free", false);
    } else if (empty) {
        SetIcon(icon, 0);
        SetLabel(cell, "count", u"%d", 0);
        SetShown(cell, "count", false);
        SetShown(cell, "panel_count", false);
        SetShown(cell, "panel_free", false);
        SetShown(cell, "image_free", false);
    } else {
        SetShown(cell, "panel_free", true);
        SetShown(cell, "image_free", true);
        for (const char* part : {"panel_back", "transport_cell_icon", "transport_cell_free", "panel_count", "count"})
            SetShown(cell, part, false);
    }
    cell->SetVisible(true);
    list->AddChild(cell);
}

// Rebuilds the load list from the profile's orders. Each order line takes one slot, however many
// units it holds.
void ShopUI::FillTransportList()
{
    kel::GUI::Window* window = shopWindow();
    auto* list = dynamic_cast<kel::GUI::List*>(FindControl(window, "transport_list"));
    if (!list || mode == MODE_STORAGE)
        return;
    window->SetVisible(true);
    list->RemoveAllItems();
    list->items->SetHandler(this);
    list->layout = kel::GUI::List::LAYOUT_GRID;
    list->itemWidth = 0.249f;
    list->itemHeight = 0.54027f;
    ProfileManager& profile = ProfileManager::instance();
    const std::vector<TransportOrder> load = profile.orders[transport()];
    const uint32_t slots = profile.getTransportSlots(transport());
    if (slots == 0)
        return;
    // k runs on through all three loops, so it is both the cell's position and the slot stored in
    // its record. With 2 order lines and 5 slots, cells 0 and 1 are loaded, 2 to 4 empty and 5 to
    // 7 unavailable.
    uint32_t k = 0;
    for (const TransportOrder& line : load) {
        addTransportCell(list->items, "transport_item", {TransportCellRecord::kMarker, k, line.uid, 1}, line.count);
        ++k;
    }
    for (; k < slots; ++k)
        addTransportCell(list->items, "transport_item_empty", {TransportCellRecord::kMarker, k, 0, 0}, 0);
    for (; k < 8; ++k)
        addTransportCell(list->items, "transport_item_free", {TransportCellRecord::kMarker, k, 0, 0}, 0);
}

// Brings the selected cell, the total price and the capacity bar up to date without rebuilding the
// list. With nothing selected only the bar is updated.
void ShopUI::UpdateSelection()
{
    kel::GUI::Window* window = shopWindow();
    if (!window || mode == MODE_STORAGE)
        return;
    if (selectedUid != 0) {
        char name[32];
        std::snprintf(name, sizeof name, "item_%u", selectedUid);
        kel::GUI::List* list = modeList();
        kel::GUI::Control* cell = list ? list->items->getControl(name) : nullptr;
        if (kel::GUI::Container* c = cell ? cell->GetContainer() : nullptr) {
            ProfileManager& profile = ProfileManager::instance();
            const uint32_t type = transport();
            const uint32_t loaded = profile.getOrderItemCount(type, selectedUid);
            // Selling is limited by the stock. Buying has no stock to draw on and uses the fixed
            // plane limit, so 3 units ordered read "3/1000".
            const uint32_t available = mode == MODE_SELL ? profile.getStock(selectedUid) : kPlaneAvailable;
            if (auto* label = dynamic_cast<kel::GUI::Label*>(c->getControl("count_select")))
                label->SetText(u"%d/%d", static_cast<int32_t>(loaded), static_cast<int32_t>(available));
            // Shows what is left after loading: 8 in stock with 3 loaded gives 5, the same sum
            // Refresh uses for a new cell.
            if (mode == MODE_SELL)
                SetLabel(c, "count", u"%d", static_cast<int32_t>(available) - static_cast<int32_t>(loaded));
            SetLabel(window, "total_price", u"%d", static_cast<int32_t>(profile.getOrderPrice(type)));
            // Nothing more can be added once the order is full or every available unit is loaded;
            // removing needs at least one loaded unit.
            const bool more = !profile.isOrderFull(type) && loaded != available;
            SetEnabled(c, "button_dec", loaded != 0);
            SetEnabled(c, "button_inc", more);
            SetEnabled(c, "button_all", more);
        }
    }
    UpdateCapacityBar();
}

// Bends the ratio near both ends so that the bar does not mislead. 1 of 100 is raised to 0.044 and
// stays visible, 98 of 100 is lowered to 0.95 so that it does not look full, and exactly 0 and 100
// of 100 remain 0 and 1. A capacity of 0 gives 0 and avoids the division.
float ShopUI::BarFill(uint32_t used, uint32_t capacity)
{
    if (capacity == 0)
        return 0.0f;
    const float f = static_cast<float>(used) / static_cast<float>(capacity);
    if (f > 0.0f && f < 0.044f)
        return 0.044f;
    if (f > 0.95f && used < capacity)
        return 0.95f;
    return f;
}

void ShopUI::UpdateCapacityBar()
{
    kel::GUI::Window* window = shopWindow();
    if (!window)
        return;
    ProfileManager& profile = ProfileManager::instance();
    float f;
    if (mode == MODE_STORAGE) {
        f = BarFill(profile.storageUsed, profile.storageCapacity + profile.storageBonus);
    } else {
        const uint32_t type = transport();
        // Money matters only when buying. The button is enabled if something is loaded and, for
        // the plane, the price does not exceed the money; an exact match is enough.
        const bool affordable = mode != MODE_BUY || profile.getOrderPrice(type) <= profile.getMoney();
        SetEnabled(window, "button_shop_buy", !profile.orders[type].empty() && affordable);
        f = BarFill(profile.getOrderCount(type), profile.getTransportCapacity(type));
    }
    if (auto* bar = dynamic_cast<kel::GUI::ProgressBar*>(FindControl(window, "transport_space")))
        bar->SetProgress(f);
}

// Shows the hint 50 pixels right of and 32 below the pointer. EVENT_MOVE uses the same distances,
// so the two must be changed together or the hint jumps at the first movement.
void ShopUI::ShowHint(int32_t x, int32_t y, const char16_t* text)
{
    if (!hint)
        return;
    const kel::DeviceManager& device = kel::DeviceManager::instance();
    hint->set_positioning(kel::GUI::POSITION_ABSOLUTE);
    hint->set_x(static_cast<float>(x + 50));
    hint->set_y(static_cast<float>(y + 32));
    // The width is what remains of the screen to the right of the pointer: 720 pixels for x 1200
    // on a screen 1920 wide.
    hint->set_width(static_cast<float>(device.width - x));
    hint->set_height(10.0f);
    hint->SetVisible(true);
    // The qualified call runs Control's own version, passing over any that a derived class
    // declares.
    hint->kel::GUI::Control::BringToFront();
    if (auto* label = dynamic_cast<kel::GUI::Label*>(hint->getControl("text"))) {
        label->hAlign = 0;
        label->SetText(text);
    }
}

void ShopUI::HideHint()
{
    if (hint)
        hint->SetVisible(false);
}

// Swaps the two panels together, so that exactly one of them shows. The loaded and available
// numbers on the cell appear only when selling.
void ShopUI::showSelected(kel::GUI::Container* cell, bool on)
{
    SetShown(cell, "panel_select", on);
    SetShown(cell, "panel_notselect", !on);
    if (mode == MODE_SELL)
        SetShown(cell, "count_select", on);
}

// Selects an item from code, with the same look a hover gives it but without the hint. Unlike a
// hover it asks neither the locks nor whether the transport is at home, so that is left to the
// caller.
void ShopUI::SelectItem(uint32_t uid)
{
    kel::GUI::Window* window = shopWindow();
    if (!window)
        return;
    window->SetVisible(true);
    kel::GUI::List* list = modeList();
    if (!list)
        return;
    selectedUid = uid;
    char name[32];
    std::snprintf(name, sizeof name, "item_%u", uid);
    kel::GUI::Control* cell = list->items->getControl(name);
    kel::GUI::Container* c = cell ? cell->GetContainer() : nullptr;
    if (!c)
        return;
    showSelected(c, true);
    // The counts and the enabled states are set before the buttons are shown, so they do not
    // appear with old values.
    UpdateSelection();
    for (const char* part : {"button_dec", "button_inc", "button_all"})
        SetShown(c, part, true);
}

// Handles all input of the window. Hovering a cell sets selectedUid, the unit buttons act on that
// uid, and leaving the cell clears it. Hover and movement are dealt with inside the switch; only
// clicks go on to the code after it.
void ShopUI::onControlEvent(kel::GUI::Control* control, kel::GUI::ControlEvent event)
{
    if (!control)
        return;
    IGameUICallback* callback = owner_->callback;
    // The callback hears of each event before the registry and the locks are consulted, so it also
    // learns of clicks that are then ignored here.
    callback->onControlEvent(control, event.code);
    const char* name = control->name ? control->name : "";
    if (PopupCloseRegistry::Instance().IsRegistered(name))
        return;
    ProfileManager& profile = ProfileManager::instance();
    auto is = [name](const char* s) { return std::strcmp(name, s) == 0; };
    // The underscore matters: "item_308" is a whole cell, while plain "item" is the clickable
    // picture inside one.
    const bool itemCell = std::strncmp(name, "item_", 5) == 0;
    const bool atHome = transportAtHome();
    const uint32_t type = transport();

    switch (event.code) {
    case kel::GUI::EVENT_ENTER:
        if (itemCell) {
            if (mode == MODE_STORAGE || !atHome)
                return;
            // Takes the uid from the name, so "item_308" gives 308. A blank cell gives 0 and is
            // left alone.
            selectedUid = static_cast<uint32_t>(std::strtoul(name + 5, nullptr, 10));
            if (selectedUid == 0 || callback->isLocked(SelectLock(selectedUid)))
                return;
            if (kel::GUI::Container* cell = control->GetContainer())
                showSelected(cell, true);
            UpdateSelection();
            if (kel::GUI::Container* cell = control->GetContainer()) {
                for (const char* part : {"button_dec", "button_inc", "button_all"})
                    SetShown(cell, part, true);
            }
            // The temporary string lives until the end of this statement, so its pointer is valid
            // for the whole ShowHint call.
            ShowHint(event.x, event.y, getEntityNameKey(static_cast<int32_t>(selectedUid)).c_str());
        } else if (is("transport_item")) {
            kel::GUI::Container* cell = control->GetContainer();
            kel::GUI::Control* remove = cell ? cell->getControl("transport_cell_free") : nullptr;
            TransportCellRecord record;
            // RecordOf accepts a null button, so a missing cell or button ends here too. Only
            // filled slots show the remove button and the item's name.
            if (callback->isLocked(LOCK_HOVER_LOAD) || !RecordOf(remove, record) || !record.filled)
                return;
            remove->SetVisible(true);
            ShowHint(event.x, event.y, getEntityNameKey(static_cast<int32_t>(record.uid)).c_str());
        } else if (is("transport_space")) {
            std::u16string text;
            if (mode == MODE_STORAGE)
                text = kel::wstrprintf(u"%d / %d", static_cast<int>(profile.storageUsed),
                                       static_cast<int>(profile.storageCapacity + profile.storageBonus));
            else
                text = kel::wstrprintf(u"%d / %d", static_cast<int>(profile.getOrderCount(type)),
                                       static_cast<int>(profile.getTransportCapacity(type)));
            ShowHint(event.x, event.y, text.c_str());
        }
        return;
    case kel::GUI::EVENT_LEAVE:
        if (itemCell) {
            if (mode == MODE_STORAGE || !atHome || selectedUid == 0 || callback->isLocked(SelectLock(selectedUid)))
                return;
            // Undoes what entering the cell did.
            if (kel::GUI::Container* cell = control->GetContainer()) {
                showSelected(cell, false);
                for (const char* part : {"button_dec", "button_inc", "button_all"})
                    SetShown(cell, part, false);
            }
            HideHint();
            // From here on clicks on unit buttons do nothing until another cell is entered.
            selectedUid = 0;
        } else if (is("transport_item")) {
            if (callback->isLocked(LOCK_HOVER_LOAD))
                return;
            if (kel::GUI::Container* cell = control->GetContainer())
                SetShown(cell, "transport_cell_free", false);
            HideHint();
        } else if (is("transport_space")) {
            HideHint();
        }
        return;
    case kel::GUI::EVENT_MOVE: {
        bool move = false;
        if (itemCell) {
            // The same conditions as on entering, so the hint follows the pointer only where it
            // could have been shown.
            move = mode != MODE_STORAGE && atHome && selectedUid != 0 && !callback->isLocked(SelectLock(selectedUid));
        } else if (is("transport_item")) {
            kel::GUI::Container* cell = control->GetContainer();
            TransportCellRecord record;
            move = !callback->isLocked(LOCK_HOVER_LOAD) && cell &&
                   RecordOf(cell->getControl("transport_cell_free"), record) && record.filled;
        } else {
            move = is("transport_space");
        }
        if (move && hint) {
            hint->set_x(static_cast<float>(event.x + 50));
            hint->set_y(static_cast<float>(event.y + 32));
        }
        return;
    }
    // A release on the greyed-out send button tells the player why it is off. The two cases match
    // the two conditions in UpdateCapacityBar; an empty load is tested first and gets an arrow at
    // an empty slot, too little money gets one at the coin.
    case kel::GUI::EVENT_DISABLED_RELEASE:
        if (!is("button_shop_buy") || callback->isLocked(LOCK_SEND) || mode == MODE_STORAGE)
            return;
        if (profile.orders[type].empty()) {
            kel::GUI::List* load = dynamic_cast<kel::GUI::List*>(FindControl(shopWindow(), "transport_list"));
            kel::GUI::Control* slot = load ? load->items->getControl("transport_item_empty") : nullptr;
            if (slot)
                owner_->AddArrowAtControl(1, "notify_shop_empty_transport", nullptr, slot, 1);
        } else if (mode == MODE_BUY && profile.getOrderPrice(type) > profile.getMoney()) {
            auto* popup = dynamic_cast<Popup*>(shopWindow());
            // The coin belongs to the popup's overlay, so it is looked up there and not among the
            // window's children.
            if (kel::GUI::Control* coin = popup ? popup->GetOverlayControl("coin_total") : nullptr)
                owner_->AddArrowAtControl(1, "notify_shop_no_money", nullptr, coin, 1);
        }
        return;
    case kel::GUI::EVENT_CLICK:
        break;
    default:
        return;
    }

    TransportCellRecord record;
    if (is("button_shop_buy")) {
        // Sending again is impossible while the transport is away, and storage mode has nothing to
        // send.
        if (!callback->isLocked(LOCK_SEND) && atHome && mode != MODE_STORAGE) {
            owner_->scene->setStatus(mode == MODE_SELL ? GAME_STATUS_SHOP_SELL_CLOSE : GAME_STATUS_SHOP_BUY_CLOSE);
            profile.sendTransport(type);
        }
    } else if (is("shop_window-close")) {
        if (!callback->isLocked(LOCK_CLOSE)) {
            // A load not sent goes back: the stock was never touched.
            if (mode != MODE_STORAGE && atHome)
                profile.orders[type].clear();
            owner_->scene->setStatus(mode == MODE_BUY ? GAME_STATUS_SHOP_BUY_CLOSE : GAME_STATUS_SHOP_SELL_CLOSE);
        }
    } else if (is("button_products") || is("button_animals")) {
        if (!callback->isLocked(LOCK_TABS)) {
            tab = is("button_products") ? TAB_PRODUCTS : TAB_ANIMALS;
            Refresh();
        }
    } else if (is("transport_cell_free") || is("transport_cell_icon")) {
        // RecordOf copies the record into a local. The rebuilds below discard the clicked control,
        // so everything after them has to use this copy.
        if (callback->isLocked(LOCK_ONE_UNIT) || !RecordOf(control, record) || mode == MODE_STORAGE)
            return;
        profile.removeOrderAt(type, record.slot);
        FillTransportList();
        Refresh();
        // Selected only for the length of the call, so that UpdateSelection refreshes the counts
        // and price for the unloaded item. The pointer is not on an item cell, so the selection is
        // dropped again.
        selectedUid = record.uid;
        UpdateSelection();
        selectedUid = 0;
    } else if (is("item") || is("button_all") || is("button_inc") || is("button_dec")) {
        // The buttons inside a cell do not carry a uid; the one set when the pointer entered the
        // cell tells which item is meant.
        if (!atHome || mode == MODE_STORAGE || selectedUid == 0)
            return;
        if (is("item") || is("button_all")) {
            if (callback->isLocked(LOCK_MAX))
                return;
            // Loaded at the first use and kept. A click while the sound is still playing does not
            // restart it.
            if (clickSound_ == nullptr)
                clickSound_ = kel::ContentManager::instance().LoadSound("store/sounds/sfx_menu_click");
            if (clickSound_ && !clickSound_->IsPlaying())
                clickSound_->Play();
            profile.addOrderMax(type, selectedUid);
        } else {
            // This lock covers adding and removing a single unit as well as unloading a whole slot
            // above.
            if (callback->isLocked(LOCK_ONE_UNIT))
                return;
            if (is("button_inc"))
                profile.addOrderItem(type, selectedUid);
            else
                profile.removeOrderItem(type, selectedUid);
        }
        // The item list is deliberately not rebuilt: that would replace the cell under the pointer
        // and lose its selected look. UpdateSelection changes its numbers in place, and only the
        // load list is filled anew.
        UpdateSelection();
        FillTransportList();
    }
}

} // namespace vdr
