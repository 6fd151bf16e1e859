// The HUD's popups: the goals popup with its goal items and quest giver, the results with their collection slots,
// the achievements earned in the level and the four yes-or-no confirmations.
#include "ui/GameMenu.h"

#include "core/Timer.h"
#include "core/Utils.h"
#include "gui/Image.h"
#include "gui/Label.h"
#include "gui/List.h"
#include "gui/Text.h"
#include "gui/MenuManager.h"
#include "gui/Window.h"
#include "profile/ProfileManager.h"
#include "ui/IconTables.h"
#include "ui/Popup.h"
#include "world/LocaleKeys.h"

#include <cstdio>
#include <string>
#include <vector>

namespace vdr {

namespace {

// The goal and result cells are fractions of their lists.
constexpr float kGoalCellWidth = 0.16304f;
// Six cells fit side by side, as 6 x 0.16304 is 0.97824, but only one whole row fits in height.
// AddGoalItem gives its items these same sizes, so list and items have to change together.
constexpr float kGoalCellHeight = 0.81372f;
constexpr float kAchievementCellWidth = 1.0f;
// Three whole rows take 0.81972 of the list's height, which leaves room for part of a fourth.
constexpr float kAchievementCellHeight = 0.27324f;

// One row covers a run of levels, counted from 1 with both ends included.
struct Giver {
    int32_t first, last;
    const char16_t* goals;
    const char16_t* results[3]; // medal 0 none, 1 silver, 2 gold
    // Portrait code; 0 means the player's own (510 + avatar).
    uint32_t portrait;
};

// The runs join without gaps from 1 to 90 and the first match wins, so a new row must not overlap
// another. The texts are locale keys, resolved when a label receives them.
const Giver kGivers[] = {
    {1, 7, u"$goals_text_kolesik",
     {u"$results_text_kolesik_nomedal", u"$results_text_kolesik_silver", u"$results_text_kolesik_gold"}, 516},
    {8, 12, u"$goals_text_player",
     {u"$results_text_player_nomedal", u"$results_text_player_silver", u"$results_text_player_gold"}, 0},
    {13, 19, u"$goals_text_gma_gpa",
     {u"$results_text_gma_gpa_nomedal", u"$results_text_gma_gpa_silver", u"$results_text_gma_gpa_gold"}, 501},
    {20, 20, u"$goals_text_trader",
     {u"$results_text_trader_nomedal", u"$results_text_trader_silver", u"$results_text_trader_gold"}, 508},
    {21, 35, u"$goals_text_chef",
     {u"$results_text_chef_nomedal", u"$results_text_chef_silver", u"$results_text_chef_gold"}, 507},
    {36, 50, u"$goals_text_mayor",
     {u"$results_text_mayor_nomedal", u"$results_text_mayor_silver", u"$results_text_mayor_gold"}, 506},
    {51, 65, u"$goals_text_conditer",
     {u"$results_text_conditer_nomedal", u"$results_text_conditer_silver", u"$results_text_conditer_gold"}, 505},
    {66, 80, u"$goals_text_wiseman",
     {u"$results_text_wiseman_nomedal", u"$results_text_wiseman_silver", u"$results_text_wiseman_gold"}, 504},
    {81, 90, u"$goals_text_alien",
     {u"$results_text_alien_nomedal", u"$results_text_alien_silver", u"$results_text_alien_gold"}, 509},
};

// The giver of the current level, by its number alone; null past the table.
const Giver* CurrentGiver()
{
    // The profile counts levels from 0 and the table from 1: currentLevel 19 becomes 20 and finds
    // the row that covers level 20 alone.
    const int32_t n = ProfileManager::instance().currentLevel + 1;
    for (const Giver& giver : kGivers) {
        if (n >= giver.first && n <= giver.last)
            return &giver;
    }
    return nullptr;
}

// Text and portrait of the giver; a medal outside 0-2 (or -1 for the goals) picks the goals text.
void ShowGiver(kel::GUI::Container* root, const char* textName, const char* iconName, int32_t medal)
{
    const Giver* giver = CurrentGiver();
    if (!giver)
        return;
    if (auto* label = dynamic_cast<kel::GUI::Label*>(FindControl(root, textName))) {
        // -1 takes the goals text and 0 to 2 pick a results text. A higher medal leaves the label
        // as it was, which also keeps the index inside the array of three.
        if (medal < 0)
            label->SetText(giver->goals);
        else if (medal <= 2)
            label->SetText(giver->results[medal]);
    }
    uint32_t code = giver->portrait;
    if (code == 0) {
        const uint32_t avatar = ProfileManager::instance().avatar;
        // Avatars 0 to 5 give codes 510 to 515. A 6 would run into 516, the portrait of the giver
        // of levels 1 to 7, so larger values leave the picture unchanged; the text has been set by
        // then.
        if (avatar > 5)
            return;
        code = 510 + avatar;
    }
    if (auto* image = dynamic_cast<kel::GUI::Image*>(FindControl(root, iconName)))
        SetNpcPortraitImage(code, image);
}

void SetShown(kel::GUI::Container* root, const char* name, bool show)
{
    if (kel::GUI::Control* control = FindControl(root, name))
        control->SetVisible(show);
}

void SetTexture(kel::GUI::Container* root, const char* name, kel::Texture* texture)
{
    if (auto* image = dynamic_cast<kel::GUI::Image*>(FindControl(root, name))) {
        image->SetImageRect(texture, 0, 0, 0, 0);
        image->useSubRect = false;
    }
}

// Takes milliseconds; the format decides which parts appear, so the caller picks one with hours
// when they are needed.
WString ClockText(uint32_t ms, const char* format)
{
    kel::TimeRecord record;
    kel::FormatDuration(ms, record);
    return kel::FormatTimeText(record, format);
}

} // namespace

void GameMenu::ShowGoalsPopup(int32_t mode)
{
    // Asking again for the mode already shown does nothing, so the list isn't rebuilt and the
    // status isn't set a second time. Mode 0 hides the popup, 1 presents the goals with the OK
    // button, and 2 shows them during play with the continue button.
    if (mode == goalsPopupMode)
        return;
    goalsPopupMode = mode;
    kel::GUI::Window* gameplay = menus_->getWindow("gameplay");
    auto* popup = dynamic_cast<Popup*>(FindControl(gameplay, "popup-goals"));
    // The popup is hidden while its content changes and shown again at the very end, unless the
    // mode is 0.
    if (popup)
        popup->SetVisible(false);
    if (mode == 1) {
        // This is a copy, so the loop below doesn't depend on the profile's own vector staying
        // unchanged through the status change.
        const std::vector<Goal> goals = ProfileManager::instance().goals;
        scene->setStatus(GAME_STATUS_GOALS_SCREEN);
        if (auto* list = dynamic_cast<kel::GUI::List*>(FindControl(gameplay, "goals-list-goals"))) {
            // Old items go first, or a second opening would list the goals twice.
            list->RemoveAllItems();
            list->layout = kel::GUI::List::LAYOUT_GRID;
            list->itemWidth = kGoalCellWidth;
            list->itemHeight = kGoalCellHeight;
            list->tableAlign = 2;
            for (const Goal& goal : goals)
                AddGoalItem(list, goal.uid, goal.target);
        }
        SetShown(gameplay, "goals-button-continue", false);
        SetShown(gameplay, "goals-button-ok", true);
        if (auto* time = dynamic_cast<kel::GUI::Label*>(FindControl(gameplay, "goals-time")))
            time->SetText(ClockText(scene->goldTime, "%M:%S").c_str());
        ShowGiver(gameplay, "goals-giver-text", "goals-giver-icon", -1);
        if (popup)
            popup->closeButtonOn = true;
        // Mode 1 can follow the goals-exit question, which had switched to the confirmation menu,
        // so the gameplay menu is made current again.
        menus_->switchMenu("gameplay");
    } else if (mode == 2) {
        scene->setStatus(GAME_STATUS_GOALS_PAUSE);
        // Only the buttons change here: the list, time and giver are those that mode 1 filled in
        // before.
        SetShown(gameplay, "goals-button-continue", true);
        SetShown(gameplay, "goals-button-ok", false);
        if (popup)
            popup->closeButtonOn = false;
    }
    if (popup && mode != 0)
        popup->SetVisible(true);
}

void GameMenu::AddGoalItem(kel::GUI::List* list, uint32_t uid, uint32_t target)
{
    if (!list)
        return;
    char name[32];
    // The item is named by uid, so two goals with the same uid would share a name.
    std::snprintf(name, sizeof name, "item_%u", uid);
    kel::GUI::Window* item = menus_->loadTemplateWindow("store/gui/goals_item_tmpl.ui", name, this);
    if (!item)
        return;
    item->SetParent(list->items);
    item->set_width(kGoalCellWidth);
    item->set_height(kGoalCellHeight);
    if (uid != 0) {
        if (auto* count = dynamic_cast<kel::GUI::Label*>(item->getControl("goalitem-count")))
            count->SetText(u"%d", static_cast<int32_t>(target));
        if (auto* label = dynamic_cast<kel::GUI::Label*>(item->getControl("goalitem-name")))
            label->SetText(getEntityNameKey(static_cast<int32_t>(uid)).c_str());
        SetTexture(item, "goalitem-icon", GetEntityIconTexture(uid));
    } else {
        // A goal with uid 0 still takes its cell in the grid, but the count, name and icon in it
        // are hidden.
        for (const char* part : {"goalitem-count", "goalitem-name", "goalitem-icon"})
            SetShown(item, part, false);
    }
    item->SetVisible(true);
    list->items->AddChild(item);
}

void GameMenu::ShowResultsPopup(bool show)
{
    kel::GUI::Window* gameplay = menus_->getWindow("gameplay");
    kel::GUI::Control* popup = FindControl(gameplay, "popup-results");
    // The flag follows the request even when the popup can't be found. The content is filled only
    // on the change from hidden to shown, so repeated calls neither recompute the time nor set the
    // status again.
    resultsShown = show;
    if (!popup || popup->visible == show)
        return;
    popup->SetVisible(show);
    if (!show)
        return;
    const uint32_t medal = ProfileManager::instance().lastMedal;
    // The level clock doesn't start at 0 for the level, so its start is subtracted. A result of
    // 125000 is shown as minutes and seconds, while 3725000, an hour and more, also needs the
    // hours.
    const uint32_t time = kel::Timer::instance().clocks[kel::Timer::CLOCK_LEVEL].time - scene->levelStartTime;
    if (auto* label = dynamic_cast<kel::GUI::Label*>(FindControl(gameplay, "results-time")))
        label->SetText(ClockText(time, time >= 3600000 ? "%H:%M:%S" : "%M:%S").c_str());
    if (auto* back = dynamic_cast<kel::GUI::Image*>(FindControl(gameplay, "timeback"))) {
        back->SetImage(medal == 2   ? "store/textures/ui/timer_gold_small"
                       : medal == 1 ? "store/textures/ui/timer_silver_small"
                                    : "store/textures/ui/timer_plain_small");
    }
    // ClearResultCollectionItems sets the slot to 1 and each added piece raises it, so 1 or less
    // means no pieces. They must therefore be added before the popup is shown, or it announces
    // that there are none.
    const bool none = resultCollectionSlot <= 1;
    SetShown(gameplay, "image-back", none);
    SetShown(gameplay, "label-nocollections", none);
    // Medals above 2 are folded into 3, for which ShowGiver sets the portrait but leaves the text
    // alone.
    ShowGiver(gameplay, "results-giver-text", "results-giver-icon", static_cast<int32_t>(medal > 2 ? 3 : medal));
    scene->setStatus(GAME_STATUS_RESULTS_SCREEN);
}

void GameMenu::ClearResultCollectionItems()
{
    // Slots count from 1 because the number goes straight into the control names. All parts of
    // both slots are hidden here, and AddResultCollectionItem shows just those it fills.
    resultCollectionSlot = 1;
    resultCollectionItems.clear();
    kel::GUI::Window* gameplay = menus_->getWindow("gameplay");
    for (const char* name : {"collection-item-1", "collection-item-2", "collection-text-1", "collection-text-2",
                             "collection-text-1-name", "collection-text-2-name", "collection-panel-1",
                             "collection-panel-2"})
        SetShown(gameplay, name, false);
}

void GameMenu::AddResultCollectionItem(uint32_t piece)
{
    resultCollectionItems.push_back(piece);
    // The counter rises for every piece, even past the two slots on screen. A third piece gets
    // slot 3, is kept in resultCollectionItems and has no picture.
    const int32_t slot = resultCollectionSlot++;
    if (slot != 1 && slot != 2)
        return;
    kel::GUI::Window* gameplay = menus_->getWindow("gameplay");
    char item[32], text[32], collection[32], panel[32];
    std::snprintf(item, sizeof item, "collection-item-%d", slot);
    std::snprintf(text, sizeof text, "collection-text-%d", slot);
    std::snprintf(collection, sizeof collection, "collection-text-%d-name", slot);
    std::snprintf(panel, sizeof panel, "collection-panel-%d", slot);
    SetTexture(gameplay, item, GetCollectionItemIconTexture(piece));
    if (auto* label = dynamic_cast<kel::GUI::Label*>(FindControl(gameplay, text)))
        label->SetText(getCollectionItemNameKey(static_cast<int32_t>(piece)).c_str());
    if (auto* label = dynamic_cast<kel::GUI::Label*>(FindControl(gameplay, collection))) {
        // Keys are looked up in the format only, so the collection's name is looked up before it fills one.
        kel::GUI::Caption words;
        // Five pieces form a collection and both are numbered from 1: piece 12 gives 11 / 5 + 1,
        // which is collection 3, and piece 15 is still in it. Piece 0 is not allowed, since the
        // unsigned subtraction would wrap around.
        words.SetText(getCollectionNameKey(static_cast<int32_t>((piece - 1) / 5 + 1)).c_str());
        label->SetText(u"(%ls)", words.text ? words.text : u"");
    }
    for (const char* name : {panel, item, text, collection})
        SetShown(gameplay, name, true);
}

void GameMenu::ShowAchievementsResult(bool show)
{
    achievementsShown = show;
    setPopup("achievements-result-popup", show);
}

void GameMenu::AddAchievementResult(uint32_t index)
{
    // Recorded before the list is looked up, so the achievement counts even if no row can be built
    // for it.
    achievementsResult.push_back(index);
    auto* list = dynamic_cast<kel::GUI::List*>(FindControl(menus_->getWindow("gameplay"), "achievements-list"));
    if (!list)
        return;
    // The grid settings are repeated with every row, since ClearAchievementsResult removes the
    // items only and no other step here prepares the list.
    list->layout = kel::GUI::List::LAYOUT_GRID;
    list->itemWidth = kAchievementCellWidth;
    list->itemHeight = kAchievementCellHeight;
    char name[32];
    std::snprintf(name, sizeof name, "item_%u", index);
    kel::GUI::Window* item =
        menus_->loadTemplateWindow("store/gui/result_achievements_list_item_tmpl.ui", name, this);
    if (!item)
        return;
    item->SetParent(list->items);
    if (auto* label = dynamic_cast<kel::GUI::Label*>(item->getControl("achievement-text")))
        label->SetText(getAchievementNameKey(static_cast<int32_t>(index)).c_str());
    SetTexture(item, "achievement-image", GetAchievementIconTexture(index));
    item->SetVisible(true);
    list->items->AddChild(item);
}

void GameMenu::ClearAchievementsResult()
{
    // The numbers and the rows are emptied together; otherwise the next level's results would be
    // added below these.
    achievementsResult.clear();
    if (auto* list = dynamic_cast<kel::GUI::List*>(FindControl(menus_->getWindow("gameplay"), "achievements-list")))
        list->RemoveAllItems();
}

void GameMenu::showConfirmation(int32_t kind, bool show, const char16_t* text)
{
    kel::GUI::Window* window = menus_->getWindow("confirmation");
    kel::GUI::Control* popup = window ? window->getControl("confirmation-window") : nullptr;
    if (!show) {
        // The kind is the index here, so it has to lie between 0 and 5. Refusing kinds 1 and 3
        // leads to the pause, 2 to the goals screen and 5 to the options; 0 and 4 are fillers.
        // This happens even without a window, so the level still gets its status.
        static const GameStatus kBack[6] = {GAME_STATUS_NONE,       GAME_STATUS_TO_PAUSE, GAME_STATUS_GOALS_SCREEN,
                                            GAME_STATUS_TO_PAUSE,   GAME_STATUS_NONE,     GAME_STATUS_OPTIONS};
        scene->setStatus(kBack[kind]);
        confirmationKind = 0;
        // The status leads to the next menu; the question itself goes now.
        if (popup)
            popup->SetVisible(false);
        return;
    }
    if (!window)
        return;
    // The window was loaded without a handler: its buttons report to the HUD from now on.
    window->SetHandler(this);
    // The popup's inner container is given the handler too, so that handleClick hears the buttons
    // inside it.
    if (popup && popup->GetContainer())
        popup->GetContainer()->SetHandler(this);
    // The window also has a single-button form, so all three buttons are set here, whatever an
    // earlier question left behind.
    SetShown(window, "button-okone-confirmation", false);
    SetShown(window, "button-ok-confirmation", true);
    SetShown(window, "button-cancel-confirmation", true);
    if (auto* label = dynamic_cast<kel::GUI::Label*>(FindControl(window, "text-confirmation")))
        label->SetText(text);
    // handleClick reads this number to decide what yes and no mean, so it is set before the
    // question becomes visible.
    confirmationKind = kind;
    // The goals popup comes back filled anew after this question.
    if (kind == 2)
        goalsPopupMode = 0;
    if (popup)
        popup->SetVisible(true);
    menus_->switchMenu("confirmation");
}

// The numbers passed here are those that handleClick switches on. Kinds 1 and 2 ask the same
// question but differ in where a refusal leads, which is why they aren't merged.
void GameMenu::ShowExitConfirmation(bool show) { showConfirmation(1, show, u"$exit_confirm"); }
void GameMenu::ShowGoalsExitConfirmation(bool show) { showConfirmation(2, show, u"$exit_confirm"); }
void GameMenu::ShowRestartConfirmation(bool show) { showConfirmation(3, show, u"$level_restart_confirm"); }
void GameMenu::ShowTutorialRestartConfirmation(bool show) { showConfirmation(5, show, u"$restart_lvl_tutor"); }

} // namespace vdr
