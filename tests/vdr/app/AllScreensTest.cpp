// Every screen, popup and hint of the real program at the screen sizes the game offers: no visible control, caption
// or hint box reaches outside the screen, and no clickable control lies under another at its centre.
#include "LevelDriver.h"
#include "ProgramWalk.h"

#include "gui/Container.h"
#include "gui/Label.h"
#include "gui/List.h"
#include "gui/Window.h"
#include "play/SceneGamePlay.h"
#include "story/SceneGameBrief.h"
#include "story/SceneMap.h"
#include "ui/AchievementsMenu.h"
#include "ui/Collections.h"
#include "ui/Customization.h"
#include "ui/GameMenu.h"
#include "ui/GoalsPanel.h"
#include "ui/HelpAchieve.h"
#include "ui/HelpAnimals.h"
#include "ui/Hint.h"
#include "ui/MapMenu.h"
#include "ui/PlanetMenuScreen.h"
#include "ui/Popup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace {

using level_driver::LevelDriver;
using namespace program_walk;

struct Size {
    int width, height;
};

// Pictures that stand past an edge by design, by "control-outside" name: the speaker's portrait settles 0.016 of the
// screen past the left edge at the end of its slide-in curve, which sways it in from there.
const std::set<std::string> kByDesign = {
    "cutscene-icon-outside",
};

std::string NameOf(kel::GUI::Control* c) { return c && c->name && *c->name ? c->name : "(unnamed)"; }

bool Clickable(kel::GUI::Control* c)
{
    switch (c->kind) {
    case kel::GUI::CONTROL_BUTTON:
    case kel::GUI::CONTROL_CHECKBOX:
    case kel::GUI::CONTROL_CHECKBUTTON:
    case kel::GUI::CONTROL_EDIT:
        return c->enabled && c->focusable && c->opacity > 0.0f;
    default:
        return false;
    }
}

// The control a click at (x, y) reaches inside a container, as its pointer routing picks it: the last visible,
// focusable child whose impact rectangle holds the point, and within a window the same again.
void HitChain(kel::GUI::Container* container, int x, int y, std::vector<kel::GUI::Control*>& chain)
{
    const std::vector<kel::GUI::Control*>& children = container->GetChildren();
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        kel::GUI::Control* c = *it;
        if (!c->visible || !c->focusable)
            continue;
        kel::Rect r;
        c->GetImpactRect(r);
        if (x < r.left || x >= r.right || y < r.top || y >= r.bottom)
            continue;
        chain.push_back(c);
        if (c->IsContainer() && c->GetContainer())
            HitChain(c->GetContainer(), x, y, chain);
        return;
    }
}

class ScreenCheck {
public:
    ScreenCheck(const Size& size, const std::string& where) : size(size), where(where) {}

    // Every visible control of the tree under root; clicks are tested against root's routing.
    void Check(kel::GUI::Container* root)
    {
        if (!root)
            return;
        this->root = root;
        const kel::Rect screen{-1e9f, -1e9f, 1e9f, 1e9f};
        walk(root, screen);
    }

    void CheckRect(const std::string& name, const std::string& what, const kel::Rect& r)
    {
        if (r.right - r.left <= 0.5f || r.bottom - r.top <= 0.5f)
            return;
        const float slack = 1.0f;
        if (r.left < -slack || r.top < -slack || r.right > size.width + slack || r.bottom > size.height + slack) {
            std::ostringstream line;
            line << what << " at (" << r.left << "," << r.top << ")-(" << r.right << "," << r.bottom << ")";
            report(name + "-outside", line.str() + " reaches outside the screen");
        }
    }

    std::vector<std::string> faults;

private:
    void report(const std::string& key, const std::string& text)
    {
        if (kByDesign.count(key))
            return;
        faults.push_back(where + ": " + text);
    }

    // Within a list, only what its scissor lets through is drawn: items scrolled out of it are not on the screen.
    static bool Clip(kel::Rect& r, const kel::Rect& clip)
    {
        r.left = std::max(r.left, clip.left);
        r.top = std::max(r.top, clip.top);
        r.right = std::min(r.right, clip.right);
        r.bottom = std::min(r.bottom, clip.bottom);
        return r.right > r.left && r.bottom > r.top;
    }

    void walk(kel::GUI::Container* container, const kel::Rect& clip)
    {
        for (kel::GUI::Control* c : container->GetChildren()) {
            if (!c->visible || c->opacity <= 0.0f)
                continue;
            kel::Rect r;
            c->GetAbsoluteRect(r);
            if (!Clip(r, clip))
                continue;
            if (auto* hint = dynamic_cast<vdr::Hint*>(c)) {
                // A hint waiting for its appear delay is not drawn yet.
                if (hint->appearDelay)
                    continue;
                hint->GetFrameRect(r);
                CheckRect(NameOf(c), "hint " + NameOf(c) + " \"" + text(hint) + "\"", r);
                continue;
            }
            CheckRect(NameOf(c), NameOf(c), r);
            if (auto* goals = dynamic_cast<vdr::GoalsPanel*>(c)) {
                const size_t shown = std::min<size_t>(vdr::ProfileManager::instance().goals.size(),
                                                      vdr::GoalsPanel::kRecords);
                for (size_t i = 0; i < shown; ++i)
                    CheckRect(NameOf(c), "the icon of goal " + std::to_string(i), goals->records[i].iconQuad);
            }
            if (auto* popup = dynamic_cast<vdr::Popup*>(c)) {
                if (popup->headerOn && popup->headerWidget) {
                    kel::Rect header;
                    popup->headerWidget->control->GetAbsoluteRect(header);
                    CheckRect(NameOf(c), NameOf(c) + " header", header);
                }
            }
            if (Clickable(c))
                checkReachable(c, r);
            if (c->IsContainer() && c->GetContainer())
                walk(c->GetContainer(), dynamic_cast<kel::GUI::List*>(c) ? r : clip);
        }
    }

    static std::string text(vdr::Hint* hint)
    {
        const char16_t* t = hint->label1 ? hint->label1->text : nullptr;
        std::string out;
        for (; t && *t && out.size() < 40; ++t)
            out += *t < 128 ? static_cast<char>(*t) : '?';
        return out;
    }

    void checkReachable(kel::GUI::Control* c, const kel::Rect& r)
    {
        const int x = static_cast<int>((r.left + r.right) / 2), y = static_cast<int>((r.top + r.bottom) / 2);
        std::vector<kel::GUI::Control*> chain;
        HitChain(root, x, y, chain);
        for (kel::GUI::Control* hit : chain)
            if (hit == c)
                return;
        report(NameOf(c) + "-covered", NameOf(c) + " is covered at its centre by " +
                                           (chain.empty() ? std::string("nothing that takes the click")
                                                          : NameOf(chain.back())));
    }

    Size size;
    std::string where;
    kel::GUI::Container* root = nullptr;
};

class AllScreensTest : public testing::TestWithParam<std::tuple<int, int>> {
protected:
    void SetUp() override
    {
        size = {std::get<0>(GetParam()), std::get<1>(GetParam())};
        driver.screenWidth = size.width;
        driver.screenHeight = size.height;
    }

    // The current menu of each menu manager that draws now, looked at as it stands.
    void Check(const std::string& where, std::initializer_list<kel::GUI::MenuManager*> layers)
    {
        std::set<kel::GUI::Container*> seen;
        for (kel::GUI::MenuManager* menus : layers) {
            if (!menus || !menus->getCurrentMenu() || !seen.insert(menus->getCurrentMenu()).second)
                continue;
            ScreenCheck check(size, where);
            check.Check(menus->getCurrentMenu());
            for (const std::string& fault : check.faults)
                ADD_FAILURE() << fault;
        }
    }
    void CheckScreen(const std::string& where) { Check(where, {driver.screens()->menuManager.get()}); }

    // The pointer moved onto a point and held there until a hint there is up.
    void Rest(int x, int y)
    {
        platform::InjectMouseMove(kel::DeviceManager::instance().window, x, y);
        driver.steps(2);
        driver.steps(5, 250);
    }
    void Hover(kel::GUI::Control* control)
    {
        ASSERT_NE(control, nullptr);
        int x = 0, y = 0;
        Centre(control, x, y);
        Rest(x, y);
    }

    // Start-up to the main menu with a player whose first levels are won: level 2 is open, the planet's tour done.
    void StartWithProgress(int wonLevels)
    {
        ASSERT_NO_FATAL_FAILURE(StartUpWithPlayer(driver));
        vdr::ProfileManager& profile = vdr::ProfileManager::instance();
        for (int lid = 1; lid <= wonLevels + 1; ++lid) {
            vdr::LevelRecord* record = profile.findLevelByLid(lid);
            ASSERT_NE(record, nullptr) << lid;
            record->flags |= vdr::LevelRecord::FLAG_OPEN;
            if (lid <= wonLevels)
                record->flags |= vdr::LevelRecord::FLAG_COMPLETED;
        }
        profile.hintShown[9] = 1;
    }

    // From the main menu to the planet with its buttons up.
    void ToThePlanet()
    {
        ASSERT_NO_FATAL_FAILURE(BackToMainMenu());
        ASSERT_NO_FATAL_FAILURE(ClickInCurrentMenu(driver, "continue_game"));
        ASSERT_TRUE(StepUntilState(driver, vdr::SCREEN_PLANET_MENU, 300));
        ASSERT_NO_FATAL_FAILURE(WaitForMenu(driver, "planet_menu"));
        driver.steps(30);
    }

    void BackToMainMenu()
    {
        kel::GUI::MenuManager* menus = driver.screens()->menuManager.get();
        menus->switchMenu("main_menu");
        ASSERT_NO_FATAL_FAILURE(WaitForMenu(driver, "main_menu"));
        driver.screens()->mainMenuScreen->onActivate();
        ASSERT_NO_FATAL_FAILURE(MainMenuSlidIn(driver));
    }

    // A help screen's text on its first opening, looked at up and still, then clicked away.
    void FirstRunText(const std::string& where)
    {
        vdr::UserMenuManager* screens = driver.screens();
        vdr::CutsceneMenu* presenter = screens->presenter;
        ASSERT_NE(presenter, nullptr);
        if (StepUntil(driver, [&] { return presenter->popupVisible && presenter->state == vdr::PRESENTER_IDLE; }, 60)) {
            driver.steps(8, 100);
            Check(where, {screens->menuManager.get(), presenter->presenterMenu()});
            ASSERT_NO_FATAL_FAILURE(ClickThroughTexts(driver, presenter));
        }
        driver.steps(5);
    }

    Size size{};
    LevelDriver driver;
};

TEST_P(AllScreensTest, TheMainMenuItsPopupsAndTheOptions)
{
    ASSERT_NO_FATAL_FAILURE(StartUpToMainMenu(driver));
    vdr::MainMenuScreen* mainMenu = driver.screens()->mainMenuScreen;
    ASSERT_NE(mainMenu, nullptr);
    ASSERT_NO_FATAL_FAILURE(MainMenuSlidIn(driver));
    CheckScreen("main menu of a new player");

    // A new player, as the first start asks for one: name, gender, clothes.
    ASSERT_NO_FATAL_FAILURE(ClickInCurrentMenu(driver, "new_game"));
    driver.steps(10);
    CheckScreen("new player's name");
    ASSERT_NO_FATAL_FAILURE(ClickInCurrentMenu(driver, "button-player-small-create"));
    driver.steps(10);
    CheckScreen("new player's gender");
    ASSERT_NO_FATAL_FAILURE(ClickInCurrentMenu(driver, "button-player-male"));
    ASSERT_NO_FATAL_FAILURE(ClickInCurrentMenu(driver, "button-player-gender-ok"));
    driver.steps(10);
    CheckScreen("new player's clothes");

    // The players popup with two players, the delete question, the exit question and the options.
    vdr::ProfileManager& profile = vdr::ProfileManager::instance();
    ASSERT_TRUE(profile.createProfile(u"Ann"));
    ASSERT_TRUE(profile.createProfile(u"Bob"));
    ASSERT_NO_FATAL_FAILURE(BackToMainMenu());
    CheckScreen("main menu");
    ASSERT_NO_FATAL_FAILURE(ClickInCurrentMenu(driver, "profile"));
    driver.steps(20);
    CheckScreen("players popup");
    if (kel::GUI::Control* remove = FindInCurrentMenu(driver, "button-profile-delete")) {
        if (remove->visible) {
            ASSERT_NO_FATAL_FAILURE(ClickAt(driver, remove));
            driver.steps(10);
            CheckScreen("delete question");
        }
    }
    ASSERT_NO_FATAL_FAILURE(BackToMainMenu());
    if (kel::GUI::Control* players = FindInCurrentMenu(driver, "popup-player"))
        players->SetVisible(false);
    ASSERT_NO_FATAL_FAILURE(ClickInCurrentMenu(driver, "exit"));
    driver.steps(10);
    CheckScreen("exit question");
    ASSERT_NO_FATAL_FAILURE(BackToMainMenu());
    ASSERT_NO_FATAL_FAILURE(ClickInCurrentMenu(driver, "option"));
    driver.steps(20);
    CheckScreen("options");
}

TEST_P(AllScreensTest, ThePlanetItsHintsTheEncyclopediaTheAchievementsAndTheMap)
{
    ASSERT_NO_FATAL_FAILURE(StartWithProgress(2));
    vdr::ProfileManager::instance().planetIcons[1] = 1;
    ASSERT_NO_FATAL_FAILURE(ToThePlanet());
    CheckScreen("planet");
    for (const char* button : {"menu", "map", "quest_1", "help-animals", "help-achieve", "farm"}) {
        kel::GUI::Control* control = FindInCurrentMenu(driver, button);
        ASSERT_NE(control, nullptr) << button;
        ASSERT_TRUE(control->visible) << button;
        ASSERT_NO_FATAL_FAILURE(Hover(control));
        CheckScreen(std::string("planet, the hint of ") + button);
    }
    vdr::UserMenuManager* screens = driver.screens();
    kel::GUI::MenuManager* menus = screens->menuManager.get();

    // The encyclopedia, a page on, and the achievements list; each closed by its OK back to the planet.
    ASSERT_NO_FATAL_FAILURE(ClickOnPlanet(driver, "help-animals"));
    ASSERT_TRUE(StepUntilState(driver, vdr::SCREEN_HELP_ANIMALS, 60));
    ASSERT_NO_FATAL_FAILURE(FirstRunText("encyclopedia, its first-run text"));
    CheckScreen("encyclopedia");
    ASSERT_NO_FATAL_FAILURE(ClickInCurrentMenu(driver, "animals-button-next"));
    driver.steps(10);
    CheckScreen("encyclopedia, its second page");
    ASSERT_NO_FATAL_FAILURE(ClickInCurrentMenu(driver, "animals_ok"));
    ASSERT_TRUE(StepUntilState(driver, vdr::SCREEN_PLANET_MENU, 120));
    ASSERT_NO_FATAL_FAILURE(ClickOnPlanet(driver, "help-achieve"));
    ASSERT_TRUE(StepUntilState(driver, vdr::SCREEN_HELP_ACHIEVE, 60));
    ASSERT_NO_FATAL_FAILURE(FirstRunText("achievements, its first-run text"));
    CheckScreen("achievements");
    ASSERT_NO_FATAL_FAILURE(ClickInCurrentMenu(driver, "achieve_ok"));
    ASSERT_TRUE(StepUntilState(driver, vdr::SCREEN_PLANET_MENU, 120));

    // The world map, with the hint of each open level's button.
    ASSERT_NO_FATAL_FAILURE(ClickOnPlanet(driver, "map"));
    ASSERT_TRUE(StepUntil(driver, [&] { return RunningMap(driver) && screens->GetState() == vdr::SCREEN_SCENE; }, 600));
    driver.steps(10);
    vdr::SceneMap* map = RunningMap(driver);
    ASSERT_NE(map->mapMenu, nullptr);
    Check("map", {map->mapMenu->menus, menus});
    int buttons = 0;
    for (int g = 0; g < vdr::MapMenu::kGivers; ++g) {
        auto* list =
            dynamic_cast<kel::GUI::List*>(map->mapMenu->container()->getControl(("list-" + std::to_string(g)).c_str()));
        if (!list || !list->visible)
            continue;
        for (kel::GUI::Control* button : list->items->GetChildren()) {
            // The open levels' buttons: the others take no pointer.
            if (!button->visible || !button->enabled)
                continue;
            ASSERT_NO_FATAL_FAILURE(Hover(button));
            Check("map, the hint of " + NameOf(button), {map->mapMenu->menus});
            ++buttons;
        }
    }
    EXPECT_GT(buttons, 0) << "the map shows the won levels' buttons";
}

TEST_P(AllScreensTest, ALevelItsGoalsTutorialHintsNoticesShopPauseHelpAndResults)
{
    // The second level, whose tutorial shows the most hints, entered from the planet's quest button.
    ASSERT_NO_FATAL_FAILURE(StartWithProgress(1));
    ASSERT_NO_FATAL_FAILURE(ToThePlanet());
    ASSERT_NO_FATAL_FAILURE(ClickOnPlanet(driver, "quest_1"));
    ASSERT_NO_FATAL_FAILURE(EnterLoadedLevel(driver));
    vdr::SceneGamePlay* level = driver.level();
    vdr::GameMenu* hud = driver.hud();
    ASSERT_NE(hud, nullptr);
    ASSERT_TRUE(level->tutorialActive);
    ASSERT_TRUE(StepUntil(driver, [&] { return level->getStatus() == vdr::GAME_STATUS_GOALS_SCREEN; }, 30));
    driver.steps(5);
    kel::GUI::MenuManager* menus = hud->menus();
    kel::GUI::MenuManager* presenter = hud->presenterMenu();
    Check("goals", {menus, presenter});
    ASSERT_TRUE(driver.clickControl("goals-button-ok"));

    // The tutorial's texts, each with the HUD behind it, until it waits for the player.
    for (int texts = 0; texts < 6; ++texts) {
        if (!StepUntil(driver, [&] { return hud->popupVisible && hud->state == vdr::PRESENTER_IDLE; }, 150))
            break;
        driver.steps(8, 100);
        Check("tutorial text " + std::to_string(texts), {menus, presenter});
        kel::GUI::Control* next = vdr::FindControl(presenter->getWindow("cutscene"), "cutscene-next");
        if (!next || !next->visible)
            break;
        ASSERT_NO_FATAL_FAILURE(ClickAt(driver, next));
    }
    driver.steps(30);
    Check("level in play", {menus, presenter});

    // Every hint of the level's tutorial, row by row as its steps show them (another tutorial's hints point at
    // what its own level has where).
    for (int n = 0; n < 42; ++n) {
        level->tutorialHints(2, n);
        driver.step();
        Check("tutorial 2, the hints of step " + std::to_string(n), {menus});
    }
    hud->ClearNotifications();

    // The slide-in notices at rest in their corner, the one with two icons too.
    hud->AddAchievementQueueHint("notice-1", u"$achievement_name_3", 3);
    hud->AddNoIngredientsHint("notice-2", 301, 303, nullptr);
    ASSERT_TRUE(StepUntil(driver, [&] { return hud->FindQueuedHint("notice-1")->state == 0; }, 400));
    Check("a slide-in notice", {menus});
    // At rest it leaves the readouts and the pause button of the HUD's top row in view.
    kel::Rect notice;
    static_cast<vdr::Hint*>(hud->FindQueuedHint("notice-1")->attached)->GetFrameRect(notice);
    for (const char* name : {"money", "timer", "timer-prize", "timer-elapsed", "button-pause"}) {
        kel::GUI::Control* readout = vdr::FindControl(menus->getWindow("gameplay"), name);
        ASSERT_NE(readout, nullptr) << name;
        kel::Rect r;
        readout->GetAbsoluteRect(r);
        EXPECT_TRUE(r.right <= notice.left || r.left >= notice.right || r.bottom <= notice.top ||
                    r.top >= notice.bottom)
            << "the notice (" << notice.left << "," << notice.top << ")-(" << notice.right << "," << notice.bottom
            << ") covers " << name << " (" << r.left << "," << r.top << ")-(" << r.right << "," << r.bottom << ")";
    }
    hud->ClearQueuedHints();

    // The hints of the buy buttons, of the goals panel and of the buildings under a resting pointer.
    for (const char* name : {"buy-chicken", "buy-sheep", "panel-goals", "button-pause"}) {
        ASSERT_NO_FATAL_FAILURE(Hover(vdr::FindControl(menus->getWindow("gameplay"), name)));
        Check(std::string("the hint of ") + name, {menus});
    }
    for (const std::unique_ptr<vdr::Building>& building : level->buildings) {
        int x = 0, y = 0;
        if (!building || !driver.screenPoint(building->getPosition(), x, y))
            continue;
        Rest(x, y);
        Check("the hint of building " + std::to_string(building->uid), {menus});
    }
    for (int x : {8, size.width - 8})
        for (int y : {size.height / 3, size.height - 8}) {
            hud->ShowBoardHint(301, 0, x, y);
            driver.steps(2);
            driver.steps(5, 250);
            Check("a board's hint at " + std::to_string(x) + "," + std::to_string(y), {menus});
        }
    platform::InjectMouseMove(kel::DeviceManager::instance().window, size.width / 2, size.height / 3);
    driver.steps(3);

    // The shop's three pages and the collections' slots.
    for (int mode : {1, 2, 3}) {
        hud->ShowShop(mode);
        driver.steps(15);
        Check("shop, page " + std::to_string(mode), {menus, presenter});
    }
    hud->ShowShop(0);
    driver.steps(3);
    hud->ShowCollectionsSlots(true);
    driver.steps(10);
    Check("the collections' slots", {hud->collections->menus(), menus});
    hud->ShowCollectionsSlots(false);
    driver.steps(3);

    // The pause menu and each window it opens, by its buttons.
    level->tutorialActive = false;
    ASSERT_TRUE(driver.clickControl("button-pause"));
    ASSERT_TRUE(StepUntil(driver, [&] { return level->getStatus() == vdr::GAME_STATUS_PAUSE; }, 10));
    driver.steps(5);
    Check("pause", {menus});
    ASSERT_TRUE(driver.clickControl("button-menu-options"));
    driver.steps(10);
    Check("options in play", {menus});
    hud->OnOptionsCancel();
    driver.steps(5);
    ASSERT_TRUE(driver.clickControl("button-menu-help"));
    driver.steps(10);
    for (const char* tab : {"tab-1", "tab-2", "tab-3"}) {
        ASSERT_TRUE(driver.clickControl(tab)) << tab;
        driver.steps(5);
        Check(std::string("help, ") + tab, {menus});
    }
    hud->ShowHelp(false);
    driver.steps(5);
    hud->ShowPause(true);
    driver.steps(3);
    ASSERT_TRUE(driver.clickControl("button-menu-animals"));
    driver.steps(10);
    Check("encyclopedia in play", {hud->helpAnimals->menus(), menus});
    hud->ShowHelpAnimals(false);
    driver.steps(3);
    hud->ShowPause(true);
    driver.steps(3);
    ASSERT_TRUE(driver.clickControl("button-menu-achieve"));
    driver.steps(10);
    Check("achievements in play", {hud->helpAchieve->menus(), menus});
    hud->ShowHelpAchieve(false);
    driver.steps(3);
    hud->ShowPause(true);
    driver.steps(3);
    ASSERT_TRUE(driver.clickControl("button-menu-restart"));
    driver.steps(5);
    Check("restart question", {menus});
    hud->ShowRestartConfirmation(false);
    hud->ShowPause(true);
    driver.steps(3);
    ASSERT_TRUE(driver.clickControl("button-menu-exit"));
    driver.steps(5);
    Check("exit question in play", {menus});
    hud->ShowExitConfirmation(false);
    hud->ShowPause(false);
    driver.steps(3);

    // The results and the achievements they earned.
    hud->ShowResultsPopup(true);
    driver.steps(10);
    Check("results", {menus});
    hud->ShowResultsPopup(false);
    hud->achievementsResult = {1, 2, 3};
    hud->ShowAchievementsResult(true);
    driver.steps(10);
    Check("achievements earned", {menus});
}

TEST_P(AllScreensTest, ThePlayerFarmItsHintsCollectionsExchangeClothesAndHelpScreens)
{
    ASSERT_NO_FATAL_FAILURE(StartWithProgress(7));
    vdr::ProfileManager& profile = vdr::ProfileManager::instance();
    profile.planetIcons[1] = 1;
    ASSERT_NO_FATAL_FAILURE(ToThePlanet());
    ASSERT_NO_FATAL_FAILURE(ClickOnPlanet(driver, "farm"));
    ASSERT_NO_FATAL_FAILURE(EnterLoadedScene(driver, 3000));
    vdr::SceneGameBrief* hub = Brief(driver);
    ASSERT_NE(hub, nullptr);
    ASSERT_NE(hub->farmMenu, nullptr);
    vdr::AchievementsMenu* farm = hub->farmMenu.get();
    ASSERT_TRUE(StepUntil(driver, [&] { return farm->popupVisible && farm->state == vdr::PRESENTER_IDLE; }, 150));
    driver.steps(8, 100);
    Check("farm, its first note", {farm->menus(), farm->presenterMenu()});
    ASSERT_NO_FATAL_FAILURE(ClickThroughTexts(driver, farm));
    driver.steps(5);
    Check("farm", {farm->menus(), farm->presenterMenu()});

    // Each place's hint beside the pointer, in the middle and at the screen's far corner.
    for (uint32_t place = vdr::FARM_PLACE_GALLERY; place <= vdr::FARM_PLACE_YARD; ++place)
        for (int corner = 0; corner < 2; ++corner) {
            const int x = corner ? size.width - 4 : size.width / 2, y = corner ? size.height - 4 : size.height / 2;
            farm->ShowPlaceHint(place, x, y);
            driver.steps(2);
            driver.steps(5, 250);
            Check("farm, the hint of place " + std::to_string(place) + (corner ? " in the corner" : ""),
                  {farm->menus()});
        }
    farm->ShowPlaceHint(vdr::FARM_PLACE_NONE, 0, 0);

    vdr::Collections* collections = farm->collections();
    farm->ShowCollections(true);
    driver.steps(15);
    Check("collections", {collections->menus(), farm->menus()});
    farm->ShowCollections(false);
    driver.steps(3);
    farm->ShowExchange(true);
    driver.steps(15);
    Check("exchange", {collections->menus(), farm->menus()});
    collections->ShowPieceChoice();
    driver.steps(10);
    Check("exchange, the pieces to choose", {collections->menus(), farm->menus()});
    farm->ShowExchange(false);
    driver.steps(3);
    farm->ShowCustomization(true);
    driver.steps(15);
    Check("clothes", {farm->customization()->menus(), farm->menus()});
    farm->ShowCustomization(false);
    driver.steps(3);
    farm->ShowHelpAnimals(true);
    driver.steps(15);
    Check("encyclopedia on the farm", {farm->helpAnimals()->menus(), farm->menus()});
    farm->ShowHelpAnimals(false);
    driver.steps(3);
    farm->ShowHelpAchieve(true);
    driver.steps(15);
    Check("achievements on the farm", {farm->helpAchieve()->menus(), farm->menus()});
}

INSTANTIATE_TEST_SUITE_P(Sizes, AllScreensTest,
                         testing::Values(std::make_tuple(1024, 768), std::make_tuple(1280, 720),
                                         std::make_tuple(1280, 1024), std::make_tuple(1920, 1080)),
                         [](const testing::TestParamInfo<std::tuple<int, int>>& info) {
                             return std::to_string(std::get<0>(info.param)) + "x" +
                                    std::to_string(std::get<1>(info.param));
                         });

} // namespace
