// The HUD's popups over their real layouts: the goals popup's two modes and its refill, the quest-giver table,
// the results' time, medal and collection slots, the achievements earned, the four confirmations, and pictures.
#include "HudFixture.h"

#include "graphics/GeometryQueue.h"
#include "gui/Image.h"
#include "gui/Label.h"
#include "gui/List.h"
#include "gui/Text.h"
#include "gui/Window.h"
#include "resource/ContentManager.h"
#include "resource/LocaleManager.h"
#include "ui/IconTables.h"
#include "ui/Popup.h"
#include "world/LocaleKeys.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

using hud_test::HudFixture;
using vdr::GameStatus;

// The text a key (or a format without arguments) shows in English.
std::u16string Shown(const std::u16string& key)
{
    // The key goes through a real Caption, so an expected text comes from the same locale table
    // the popups read and no English sentence is repeated in the tests.
    kel::GUI::Caption caption;
    caption.SetText(key.c_str());
    // A caption without text gives an empty string, because a std::u16string must not be built
    // from a null pointer. The return value is a copy, so it outlives the local caption.
    return caption.text ? caption.text : u"";
}

// The key has words of its own in the table.
bool HasWords(const std::u16string& key)
{
    // Three results count as having no words: an empty text, the key handed back unchanged, and a
    // text containing "Not_Found". "$exit_confirm" shown as "$exit_confirm" therefore fails. Tests
    // pair this with a comparison against Shown(), since that comparison alone would also hold if
    // both sides fell back to the same substitute.
    const std::u16string shown = Shown(key);
    return !shown.empty() && shown != key && shown.find(u"Not_Found") == std::u16string::npos;
}

// Tests of the popups against an English HUD. They write straight into the shared profile and
// controller, call the menu's Show methods and read the outcome from the controls, so SetUp fixes
// the starting profile and TearDown puts the changed fields back.
class GameMenuPopupsTest : public HudFixture {
protected:
    void SetUp() override
    {
        HudFixture::SetUp();
        // A fatal failure in the base SetUp returns from that function alone. Without this check
        // the code below would go on with a fixture that is not fully built.
        if (HasFatalFailure())
            return;
        // The texts in English, and the HUD built again so that its layouts show them.
        kel::LocaleManager::instance().Load();
        kel::LocaleManager::instance().SetLanguage("English");
        // Assigning the new menu destroys the one the fixture made, so a control pointer taken
        // earlier would dangle; tests look their controls up after SetUp.
        menu = std::make_unique<vdr::GameMenu>(&controller, &callback);
        menu->load();
        // Taken before the next lines overwrite the level. The values have to follow the
        // declaration order of the saved struct, because the braces fill it by position.
        saved = {profile().currentLevel, profile().avatar, profile().lastMedal, profile().tutorialOff};
        profile().currentLevel = 0;
        profile().goals.clear();
    }
    void TearDown() override
    {
        // The profile goes back to its old values before the base class tears down. The goals are
        // emptied, not restored, so no later test starts with goals set here.
        profile().currentLevel = saved.level;
        profile().avatar = saved.avatar;
        profile().lastMedal = saved.medal;
        profile().tutorialOff = saved.tutorialOff;
        profile().goals.clear();
        HudFixture::TearDown();
    }

    // The goals, results and achievements popups sit in the "gameplay" window, so this lookup
    // serves them. The confirmations have a window of their own and are searched there.
    kel::GUI::Control* gameplay(const char* name) const
    {
        return vdr::FindControl(menu->menus()->getWindow("gameplay"), name);
    }
    // A null control and a control that is no label both end as a null cast, which records a
    // failure and yields an empty text. EXPECT does not stop the function, so the pointer is
    // checked again before it is read.
    std::u16string textOf(kel::GUI::Control* control) const
    {
        auto* label = dynamic_cast<kel::GUI::Label*>(control);
        EXPECT_NE(label, nullptr);
        return label && label->text ? label->text : u"";
    }
    std::u16string textOf(const char* name) const { return textOf(gameplay(name)); }
    kel::GUI::List* list(const char* name) const { return dynamic_cast<kel::GUI::List*>(gameplay(name)); }
    // EXPECT is used because ASSERT needs a function returning void. If the list is absent, the
    // caller gets an empty vector, and its own size check then stops the test before a cell is
    // indexed.
    std::vector<kel::GUI::Control*> items(const char* name) const
    {
        kel::GUI::List* l = list(name);
        EXPECT_NE(l, nullptr) << name;
        return l ? l->items->GetChildren() : std::vector<kel::GUI::Control*>{};
    }
    // Replaces the profile's goals. Each pair is a uid and its target; the two remaining fields of
    // a goal start at false and 0. The popup does not notice this by itself, it has to be filled
    // again.
    void setGoals(std::vector<std::pair<uint32_t, uint32_t>> goals)
    {
        profile().goals.clear();
        for (auto [uid, target] : goals)
            profile().goals.push_back({false, uid, target, 0});
    }
    // The level clock stands at start + ms.
    void playedFor(uint32_t ms)
    {
        // The start is not zero, so the time shown has to be the difference of the two values:
        // playedFor(61000) puts the clock at 62000 and the results still read 01:01.
        controller.levelStartTime = 1000;
        kel::Timer::instance().clocks[kel::Timer::CLOCK_LEVEL].time = 1000 + ms;
    }
    // Lets SetNpcPortraitImage fill a bare image for the code and compares the control with it.
    // The sub-rectangle is compared as well, since the texture alone could not tell apart two
    // portraits cut from one sheet.
    void expectPortrait(const char* name, uint32_t code)
    {
        auto* image = dynamic_cast<kel::GUI::Image*>(gameplay(name));
        ASSERT_NE(image, nullptr);
        kel::GUI::Image expected("expected", nullptr);
        vdr::SetNpcPortraitImage(code, &expected);
        // Without this stop, a code that loads no texture would pass the comparison as null
        // against null.
        ASSERT_NE(expected.texture, nullptr);
        EXPECT_EQ(image->texture, expected.texture);
        for (int k = 0; k < 4; ++k)
            EXPECT_FLOAT_EQ(image->subRect[k], expected.subRect[k]) << code;
    }
    void expectPicture(const std::string& name)
    {
        // A fixed background colour covers what an earlier picture left behind, so that a popup's
        // transparent edges blend with the same pixels on each run.
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xff406030, 1.0f, 0);
        draw(0);
        // What the frame queued last is drawn by the frame's end, as the game's own frame does.
        renderer->geometryQueue().flush();
        renderer_test::Image image = readBack();
        // The screen size is part of the name, so one picture name can have a reference per
        // resolution, such as popup_goals_start_1024x768.
        const std::string file = name + "_" + std::to_string(screenWidth()) + "x" + std::to_string(screenHeight());
        renderer_test::ExpectMatchesReference("../../../vdr/ui/reference/" + file, image);
        // Direct3D draws within a scene, so one is opened again after the read-back; this lets a
        // test take several pictures in a row.
        device->BeginScene();
    }

    // Profile fields as they were before SetUp changed them, kept for TearDown.
    struct {
        int32_t level;
        uint32_t avatar;
        uint32_t medal;
        uint8_t tutorialOff;
    } saved{};
};

// Follows goalsPopupMode through its changes. Mode 1 is the level's start, 2 is during play and 0
// is hidden. A call with the mode already set leaves the popup alone, and the exit question sets
// the mode to 0, so the next call with 1 counts as a change and fills the list.
TEST_F(GameMenuPopupsTest, GoalsPopupFillsAtTheStartOnceAndAgainAfterTheExitQuestion)
{
    // 330000 ms, which the popup shows as 05:30.
    controller.goldTime = 5 * 60000 + 30000;
    // Two real goals and one of uid 0, which still takes a cell in the list but shows nothing in
    // it.
    setGoals({{1, 3}, {301, 12}, {0, 0}});
    menu->ShowGoalsPopup(1);
    EXPECT_EQ(controller.getStatus(), vdr::GAME_STATUS_GOALS_SCREEN);
    auto* popup = dynamic_cast<vdr::Popup*>(gameplay("popup-goals"));
    ASSERT_NE(popup, nullptr);
    EXPECT_TRUE(popup->visible);
    EXPECT_TRUE(popup->closeButtonOn);
    EXPECT_TRUE(gameplay("goals-button-ok")->visible);
    EXPECT_FALSE(gameplay("goals-button-continue")->visible);
    EXPECT_EQ(textOf("goals-time"), u"05:30");

    std::vector<kel::GUI::Control*> cells = items("goals-list-goals");
    ASSERT_EQ(cells.size(), 3u);
    auto* second = dynamic_cast<kel::GUI::Window*>(cells[1]);
    ASSERT_NE(second, nullptr);
    // A cell's name is "item_" followed by the goal's uid, which is how the tests tell which goal
    // it holds.
    EXPECT_STREQ(second->name, "item_301");
    EXPECT_EQ(textOf(second->getControl("goalitem-count")), u"12");
    EXPECT_EQ(textOf(second->getControl("goalitem-name")), Shown(vdr::getEntityNameKey(301)));
    // The comparison above would also hold if the key had no entry and came back unchanged on both
    // sides, so the entry itself is checked too.
    EXPECT_TRUE(HasWords(vdr::getEntityNameKey(301)));
    auto* icon = dynamic_cast<kel::GUI::Image*>(second->getControl("goalitem-icon"));
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->texture, vdr::GetEntityIconTexture(301));
    auto* empty = dynamic_cast<kel::GUI::Window*>(cells[2]);
    for (const char* part : {"goalitem-count", "goalitem-name", "goalitem-icon"})
        EXPECT_FALSE(empty->getControl(part)->visible) << "a goal of uid 0 shows an empty cell: " << part;

    // Shown again in the same mode: nothing changes, even when the goals did.
    setGoals({{2, 5}});
    menu->ShowGoalsPopup(1);
    // The profile now holds one goal, so three cells show that the list was not rebuilt.
    EXPECT_EQ(items("goals-list-goals").size(), 3u);

    // During play: continue only, no close button, the list as it was.
    menu->ShowGoalsPopup(0);
    EXPECT_FALSE(popup->visible);
    menu->ShowGoalsPopup(2);
    EXPECT_EQ(controller.getStatus(), vdr::GAME_STATUS_GOALS_PAUSE);
    EXPECT_TRUE(popup->visible);
    EXPECT_FALSE(popup->closeButtonOn);
    EXPECT_TRUE(gameplay("goals-button-continue")->visible);
    EXPECT_FALSE(gameplay("goals-button-ok")->visible);
    EXPECT_EQ(items("goals-list-goals").size(), 3u);

    // The goals-exit question forgets the mode, so that cancelling it brings the popup back filled anew.
    menu->ShowGoalsPopup(1);
    menu->ShowGoalsExitConfirmation(true);
    EXPECT_EQ(menu->goalsPopupMode, 0);
    menu->ShowGoalsExitConfirmation(false);
    EXPECT_EQ(controller.getStatus(), vdr::GAME_STATUS_GOALS_SCREEN);
    menu->ShowGoalsPopup(1);
    // The cells have to be fetched again: the earlier pointers belong to the list as it was before
    // the refill.
    cells = items("goals-list-goals");
    ASSERT_EQ(cells.size(), 1u);
    EXPECT_STREQ(cells[0]->name, "item_2");
    draw(20);
}

// Checks which giver speaks for which level, with rows on both sides of several changes: 7 and 8,
// 19 and 20, 20 and 21, 50 and 51, 90 and 91. Where the text is the player's, the portrait depends
// on the avatar: 0 gives 510, 3 gives 513, and 6 leaves the picture untouched. At level 7, avatar
// 2 still gets the giver's own portrait, 516.
TEST_F(GameMenuPopupsTest, TheQuestGiverFollowsTheLevelNumber)
{
    struct Row {
        int32_t level; // the level number, index + 1
        uint32_t avatar;
        const char16_t* goals; // null: the text stays
        uint32_t portrait;     // 0: the picture stays
    } rows[] = {
        {1, 2, u"$goals_text_kolesik", 516},  {7, 2, u"$goals_text_kolesik", 516},
        {8, 3, u"$goals_text_player", 513},   {12, 0, u"$goals_text_player", 510},
        {8, 6, u"$goals_text_player", 0},     {19, 2, u"$goals_text_gma_gpa", 501},
        {20, 2, u"$goals_text_trader", 508},  {21, 2, u"$goals_text_chef", 507},
        {50, 2, u"$goals_text_mayor", 506},   {51, 2, u"$goals_text_conditer", 505},
        {80, 2, u"$goals_text_wiseman", 504}, {90, 2, u"$goals_text_alien", 509},
        {91, 2, nullptr, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.level);
        // The profile stores the index, so level 20 in the table is written as 19.
        profile().currentLevel = row.level - 1;
        profile().avatar = row.avatar;
        auto* text = dynamic_cast<kel::GUI::Label*>(gameplay("goals-giver-text"));
        auto* icon = dynamic_cast<kel::GUI::Image*>(gameplay("goals-giver-icon"));
        ASSERT_TRUE(text && icon);
        // Marker values: if the popup leaves the text or the picture alone, as at level 91, the
        // marker is still there afterwards.
        text->SetText(u"before");
        icon->texture = nullptr;
        // Hiding first makes the next call a change of mode. Without it, from the second row on,
        // the popup would already be in mode 1 and would keep the previous giver.
        menu->ShowGoalsPopup(0);
        menu->ShowGoalsPopup(1);
        EXPECT_EQ(textOf(text), row.goals ? Shown(row.goals) : u"before");
        if (row.portrait)
            expectPortrait("goals-giver-icon", row.portrait);
        else
            EXPECT_EQ(icon->texture, nullptr);
    }
    // Every goals text and results text the table names has its English words.
    for (const char16_t* key : {u"$goals_text_kolesik", u"$goals_text_player", u"$goals_text_gma_gpa",
                                u"$goals_text_trader", u"$goals_text_chef", u"$goals_text_mayor",
                                u"$goals_text_conditer", u"$goals_text_wiseman", u"$goals_text_alien"}) {
        EXPECT_TRUE(HasWords(key));
        // Turns the goals key into the results key by replacing the ten characters after the
        // dollar sign: "$goals_text_chef" becomes "$results_text_chef", and a medal suffix then
        // gives "$results_text_chef_gold". Nine givers with three suffixes make 27 keys.
        const std::u16string stem = std::u16string(key).replace(1, 10, u"results_text");
        for (const char16_t* medal : {u"_gold", u"_silver", u"_nomedal"})
            EXPECT_TRUE(HasWords(stem + medal)) << std::string(stem.begin(), stem.end());
    }
}

// Medal 2 is gold, 1 silver and 0 none; it picks both the timer picture and the ending of the
// giver's text. The times lie around the hour, where the format gains a field: 3599000 ms reads
// 59:59 and 3600000 ms reads 01:00:00.
TEST_F(GameMenuPopupsTest, ResultsShowTheTimeTheMedalAndTheGiversWords)
{
    struct Row {
        uint32_t played;
        uint32_t medal;
        const char16_t* time;
        const char* timer;
        const char16_t* words;
    } rows[] = {
        {59 * 60000 + 59000, 2, u"59:59", "store/textures/ui/timer_gold_small", u"$results_text_trader_gold"},
        {3600000, 1, u"01:00:00", "store/textures/ui/timer_silver_small", u"$results_text_trader_silver"},
        {61000, 0, u"01:01", "store/textures/ui/timer_plain_small", u"$results_text_trader_nomedal"},
    };
    // Index 19 is level 20, the trader's, hence the trader's texts and portrait 508 in each row.
    profile().currentLevel = 19;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.medal);
        // The popup is filled when it goes from hidden to shown, so it is hidden before each row's
        // values are set.
        menu->ShowResultsPopup(false);
        playedFor(row.played);
        profile().lastMedal = row.medal;
        // Starting from another status proves that RESULTS_SCREEN below was set by the popup.
        controller.setStatus(vdr::GAME_STATUS_TO_FINISH);
        menu->ShowResultsPopup(true);
        EXPECT_TRUE(gameplay("popup-results")->visible);
        EXPECT_EQ(controller.getStatus(), vdr::GAME_STATUS_RESULTS_SCREEN);
        EXPECT_EQ(textOf("results-time"), row.time);
        EXPECT_EQ(dynamic_cast<kel::GUI::Image*>(gameplay("timeback"))->texture,
                  kel::ContentManager::instance().LoadTexture2D(row.timer, false));
        EXPECT_EQ(textOf("results-giver-text"), Shown(row.words));
        expectPortrait("results-giver-icon", 508);
    }
    // Asked again while shown (the level's step asks every frame): nothing is filled or set again.
    controller.setStatus(vdr::GAME_STATUS_ACHIEVES_SCREEN);
    playedFor(5000);
    menu->ShowResultsPopup(true);
    EXPECT_EQ(controller.getStatus(), vdr::GAME_STATUS_ACHIEVES_SCREEN);
    EXPECT_EQ(textOf("results-time"), u"01:01");
}

// There are two slots on the popup, but the slot counter keeps rising past them. It starts at 1
// and goes up by one per piece, so three pieces leave it at 4 while the third is not displayed.
TEST_F(GameMenuPopupsTest, CollectionSlotsShowTheFirstTwoPiecesAndCountTheRest)
{
    // The order of the columns matters below: index 1 is the icon and index 2 the piece's name.
    const char* const slotParts[2][4] = {
        {"collection-panel-1", "collection-item-1", "collection-text-1", "collection-text-1-name"},
        {"collection-panel-2", "collection-item-2", "collection-text-2", "collection-text-2-name"}};
    // No piece: the empty place with its words.
    menu->ShowResultsPopup(true);
    EXPECT_TRUE(gameplay("image-back")->visible);
    EXPECT_TRUE(gameplay("label-nocollections")->visible);
    for (const auto& slot : slotParts)
        for (const char* part : slot)
            EXPECT_FALSE(gameplay(part)->visible) << part;
    menu->ShowResultsPopup(false);

    menu->AddResultCollectionItem(7);
    menu->AddResultCollectionItem(12);
    menu->AddResultCollectionItem(85);
    EXPECT_EQ(menu->resultCollectionSlot, 4);
    menu->ShowResultsPopup(true);
    EXPECT_FALSE(gameplay("image-back")->visible);
    EXPECT_FALSE(gameplay("label-nocollections")->visible);
    const uint32_t shown[2] = {7, 12};
    for (int k = 0; k < 2; ++k) {
        for (const char* part : slotParts[k])
            EXPECT_TRUE(gameplay(part)->visible) << part;
        EXPECT_EQ(dynamic_cast<kel::GUI::Image*>(gameplay(slotParts[k][1]))->texture,
                  vdr::GetCollectionItemIconTexture(shown[k]));
        EXPECT_EQ(textOf(slotParts[k][2]), Shown(vdr::getCollectionItemNameKey(static_cast<int32_t>(shown[k]))));
    }
    // The collection's own name in parentheses: pieces 7 and 12 belong to collections 2 and 3.
    EXPECT_EQ(textOf("collection-text-1-name"), u"(" + Shown(vdr::getCollectionNameKey(2)) + u")");
    EXPECT_EQ(textOf("collection-text-2-name"), u"(" + Shown(vdr::getCollectionNameKey(3)) + u")");
    EXPECT_TRUE(HasWords(vdr::getCollectionNameKey(3)));

    // Clearing works while the popup is still open: the slot controls are hidden at once and the
    // counter returns to 1, ready for the next level's pieces.
    menu->ClearResultCollectionItems();
    EXPECT_EQ(menu->resultCollectionSlot, 1);
    for (const auto& slot : slotParts)
        for (const char* part : slot)
            EXPECT_FALSE(gameplay(part)->visible) << part;
}

// Achievements are collected first and appear as cells when the popup is shown, in the order they
// were added. Clearing empties both the visible list and the collected indices; otherwise the next
// showing would bring the old ones back.
TEST_F(GameMenuPopupsTest, AchievementsEarnedFillTheirListUntilCleared)
{
    menu->AddAchievementResult(3);
    menu->AddAchievementResult(33);
    menu->ShowAchievementsResult();
    EXPECT_TRUE(gameplay("achievements-result-popup")->visible);
    std::vector<kel::GUI::Control*> cells = items("achievements-list");
    ASSERT_EQ(cells.size(), 2u);
    const uint32_t indices[2] = {3, 33};
    for (int k = 0; k < 2; ++k) {
        auto* cell = dynamic_cast<kel::GUI::Window*>(cells[static_cast<size_t>(k)]);
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(std::string(cell->name), "item_" + std::to_string(indices[k]));
        const std::u16string words = textOf(cell->getControl("achievement-text"));
        EXPECT_EQ(words, Shown(vdr::getAchievementNameKey(static_cast<int32_t>(indices[k]))));
        EXPECT_TRUE(HasWords(vdr::getAchievementNameKey(static_cast<int32_t>(indices[k]))));
        EXPECT_EQ(dynamic_cast<kel::GUI::Image*>(cell->getControl("achievement-image"))->texture,
                  vdr::GetAchievementIconTexture(indices[k]));
    }
    // Draws a frame with the cells filled, and another after the clear, so that drawing is
    // exercised on the emptied list too.
    draw(20);
    menu->ClearAchievementsResult();
    EXPECT_TRUE(items("achievements-list").empty());
    EXPECT_TRUE(menu->achievementsResult.empty());
    draw(20);
}

// The four questions share one window and differ by confirmationKind, which decides the text and
// where the two buttons lead. Each is answered both ways, and the status after the click tells the
// branches apart: kind 1, for instance, cancels to TO_PAUSE and confirms to TO_EXIT.
TEST_F(GameMenuPopupsTest, EachConfirmationAsksItsQuestionAndItsButtonsLeadOn)
{
    struct Row {
        int32_t kind;
        std::function<void(bool)> show;
        const char16_t* question;
        GameStatus cancelled, confirmed;
    } rows[] = {
        {1, [this](bool s) { menu->ShowExitConfirmation(s); }, u"$exit_confirm", vdr::GAME_STATUS_TO_PAUSE,
         vdr::GAME_STATUS_TO_EXIT},
        {2, [this](bool s) { menu->ShowGoalsExitConfirmation(s); }, u"$exit_confirm", vdr::GAME_STATUS_GOALS_SCREEN,
         vdr::GAME_STATUS_TO_EXIT},
        {3, [this](bool s) { menu->ShowRestartConfirmation(s); }, u"$level_restart_confirm",
         vdr::GAME_STATUS_TO_PAUSE, vdr::GAME_STATUS_RESTART},
        {5, [this](bool s) { menu->ShowTutorialRestartConfirmation(s); }, u"$restart_lvl_tutor",
         vdr::GAME_STATUS_OPTIONS, vdr::GAME_STATUS_RESTART},
    };
    kel::GUI::Window* window = menu->menus()->getWindow("confirmation");
    ASSERT_NE(window, nullptr);
    kel::GUI::Control* question = window->getControl("confirmation-window");
    ASSERT_NE(question, nullptr);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.kind);
        for (bool confirm : {false, true}) {
            // The tutorial was just switched on in the options; cancelling the restart switches it off again.
            profile().tutorialOff = 0;
            // A start status that no row expects as its result, so the status read after the click
            // must come from the button.
            controller.setStatus(vdr::GAME_STATUS_PAUSE);
            row.show(true);
            // Asking for a question that is already open must leave it as it is, with the same
            // kind, text and current menu.
            row.show(true);
            draw(20);
            EXPECT_EQ(menu->confirmationKind, row.kind);
            EXPECT_TRUE(question->visible);
            // The confirmation has to be the current menu with the HUD as its handler, or its
            // button clicks would not reach the code that sets the status.
            EXPECT_EQ(menu->menus()->getCurrentMenu(), window);
            EXPECT_EQ(window->GetHandler(), menu.get());
            EXPECT_EQ(textOf(vdr::FindControl(window, "text-confirmation")), Shown(row.question));
            EXPECT_TRUE(HasWords(row.question));
            // The single-button variant stays hidden, as these questions offer ok and cancel.
            EXPECT_FALSE(vdr::FindControl(window, "button-okone-confirmation")->visible);
            ASSERT_TRUE(click(confirm ? "button-ok-confirmation" : "button-cancel-confirmation"));
            if (confirm) {
                EXPECT_EQ(controller.getStatus(), row.confirmed);
                EXPECT_EQ(profile().tutorialOff, 0);
            } else {
                EXPECT_EQ(controller.getStatus(), row.cancelled);
                EXPECT_EQ(menu->confirmationKind, 0);
                EXPECT_FALSE(question->visible);
                // Cancelling kind 5 turns the tutorial off again (0 becomes 1); the other kinds
                // leave the setting alone.
                EXPECT_EQ(profile().tutorialOff, row.kind == 5 ? 1 : 0);
            }
            // Moves the pointer off the button, so the next round begins without a hovered
            // control, then closes the question, which is still needed after a confirm.
            menu->onPointerMove(0, 0);
            row.show(false);
        }
    }
}

// The pictures: goals popup in its two modes, results with gold and with none, the achievements, each question.
TEST_F(GameMenuPopupsTest, Pictures)
{
    // Level 20 again, so the goals and results pictures show the trader.
    profile().currentLevel = 19;
    profile().avatar = 2;
    controller.goldTime = 4 * 60000;
    setGoals({{1, 3}, {301, 12}, {400, 1500}});
    // The level's status step hides the HUD's own controls under these popups.
    menu->ShowHud(false);
    menu->ShowGoalsPopup(1);
    expectPicture("popup_goals_start");
    // Passes through hidden between the two modes, as the list is kept and just the buttons
    // change.
    menu->ShowGoalsPopup(0);
    menu->ShowGoalsPopup(2);
    expectPicture("popup_goals_play");
    menu->ShowGoalsPopup(0);

    // 187000 ms, shown as 03:07 with the gold timer. The second results picture uses a full hour,
    // which gives the longer 01:00:00, no medal and the empty collection place.
    playedFor(3 * 60000 + 7000);
    profile().lastMedal = 2;
    menu->AddResultCollectionItem(7);
    menu->AddResultCollectionItem(12);
    menu->ShowResultsPopup(true);
    expectPicture("popup_results_gold");
    menu->ShowResultsPopup(false);
    // The pieces outlive the hiding of the popup, so they are cleared before the picture that has
    // none.
    menu->ClearResultCollectionItems();
    profile().lastMedal = 0;
    playedFor(3600000);
    menu->ShowResultsPopup(true);
    expectPicture("popup_results_none");
    menu->ShowResultsPopup(false);

    menu->AddAchievementResult(0);
    menu->AddAchievementResult(3);
    menu->AddAchievementResult(33);
    menu->ShowAchievementsResult();
    expectPicture("popup_achievements_result");
    menu->ShowAchievementsResult(false);

    const std::pair<const char*, std::function<void(bool)>> questions[] = {
        {"confirmation_level_exit", [this](bool s) { menu->ShowExitConfirmation(s); }},
        {"confirmation_goals_exit", [this](bool s) { menu->ShowGoalsExitConfirmation(s); }},
        {"confirmation_level_restart", [this](bool s) { menu->ShowRestartConfirmation(s); }},
        {"confirmation_tutorial_restart", [this](bool s) { menu->ShowTutorialRestartConfirmation(s); }},
    };
    // Each question is closed before the next opens, because they share the one confirmation
    // window.
    for (const auto& [name, show] : questions) {
        show(true);
        expectPicture(name);
        show(false);
    }
}

// The parameter replaces the fixture's screen size through the two virtual functions. The tests of
// the base class are not repeated here; just the TEST_P below runs once per size.
class GameMenuPopupsSizesTest : public GameMenuPopupsTest,
                                public ::testing::WithParamInterface<std::pair<unsigned, unsigned>> {
protected:
    unsigned screenWidth() const override { return GetParam().first; }
    unsigned screenHeight() const override { return GetParam().second; }
};

TEST_P(GameMenuPopupsSizesTest, GoalsPopup)
{
    // Index 7 with avatar 3 is level 8: the player's text with portrait 513. The target of 2000000
    // checks how a long number fits its cell, and 725000 ms reads 12:05.
    profile().currentLevel = 7;
    profile().avatar = 3;
    controller.goldTime = 12 * 60000 + 5000;
    setGoals({{2, 4}, {303, 20}, {304, 8}, {400, 2000000}});
    menu->ShowHud(false);
    menu->ShowGoalsPopup(1);
    expectPicture("popup_goals_start");
}

INSTANTIATE_TEST_SUITE_P(Screens, GameMenuPopupsSizesTest,
                         ::testing::Values(std::make_pair(1024u, 768u), std::make_pair(1280u, 1024u),
                                           std::make_pair(1920u, 1080u)),
                         [](const auto& info) {
                             // Names each case after its size, such as 1024x768, in place of a
                             // bare index. Test names allow letters and digits, so an "x" joins
                             // the two numbers.
                             return std::to_string(info.param.first) + "x" + std::to_string(info.param.second);
                         });

} // namespace
