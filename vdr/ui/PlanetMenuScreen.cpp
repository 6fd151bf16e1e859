// The planet menu's activation (buttons, highlights and arrows by the story's progress), its tour, tooltip and clicks.
#include "ui/PlanetMenuScreen.h"

#include "core/Log.h"
#include "gui/Container.h"
#include "gui/Control.h"
#include "gui/Label.h"
#include "gui/MenuManager.h"
#include "gui/Window.h"
#include "play/SceneMessage.h"
#include "profile/ProfileManager.h"
#include "resource/LocaleManager.h"
#include "ui/Hint.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace vdr {

namespace {

constexpr int32_t kRequestMainMenu = 2;
constexpr int32_t kRequestEncyclopedia = 22;
constexpr int32_t kRequestAchievementsHelp = 23;
constexpr int32_t kMessagePlayerFarm = 16;
constexpr int32_t kMessageMap = 30;
constexpr int32_t kMenuPlanet = 2;

// Help-notification flags of the profile this screen reads and sets.
constexpr int kFlagMapOpened = 0;
constexpr int kFlagFarmOpened = 1;
constexpr int kFlagMapPulsed = 3;
constexpr int kFlagFarmPulsed = 4;
constexpr int kFlagTourDone = 9;

// A null level gives false in all three helpers, so lookups can be passed in directly.
bool IsOpen(const LevelRecord* level) { return level && (level->flags & LevelRecord::FLAG_OPEN); }
bool IsCompleted(const LevelRecord* level) { return level && (level->flags & LevelRecord::FLAG_COMPLETED); }
bool OpenNotCompleted(const LevelRecord* level) { return IsOpen(level) && !IsCompleted(level); }

bool HintsOn() { return ProfileManager::instance().hintsOff == 0; }

} // namespace

PlanetMenuScreen::PlanetMenuScreen(IScreenManager* screensValue, ISceneMessage* messagesValue,
                                   kel::GUI::MenuManager* menusValue)
    : screens(screensValue), messages(messagesValue), menus(menusValue)
{
    notifyMenus = menus;
    // The window "planet_menu" owns its handler.
    deleteWithWindow = true;
}

PlanetMenuScreen::~PlanetMenuScreen()
{
    // The tooltip and the arrows belong to the window, which may be going already: the records leave them be.
    for (List* list : {&notifications, &hintQueue}) {
        for (auto& record : *list)
            record->removed = true;
        list->clear();
    }
}

kel::GUI::Window* PlanetMenuScreen::window() const { return menus ? menus->getWindow("planet_menu") : nullptr; }

// Null when the menus, the window or the control is missing. show, pulse and addControlArrow build
// on it and then do nothing.
kel::GUI::Control* PlanetMenuScreen::control(const char* name) const
{
    kel::GUI::Window* w = window();
    return w ? w->getControl(name) : nullptr;
}

void PlanetMenuScreen::show(const char* name, bool on) const
{
    if (kel::GUI::Control* c = control(name))
        c->SetVisible(on);
}

void PlanetMenuScreen::pulse(const char* name) const
{
    if (kel::GUI::Control* c = control(name))
        c->SetEffect(kel::GUI::EFFECT_PULSE);
}

// The limits are tested from the highest down, so each return covers the range up to the previous
// limit: lid 15 gives "button-npc-grandpama", 20 the trader and 21 the cook. For lids 8 to 12 the
// player's avatar decides, and an avatar above 5 gives null, on which onActivate keeps the old
// skin.
const char* PlanetMenuScreen::QuestSkin(uint32_t lid, uint32_t avatar)
{
    static const char* const kAvatars[6] = {"button-npc-male-farmer",   "button-npc-male-hawaii",
                                            "button-npc-male-cowboy",   "button-npc-female-farmer",
                                            "button-npc-female-hawaii", "button-npc-female-cowboy"};
    if (lid >= 81)
        return "button-npc-alien";
    if (lid >= 66)
        return "button-npc-elder";
    if (lid >= 51)
        return "button-npc-confect";
    if (lid >= 36)
        return "button-npc-mayor";
    if (lid >= 21)
        return "button-npc-cook";
    if (lid == 20)
        return "button-npc-trader";
    if (lid >= 13)
        return "button-npc-grandpama";
    if (lid >= 8)
        return avatar < 6 ? kAvatars[avatar] : nullptr;
    return "button-npc-tutorial";
}

// Picks the text for the furthest point reached. Completing level 90 comes first, then the rows
// are tried from the highest lid down, so with levels 8, 13 and 20 open the row of lid 20 wins.
// The order of the rows must stay descending.
const char16_t* PlanetMenuScreen::ProgressTextKey()
{
    const ProfileManager& profile = ProfileManager::instance();
    if (IsCompleted(profile.findLevelByLid(90)))
        return u"$description_42";
    static const struct {
        uint32_t lid;
        const char16_t* key;
    } kReached[] = {{81, u"$description_41"}, {66, u"$description_40"}, {51, u"$description_39"},
                    {36, u"$description_38"}, {21, u"$description_37"}, {20, u"$description_36"},
                    {13, u"$description_35"}, {8, u"$description_34"}};
    for (const auto& row : kReached) {
        if (IsOpen(profile.findLevelByLid(row.lid)))
            return row.key;
    }
    return u"$description_33";
}

// The arrow points at the control named by target, while name is the key by which
// RemoveNotification takes it away later.
void PlanetMenuScreen::addControlArrow(const char* name, const char* target, const char16_t* text, int32_t side)
{
    if (kel::GUI::Control* c = control(target))
        AddArrowAtControl(kMenuPlanet, name, text, c, side);
}

// Rebuilds the screen from the profile on each activation. It runs again when the player comes
// back, so one-time effects are guarded by hintShown flags or by state kept in the object.
void PlanetMenuScreen::onActivate()
{
    ProfileManager& profile = ProfileManager::instance();
    kel::GUI::Window* w = window();
    // Created once. The window holds it as a child, and later activations reuse it.
    if (!tooltip && w) {
        tooltip = new Hint(w);
        tooltip->Hide();
        w->AddChild(tooltip);
        tooltip->SetType(10);
        tooltip->SetMedalMode(1);
    }

    const LevelRecord* level2 = profile.findLevelByLid(2);
    const LevelRecord* level3 = profile.findLevelByLid(3);
    const LevelRecord* level8 = profile.findLevelByLid(8);
    if ((!level2 || !level3 || !level8) && !warnedMissingLevels_) {
        // A database without them reads those levels as neither open nor completed.
        kel::Log::instance().warning("PlanetMenuScreen::onActivate() Levels database lacks lid%s%s%s\n",
                                     level2 ? "" : " 2", level3 ? "" : " 3", level8 ? "" : " 8");
        warnedMissingLevels_ = true;
    }
    const bool hints = HintsOn();

    // Starts the tour while level 2 is open but not completed. The test of tourActive keeps a tour
    // already under way at its step when the screen is activated again.
    if (OpenNotCompleted(level2) && hints && !profile.hintShown[kFlagTourDone] && !tourActive) {
        tourActive = true;
        tourStep = TOUR_SHOW_ANIMALS;
    }

    // The player's-farm location flag: raised by finishing a level of lid 7 or more.
    const bool farm = profile.planetIcons[1] != 0;
    show("farm", farm);
    // The flag in the profile makes the button pulse on one activation only, and the map button
    // below follows the same pattern with its own flag.
    if (farm && hints && !profile.hintShown[kFlagFarmPulsed]) {
        pulse("farm");
        profile.hintShown[kFlagFarmPulsed] = 1;
    }
    const bool map = IsCompleted(level2);
    show("map", map);
    if (map && hints && !profile.hintShown[kFlagMapPulsed]) {
        pulse("map");
        profile.hintShown[kFlagMapPulsed] = 1;
    }
    if (OpenNotCompleted(level3) && hints && !profile.hintShown[kFlagMapOpened]) {
        if (kel::GUI::Control* mapButton = control("map")) {
            kel::Rect r;
            // The arrow is tied to the middle of the button's right edge: with top 100 and bottom
            // 180 the point lies at y 140.
            mapButton->GetAbsoluteRect(r);
            AddHintAtScreenPoint(kMenuPlanet, "arrow_show_map", u"$description_31", 2, 330, 150, r.right,
                                 (r.top + r.bottom) / 2);
        }
    }
    if (OpenNotCompleted(level8) && hints && !profile.hintShown[kFlagFarmOpened])
        addControlArrow("arrow_show_farm", "farm", u"$description_32", 3);

    const bool helps = IsOpen(level2);
    show("help-animals", helps);
    show("help-achieve", helps);

    // Only the first open level is offered, on the "quest_1" button. With no open level the button
    // is hidden.
    const std::vector<LevelRecord*> open = profile.getOpenLevels();
    kel::GUI::Control* quest = control("quest_1");
    if (open.empty()) {
        show("quest_1", false);
    } else if (quest) {
        quest->SetVisible(true);
        if (const char* skin = QuestSkin(open.front()->lid, profile.avatar))
            quest->SetSkin(menus->skins(), skin);
        // The slot keeps the level's index, not its lid. The tooltip and the click both read it to
        // find the level.
        questSlots[1] = open.front()->index;
    }

    // The control is spelled "helt-text" here, in onDeactivate and in the tour, and the lookup
    // needs that exact name.
    if (auto* progress = dynamic_cast<kel::GUI::Label*>(control("helt-text")))
        progress->SetText(ProgressTextKey());
}

// Shows the two help controls again, since the tour may have hidden them, and hides farm and map
// until the next activation decides on them. The tour's state and its animals and achievements
// arrows are left alone; CancelTour clears those.
void PlanetMenuScreen::onDeactivate()
{
    for (const char* name : {"arrow_show_first", "arrow_show_map", "arrow_show_farm"})
        RemoveNotification(name);
    show("help-info", true);
    show("helt-text", true);
    show("farm", false);
    show("map", false);
}

// The done flag is not set, so the next activation starts the tour again from its first step if
// the conditions still hold.
void PlanetMenuScreen::CancelTour()
{
    if (!tourActive)
        return;
    RemoveNotification("arrow_show_animals");
    RemoveNotification("arrow_show_achieve");
    tourStep = TOUR_SHOW_ANIMALS;
    tourActive = false;
}

void PlanetMenuScreen::onUpdate(kel::GUI::Container*)
{
    // True to the order here, notifications are updated first and the tour then takes at most one
    // step per update.
    UpdateAll(true);
    if (tourActive)
        tourFrame();
}

// A small state machine. Each SHOW step sets up controls and an arrow once and moves on to a WAIT
// step, which checks on each update for the flag that onControlEvent sets on a click. The path
// runs from the animals button to the achievements button and ends at the quest button.
void PlanetMenuScreen::tourFrame()
{
    switch (tourStep) {
    case TOUR_SHOW_ANIMALS:
        show("help-animals", true);
        for (const char* name : {"help-achieve", "quest_1", "help-info", "helt-text"})
            show(name, false);
        pulse("help-animals");
        addControlArrow("arrow_show_animals", "help-animals", nullptr, 3);
        // Clicks made before the tour began must not count, or the waiting steps would be passed
        // at once.
        encyclopediaClicked = achievementsClicked = false;
        tourStep = TOUR_WAIT_ANIMALS;
        break;
    case TOUR_WAIT_ANIMALS:
        if (encyclopediaClicked)
            tourStep = TOUR_SHOW_ACHIEVE;
        break;
    case TOUR_SHOW_ACHIEVE:
        RemoveNotification("arrow_show_animals");
        show("help-achieve", true);
        // Hidden once more because onActivate shows "quest_1" and onDeactivate shows the other
        // two, and either may have run since the first step.
        for (const char* name : {"quest_1", "help-info", "helt-text"})
            show(name, false);
        pulse("help-achieve");
        addControlArrow("arrow_show_achieve", "help-achieve", nullptr, 3);
        tourStep = TOUR_WAIT_ACHIEVE;
        break;
    case TOUR_WAIT_ACHIEVE:
        if (achievementsClicked)
            tourStep = TOUR_SHOW_QUEST;
        break;
    case TOUR_SHOW_QUEST:
        RemoveNotification("arrow_show_achieve");
        for (const char* name : {"quest_1", "help-info", "helt-text"})
            show(name, true);
        // This arrow outlives the tour; onDeactivate removes it.
        addControlArrow("arrow_show_first", "quest_1", u"$description_30", 2);
        tourStep = TOUR_DONE;
        break;
    default:
        // Reached on the update after the quest button was shown. Only here is the tour recorded
        // as done, so one cut short earlier can start again.
        ProfileManager::instance().hintShown[kFlagTourDone] = 1;
        tourActive = false;
        break;
    }
}

// Three kinds of result: 0 for a control that is no quest button, 1 to 4 for a valid slot, and -1
// for a quest name outside that range. "quest_3" gives 3, while "quest_7" and "quest_" give -1.
int32_t PlanetMenuScreen::questNumber(const kel::GUI::Control* c)
{
    if (!c || !c->name || std::strncmp(c->name, "quest_", 6) != 0)
        return 0;
    const long n = std::strtol(c->name + 6, nullptr, 10);
    return n >= 1 && n <= 4 ? static_cast<int32_t>(n) : -1;
}

bool PlanetMenuScreen::isTooltipControl(const kel::GUI::Control* c)
{
    if (!c || !c->name)
        return false;
    if (questNumber(c) > 0)
        return true;
    for (const char* name : {"map", "farm", "help-animals", "help-achieve"}) {
        if (std::strcmp(c->name, name) == 0)
            return true;
    }
    return false;
}

// Null means there is no text to show, as for a quest slot whose index names no level. The caller
// must pass a control with a name, which isTooltipControl has checked.
const char16_t* PlanetMenuScreen::tooltipText(const kel::GUI::Control* c)
{
    const int32_t quest = questNumber(c);
    if (quest > 0) {
        const LevelRecord* level = ProfileManager::instance().getLevelByIndex(questSlots[quest]);
        if (!level)
            return nullptr;
        // The level's title key, resolved here: the title itself is shown as data, never read as a format.
        const std::string& key = level->localizedName;
        // The leading "$" marks a key and is cut off for the lookup, so "$abc" is looked up as
        // "abc". The result is kept in a member because the returned pointer must outlive this
        // call; the next quest tooltip replaces it.
        questTitle_ = kel::LocaleText(kel::LocaleManager::instance(), key.empty() || key[0] != '$' ? key : key.substr(1));
        return questTitle_.c_str();
    }
    static const struct {
        const char* name;
        const char16_t* text;
    } kTexts[] = {{"map", u"$map_button"},
                  {"farm", u"$farm_button"},
                  {"help-animals", u"$player_farm_hints_yard"},
                  {"help-achieve", u"$player_farm_hints_achievements"}};
    for (const auto& row : kTexts) {
        if (std::strcmp(c->name, row.name) == 0)
            return row.text;
    }
    return nullptr;
}

void PlanetMenuScreen::onControlEvent(kel::GUI::Control* c, kel::GUI::ControlEvent event)
{
    // Quest buttons with a number outside 1 to 4 are ignored for all events, so a positive number
    // below can index questSlots.
    if (!c || !c->name || questNumber(c) < 0)
        return;
    if (isTooltipControl(c) && tooltip) {
        if (event.code == 3) {
            const bool quest = questNumber(c) > 0;
            // Without a text the tooltip is left as it is. Quest titles are already resolved and
            // go in literally, while the other controls pass "$" keys.
            if (const char16_t* text = tooltipText(c)) {
                if (quest)
                    tooltip->SetupLiteral(event.x, event.y, text);
                else
                    tooltip->Setup(event.x, event.y, text);
            }
            return;
        }
        if (event.code == 4) {
            tooltip->Hide();
            return;
        }
        if (event.code == 5) {
            // A move only shifts a tooltip that is already showing, and does not bring up a hidden
            // one.
            if (tooltip->visible && tooltip->enabled)
                tooltip->PlaceAt(event.x, event.y);
            return;
        }
    }
    if (event.code != 1)
        return;
    const std::string name = c->name;
    if (name == "menu") {
        if (screens)
            screens->RequestScreen(kRequestMainMenu);
        // onDeactivate leaves a running tour as it is, so leaving for the main menu cancels it
        // separately.
        onDeactivate();
        CancelTour();
    } else if (name == "farm") {
        if (messages)
            messages->OnSceneMessage(kMessagePlayerFarm, 0);
        RemoveNotification("arrow_show_farm");
    } else if (name == "help-animals") {
        if (screens)
            screens->RequestScreen(kRequestEncyclopedia);
        // The tour's waiting step reads this flag on a later update. Outside the tour it has no
        // effect, as the first step clears it.
        encyclopediaClicked = true;
    } else if (name == "help-achieve") {
        if (screens)
            screens->RequestScreen(kRequestAchievementsHelp);
        achievementsClicked = true;
    } else if (name == "map") {
        if (messages)
            messages->OnSceneMessage(kMessageMap, 0);
        RemoveNotification("arrow_show_map");
    } else if (const int32_t quest = questNumber(c); quest > 0) {
        show("debug_list", false);
        ProfileManager& profile = ProfileManager::instance();
        const char* levelName = profile.getLevelName(questSlots[quest]);
        // An index that names no level ends the click here, before the current level is touched or
        // a message sent.
        if (!levelName)
            return;
        // The level is chosen before the message, which carries only the scene type.
        profile.setCurrentLevel(levelName);
        const int32_t scene = profile.getSceneType(questSlots[quest]);
        if (messages)
            messages->OnSceneMessage(scene, 0);
    }
}

} // namespace vdr
