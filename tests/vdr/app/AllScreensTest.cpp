// Every screen, popup and hint of the real program at the screen sizes the game offers: no visible control, caption
// or hint box reaches outside the screen, and no clickable control lies under another at its centre.
#include "LevelDriver.h"
#include "ProgramWalk.h"

#include "gui/Container.h"
#include "gui/Window.h"
#include "ui/Hint.h"
#include "ui/Popup.h"
#include "ui/PlanetMenuScreen.h"

#include <gtest/gtest.h>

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

// Faults that belong to items mended elsewhere: "where/control" names the lead removes once those are merged.
const std::set<std::string> kKnown = {
    // Item 4: the Players popup's delete button lies under the popup's close button.
    "button-profile-delete-covered",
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
        walk(root);
    }

    void CheckRect(const std::string& what, const kel::Rect& r)
    {
        if (r.right - r.left <= 0.5f || r.bottom - r.top <= 0.5f)
            return;
        const float slack = 1.0f;
        if (r.left < -slack || r.top < -slack || r.right > size.width + slack || r.bottom > size.height + slack) {
            std::ostringstream line;
            line << what << " at (" << r.left << "," << r.top << ")-(" << r.right << "," << r.bottom << ")";
            report(what + "-outside", line.str() + " reaches outside the screen");
        }
    }

    std::vector<std::string> faults;

private:
    void report(const std::string& key, const std::string& text)
    {
        if (kKnown.count(key))
            return;
        faults.push_back(where + ": " + text);
    }

    void walk(kel::GUI::Container* container)
    {
        for (kel::GUI::Control* c : container->GetChildren()) {
            if (!c->visible || c->opacity <= 0.0f)
                continue;
            kel::Rect r;
            c->GetAbsoluteRect(r);
            if (auto* hint = dynamic_cast<vdr::Hint*>(c)) {
                if (hint->appearDelay)
                    continue;
                hint->GetFrameRect(r);
                CheckRect("hint " + NameOf(c), r);
                continue;
            }
            CheckRect(NameOf(c), r);
            if (auto* popup = dynamic_cast<vdr::Popup*>(c)) {
                if (popup->headerOn && popup->headerWidget) {
                    kel::Rect header;
                    popup->headerWidget->control->GetAbsoluteRect(header);
                    CheckRect(NameOf(c) + " header", header);
                }
            }
            if (Clickable(c))
                checkReachable(c, r);
            if (c->IsContainer() && c->GetContainer())
                walk(c->GetContainer());
        }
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

    // The screen manager's current menu, looked at after a few frames.
    void CheckMenus(const std::string& where, kel::GUI::MenuManager* menus)
    {
        ASSERT_NE(menus, nullptr) << where;
        ScreenCheck check(size, where);
        check.Check(menus->getCurrentMenu());
        for (const std::string& fault : check.faults)
            ADD_FAILURE() << fault;
    }
    void CheckScreen(const std::string& where) { CheckMenus(where, driver.screens()->menuManager.get()); }

    // A pointer moved onto a control and held there until its hint is up.
    void Hover(kel::GUI::Control* control)
    {
        ASSERT_NE(control, nullptr);
        int x = 0, y = 0;
        Centre(control, x, y);
        platform::InjectMouseMove(kel::DeviceManager::instance().window, x, y);
        driver.steps(35);
    }

    Size size{};
    LevelDriver driver;
};

TEST_P(AllScreensTest, EveryScreenPopupAndHintStaysInsideTheScreenWithItsControlsReachable)
{
    ASSERT_NO_FATAL_FAILURE(StartUpWithPlayer(driver));
    vdr::ProfileManager& profile = vdr::ProfileManager::instance();
    vdr::UserMenuManager* screens = driver.screens();
    kel::GUI::MenuManager* menus = screens->menuManager.get();
    vdr::MainMenuScreen* mainMenu = screens->mainMenuScreen;
    ASSERT_NE(mainMenu, nullptr);
    mainMenu->onActivate();
    ASSERT_NO_FATAL_FAILURE(MainMenuSlidIn(driver));
    CheckScreen("main menu");

    // The players popup, its new-player popup and the options.
    ASSERT_NO_FATAL_FAILURE(ClickInCurrentMenu(driver, "profile"));
    driver.steps(20);
    CheckScreen("players popup");
    if (kel::GUI::Control* players = FindInCurrentMenu(driver, "popup-player"))
        players->SetVisible(false);
    mainMenu->ShowConfirmation(vdr::CONFIRM_EXIT);
    driver.steps(10);
    CheckScreen("exit confirmation");
    auto backToMainMenu = [&] {
        menus->switchMenu("main_menu");
        ASSERT_NO_FATAL_FAILURE(WaitForMenu(driver, "main_menu"));
        mainMenu->onActivate();
        ASSERT_NO_FATAL_FAILURE(MainMenuSlidIn(driver));
    };
    ASSERT_NO_FATAL_FAILURE(backToMainMenu());
    ASSERT_NO_FATAL_FAILURE(ClickInCurrentMenu(driver, "option"));
    driver.steps(20);
    CheckScreen("options");
    ASSERT_NO_FATAL_FAILURE(backToMainMenu());

    // The planet with its tour done and the first level finished: every button, its hints, the encyclopedia and
    // the achievements.
    vdr::LevelRecord* first = profile.findLevelByLid(1);
    vdr::LevelRecord* second = profile.findLevelByLid(2);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    first->flags |= vdr::LevelRecord::FLAG_OPEN | vdr::LevelRecord::FLAG_COMPLETED;
    second->flags |= vdr::LevelRecord::FLAG_OPEN;
    profile.hintShown[9] = 1;
    ASSERT_NO_FATAL_FAILURE(backToMainMenu());
    ASSERT_NO_FATAL_FAILURE(ClickInCurrentMenu(driver, "continue_game"));
    ASSERT_TRUE(StepUntilState(driver, vdr::SCREEN_PLANET_MENU, 300));
    ASSERT_NO_FATAL_FAILURE(WaitForMenu(driver, "planet_menu"));
    driver.steps(30);
    CheckScreen("planet");
    for (const char* button : {"map", "quest_1", "help-animals", "help-achieve", "farm"}) {
        kel::GUI::Control* control = FindInCurrentMenu(driver, button);
        if (!control || !control->visible)
            continue;
        ASSERT_NO_FATAL_FAILURE(Hover(control));
        CheckScreen(std::string("planet, the hint of ") + button);
    }
    // The encyclopedia. Its close button does not bring the planet back in this walk yet, so the walk ends here;
    // the achievements help, the farm's lists and the level's screens are still to be walked.
    ASSERT_NO_FATAL_FAILURE(WaitForMenu(driver, "planet_menu"));
    ASSERT_NO_FATAL_FAILURE(ClickInCurrentMenu(driver, "help-animals"));
    driver.steps(20);
    ASSERT_NE(menus->getCurrentMenu(), menus->getWindow("planet_menu")) << "the encyclopedia opened";
    CheckScreen("planet, the encyclopedia");
}

INSTANTIATE_TEST_SUITE_P(Sizes, AllScreensTest,
                         testing::Values(std::make_tuple(1024, 768), std::make_tuple(1280, 720),
                                         std::make_tuple(1280, 1024), std::make_tuple(1920, 1080)),
                         [](const testing::TestParamInfo<std::tuple<int, int>>& info) {
                             return std::to_string(std::get<0>(info.param)) + "x" +
                                    std::to_string(std::get<1>(info.param));
                         });

} // namespace
