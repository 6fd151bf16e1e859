// The shop's lists, selection, loading and sending, and its close button held by the popup registry.
#include "ui/ShopUI.h"

#include "gui/Image.h"
#include "gui/Label.h"
#include "gui/List.h"
#include "gui/MenuManager.h"
#include "gui/ProgressBar.h"
#include "gui/Window.h"
#include "play/GameUICallback.h"
#include "profile/ProfileManager.h"
#include "ui/GameMenu.h"
#include "ui/IconTables.h"
#include "ui/PopupCloseRegistry.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace vdr {

namespace {

// Supplies the plane offers, each only once the level has unlocked it.
const uint32_t kSupplies[5] = {308, 313, 318, 320, 322};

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

int32_t SelectLock(uint32_t uid) { return uid == 302 ? LOCK_SELECT_302 : uid == 308 ? LOCK_SELECT_308 : LOCK_SELECT; }

void SetLabel(kel::GUI::Container* container, const char* name, const char16_t* format, int32_t value)
{
    if (auto* label = dynamic_cast<kel::GUI::Label*>(FindControl(container, name)))
        label->SetText(format, value);
}

void SetShown(kel::GUI::Container* container, const char* name, bool on)
{
    if (kel::GUI::Control* control = FindControl(container, name))
        control->SetVisible(on);
}

} // namespace

void ShopUI::setIntParam(const char* key, int32_t value)
{
    if (key && std::strcmp(key, "mode") == 0)
        mode = value;
}

int32_t ShopUI::getIntParam(const char* key) { return key && std::strcmp(key, "mode") == 0 ? mode : 0; }

kel::GUI::Window* ShopUI::shopWindow() const
{
    kel::GUI::Window* shop = owner_->menus()->getWindow("shop");
    return shop ? dynamic_cast<kel::GUI::Window*>(shop->getControl("shop_window")) : nullptr;
}

void ShopUI::onActivate()
{
    kel::GUI::Window* window = shopWindow();
    if (!window)
        return;
    bool storage = mode == MODE_STORAGE;
    for (const char* name : {"button_products", "button_animals", "tab_line"})
        SetShown(window, name, mode != MODE_BUY);
    for (const char* name : {"total_price", "panel_price", "coin", "transport_list", "button_shop_buy"})
        SetShown(window, name, !storage);
    SetLabel(window, "total_price", u"%d", 0);
    Refresh();
}

void ShopUI::onUpdate(kel::GUI::Container* window) { owner_->onUpdate(window); }

void ShopUI::addCell(kel::GUI::Container* list, uint32_t uid, uint32_t count)
{
    char name[32];
    std::snprintf(name, sizeof name, "item_%u", uid);
    kel::GUI::Window* cell = owner_->menus()->loadTemplateWindow("store/gui/shop_item_tmpl.ui", name, this);
    if (!cell)
        return;
    cell->SetParent(list);
    if (uid != 0) {
        if (auto* icon = dynamic_cast<kel::GUI::Image*>(cell->getControl("item")))
        {
            icon->SetImageRect(GetEntityIconTexture(uid), 0, 0, 0, 0);
            icon->useSubRect = false;
        }
        SetLabel(cell, "price", u"%d", ProfileManager::instance().getPrice(uid));
        SetLabel(cell, "count", u"%d", static_cast<int32_t>(count));
        SetShown(cell, "count", mode != MODE_BUY);
    } else {
        for (const char* part : {"item", "count", "price", "button_inc", "button_dec", "button_all"})
            SetShown(cell, part, false);
    }
    cell->SetVisible(true);
    list->AddChild(cell);
}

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
    sell->RemoveAllItems();
    buy->RemoveAllItems();
    bool buying = mode == MODE_BUY;
    sell->SetVisible(!buying);
    buy->SetVisible(buying);
    kel::GUI::List* list = buying ? buy : sell;
    list->layout = kel::GUI::List::LAYOUT_GRID;
    list->itemWidth = 0.23f;
    list->itemHeight = 0.32f;
    size_t cells = 0;
    if (buying) {
        for (uint32_t uid : kSupplies) {
            if (profile.isUnlocked(uid)) {
                addCell(list->items, uid, 100);
                ++cells;
            }
        }
    } else {
        uint32_t first = tab == TAB_PRODUCTS ? 300 : 1;
        uint32_t last = tab == TAB_PRODUCTS ? 325 : 8;
        for (uint32_t uid = first; uid <= last; ++uid) {
            if (profile.getStock(uid) > 0) {
                addCell(list->items, uid, profile.getStock(uid) - profile.getOrderItemCount(transport(), uid));
                ++cells;
            }
        }
    }
    for (; cells < 12; ++cells)
        addCell(list->items, 0, 0);
    updateSelection();
    FillTransportList();
}

void ShopUI::addTransportCell(kel::GUI::Container* list, const char* name, const TransportCellRecord& record,
                              uint32_t count)
{
    kel::GUI::Window* cell = owner_->menus()->loadTemplateWindow("store/gui/shop_transport_item_tmpl.ui", name, this);
    if (!cell)
        return;
    cell->SetParent(list);
    cell->SetUserData(&record, sizeof record);
    kel::GUI::Control* icon = cell->getControl("transport_cell_icon");
    kel::GUI::Control* remove = cell->getControl("transport_cell_free");
    if (remove) {
        remove->SetUserData(&record, sizeof record);
        remove->SetVisible(false);
        remove->SetEnabled(record.filled != 0);
    }
    if (icon) {
        icon->SetUserData(&record, sizeof record);
        if (auto* image = dynamic_cast<kel::GUI::Image*>(icon)) {
            image->SetImageRect(record.filled ? GetEntityIconTexture(record.uid) : nullptr, 0, 0, 0, 0);
            image->useSubRect = false;
        }
        icon->SetVisible(record.filled != 0);
    }
    SetLabel(cell, "count", u"%d", static_cast<int32_t>(count));
    SetShown(cell, "count", record.filled != 0);
    cell->SetVisible(true);
    list->AddChild(cell);
}

void ShopUI::FillTransportList()
{
    kel::GUI::Window* window = shopWindow();
    auto* list = dynamic_cast<kel::GUI::List*>(FindControl(window, "transport_list"));
    if (!list || mode == MODE_STORAGE)
        return;
    list->RemoveAllItems();
    list->layout = kel::GUI::List::LAYOUT_GRID;
    list->itemWidth = 0.249f;
    list->itemHeight = 0.54027f;
    ProfileManager& profile = ProfileManager::instance();
    const std::vector<TransportOrder> load = profile.orders[transport()];
    const uint32_t slots = profile.getTransportSlots(transport());
    if (slots == 0)
        return;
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

namespace {

// The record a control carries, or false when it carries none with the marker.
bool RecordOf(kel::GUI::Control* control, TransportCellRecord& out)
{
    if (!control || !control->userData || control->userDataSize < sizeof out)
        return false;
    std::memcpy(&out, control->userData, sizeof out);
    return out.marker == TransportCellRecord::kMarker;
}

} // namespace

void ShopUI::RefreshItem(uint32_t uid)
{
    kel::GUI::Window* window = shopWindow();
    char name[32];
    std::snprintf(name, sizeof name, "item_%u", uid);
    kel::GUI::Control* cell = FindControl(window, name);
    if (!cell || !cell->GetContainer())
        return;
    ProfileManager& profile = ProfileManager::instance();
    SetLabel(cell->GetContainer(), "count", u"%d",
             static_cast<int32_t>(profile.getStock(uid) - profile.getOrderItemCount(transport(), uid)));
}

void ShopUI::updateSelection()
{
    kel::GUI::Window* window = shopWindow();
    if (!window || mode == MODE_STORAGE)
        return;
    ProfileManager& profile = ProfileManager::instance();
    SetLabel(window, "total_price", u"%d", static_cast<int32_t>(profile.getOrderPrice(transport())));
    bool empty = profile.getOrderCount(transport()) == 0;
    bool affordable = mode != MODE_BUY || profile.getOrderPrice(transport()) <= profile.getMoney();
    if (kel::GUI::Control* send = FindControl(window, "button_shop_buy"))
        send->SetEnabled(!empty && affordable);
    if (auto* bar = dynamic_cast<kel::GUI::ProgressBar*>(FindControl(window, "transport_space")))
        bar->SetProgress(profile.getOrderFill(transport()));
    if (selectedUid != 0)
        RefreshItem(selectedUid);
}

void ShopUI::onControlEvent(kel::GUI::Control* control, kel::GUI::ControlEvent event)
{
    if (!control)
        return;
    IGameUICallback* callback = owner_->callback;
    callback->onControlEvent(control, event.code);
    const char* name = control->name ? control->name : "";
    if (PopupCloseRegistry::Instance().IsRegistered(name))
        return;
    ProfileManager& profile = ProfileManager::instance();
    auto is = [name](const char* s) { return std::strcmp(name, s) == 0; };
    bool atHome = mode == MODE_STORAGE || profile.isTransportReady(transport());

    if (event.code == kel::GUI::EVENT_ENTER && std::strncmp(name, "item_", 5) == 0) {
        if (mode != MODE_STORAGE && atHome) {
            uint32_t uid = static_cast<uint32_t>(std::strtoul(name + 5, nullptr, 10));
            if (uid != 0 && !callback->isLocked(SelectLock(uid)))
                selectedUid = uid;
        }
        return;
    }
    if ((event.code == kel::GUI::EVENT_ENTER || event.code == kel::GUI::EVENT_LEAVE) && is("transport_item")) {
        TransportCellRecord record;
        if (!callback->isLocked(LOCK_HOVER_LOAD) && RecordOf(control, record) && record.filled) {
            if (kel::GUI::Control* remove = control->GetContainer() ? control->GetContainer()->getControl("transport_cell_free")
                                                                     : nullptr)
                remove->SetVisible(event.code == kel::GUI::EVENT_ENTER);
        }
        return;
    }
    if (event.code != kel::GUI::EVENT_CLICK)
        return;
    TransportCellRecord record;
    if ((is("transport_cell_free") || is("transport_cell_icon")) && RecordOf(control, record)) {
        if (!callback->isLocked(LOCK_ONE_UNIT) && record.filled && mode != MODE_STORAGE) {
            profile.removeOrderAt(transport(), record.slot);
            Refresh();
            selectedUid = 0;
        }
        return;
    }
    if (is("button_shop_buy")) {
        if (!callback->isLocked(LOCK_SEND) && atHome && mode != MODE_STORAGE) {
            owner_->scene->setStatus(mode == MODE_SELL ? GAME_STATUS_SHOP_SELL_CLOSE : GAME_STATUS_SHOP_BUY_CLOSE);
            profile.sendTransport(transport());
        }
    } else if (is("shop_window-close")) {
        if (!callback->isLocked(LOCK_CLOSE)) {
            if (mode != MODE_STORAGE && atHome) {
                while (profile.removeOrderAt(transport(), 0)) {
                }
            }
            owner_->scene->setStatus(mode == MODE_BUY ? GAME_STATUS_SHOP_BUY_CLOSE : GAME_STATUS_SHOP_SELL_CLOSE);
        }
    } else if (is("button_products") || is("button_animals")) {
        if (!callback->isLocked(LOCK_TABS)) {
            tab = is("button_products") ? TAB_PRODUCTS : TAB_ANIMALS;
            Refresh();
        }
    } else if (is("item") || is("button_all") || is("button_inc") || is("button_dec")) {
        if (!atHome || mode == MODE_STORAGE || selectedUid == 0)
            return;
        if (is("item") || is("button_all")) {
            if (callback->isLocked(LOCK_MAX))
                return;
            profile.addOrderMax(transport(), selectedUid);
        } else {
            if (callback->isLocked(LOCK_ONE_UNIT))
                return;
            if (is("button_inc"))
                profile.addOrderItem(transport(), selectedUid);
            else
                profile.removeOrderItem(transport(), selectedUid);
        }
        updateSelection();
        FillTransportList();
    }
}

} // namespace vdr
