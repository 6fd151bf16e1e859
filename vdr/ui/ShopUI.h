// The in-level shop: sell the stock by car, buy supplies by plane, look at the storage; load on click and send.
#pragma once

#include "gui/MenuHandler.h"

#include <cstdint>

namespace kel {
class Sound;
namespace GUI {
class Container;
class Control;
class List;
class Window;
}
}

namespace vdr {

class GameMenu;

// Carried by every transport cell and its remove controls as user data.
struct TransportCellRecord {
    enum : uint32_t { kMarker = 0x1D1D1D };
    uint32_t marker;
    // Position in the load, 0 first.
    uint32_t slot;
    uint32_t uid;
    uint8_t filled;
};

class ShopUI : public kel::GUI::MenuHandler {
public:
    enum Mode : int32_t { MODE_SELL = 1, MODE_BUY = 2, MODE_STORAGE = 3 };
    enum Tab : int32_t { TAB_PRODUCTS = 0, TAB_ANIMALS = 1 };
    // Item cell kinds, by what the cell is for.
    enum CellKind : int32_t { CELL_SELL = 1, CELL_BUY = 2, CELL_STORAGE = 3 };

    explicit ShopUI(GameMenu* owner) : owner_(owner) {}

    void setIntParam(const char* key, int32_t value) override;
    int32_t getIntParam(const char* key) override;
    void onActivate() override;
    void onDeactivate() override {}
    void onUpdate(kel::GUI::Container* window) override;
    void onControlEvent(kel::GUI::Control* control, kel::GUI::ControlEvent event) override;
    void onResize(int32_t width, int32_t height) override;

    // Rebuilds both item lists and the load.
    void Refresh();
    // Selects the uid's cell of the current list as a hover would (not in the storage).
    void SelectItem(uint32_t uid);
    // The load as cells: its lines, its free slots, then the slots the transport's level lacks (8 in all).
    void FillTransportList();
    // The selected cell's counts and buttons, the load's price, then the capacity bar.
    void UpdateSelection();
    // The send button's state and the fill of "transport_space", small and nearly full fills kept visible.
    void UpdateCapacityBar();
    // The shop's hint beside the pointer; a "$key" text shows that key's text.
    void ShowHint(int32_t x, int32_t y, const char16_t* text);
    void HideHint();

    // What the bar shows for used of capacity: above 0 at least 0.044, at most 0.95 until completely full.
    static float BarFill(uint32_t used, uint32_t capacity);

    int32_t mode = MODE_SELL;
    int32_t tab = TAB_PRODUCTS;
    uint32_t selectedUid = 0;
    bool totalsCreated = false;
    kel::GUI::Window* hint = nullptr;

private:
    kel::GUI::Window* shopWindow() const;
    // The mode's transport: 1 car, 2 plane; 0 for the storage.
    uint32_t transport() const { return mode == MODE_STORAGE ? 0 : static_cast<uint32_t>(mode); }
    bool transportAtHome() const;
    void AddItemCell(kel::GUI::List* list, uint32_t uid, uint32_t count, int32_t kind);
    void addTransportCell(kel::GUI::Container* list, const char* name, const TransportCellRecord& record,
                          uint32_t count);
    // Puts the money total and its coin in the default row, then the screen's row of the given column.
    void placeTotals(bool afterResize);
    kel::GUI::List* modeList() const;
    void showSelected(kel::GUI::Container* cell, bool on);

    GameMenu* owner_;
    kel::Sound* clickSound_ = nullptr;
};

} // namespace vdr
