// The collections screen's windows, list items, slots and the timed exchange of pieces.
#include "ui/Collections.h"

#include "core/DeviceManager.h"
#include "core/Math.h"
#include "core/Timer.h"
#include "gui/Button.h"
#include "gui/Container.h"
#include "gui/Image.h"
#include "gui/Label.h"
#include "gui/List.h"
#include "gui/MenuManager.h"
#include "gui/Panel.h"
#include "gui/Window.h"
#include "profile/ProfileManager.h"
#include "sound/Sound.h"
#include "ui/GameMenu.h"
#include "ui/IconTables.h"
#include "world/LocaleKeys.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace vdr {

namespace {

// Runs the three windows of one screen, which share the state field as a small state machine: a
// collection list, three collection slots and a five-slot piece exchange. A click on a slot stores
// its number in currentSlot and opens the list, and the pick made there goes back through SetSlot
// or SetExchangeSlot, which act on currentSlot. onControlEvent turns clicks into state changes,
// while onUpdate carries a timed exchange from request to settlement. The profile is written to
// only when the slots are confirmed or an exchange settles. The layouts must be loaded before a
// window is shown.
constexpr float kItemWidth = 0.944751f, kItemHeight = 0.704762f;
// Left edges of the five piece cells, as fractions of the item's width. kRingX sets the count ring
// over the right edge of the button: the first button spans 0.041 to 0.182 and its ring starts at
// 0.152.
constexpr float kPieceX[5] = {0.0409357f, 0.233918f, 0.426901f, 0.619883f, 0.812865f};
constexpr float kRingX[5] = {0.152047f, 0.345029f, 0.538012f, 0.736842f, 0.929825f};
const char* const kEmptySetGlyph = "store/textures/ui/icons/collection/set/empty";
const char* const kRoundTexture = "store/textures/ui/round";
const char* const kArrowName = "exchange-arrow";

// onUpdate subtracts these readings as unsigned numbers, so the elapsed time stays right even when
// the clock passes its 32-bit limit.
uint32_t Now() { return kel::Timer::instance().clocks[kel::Timer::CLOCK_INTERFACE].time; }

bool StartsWith(const char* name, const char* prefix) { return std::strncmp(name, prefix, std::strlen(prefix)) == 0; }

// The number that ends a control's name after the prefix, or -1 when it is missing, not plain digits or
// outside first..last.
int64_t NumberAfter(const char* name, const char* prefix, int64_t first, int64_t last)
{
    // The prefix is skipped without a check, so the caller must already have matched it with
    // StartsWith.
    const char* digits = name + std::strlen(prefix);
    // strtoull would also accept leading spaces and a sign, so the first character must be a
    // digit.
    if (*digits < '0' || *digits > '9')
        return -1;
    char* end = nullptr;
    const unsigned long long value = std::strtoull(digits, &end, 10);
    // Text after the digits is refused, and an overflowing number comes back as the largest value,
    // which lies above last. With the range 0 to 16, "button_trade_16" gives 16, while
    // "button_trade_17" and "button_trade_1x" give -1.
    if (*end != 0 || value < static_cast<unsigned long long>(first) || value > static_cast<unsigned long long>(last))
        return -1;
    return static_cast<int64_t>(value);
}

// Pieces are numbered from 1 to 85. Another number counts as none owned, which keeps the array
// read inside that range.
uint8_t Count(uint32_t piece)
{
    return piece >= 1 && piece <= Collections::kPieces ? ProfileManager::instance().collectionPieces[piece] : 0;
}

void Place(kel::GUI::Control* c, float x, float y, float w, float h)
{
    c->set_x(x);
    c->set_y(y);
    c->set_width(w);
    c->set_height(h);
}

} // namespace

Collections::Collections(GameController* scene) : scene_(scene)
{
    kel::DeviceManager& device = kel::DeviceManager::instance();
    menus_ = std::make_unique<kel::GUI::MenuManager>(&device, static_cast<int32_t>(device.width),
                                                     static_cast<int32_t>(device.height));
    menus_->SetSkinFile("store/gui/vdr.moss");
    // The notifications work on the same menu manager without owning it, so they have to be
    // cleared before menus_ is reset.
    notifyMenus = menus_.get();
}

Collections::~Collections()
{
    // The arrow lives in the exchange window: it goes while the window still exists.
    ClearNotifications();
    ClearQueuedHints();
    menus_.reset();
}

void Collections::load()
{
    menus_->onApplicationInit();
    menus_->loadMenu("store/gui/collections_slots.ui", this);
    menus_->loadMenu("store/gui/collections_exchange.ui", this);
    menus_->loadMenu("store/gui/collections_list.ui", this);
    sounds.LoadSound("store/sounds/sfx_element_swap", "sfx_element_swap");
    sounds.LoadSound("store/sounds/sfx_element_get", "sfx_element_get");
    // Clearing looks the slot buttons up by name, so it has to follow the loading of the layouts.
    // It gives the slots their empty glyph and hides their free buttons.
    ClearSlots();
    ClearExchangeSlots();
}

void Collections::onDraw() { menus_->draw(); }

// The event goes to the menus first. The result says whether the pointer is over the GUI, not
// whether a control used the event; the other two pointer methods work the same way.
bool Collections::onPointerMove(int32_t x, int32_t y)
{
    menus_->onPointerMove(x, y);
    return menus_->IsPointerOverGui();
}

bool Collections::onPointerUp(int32_t x, int32_t y, int32_t button)
{
    menus_->onPointerUp(x, y, button);
    return menus_->IsPointerOverGui();
}

bool Collections::onPointerDown(int32_t x, int32_t y, int32_t button)
{
    menus_->onPointerDown(x, y, button);
    return menus_->IsPointerOverGui();
}

kel::GUI::Control* Collections::control(const char* window, const char* name) const
{
    return FindControl(menus_->getWindow(window), name);
}

// The window and the control inside it share one name. Only the inner control is shown or hidden
// here; switchMenu chooses the current window.
void Collections::showInner(const char* window, bool show)
{
    if (kel::GUI::Window* w = menus_->getWindow(window)) {
        if (kel::GUI::Control* inner = w->getControl(window))
            inner->SetVisible(show);
    }
}

// Null when the control is absent or is not a List, so the callers here test the result before
// they use it.
kel::GUI::List* Collections::list() const
{
    return dynamic_cast<kel::GUI::List*>(control("collections-list", "collections_list"));
}

// Closing works for the list in whichever mode it was opened, and it deletes the items, so the
// next opening has to build them again.
void Collections::ShowCollections(bool show)
{
    if (show) {
        state = COLLECTIONS_LIST_VIEW;
        BuildList(COLLECTIONS_MODE_VIEW);
        menus_->switchMenu("collections-list");
        showInner("collections-list", true);
        return;
    }
    state = COLLECTIONS_CLOSED;
    showInner("collections-list", false);
    if (kel::GUI::List* l = list())
        l->DeleteAllItems();
}

// Opens the list to fill the exchange slot in currentSlot, which must be set beforehand. The items
// are rebuilt at each opening because their counts depend on the pieces already placed.
void Collections::ShowPieceChoice()
{
    state = COLLECTIONS_LIST_PIECES;
    BuildList(COLLECTIONS_MODE_PIECES);
    menus_->switchMenu("collections-list");
    showInner("collections-list", true);
}

// Opens the list to fill the collection slot in currentSlot. It is rebuilt so that collections
// chosen since the last opening can no longer be traded.
void Collections::ShowCollectionChoice()
{
    state = COLLECTIONS_LIST_SETS;
    BuildList(COLLECTIONS_MODE_SETS);
    menus_->switchMenu("collections-list");
    showInner("collections-list", true);
}

void Collections::ShowSlots(bool show)
{
    if (show) {
        // A repeated call changes nothing. On the way back from the list the state differs, so the
        // window is switched in again with its chosen collections kept.
        if (state == COLLECTIONS_SLOTS)
            return;
        state = COLLECTIONS_SLOTS;
        menus_->switchMenu("collections-slots");
        showInner("collections-slots", true);
        return;
    }
    // Closing drops the choices, so whoever wants to store them must do so before this call, as
    // the OK click does.
    ClearSlots();
    state = COLLECTIONS_CLOSED;
    showInner("collections-slots", false);
}

// Puts back the two texts that onUpdate replaces when an exchange settles.
void Collections::resetExchangeTexts()
{
    if (auto* ok = dynamic_cast<kel::GUI::Button*>(control("collections-exchange", "collections-exchange-ok")))
        ok->SetCaption(u"$collections_exchange_begin");
    if (auto* title = dynamic_cast<kel::GUI::Label*>(control("collections-exchange", "text")))
        title->SetText(u"$collections_exchange_title_begin");
}

// Showing keeps the slots as they are, since this is also the way back from the piece list. Hiding
// empties them and sets COLLECTIONS_CLOSED, which also abandons a run: onUpdate then never reaches
// the settlement, so no piece is taken or given.
void Collections::ShowExchange(bool show)
{
    if (show) {
        state = COLLECTIONS_EXCHANGE;
        menus_->switchMenu("collections-exchange");
        showInner("collections-exchange", true);
        return;
    }
    // A piece list opened from the exchange goes with it, so that it is not left as the current menu.
    if (state == COLLECTIONS_LIST_PIECES) {
        showInner("collections-list", false);
        if (kel::GUI::List* l = list())
            l->DeleteAllItems();
        menus_->switchMenu("collections-exchange");
    }
    ClearExchangeSlots();
    resetExchangeTexts();
    state = COLLECTIONS_CLOSED;
    showInner("collections-exchange", false);
}

// Builds one window per collection with its panels, texts, trade button and five piece cells. The
// mode decides the counts and the usable buttons: viewing shows what is owned, piece choice takes
// off the pieces placed in the exchange, and set choice takes off one of each piece of a chosen
// collection.
void Collections::BuildList(int32_t mode)
{
    kel::GUI::List* l = list();
    if (!l)
        return;
    ProfileManager& profile = ProfileManager::instance();
    kel::GUI::SkinContainer* skins = menus_->skins();
    // The old items go first, or a second opening would add another 17 to them.
    l->RemoveAllItems();
    l->items->SetHandler(this);
    l->itemWidth = kItemWidth;
    l->itemHeight = kItemHeight;
    l->layout = kel::GUI::List::LAYOUT_GRID;
    // Keeps decoration out of the focus order and returns the control, so that the call can be
    // nested inside Place.
    auto fixed = [](kel::GUI::Control* c) {
        c->set_focusable(false);
        return c;
    };
    for (uint32_t i = 0; i < kSets; ++i) {
        const uint32_t set = i + 1;
        char name[48];
        std::snprintf(name, sizeof name, "collection_%u", i);
        auto* item = new kel::GUI::Window(name, l->items);
        item->SetVisible(true);
        item->limited = true;
        item->SetHandler(this);
        Place(item, 0.0350877f, 0.0952381f, kItemWidth, kItemHeight);

        // Collections count from 1 and an empty slot holds 0, so empty slots match no collection
        // here.
        bool chosenSet = false;
        for (uint32_t c : chosen)
            chosenSet |= c == set;
        int32_t shown[5];
        bool anyZero = false;
        for (uint32_t k = 0; k < 5; ++k) {
            // A collection has five consecutive piece numbers: i = 1 and k = 1 give piece 7, and
            // the last cell, i = 16 and k = 4, gives 85.
            const uint32_t piece = 5 * i + k + 1;
            // Signed, so that taking pieces off a count of zero gives a negative number and not a
            // huge one.
            int32_t count = Count(piece);
            if (mode == COLLECTIONS_MODE_PIECES) {
                // One piece may lie in several slots, and each of them takes off a copy: with 3
                // owned and 2 placed, the cell shows 1 and can still be picked.
                for (uint32_t p : exchangeSlots)
                    count -= p == piece ? 1 : 0;
            } else if (mode == COLLECTIONS_MODE_SETS && chosenSet) {
                count -= 1;
            }
            shown[k] = count;
            anyZero |= count == 0;
        }

        auto* back = new kel::GUI::Panel("", item);
        back->SetSkin(skins, "panel-back-2");
        Place(fixed(back), 0.0222222f, 0, 0.953216f, 0.986486f);
        auto* front = new kel::GUI::Panel("", item);
        front->SetSkin(skins, "panel-collections-front");
        Place(fixed(front), 0, 0.121622f, 1, 0.581081f);
        auto* info = new kel::GUI::Panel("", item);
        info->SetSkin(skins, "panel-collections-info");
        Place(fixed(info), 0.251462f, 0.716216f, 0.473684f, 0.256757f);
        auto* setName = new kel::GUI::Label("", item);
        setName->SetSkin(skins, "label-default");
        setName->SetText(getCollectionNameKey(static_cast<int32_t>(set)).c_str());
        Place(fixed(setName), 0.0233918f, 0, 0.953216f, 0.121622f);
        auto* descr = new kel::GUI::Label("", item);
        descr->SetSkin(skins, "label-default");
        descr->SetText(getCollectionDescrKey(static_cast<int32_t>(set)).c_str());
        Place(fixed(descr), 0.301462f, 0.716216f, 0.373684f, 0.256757f);

        std::snprintf(name, sizeof name, "button_trade_%u", i);
        auto* trade = new kel::GUI::Button(name, item);
        trade->SetSkin(skins, "button-small");
        trade->SetCaption(u"$trade_in");
        Place(trade, 0.766082f, 0.77027f, 0.187135f, 0.148649f);
        trade->SetVisible(mode == COLLECTIONS_MODE_SETS);
        // In set choice a complete collection still cannot be traded when it already has a slot or
        // when a shown count is zero. The click handler repeats the tests for completeness and for
        // a slot.
        bool tradeOn = profile.isCollectionComplete(set);
        if (mode == COLLECTIONS_MODE_SETS && (anyZero || chosenSet))
            tradeOn = false;
        trade->SetEnabled(tradeOn);

        // Grouped by kind: buttons at 0 to 4, names at 5 to 9, rings at 10 to 14 and counts at 15
        // to 19. The rings are therefore added before the counts that share their place.
        kel::GUI::Control* children[5 * 4];
        for (uint32_t k = 0; k < 5; ++k) {
            const uint32_t piece = 5 * i + k + 1;
            std::snprintf(name, sizeof name, "collection_slot_%u_%u", i, k + 1);
            auto* button = new kel::GUI::Button(name, item);
            button->SetSkin(skins, "button-icons");
            // Piece buttons work only in piece choice and only while a copy is left. A used-up
            // piece gets the disabled icon there; in the other modes the normal icon stays on a
            // disabled button.
            const bool usable = mode == COLLECTIONS_MODE_PIECES && shown[k] > 0;
            button->glyph = mode == COLLECTIONS_MODE_PIECES && shown[k] <= 0
                                ? GetCollectionItemDisabledIconTexture(piece)
                                : GetCollectionItemIconTexture(piece);
            button->SetEnabled(usable);
            // The click handler takes the piece from this data and not from the button's name. It
            // counts from 0, so piece 7 carries 6, and the handler adds the 1 back.
            const int32_t data = static_cast<int32_t>(piece - 1);
            button->SetUserData(&data, sizeof data);
            Place(button, kPieceX[k], 0.175676f, 0.14152f, 0.327027f);
            children[k] = button;

            auto* pieceName = new kel::GUI::Label("", item);
            pieceName->SetSkin(skins, "label-default");
            pieceName->SetText(getCollectionItemNameKey(static_cast<int32_t>(piece)).c_str());
            Place(fixed(pieceName), kPieceX[k], 0.5f, 0.140351f, 0.175676f);
            children[5 + k] = pieceName;

            auto* ring = new kel::GUI::Image("", item);
            ring->SetImage(kRoundTexture);
            Place(fixed(ring), kRingX[k], 0.405405f, 0.0573099f, 0.132432f);
            children[10 + k] = ring;

            auto* count = new kel::GUI::Label("", item);
            count->SetSkin(skins, "label-default");
            count->SetText(u"%d", shown[k]);
            Place(fixed(count), kRingX[k], 0.405405f, 0.0573099f, 0.132432f);
            children[15 + k] = count;
        }
        for (kel::GUI::Control* c : {static_cast<kel::GUI::Control*>(back), static_cast<kel::GUI::Control*>(front),
                                     static_cast<kel::GUI::Control*>(info), static_cast<kel::GUI::Control*>(setName),
                                     static_cast<kel::GUI::Control*>(descr), static_cast<kel::GUI::Control*>(trade)})
            item->AddChild(c);
        for (kel::GUI::Control* c : children)
            item->AddChild(c);
        l->items->AddChild(item);
    }
}

// Updates the icon, the chosen entry and the free button of the current slot together, so that the
// window and the array agree. Writing to chosen directly would leave the window behind.
void Collections::SetSlot(uint32_t collection)
{
    // currentSlot is shared with the exchange and its five slots, so a 4 or 5 left over from there
    // is refused here.
    if (currentSlot < 1 || currentSlot > kSlots)
        return;
    char slot[48], free[48];
    std::snprintf(slot, sizeof slot, "collections-slots-slot%u", currentSlot);
    std::snprintf(free, sizeof free, "collections-slots-free%u", currentSlot);
    // A number outside 1 to 17 empties the slot and is stored as 0.
    const bool empty = collection < 1 || collection > kSets;
    if (auto* button = dynamic_cast<kel::GUI::Button*>(control("collections-slots", slot))) {
        if (empty)
            button->SetGlyph(kEmptySetGlyph);
        else
            button->glyph = GetCollectionSetIconTexture(collection);
    }
    chosen[currentSlot - 1] = empty ? 0 : collection;
    if (kel::GUI::Control* remove = control("collections-slots", free))
        remove->SetVisible(!empty);
}

void Collections::ClearSlots()
{
    // SetSlot takes its target from currentSlot, so the member itself has to be the loop counter.
    // It ends at 4, and restoring it keeps the slot that was picked last.
    const uint32_t saved = currentSlot;
    for (currentSlot = 1; currentSlot <= kSlots; ++currentSlot)
        SetSlot(0);
    currentSlot = saved;
}

// The exchange's counterpart of SetSlot, called both for the player's pick and for the random
// swaps of a run. It does not test whether the piece is owned; for a pick, the list's disabled
// buttons see to that.
void Collections::SetExchangeSlot(uint32_t piece)
{
    if (currentSlot < 1 || currentSlot > kExchangeSlots)
        return;
    char slot[48], free[48];
    std::snprintf(slot, sizeof slot, "collections-exchange-slot%u", currentSlot);
    std::snprintf(free, sizeof free, "collections-exchange-free%u", currentSlot);
    const bool empty = piece < 1 || piece > kPieces;
    if (auto* button = dynamic_cast<kel::GUI::Button*>(control("collections-exchange", slot))) {
        if (empty)
            button->SetGlyph(kEmptySetGlyph);
        else
            button->glyph = GetCollectionItemIconTexture(piece);
    }
    exchangeSlots[currentSlot - 1] = empty ? 0 : piece;
    if (kel::GUI::Control* remove = control("collections-exchange", free))
        remove->SetVisible(!empty);
}

void Collections::ClearExchangeSlots()
{
    const uint32_t saved = currentSlot;
    for (currentSlot = 1; currentSlot <= kExchangeSlots; ++currentSlot)
        SetExchangeSlot(0);
    currentSlot = saved;
}

// Points at the first slot when an exchange is confirmed with no piece placed. The test by name
// keeps repeated clicks from stacking arrows.
void Collections::showArrow()
{
    if (HasNotification(kArrowName))
        return;
    kel::GUI::Control* target = control("collections-exchange", "collections-exchange-slot1");
    if (NotifyControl* arrow = AddArrowAtControl(4, kArrowName, nullptr, target, 3))
        arrow->duration = kArrowMs;
}

// Chooses the action by the clicked control's name. The names come from the layouts and from
// BuildList, so a name changed on one side only leaves its button without effect. A control
// without a name is dropped first because the string functions need one.
void Collections::onControlEvent(kel::GUI::Control* clicked, kel::GUI::ControlEvent event)
{
    if (!clicked || !clicked->name || event.code != kel::GUI::EVENT_CLICK)
        return;
    const char* name = clicked->name;
    ProfileManager& profile = ProfileManager::instance();
    if (std::strcmp(name, "collections-list-close") == 0) {
        // Read before the list closes, because ShowCollections(false) resets the state and with it
        // the knowledge of which window to return to.
        const uint32_t from = state;
        if (from == COLLECTIONS_LIST_VIEW) {
            ShowCollections(false);
        } else if (from == COLLECTIONS_LIST_PIECES) {
            ShowCollections(false);
            ShowExchange(true);
        } else if (from == COLLECTIONS_LIST_SETS) {
            ShowCollections(false);
            ShowSlots(true);
        }
    } else if (std::strcmp(name, "collections-exchange-close") == 0) {
        RemoveNotification(kArrowName);
        ShowExchange(false);
    } else if (std::strcmp(name, "collections-slots-close") == 0) {
        ShowSlots(false);
    } else if (StartsWith(name, "button_trade_")) {
        if (state != COLLECTIONS_LIST_SETS)
            return;
        const int64_t index = NumberAfter(name, "button_trade_", 0, kSets - 1);
        if (index < 0)
            return;
        // Trade buttons count from 0 and collections from 1: "button_trade_4" puts collection 5
        // into the slot.
        const uint32_t set = static_cast<uint32_t>(index) + 1;
        // A collection may take only one of the three slots, so a second trade of it is ignored.
        for (uint32_t c : chosen)
            if (c == set)
                return;
        if (!profile.isCollectionComplete(set))
            return;
        ShowSlots(true);
        SetSlot(set);
    } else if (StartsWith(name, "collection_slot_")) {
        if (state != COLLECTIONS_LIST_PIECES)
            return;
        int32_t data = -1;
        // The size is tested before the copy. Data of another size leaves -1 in place, and the
        // click is dropped below.
        if (clicked->userData && clicked->userDataSize == sizeof data)
            std::memcpy(&data, clicked->userData, sizeof data);
        if (data < 0 || data >= static_cast<int32_t>(kPieces))
            return;
        SetExchangeSlot(static_cast<uint32_t>(data) + 1);
        ShowExchange(true);
    } else if (StartsWith(name, "collections-slots-slot")) {
        const int64_t slot = NumberAfter(name, "collections-slots-slot", 1, kSlots);
        if (slot < 0)
            return;
        // Remembered while the list is open, so that the later trade click fills the slot that was
        // clicked here.
        currentSlot = static_cast<uint32_t>(slot);
        ShowCollectionChoice();
    } else if (StartsWith(name, "collections-slots-free")) {
        const int64_t slot = NumberAfter(name, "collections-slots-free", 1, kSlots);
        if (slot < 0)
            return;
        currentSlot = static_cast<uint32_t>(slot);
        SetSlot(0);
    } else if (std::strcmp(name, "collections-slots-ok") == 0) {
        // The order matters: the numbers reach the profile before applyCollections, and
        // ShowSlots(false) comes last because it clears chosen.
        for (uint32_t k = 0; k < kSlots; ++k)
            if (chosen[k] != 0)
                profile.setChosenCollection(k, chosen[k]);
        profile.applyCollections();
        ShowSlots(false);
    } else if (std::strcmp(name, "collections-exchange-ok") == 0) {
        // This click only asks for a run; onUpdate starts the clock and records the pieces. While
        // a run is requested or under way, a further click does nothing.
        if (state == COLLECTIONS_EXCHANGE) {
            bool any = false;
            for (uint32_t p : exchangeSlots)
                any |= p != 0;
            if (any)
                state = COLLECTIONS_EXCHANGE_REQUESTED;
            else
                showArrow();
        } else if (state == COLLECTIONS_EXCHANGE_FINISHED || state == COLLECTIONS_EXCHANGE_DONE) {
            resetExchangeTexts();
            ClearExchangeSlots();
            state = COLLECTIONS_EXCHANGE;
        }
    } else if (StartsWith(name, "collections-exchange-slot")) {
        // Pieces can be picked only before a run. After one, the OK button must first bring the
        // state back to COLLECTIONS_EXCHANGE.
        if (state != COLLECTIONS_EXCHANGE)
            return;
        const int64_t slot = NumberAfter(name, "collections-exchange-slot", 1, kExchangeSlots);
        if (slot < 0)
            return;
        currentSlot = static_cast<uint32_t>(slot);
        ShowPieceChoice();
    } else if (StartsWith(name, "collections-exchange-free")) {
        // While a run is under way a slot keeps its piece, so that every given piece is paid for.
        if (state >= COLLECTIONS_EXCHANGE_REQUESTED && state <= COLLECTIONS_EXCHANGE_FINISHED)
            return;
        const int64_t slot = NumberAfter(name, "collections-exchange-free", 1, kExchangeSlots);
        if (slot < 0)
            return;
        currentSlot = static_cast<uint32_t>(slot);
        SetExchangeSlot(0);
    }
}

// Moves an exchange on by at most one state per call. The branches exclude each other, so the
// settlement comes one call after the time runs out and uses the pieces drawn last.
void Collections::onUpdate(kel::GUI::Container*)
{
    UpdateAll(true);
    const uint32_t now = Now();
    if (state == COLLECTIONS_EXCHANGE_REQUESTED) {
        runStart = lastStep = now;
        state = COLLECTIONS_EXCHANGE_RUNNING;
        // The swaps overwrite exchangeSlots, so this copy is the only record of what the player
        // gave.
        std::memcpy(stake, exchangeSlots, sizeof stake);
    } else if (state == COLLECTIONS_EXCHANGE_RUNNING) {
        // A late call can end the run and still swap below. As 5000 ms is longer than one step, a
        // run has made at least one swap by the time it settles.
        if (now - runStart >= kRunMs)
            state = COLLECTIONS_EXCHANGE_FINISHED;
        if (now - lastStep >= kStepMs) {
            // Set to the present time and not moved on by 150, so a delay shifts the later swaps
            // and causes no burst to catch up. With even steps the 33rd swap falls at 4950 ms.
            lastStep = now;
            const uint32_t saved = currentSlot;
            for (uint32_t k = 0; k < kExchangeSlots; ++k) {
                // A slot that was empty at the start stays empty, so nothing is won without a
                // stake.
                if (stake[k] == 0)
                    continue;
                int r;
                // Draws again while the result is the piece given or the piece now shown, so each
                // swap is visible and a slot never ends on its own stake. Two slots may still show
                // the same piece.
                do
                    r = kel::RandomInt(1, static_cast<int>(kPieces));
                while (static_cast<uint32_t>(r) == stake[k] || static_cast<uint32_t>(r) == exchangeSlots[k]);
                // SetExchangeSlot writes to the current slot, so currentSlot is borrowed for the
                // loop and put back after it.
                currentSlot = k + 1;
                SetExchangeSlot(static_cast<uint32_t>(r));
            }
            currentSlot = saved;
            sounds["sfx_element_swap"]->Play();
        }
    } else if (state == COLLECTIONS_EXCHANGE_FINISHED) {
        if (auto* ok = dynamic_cast<kel::GUI::Button*>(control("collections-exchange", "collections-exchange-ok")))
            ok->SetCaption(u"$collections_exchange_complete");
        if (auto* title = dynamic_cast<kel::GUI::Label*>(control("collections-exchange", "text")))
            title->SetText(u"$collections_exchange_title_complete");
        sounds["sfx_element_get"]->Play();
        ProfileManager& profile = ProfileManager::instance();
        // Slots settle one by one: with 7 staked and 30 drawn last, piece 7 loses one copy and
        // piece 30 goes to addCollectionPiece.
        for (uint32_t k = 0; k < kExchangeSlots; ++k) {
            // Index 0 holds no piece; a count never wraps below none or above 255.
            if (stake[k] >= 1 && stake[k] <= kPieces && profile.collectionPieces[stake[k]] > 0)
                --profile.collectionPieces[stake[k]];
            profile.addCollectionPiece(exchangeSlots[k]);
        }
        // Leaving the finished state in the same call makes the settlement happen once per run.
        state = COLLECTIONS_EXCHANGE_DONE;
    }
}

} // namespace vdr
