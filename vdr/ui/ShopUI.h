// The in-level shop: sell the stock by car, buy supplies by plane, look at the storage; load on click and send.
#pragma once

#include "gui/MenuHandler.h"

#include <cstdint>

namespace kel {
namespace GUI {
class Container;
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

    explicit ShopUI(GameMenu* owner) : owner_(owner) {}

    void setIntParam(const char* key, int32_t value) override;
    int32_t getIntParam(const char* key) override;
    void onActivate() override;
    void onUpdate(kel::GUI::Container* window) override;
    void onControlEvent(kel::GUI::Control* control, kel::GUI::ControlEvent event) override;

    // Refills the lists of the current mode.
    void Refresh();
    // The cell "item_%d" of the uid shows its current count.
    void RefreshItem(uint32_t uid);
    // The load as cells: its lines, its free slots, then the slots the transport's level lacks (8 in all).
    void FillTransportList();

    int32_t mode = MODE_SELL;
    int32_t tab = TAB_PRODUCTS;
    uint32_t selectedUid = 0;

private:
    kel::GUI::Window* shopWindow() const;
    // The mode's transport: 1 car, 2 plane; 0 for the storage.
    uint32_t transport() const { return mode == MODE_STORAGE ? 0 : static_cast<uint32_t>(mode); }
    void addCell(kel::GUI::Container* list, uint32_t uid, uint32_t count);
    void addTransportCell(kel::GUI::Container* list, const char* name, const TransportCellRecord& record,
                          uint32_t count);
    void updateSelection();

    GameMenu* owner_;
};

} // namespace vdr
