// The collections screen: the list of the 17 collections, the level's three slots and the piece exchange.
#pragma once

#include "gui/MenuHandler.h"
#include "sound/SoundBank.h"
#include "ui/UINotifications.h"

#include <cstdint>
#include <memory>

namespace kel {
namespace GUI {
// Holds the state of the collections screen, which is both the handler of its menus and the owner
// of their manager. The Show methods move it between list, slots and exchange, the setters fill
// the slot named by currentSlot, and onUpdate drives the timed exchange.
class Control;
class List;
class MenuManager;
}
}

namespace vdr {

class GameController;

// The values from REQUESTED to FINISHED must stay consecutive, because onControlEvent compares
// against that range to lock the exchange slots during a run.
enum CollectionsState : uint32_t {
    COLLECTIONS_CLOSED = 0,
    COLLECTIONS_SLOTS = 1,
    COLLECTIONS_EXCHANGE = 2,
    COLLECTIONS_EXCHANGE_REQUESTED = 3,
    COLLECTIONS_EXCHANGE_RUNNING = 4,
    COLLECTIONS_EXCHANGE_FINISHED = 5,
    COLLECTIONS_EXCHANGE_DONE = 6,
    COLLECTIONS_LIST_VIEW = 7,
    COLLECTIONS_LIST_PIECES = 8,
    COLLECTIONS_LIST_SETS = 9,
};

enum CollectionsListMode : int32_t {
    COLLECTIONS_MODE_PIECES = 0,
    COLLECTIONS_MODE_SETS = 1,
    COLLECTIONS_MODE_VIEW = 2,
};

class Collections : public kel::GUI::MenuHandler, public UINotifications {
public:
    // A collection has five pieces, so kPieces must stay five times kSets: 5 x 17 = 85.
    static constexpr uint32_t kSets = 17, kPieces = 85, kSlots = 3, kExchangeSlots = 5;
    static constexpr uint32_t kRunMs = 5000, kStepMs = 150, kArrowMs = 2000;

    explicit Collections(GameController* scene = nullptr);
    ~Collections() override;

    void load() override;
    void onDraw() override;
    void onUpdate(kel::GUI::Container* window) override;
    void onControlEvent(kel::GUI::Control* control, kel::GUI::ControlEvent event) override;
    bool onPointerMove(int32_t x, int32_t y) override;
    bool onPointerUp(int32_t x, int32_t y, int32_t button) override;
    bool onPointerDown(int32_t x, int32_t y, int32_t button) override;

    void ShowCollections(bool show);
    void ShowPieceChoice();
    void ShowCollectionChoice();
    void ShowSlots(bool show);
    void ShowExchange(bool show);
    void BuildList(int32_t mode);
    // For the current slot; 0 empties it.
    void SetSlot(uint32_t collection);
    void ClearSlots();
    void SetExchangeSlot(uint32_t piece);
    void ClearExchangeSlots();

    kel::GUI::MenuManager* menus() const { return menus_.get(); }
    kel::GUI::List* list() const;

    uint32_t state = COLLECTIONS_CLOSED;
    // Counts from 1 and serves both kinds of slot, so each setter checks it against its own limit.
    uint32_t currentSlot = 1;
    uint32_t exchangeSlots[kExchangeSlots] = {};
    // The pieces given, copied when a run starts; exchangeSlots then shows the random ones.
    uint32_t stake[kExchangeSlots] = {};
    uint32_t runStart = 0;
    uint32_t lastStep = 0;
    // Collection numbers from 1 to 17, or 0 for an empty slot.
    uint32_t chosen[kSlots] = {};
    kel::SoundBank sounds;

private:
    kel::GUI::Control* control(const char* window, const char* name) const;
    void showInner(const char* window, bool show);
    void resetExchangeTexts();
    void showArrow();

    [[maybe_unused]] GameController* scene_;
    std::unique_ptr<kel::GUI::MenuManager> menus_;
};

} // namespace vdr
