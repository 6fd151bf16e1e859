// The collections screen over its real layouts and skins: the list in its three modes, the level's slots with
// their apply, the exchange's timed run on the manual clock and a seeded generator, the arrow hint, and
// control names whose numbers are out of range.
#include "PresenterFixture.h"

#include "gui/Button.h"
#include "gui/Label.h"
#include "gui/List.h"
#include "gui/Window.h"
#include "sound/Sound.h"
#include "ui/Collections.h"
#include "ui/GameMenu.h"
#include "ui/IconTables.h"
#include "win32/crt.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

namespace {

// Counts plays.
class CountingSound : public kel::Sound {
public:
    void Play() override { ++plays; }
    // Forwards to Play, so one counter covers a sound however the screen starts it.
    void PlayLooped() override { Play(); }
    int32_t GetDuration() override { return 0; }
    void Pause() override {}
    void Resume() override {}
    void PlayFadeOut() override {}
    void Stop() override {}
    void SetVolume(float) override {}
    void SetReserved(float) override {}
    void SetPosition(float, float, float) override {}
    void SetVelocity(float, float, float) override {}
    int plays = 0;
};

// Runs the screen against the shared profile with its three collection arrays cleared, and
// replaces two of the screen's sounds with counters. Helpers number sets, pieces and slots from 1,
// while the arrays chosen, exchangeSlots and activeCollections are indexed from 0: slot 2 is
// chosen[1].
class CollectionsTest : public presenter_test::PresenterFixture {
protected:
    // The order matters: the profile is saved and cleared before the screen exists, and the
    // loopback and the resource group are in place before load() asks for sounds and layouts.
    // TearDown undoes these steps.
    void SetUp() override
    {
        PresenterFixture::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        vdr::ProfileManager& p = profile();
        // The profile is a singleton that outlives the test, so what is overwritten here is copied
        // first and put back in TearDown.
        std::copy(std::begin(p.collectionPieces), std::end(p.collectionPieces), savedPieces);
        std::copy(std::begin(p.chosenCollections), std::end(p.chosenCollections), savedChosen);
        std::copy(std::begin(p.activeCollections), std::end(p.activeCollections), savedActive);
        std::fill(std::begin(p.collectionPieces), std::end(p.collectionPieces), 0);
        std::fill(std::begin(p.chosenCollections), std::end(p.chosenCollections), 0);
        std::fill(std::begin(p.activeCollections), std::end(p.activeCollections), 0);
        // The sounds go with a group of this test's own before the loopback does.
        level_test::AttachLoopback(loop, sound);
        kel::ContentManager::instance().PushResourceGroup("CollectionsTest");
        screen = std::make_unique<vdr::Collections>();
        screen->load();
        // Checked before the counters go in: afterwards the two entries are the test's own and say
        // nothing about what load() registered.
        EXPECT_TRUE(screen->sounds.has("sfx_element_swap") && screen->sounds.has("sfx_element_get"));
        // The screen gets plain pointers to members of the fixture, so it has to be gone before
        // the fixture's members are destroyed; TearDown resets it first.
        screen->sounds.sounds["sfx_element_swap"] = &swap;
        screen->sounds.sounds["sfx_element_get"] = &get;
    }
    void TearDown() override
    {
        // The screen goes first, while its resource group, the loopback and the two counters it
        // points to still exist.
        screen.reset();
        kel::ContentManager::instance().PopResourceGroup();
        level_test::DetachLoopback(sound);
        vdr::ProfileManager& p = profile();
        std::copy(std::begin(savedPieces), std::end(savedPieces), p.collectionPieces);
        std::copy(std::begin(savedChosen), std::end(savedChosen), p.chosenCollections);
        std::copy(std::begin(savedActive), std::end(savedActive), p.activeCollections);
        PresenterFixture::TearDown();
    }
    static vdr::ProfileManager& profile() { return vdr::ProfileManager::instance(); }
    // Gives count copies of each of the five pieces of a set. Set n holds pieces 5n-4 to 5n: set 2
    // is 6 to 10, and set 17, the last, is 81 to 85.
    static void own(uint32_t set, uint8_t count = 1)
    {
        for (uint32_t piece = 5 * set - 4; piece <= 5 * set; ++piece)
            profile().collectionPieces[piece] = count;
    }

    // One frame after ms on the interface clock: the screen's menus update and draw.
    void frame(uint32_t ms = 33)
    {
        tick(ms);
        screen->onDraw();
    }
    // Searches the current window only. For a control of a window that is closed or behind
    // another, the tests name the window through getWindow instead.
    kel::GUI::Control* find(const char* name) const
    {
        return vdr::FindControl(screen->menus()->getCurrentMenu(), name);
    }
    // A left click in the middle of the named control of the current window, through the pointer entry.
    void click(const char* name)
    {
        kel::GUI::Control* control = find(name);
        ASSERT_NE(control, nullptr) << name;
        kel::Rect r;
        control->GetAbsoluteRect(r);
        const int32_t x = static_cast<int32_t>((r.left + r.right) / 2), y = static_cast<int32_t>((r.top + r.bottom) / 2);
        // The move gets a frame of its own before the button goes down, so that the control is
        // already under the pointer when pressed. The last frame lets a window switch caused by
        // the click take effect.
        screen->onPointerMove(x, y);
        frame();
        screen->onPointerDown(x, y, 1);
        screen->onPointerUp(x, y, 1);
        frame();
    }
    // A click as the toolkit reports it (for list items that may be scrolled out of view), then a frame
    // unless told otherwise: a window switch takes effect in the next frame.
    void press(kel::GUI::Control* control, bool thenFrame = true)
    {
        ASSERT_NE(control, nullptr);
        screen->onControlEvent(control, Click());
        if (thenFrame)
            frame();
    }
    // Takes the index from 0, so set 5 is item 4. Gives null when there is no list or no such
    // item, as after the list has been closed and its items deleted.
    kel::GUI::Container* item(uint32_t index) const
    {
        char name[32];
        std::snprintf(name, sizeof name, "collection_%u", index);
        kel::GUI::Control* c = screen->list() ? screen->list()->items->getControl(name) : nullptr;
        return c ? c->GetContainer() : nullptr;
    }
    // Piece numbers start at 1 and have to be turned into an item and a place in it. Piece 7 gives
    // (7-1)/5 = 1 and (7-1)%5+1 = 2, so "collection_slot_1_2" in item 1; piece 85 gives
    // "collection_slot_16_5". The item counts from 0, the place from 1.
    kel::GUI::Button* pieceButton(uint32_t piece) const
    {
        char name[48];
        std::snprintf(name, sizeof name, "collection_slot_%u_%u", (piece - 1) / 5, (piece - 1) % 5 + 1);
        kel::GUI::Container* c = item((piece - 1) / 5);
        return c ? dynamic_cast<kel::GUI::Button*>(c->getControl(name)) : nullptr;
    }
    // Both the item and the button name use the index from 0: set 5 is "button_trade_4" inside
    // "collection_4".
    kel::GUI::Button* tradeButton(uint32_t set) const
    {
        char name[32];
        std::snprintf(name, sizeof name, "button_trade_%u", set - 1);
        kel::GUI::Container* c = item(set - 1);
        return c ? dynamic_cast<kel::GUI::Button*>(c->getControl(name)) : nullptr;
    }
    // The count label of a piece: the last five children of its item are the counts.
    std::u16string countText(uint32_t piece) const
    {
        kel::GUI::Container* c = item((piece - 1) / 5);
        // The index below is right only for an item of exactly 26 children. With any other number
        // the result is "?", which matches no count, so a changed layout fails the comparison
        // instead of reading another label.
        if (!c || c->GetChildren().size() != 26)
            return u"?";
        return TextOf(c->GetChildren()[21 + (piece - 1) % 5]);
    }
    // Sets the slot directly and opens the list without going through the slot's button. The slot
    // counts from 1, and the piece must still be available, or the press is refused and the list
    // stays open.
    void choosePiece(uint32_t slot, uint32_t piece)
    {
        screen->currentSlot = slot;
        screen->ShowPieceChoice();
        press(pieceButton(piece));
    }
    // Looks in the exchange window by name, so it works whether that window is current, behind the
    // list or closed.
    kel::GUI::Control* exchange(const char* name) const
    {
        return vdr::FindControl(screen->menus()->getWindow("collections-exchange"), name);
    }
    std::u16string okCaption() const
    {
        auto* ok = dynamic_cast<kel::GUI::Button*>(exchange("collections-exchange-ok"));
        return ok && ok->caption.text ? ok->caption.text : u"";
    }
    // A button named as the layouts name theirs, owned by the test.
    kel::GUI::Control* named(const char* name)
    {
        spare = std::make_unique<kel::GUI::Button>(name, nullptr);
        return spare.get();
    }

    // Declared before the sound manager, and so destroyed after it.
    sound_test::Loopback loop;
    std::unique_ptr<kel::OpenALSoundManager> sound;
    std::unique_ptr<vdr::Collections> screen;
    std::unique_ptr<kel::GUI::Button> spare;
    CountingSound swap, get;
    // Copies of the profile's arrays from before the test, taken in SetUp and written back in
    // TearDown.
    uint8_t savedPieces[vdr::ProfileManager::kPieces] = {};
    uint32_t savedChosen[3] = {}, savedActive[3] = {};
};

// In the view mode the list is for looking only: the piece buttons are disabled whatever the
// count, and the trade buttons are hidden.
TEST_F(CollectionsTest, TheViewListShowsEveryCollectionWithDisabledPiecesAndNoTrade)
{
    own(2);
    // Piece 1 three times and set 2 once give the counts 3, 0 and 1 checked below for pieces 1, 2
    // and 6.
    profile().collectionPieces[1] = 3;
    screen->ShowCollections(true);
    frame();
    EXPECT_EQ(screen->state, vdr::COLLECTIONS_LIST_VIEW);
    ASSERT_NE(screen->list(), nullptr);
    // 17 sets of five pieces make the 85 pieces.
    EXPECT_EQ(screen->list()->items->GetChildren().size(), 17u);
    EXPECT_TRUE(find("collections-list")->visible);
    // A piece owned several times, one not owned, one owned once and the last of all.
    for (uint32_t piece : {1u, 2u, 6u, 85u}) {
        kel::GUI::Button* button = pieceButton(piece);
        ASSERT_NE(button, nullptr) << piece;
        EXPECT_FALSE(button->enabled) << piece;
        EXPECT_EQ(button->glyph, vdr::GetCollectionItemIconTexture(piece)) << "a zero count keeps the normal icon";
        // The size is asserted before the copy, which reads four bytes. The value is the piece
        // number less one: piece 85 carries 84.
        ASSERT_EQ(button->userDataSize, 4u);
        int32_t data = 0;
        std::memcpy(&data, button->userData, sizeof data);
        EXPECT_EQ(data, static_cast<int32_t>(piece) - 1);
    }
    EXPECT_EQ(countText(1), u"3");
    EXPECT_EQ(countText(2), u"0");
    EXPECT_EQ(countText(6), u"1");
    for (uint32_t set : {1u, 2u, 17u})
        EXPECT_FALSE(tradeButton(set)->visible) << set;
    // A piece click outside the piece choice does nothing.
    press(pieceButton(1));
    EXPECT_EQ(screen->state, vdr::COLLECTIONS_LIST_VIEW);

    click("collections-list-close");
    EXPECT_EQ(screen->state, vdr::COLLECTIONS_CLOSED);
    EXPECT_TRUE(screen->list()->items->GetChildren().empty()) << "closing deletes the items";
    // Looked up through its window, since a closed window need not be the current one that find()
    // searches.
    EXPECT_FALSE(vdr::FindControl(screen->menus()->getWindow("collections-list"), "collections-list")->visible);
}

// A piece put into an exchange slot stays in the profile until the run pays out, so the list has
// to subtract the filled slots from the owned count itself.
TEST_F(CollectionsTest, ThePieceChoiceCountsWhatTheExchangeSlotsAlreadyHold)
{
    profile().collectionPieces[3] = 1;
    profile().collectionPieces[4] = 2;
    screen->ShowExchange(true);
    frame();
    // Clicking a slot remembers its number in currentSlot and opens the list; the piece chosen
    // there goes into that slot and brings the exchange back.
    click("collections-exchange-slot1");
    EXPECT_EQ(screen->state, vdr::COLLECTIONS_LIST_PIECES);
    EXPECT_EQ(screen->currentSlot, 1u);
    EXPECT_TRUE(pieceButton(3)->enabled);
    EXPECT_FALSE(pieceButton(5)->enabled) << "a piece not owned cannot be given";
    EXPECT_EQ(pieceButton(5)->glyph, vdr::GetCollectionItemDisabledIconTexture(5));
    press(pieceButton(3));
    EXPECT_EQ(screen->state, vdr::COLLECTIONS_EXCHANGE);
    // Slot 1 is exchangeSlots[0].
    EXPECT_EQ(screen->exchangeSlots[0], 3u);
    EXPECT_TRUE(exchange("collections-exchange-free1")->visible);
    EXPECT_EQ(static_cast<kel::GUI::Button*>(exchange("collections-exchange-slot1"))->glyph,
              vdr::GetCollectionItemIconTexture(3));

    // The piece owned once now shows 0 with the greyed icon; the one owned twice can fill two slots.
    click("collections-exchange-slot2");
    EXPECT_EQ(countText(3), u"0");
    EXPECT_FALSE(pieceButton(3)->enabled);
    EXPECT_EQ(pieceButton(3)->glyph, vdr::GetCollectionItemDisabledIconTexture(3));
    click("collections-list-close");
    // Both copies of piece 4 go into slots 2 and 3, so the list opened for slot 4 has 2 - 2 = 0
    // left to offer.
    choosePiece(2, 4);
    choosePiece(3, 4);
    screen->currentSlot = 4;
    screen->ShowPieceChoice();
    frame();
    EXPECT_EQ(countText(4), u"0");
    EXPECT_FALSE(pieceButton(4)->enabled);
    click("collections-list-close");
    EXPECT_EQ(screen->state, vdr::COLLECTIONS_EXCHANGE);
    // Closing the list without a choice leaves slot 4 as it was, empty.
    EXPECT_EQ(screen->exchangeSlots[3], 0u);

    // A remove button empties its slot outside a run.
    click("collections-exchange-free2");
    EXPECT_EQ(screen->exchangeSlots[1], 0u);
    EXPECT_FALSE(exchange("collections-exchange-free2")->visible);
}

// Follows a choice from the slot to the profile. Choices are held in the screen's chosen array,
// and the profile changes only when OK is clicked.
TEST_F(CollectionsTest, TheCollectionChoiceTradesOnlyCompleteUnchosenSetsAndOkAppliesOnlyFilledSlots)
{
    // Set 2 is complete once and set 5 twice, so after one choice of each only set 5 can still be
    // traded.
    own(2);
    own(5, 2);
    profile().collectionPieces[11] = 1; // set 3 is missing four pieces
    // Slots 1 and 3 start with active collections but get no choice in this test, which shows what
    // OK does to a slot left empty.
    profile().activeCollections[0] = 9;
    profile().activeCollections[2] = 7;
    screen->ShowSlots(true);
    frame();
    EXPECT_EQ(screen->state, vdr::COLLECTIONS_SLOTS);
    click("collections-slots-slot2");
    EXPECT_EQ(screen->state, vdr::COLLECTIONS_LIST_SETS);
    EXPECT_TRUE(tradeButton(2)->visible && tradeButton(2)->enabled);
    EXPECT_TRUE(tradeButton(3)->visible);
    EXPECT_FALSE(tradeButton(3)->enabled);
    press(tradeButton(3));
    EXPECT_EQ(screen->state, vdr::COLLECTIONS_LIST_SETS) << "an incomplete set is refused even by a click";
    press(tradeButton(2));
    EXPECT_EQ(screen->state, vdr::COLLECTIONS_SLOTS);
    EXPECT_EQ(screen->chosen[1], 2u);
    EXPECT_TRUE(find("collections-slots-free2")->visible);
    EXPECT_EQ(static_cast<kel::GUI::Button*>(find("collections-slots-slot2"))->glyph,
              vdr::GetCollectionSetIconTexture(2));

    // Chosen, set 2 shows one piece less and cannot be traded again; set 5, owned twice, can.
    click("collections-slots-slot1");
    EXPECT_FALSE(tradeButton(2)->enabled);
    EXPECT_EQ(countText(6), u"0");
    EXPECT_TRUE(tradeButton(5)->enabled);
    press(tradeButton(2));
    EXPECT_EQ(screen->state, vdr::COLLECTIONS_LIST_SETS);
    click("collections-list-close");
    EXPECT_EQ(screen->state, vdr::COLLECTIONS_SLOTS);
    // The refused click on set 2 left nothing behind in slot 1.
    EXPECT_EQ(screen->chosen[0], 0u);

    // Choosing another set for slot 2 replaces the first, which is available again.
    screen->currentSlot = 2;
    screen->ShowCollectionChoice();
    press(tradeButton(5));
    EXPECT_EQ(screen->chosen[1], 5u);
    click("collections-slots-slot1");
    EXPECT_TRUE(tradeButton(2)->enabled);
    click("collections-list-close");

    click("collections-slots-ok");
    EXPECT_EQ(screen->state, vdr::COLLECTIONS_CLOSED);
    // Slots 1 and 3 held 9 and 7. With nothing chosen for them, OK has cleared both, so the
    // choices replace the active collections as a whole.
    EXPECT_EQ(profile().activeCollections[0], 0u);
    EXPECT_EQ(profile().activeCollections[1], 5u);
    EXPECT_EQ(profile().activeCollections[2], 0u);
    // Piece 21 is the first of set 5: 2 - 1 = 1. The set is taken once, for the one slot that
    // holds it.
    EXPECT_EQ(profile().collectionPieces[21], 1) << "one of each piece is used up";
    EXPECT_EQ(profile().collectionPieces[6], 1) << "set 2 was not applied";
    // The choice is dropped once applied, so the next opening starts empty.
    EXPECT_EQ(screen->chosen[1], 0u);
    EXPECT_FALSE(vdr::FindControl(screen->menus()->getWindow("collections-slots"), "collections-slots")->visible);
}

// The counterpart of OK: a choice was made, yet neither the active collections nor the pieces
// change.
TEST_F(CollectionsTest, ClosingTheSlotsAppliesNothing)
{
    own(4);
    profile().activeCollections[1] = 6;
    screen->ShowSlots(true);
    // Opening the slots a second time while they are open must change nothing: one close still
    // ends it.
    screen->ShowSlots(true);
    screen->currentSlot = 1;
    screen->ShowCollectionChoice();
    press(tradeButton(4));
    frame();
    click("collections-slots-close");
    EXPECT_EQ(screen->state, vdr::COLLECTIONS_CLOSED);
    // The choice of set 4 is forgotten, its first piece, number 16, is still owned, and slot 2
    // keeps collection 6.
    EXPECT_EQ(screen->chosen[0], 0u);
    EXPECT_EQ(profile().activeCollections[1], 6u);
    EXPECT_EQ(profile().collectionPieces[16], 1);
}

// Runs an exchange with three of the five slots filled, checks each drawn step as it appears, then
// the payment, and last the return to a fresh exchange.
TEST_F(CollectionsTest, TheRunDrawsEvery150MsForFiveSecondsAndPaysOnePieceForEachGiven)
{
    // Makes the draws repeat from run to run. The checks below do not depend on which pieces come,
    // only on the rules for them.
    crt::srand(4711);
    profile().collectionPieces[7] = 2;
    profile().collectionPieces[20] = 1;
    screen->ShowExchange(true);
    choosePiece(1, 7);
    choosePiece(3, 7);
    choosePiece(5, 20);
    frame();
    click("collections-exchange-ok");
    // The click's own frame started the run.
    EXPECT_EQ(screen->state, vdr::COLLECTIONS_EXCHANGE_RUNNING);
    const uint32_t start = screen->runStart;
    // What was given, by slot, with 0 for the slots left empty. The screen keeps it apart from
    // exchangeSlots, which the run overwrites with the pieces drawn.
    const uint32_t stake[5] = {7, 0, 7, 0, 20};
    EXPECT_TRUE(std::equal(stake, stake + 5, screen->stake));

    uint32_t shown[5];
    std::copy(std::begin(screen->exchangeSlots), std::end(screen->exchangeSlots), shown);
    int steps = 0;
    bool removeTried = false;
    while (screen->state == vdr::COLLECTIONS_EXCHANGE_RUNNING) {
        // A third of the 150 ms step, so two steps cannot fall into one frame and each can be
        // looked at.
        frame(50);
        // A second update within one clock time changes nothing.
        if (screen->state == vdr::COLLECTIONS_EXCHANGE_RUNNING)
            screen->onUpdate(nullptr);
        // Unchanged slots mean no step in this frame. The comparison is enough to find a step,
        // because a filled slot never draws the piece it just showed.
        if (std::equal(shown, shown + 5, screen->exchangeSlots))
            continue;
        ++steps;
        for (int k = 0; k < 5; ++k) {
            // The run draws only for slots that gave something: slots 2 and 4 stay at 0
            // throughout.
            if (stake[k] == 0) {
                EXPECT_EQ(screen->exchangeSlots[k], 0u);
                continue;
            }
            EXPECT_NE(screen->exchangeSlots[k], stake[k]) << "never the stake";
            EXPECT_NE(screen->exchangeSlots[k], shown[k]) << "never the piece shown before";
            EXPECT_GE(screen->exchangeSlots[k], 1u);
            EXPECT_LE(screen->exchangeSlots[k], 85u);
        }
        std::copy(std::begin(screen->exchangeSlots), std::end(screen->exchangeSlots), shown);
        if (!removeTried && screen->state == vdr::COLLECTIONS_EXCHANGE_RUNNING) {
            // During the run the remove buttons, the slots and OK do nothing.
            removeTried = true;
            // Sent without a frame, so the clock stands still and a changed slot could only come
            // from the click, not from the next step.
            press(exchange("collections-exchange-free1"), false);
            press(exchange("collections-exchange-slot2"), false);
            press(exchange("collections-exchange-ok"), false);
            EXPECT_EQ(screen->exchangeSlots[0], shown[0]);
            EXPECT_EQ(screen->state, vdr::COLLECTIONS_EXCHANGE_RUNNING);
        }
        // Stops a run that goes on far beyond the 33 steps expected.
        ASSERT_LT(steps, 100);
    }
    EXPECT_EQ(steps, swap.plays) << "one swap sound a step";
    // Integer division: 33 steps end at 4950 ms, and a 34th would fall at 5100, after the end.
    EXPECT_EQ(steps, 5000 / 150) << "a step every 150 ms of the 5000";
    EXPECT_GE(kel::Timer::instance().clocks[kel::Timer::CLOCK_INTERFACE].time - start, 5000u);
    EXPECT_EQ(screen->state, vdr::COLLECTIONS_EXCHANGE_FINISHED);
    // The end of the run and the payment are two states. A frame without any time passing is
    // enough to go from one to the other.
    frame(0);
    EXPECT_EQ(screen->state, vdr::COLLECTIONS_EXCHANGE_DONE);
    EXPECT_EQ(get.plays, 1);
    EXPECT_EQ(okCaption(), Localised(u"$collections_exchange_complete"));
    EXPECT_EQ(TextOf(exchange("text")), Localised(u"$collections_exchange_title_complete"));

    // Each given piece left once, each received piece came once.
    int expected[86] = {};
    expected[7] = 2 - 2;
    expected[20] = 1 - 1;
    for (uint32_t p : screen->exchangeSlots)
        if (p)
            ++expected[p];
    for (int p = 1; p <= 85; ++p)
        EXPECT_EQ(profile().collectionPieces[p], expected[p]) << p;
    frame();
    EXPECT_EQ(get.plays, 1) << "the result is paid once";

    // After a finished exchange OK does not run again but clears the slots and goes back to
    // choosing.
    click("collections-exchange-ok");
    EXPECT_EQ(screen->state, vdr::COLLECTIONS_EXCHANGE);
    EXPECT_EQ(okCaption(), Localised(u"$collections_exchange_begin"));
    EXPECT_EQ(TextOf(exchange("text")), Localised(u"$collections_exchange_title_begin"));
    for (uint32_t p : screen->exchangeSlots)
        EXPECT_EQ(p, 0u);
    EXPECT_FALSE(exchange("collections-exchange-free1")->visible);
}

// Two limits of the payment: the count is a byte and stops at 255, and a run that is closed before
// its end neither takes nor gives.
TEST_F(CollectionsTest, APieceReceivedAtAFullCountStaysAt255AndClosingMidRunExchangesNothing)
{
    crt::srand(99);
    // With each count full, whatever piece is drawn meets the limit, so the test needs no
    // particular seed.
    std::fill(std::begin(profile().collectionPieces) + 1, std::end(profile().collectionPieces), 255);
    screen->ShowExchange(true);
    choosePiece(2, 40);
    frame();
    click("collections-exchange-ok");
    // 60 frames of 100 ms are 6000 ms, more than the 5000 of the run; the count keeps a run that
    // never ends from hanging the test.
    for (int i = 0; i < 60 && screen->state != vdr::COLLECTIONS_EXCHANGE_DONE; ++i)
        frame(100);
    ASSERT_EQ(screen->state, vdr::COLLECTIONS_EXCHANGE_DONE);
    const uint32_t received = screen->exchangeSlots[1];
    // Were it 40, one piece given and one received would cancel out and the next check could not
    // hold.
    ASSERT_NE(received, 40u);
    EXPECT_EQ(profile().collectionPieces[40], 254);
    EXPECT_EQ(profile().collectionPieces[received], 255) << "a full count does not wrap to none";

    // A second run closed before its end pays nothing.
    click("collections-exchange-ok");
    choosePiece(1, 41);
    click("collections-exchange-ok");
    frame(1000);
    click("collections-exchange-close");
    EXPECT_EQ(screen->state, vdr::COLLECTIONS_CLOSED);
    // Well past the time at which the run would have ended, had closing not stopped it.
    frame(6000);
    // The given piece is taken at the payment and not at the start, so a run broken off has
    // nothing to return.
    EXPECT_EQ(profile().collectionPieces[41], 255);
    EXPECT_EQ(okCaption(), Localised(u"$collections_exchange_begin"));
}

// OK with five empty slots points at the first slot instead of starting a run.
TEST_F(CollectionsTest, AnEmptyOkShowsOneArrowFor2000Ms)
{
    screen->ShowExchange(true);
    frame();
    click("collections-exchange-ok");
    EXPECT_EQ(screen->state, vdr::COLLECTIONS_EXCHANGE) << "nothing to give: no run";
    ASSERT_TRUE(screen->HasNotification("exchange-arrow"));
    EXPECT_EQ(screen->FindNotification("exchange-arrow")->duration, 2000u);
    EXPECT_EQ(screen->FindNotification("exchange-arrow")->target, exchange("collections-exchange-slot1"));
    // Within the arrow's 2000 ms a second click must not add another one, hence the count of
    // notifications.
    frame(500);
    click("collections-exchange-ok");
    EXPECT_EQ(screen->notifications.size(), 1u);
    // 20 frames of 100 ms after the second click cover 2000 ms even if that click had started the
    // time anew.
    for (int i = 0; i < 20; ++i)
        frame(100);
    EXPECT_FALSE(screen->HasNotification("exchange-arrow"));
    click("collections-exchange-ok");
    EXPECT_TRUE(screen->HasNotification("exchange-arrow"));
    // Clicked while the new arrow is still showing: closing removes it without waiting for its
    // time.
    click("collections-exchange-close");
    EXPECT_FALSE(screen->HasNotification("exchange-arrow"));
}

// The owner of the screen can close the exchange while the piece list lies over it. The list must
// go too, or it would stay open with no exchange to return to.
TEST_F(CollectionsTest, ClosingTheExchangeFromOutsideClosesItsPieceList)
{
    profile().collectionPieces[1] = 1;
    screen->ShowExchange(true);
    choosePiece(1, 1);
    click("collections-exchange-slot2");
    ASSERT_EQ(screen->state, vdr::COLLECTIONS_LIST_PIECES);
    screen->ShowExchange(false);
    EXPECT_EQ(screen->state, vdr::COLLECTIONS_CLOSED);
    // Window switches take effect in the next frame, so the current menu is asked only after one.
    frame();
    EXPECT_EQ(screen->menus()->getCurrentMenu(), screen->menus()->getWindow("collections-exchange"));
    EXPECT_FALSE(vdr::FindControl(screen->menus()->getWindow("collections-list"), "collections-list")->visible);
    EXPECT_TRUE(screen->list()->items->GetChildren().empty());
    EXPECT_EQ(screen->exchangeSlots[0], 0u);
}

// The screen reads slot and set numbers from the ends of control names and pieces from user data.
// Numbers outside the range must be ignored, since they would index past the arrays.
TEST_F(CollectionsTest, NumbersFromControlNamesAreUsedOnlyInRange)
{
    own(17);
    screen->ShowSlots(true);
    // One below and one above the three slots, no number at all, a number followed by a letter,
    // and a remove button far out of range.
    for (const char* name : {"collections-slots-slot0", "collections-slots-slot4", "collections-slots-slot",
                             "collections-slots-slot1x", "collections-slots-free9"}) {
        press(named(name));
        EXPECT_EQ(screen->state, vdr::COLLECTIONS_SLOTS) << name;
        EXPECT_EQ(screen->currentSlot, 1u) << name;
    }
    screen->ShowCollectionChoice();
    // The indexes run from 0 to 16, so 17 and -1 are the nearest values outside on either side.
    press(named("button_trade_17"));
    press(named("button_trade_-1"));
    EXPECT_EQ(screen->state, vdr::COLLECTIONS_LIST_SETS);
    press(named("button_trade_16"));
    EXPECT_EQ(screen->chosen[0], 17u) << "index 16 is set 17";
    screen->ShowSlots(false);

    profile().collectionPieces[85] = 1;
    screen->ShowExchange(true);
    // The exchange has five slots, so here 6 is the first number too high.
    for (const char* name : {"collections-exchange-slot0", "collections-exchange-slot6", "collections-exchange-free6"}) {
        press(named(name));
        EXPECT_EQ(screen->state, vdr::COLLECTIONS_EXCHANGE) << name;
    }
    screen->currentSlot = 5;
    screen->ShowPieceChoice();
    // The name is that of a real piece in both cases; only the user data is wrong, which shows
    // that the piece is taken from there. 85 is one past the last index.
    for (int32_t data : {85, -1}) {
        kel::GUI::Control* piece = named("collection_slot_16_5");
        piece->SetUserData(&data, sizeof data);
        press(piece);
        EXPECT_EQ(screen->state, vdr::COLLECTIONS_LIST_PIECES) << data;
    }
    kel::GUI::Control* piece = named("collection_slot_16_5");
    // The last valid index: 84 + 1 = 85, put into slot 5.
    const int32_t last = 84;
    piece->SetUserData(&last, sizeof last);
    press(piece);
    EXPECT_EQ(screen->exchangeSlots[4], 85u);
}

} // namespace
