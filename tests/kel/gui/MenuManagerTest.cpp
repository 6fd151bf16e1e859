// The menu manager: switching inside draw, per-resolution layouts, pointer routing, reload, replaced windows, the overlay and drawn layouts.
#include "SchemeTestSupport.h"

#include "core/BuildSerial.h"
#include "core/FeatureConfig.h"
#include "gui/ControlFactory.h"
#include "gui/Panel.h"
#include "gui/ProgressBar.h"
#include "win32/ui_testing.h"
#include "win32/windows_ui.h"

namespace {

using gui_test::LayoutFixture;
using kel::GUI::Container;
using kel::GUI::Control;
using kel::GUI::MenuManager;
using kel::GUI::Window;
using testing_support::LogCapture;

// Writes every activation, deactivation and update with its own tag into a shared journal.
class JournalHandler : public kel::GUI::MenuHandler {
public:
    // The journal is held by reference, so the string must outlive the handler. Tests declare the
    // string first, then the handlers, then the manager, and destruction runs in the reverse
    // order.
    JournalHandler(const char* tagValue, std::string& journalValue) : tag(tagValue), journal(journalValue) {}
    void onActivate() override { journal += tag + ":activate;"; }
    void onDeactivate() override { journal += tag + ":deactivate;"; }
    // The entry carries the handler's tag, not the menu's name. Two windows loaded with the same
    // handler therefore write identical entries.
    void onUpdate(Container*) override { journal += tag + ":update;"; }
    void onControlEvent(Control*, kel::GUI::ControlEvent) override {}
    std::string tag;
    // Handlers share one string so that the order of calls across different menus can be compared,
    // not just their number.
    std::string& journal;
};

class MenuManagerTest : public LayoutFixture {
protected:
    // The base set-up has to run first. The size set here matches the 1280 x 720 managers below; a
    // test that needs another resolution calls setScreen again before it builds or reloads a
    // manager.
    void SetUp() override
    {
        LayoutFixture::SetUp();
        setScreen(1280, 720);
    }
    kel::DeviceManager& device() { return kel::DeviceManager::instance(); }
};

TEST_F(MenuManagerTest, SwitchingHappensInTheNextDrawDeactivateActivateThenUpdate)
{
    std::string journal;
    JournalHandler a("main", journal), b("options", journal);
    MenuManager menus(&device(), 1280, 720);
    // Windows are registered under the name given inside the layout, so menus.ui is reached as
    // "main" and options.ui as "options".
    menus.loadMenu("store/gui/menus.ui", &a);
    menus.loadMenu("store/gui/options.ui", &b);

    // switchMenu only records the request in nextMenu. The next draw carries it out: it
    // deactivates the old menu, activates the new one and then updates it, so a handler can ask
    // for a switch without the current menu changing under it.
    menus.switchMenu("main");
    EXPECT_EQ(journal, "") << "nothing before the draw";
    EXPECT_EQ(menus.currentMenu, nullptr);
    menus.draw();
    EXPECT_EQ(journal, "main:activate;main:update;");
    EXPECT_EQ(menus.currentMenu, static_cast<Container*>(menus.getWindow("main")));

    journal.clear();
    menus.switchMenu("main");
    menus.draw();
    EXPECT_EQ(journal, "main:update;") << "switching to the current menu does nothing";

    journal.clear();
    menus.switchMenu("options");
    menus.draw();
    EXPECT_EQ(journal, "main:deactivate;options:activate;options:update;");

    // "options" is current here. The request for "main" is overwritten before any draw, and what
    // remains asks for the menu already shown, so neither handler sees a deactivation or
    // activation.
    journal.clear();
    menus.switchMenu("main");
    menus.switchMenu("options");
    menus.draw();
    EXPECT_EQ(journal, "options:update;") << "the later request replaces the earlier one";

    LogCapture log;
    journal.clear();
    // An unknown name is logged and leaves the current menu in place. switchMenu writes only its
    // own message: the single getWindow message comes from the direct lookup on the next line.
    menus.switchMenu("nowhere");
    EXPECT_EQ(menus.getWindow("nowhere"), nullptr);
    menus.draw();
    EXPECT_EQ(journal, "options:update;");
    EXPECT_EQ(log.count("MenuManager::switchMenu() Menu 'nowhere' not exist\n"), 1);
    EXPECT_EQ(log.count("MenuManager::getWindow() Window 'nowhere' not found\n"), 1);
}

TEST_F(MenuManagerTest, ThePerResolutionCopyIsReadUnderTheUsualFileName)
{
    setScreen(1024, 768);
    MenuManager wide(&device(), 1024, 768);
    wide.loadMenu("store/gui/menus.ui", nullptr);
    ASSERT_NE(wide.getWindow("main"), nullptr);
    // The window remembers the name it was asked for, not the path that was read. Reloading needs
    // that name to pick the copy for a new resolution.
    EXPECT_EQ(wide.windows().at("main").fileName, "store/gui/menus.ui");
    EXPECT_EQ(wide.getWindow("main")->getControl("play")->x, 70.0f);
    EXPECT_EQ(wide.getWindow("main")->getControl("note"), nullptr);
    // Only the part after the last backslash is looked up in the resolution's folder. Here that is
    // "menus.ui", so the "x/a" in front is dropped. In the next case it is "b/menus.ui", which has
    // no copy, and the path comes back unchanged.
    EXPECT_EQ(wide.BuildGuiPath("x/a\\menus.ui"), "store/gui/1024x768/menus.ui") << "the last backslash splits first";
    EXPECT_EQ(wide.BuildGuiPath("a\\b/menus.ui"), "a\\b/menus.ui") << "no copy named b/menus.ui";

    setScreen(1280, 720);
    MenuManager usual(&device(), 1280, 720);
    usual.loadMenu("store/gui/menus.ui", nullptr);
    ASSERT_NE(usual.getWindow("main"), nullptr);
    // The two files differ in where they put "play", 70 in the 1024x768 copy and 120 in the usual
    // one, so x tells which file was read.
    EXPECT_EQ(usual.getWindow("main")->getControl("play")->x, 120.0f);

    LogCapture log;
    usual.loadMenu("store/gui/missing.ui", nullptr);
    EXPECT_EQ(log.count("MenuManager::loadMenu() Scheme file not found 'store/gui/missing.ui'\n"), 1);
    EXPECT_EQ(usual.windows().size(), 1u);
}

TEST_F(MenuManagerTest, PointerOverGuiOnlyWhenASkinnedControlTakesIt)
{
    MenuManager menus(&device(), 1280, 720);
    menus.SetSkinFile("store/gui/vdr.moss");
    menus.onApplicationInit();
    menus.loadMenu("store/gui/menus.ui", nullptr);
    // Set to true beforehand so that the press has to clear it; a press that left the flag alone
    // would fail the check.
    menus.pointerOverGui = true;
    menus.onPointerDown(150, 140, 1);
    EXPECT_FALSE(menus.IsPointerOverGui()) << "no current menu";

    menus.switchMenu("main");
    menus.draw();
    menus.onPointerMove(150, 140);
    EXPECT_EQ(menus.pointerX, 150);
    EXPECT_EQ(menus.pointerY, 140);
    menus.onPointerDown(150, 140, 1);
    EXPECT_TRUE(menus.IsPointerOverGui()) << "a press on the skinned button";
    // The button is released before the pointer moves away, so the second press starts with
    // nothing held and is judged by its own place.
    menus.onPointerUp(150, 140, 1);
    menus.onPointerMove(400, 250);
    menus.onPointerDown(400, 250, 1);
    EXPECT_FALSE(menus.IsPointerOverGui()) << "a press on the window's empty area";
}

TEST_F(MenuManagerTest, KeysReachTheCurrentMenuOnly)
{
    gui_test::RecordingHandler handler;
    MenuManager menus(&device(), 1280, 720);
    menus.loadMenu("store/gui/menus.ui", &handler);
    kel::GUI::KeyData key;
    key.virtualKey = 0x41;
    menus.OnKeyDown(key);
    // Without a current menu a key is dropped, not kept for later: after the switch exactly two
    // events arrive, one for each call made then.
    EXPECT_TRUE(handler.events.empty());
    menus.switchMenu("main");
    menus.draw();
    menus.OnKeyDown(key);
    menus.OnKeyUp(key);
    ASSERT_EQ(handler.events.size(), 2u);
    EXPECT_EQ(handler.events[0].code, kel::GUI::EVENT_KEY_DOWN);
    EXPECT_EQ(handler.events[1].code, kel::GUI::EVENT_KEY_UP);
    EXPECT_EQ(handler.events[1].key, 0x41);
}

TEST_F(MenuManagerTest, ReloadKeepsWindowsHandlersAndStateAndOnlyMovesNamedControls)
{
    gui_test::RecordingHandler handler;
    MenuManager menus(&device(), 1280, 720);
    menus.loadMenu("store/gui/menus.ui", &handler);
    menus.switchMenu("main");
    menus.draw();
    Window* main = menus.getWindow("main");
    Control* play = main->getControl("play");
    Control* note = main->getControl("note");
    // The disabled state does not come from the layout, so it shows whether the reload kept the
    // control or built a new one from the file.
    play->SetEnabled(false);

    setScreen(1024, 768);
    LogCapture log;
    // Reload matches controls by name and changes geometry in place. Pointers to windows and
    // controls taken before it must stay valid, which is why the checks below compare addresses
    // and not just names.
    menus.reloadMenus(1024, 768);
    EXPECT_EQ(menus.getWindow("main"), main);
    EXPECT_EQ(menus.currentMenu, static_cast<Container*>(main));
    EXPECT_EQ(main->GetHandler(), &handler);
    EXPECT_EQ(main->getControl("play"), play);
    EXPECT_FALSE(play->enabled);
    EXPECT_EQ(play->x, 70.0f);
    EXPECT_EQ(play->y, 80.0f);
    EXPECT_EQ(play->width, 200.0f);
    EXPECT_EQ(play->height, 60.0f);
    EXPECT_EQ(note->x, 120.0f) << "missing from the new layout: keeps its geometry";
    EXPECT_EQ(note->y, 300.0f);
    EXPECT_EQ(log.count("Resize to: 1024 x 768\n"), 1);
    EXPECT_EQ(log.count("Reload interface: store/gui/menus.ui -&gt; store/gui/1024x768/menus.ui\n"), 1)
        << "the log escapes the arrow";
    EXPECT_EQ(log.count("Update control: play\n"), 1);
}

TEST_F(MenuManagerTest, AReplacedWindowStaysValidUntilTheManagerGoes)
{
    std::string journal;
    JournalHandler a("first", journal), b("second", journal);
    MenuManager menus(&device(), 1280, 720);
    menus.loadMenu("store/gui/menus.ui", &a);
    menus.switchMenu("main");
    menus.draw();
    Window* first = menus.getWindow("main");

    menus.loadMenu("store/gui/menus.ui", &b);
    Window* second = menus.getWindow("main");
    ASSERT_NE(second, first);
    EXPECT_EQ(menus.currentMenu, static_cast<Container*>(first)) << "still alive and drawn";
    journal.clear();
    // The old window still gets pointer input and draws after its replacement. If loadMenu had
    // deleted it, currentMenu would point to freed memory in both calls.
    menus.onPointerMove(150, 140);
    menus.draw();
    EXPECT_EQ(journal, "first:update;");

    // The request first points at the second window. Loading the file once more replaces that
    // window in the registry, and the pending request has to move on to the third.
    menus.switchMenu("main");
    menus.loadMenu("store/gui/menus.ui", &a);
    Window* third = menus.getWindow("main");
    EXPECT_EQ(menus.nextMenu, static_cast<Container*>(third)) << "a pending switch means the newest window";
    journal.clear();
    menus.draw();
    // Both entries say "first" because the first and the third window share handler a. The second
    // window's handler b does not appear, which shows that the replaced window was skipped.
    EXPECT_EQ(journal, "first:deactivate;first:activate;first:update;");
    EXPECT_EQ(menus.currentMenu, static_cast<Container*>(third));
}

TEST_F(MenuManagerTest, TheManagerDeletesItsWindowsNamingEach)
{
    // The capture is declared outside the inner block so that it is still listening when the
    // manager's destructor deletes the windows.
    LogCapture log;
    {
        MenuManager menus(&device(), 1280, 720);
        menus.loadMenu("store/gui/menus.ui", nullptr);
        menus.loadMenu("store/gui/options.ui", nullptr);
    }
    EXPECT_EQ(log.count("Scheme::~Scheme() main\n"), 1);
    EXPECT_EQ(log.count("Scheme::~Scheme() options\n"), 1);
}

TEST_F(MenuManagerTest, TemplateWindowsAreNamedHandledAndNotRegistered)
{
    gui_test::RecordingHandler handler;
    MenuManager menus(&device(), 1280, 720);
    // The caller owns a template window: the manager does not register it, so it would leak
    // without the unique_ptr. The handler stays the caller's too, as ownsHandler is false, and
    // must outlive the window.
    std::unique_ptr<Window> row(menus.loadTemplateWindow("store/gui/template.ui", "row-3", &handler));
    ASSERT_NE(row, nullptr);
    EXPECT_STREQ(row->get_name(), "row-3");
    EXPECT_EQ(row->GetHandler(), &handler);
    EXPECT_FALSE(row->ownsHandler);
    EXPECT_EQ(row->parent, nullptr);
    EXPECT_FALSE(row->visible);
    EXPECT_NE(row->getControl("row-label"), nullptr);
    EXPECT_TRUE(menus.windows().empty());

    LogCapture log;
    EXPECT_EQ(menus.loadTemplateWindow("store/gui/none.ui", "x", nullptr), nullptr);
    EXPECT_EQ(log.count("MenuManager::loadTemplateWindow() Scheme file not found 'store/gui/none.ui'\n"), 1);
}

TEST_F(MenuManagerTest, AZeroLayerSizeKeepsTheOldOne)
{
    LogCapture log;
    // A zero in either dimension rejects the whole size. The constructor's 800 x 0 gives the first
    // of the two messages and SetSize(0, 100) the second; the 100 is not taken over either.
    MenuManager menus(&device(), 800, 0);
    menus.SetSize(640, 480);
    menus.SetSize(0, 100);
    EXPECT_EQ(menus.layerWidth(), 640);
    EXPECT_EQ(menus.layerHeight(), 480);
    EXPECT_EQ(log.count("Layer::SetSize() GUILayer::SetSize() Size can not be null."), 2);
    kel::Rect r;
    menus.GetRect(r);
    EXPECT_EQ(r.right, 1280.0f) << "the rectangle follows the screen";
    EXPECT_EQ(r.bottom, 720.0f);
}

TEST_F(MenuManagerTest, AnAttachedManagerRoutesTheWindowsPointerInputToItsCurrentMenu)
{
    // This device hides the fixture's device() helper. The test needs one with a window of its
    // own, to which input can be injected.
    kel::DeviceManager device;
    device.width = 640;
    device.height = 480;
    ASSERT_TRUE(device.createWindow());
    device.processMessages();
    platform::ResetInputState();
    gui_test::RecordingHandler handler;
    {
        MenuManager menus(&device, 640, 480);
        menus.attachToDevice();
        menus.SetSkinFile("store/gui/vdr.moss");
        menus.onApplicationInit();
        menus.loadMenu("store/gui/menus.ui", &handler);
        // Injected input reaches the manager only when processMessages dispatches it, so each
        // group of injections is followed by that call before anything is checked.
        platform::InjectMouseMove(device.window, 150, 140);
        platform::InjectMouseButton(device.window, 1, true, 150, 140);
        device.processMessages();
        EXPECT_TRUE(handler.events.empty()) << "no current menu yet";
        EXPECT_FALSE(menus.IsPointerOverGui());

        menus.switchMenu("main");
        menus.draw();
        // The earlier press went to no menu. It is released first, so the press after the move is
        // a new one; the move gives "play" its enter event, and the release further down completes
        // the click.
        platform::InjectMouseButton(device.window, 1, false, 150, 140);
        platform::InjectMouseMove(device.window, 151, 141);
        platform::InjectMouseButton(device.window, 1, true, 151, 141);
        device.processMessages();
        EXPECT_TRUE(menus.IsPointerOverGui());
        EXPECT_EQ(menus.pointerX, 151);
        platform::InjectMouseButton(device.window, 1, false, 151, 141);
        device.processMessages();
        std::vector<int32_t> codes;
        for (const auto& e : handler.events)
            if (e.name == "play")
                codes.push_back(e.code);
        EXPECT_EQ(codes, (std::vector<int32_t>{kel::GUI::EVENT_ENTER, kel::GUI::EVENT_PRESS,
                                               kel::GUI::EVENT_CLICK}));
    }
    EXPECT_TRUE(device.listeners.empty()) << "the manager unsubscribes when it goes";
    DestroyWindow(device.window);
}

// These three creators are registered with the factory in drawLayout. Each returns a new control
// as a raw pointer and passes the given name and parent on unchanged.
Control* MakeWindowStandIn(const char* name, kel::GUI::ParentControl* parent) { return new Window(name, parent); }
Control* MakePanelStandIn(const char* name, kel::GUI::ParentControl* parent) { return new kel::GUI::Panel(name, parent); }
Control* MakeMeterStandIn(const char* name, kel::GUI::ParentControl* parent)
{
    return new kel::GUI::ProgressBar(name, parent);
}

class MenuDrawingTest : public LayoutFixture {
protected:
    // A manager over a back buffer of the screen's size with the game's skin loaded.
    std::unique_ptr<MenuManager> drawingManager(uint32_t width, uint32_t height, bool start = true)
    {
        // The screen size is set before drawing starts and before the manager is built, so all
        // three use the same numbers. Pass start as false when the test has already started
        // drawing.
        setScreen(width, height);
        if (start)
            startDrawing(width, height);
        auto menus = std::make_unique<MenuManager>(&kel::DeviceManager::instance(), width, height);
        menus->SetSkinFile("store/gui/vdr.moss");
        menus->onApplicationInit();
        // An EXPECT and not an ASSERT, because a fatal assertion can only be used in a function
        // that returns void.
        EXPECT_NE(menus->skins(), nullptr);
        return menus;
    }
    void drawLayout(uint32_t width, uint32_t height, const char* reference)
    {
        kel::GUI::ControlFactory& factory = kel::GUI::ControlFactory::instance();
        // The types must be known before loadMenu creates the layout's controls. The factory is a
        // single shared instance, so the second layout test registers the same names again.
        factory.registerControl("VDRPopup", &MakeWindowStandIn);
        factory.registerControl("VDRGoals", &MakePanelStandIn);
        factory.registerControl("VDRCombometer", &MakeMeterStandIn);
        auto menus = drawingManager(width, height);
        menus->loadMenu("store/gui/every.ui", nullptr);
        menus->switchMenu("every");
        // One draw is enough: it carries out the pending switch and then paints the new menu.
        menus->draw();
        ExpectReference(reference, drawnImage());
    }
};

TEST_F(MenuDrawingTest, TheFixtureLayoutAt1280x720)
{
    drawLayout(1280, 720, "menu_every_1280x720");
}

TEST_F(MenuDrawingTest, TheFixtureLayoutWidenedAt1024x768)
{
    drawLayout(1024, 768, "menu_every_1024x768");
}

TEST_F(MenuDrawingTest, TheOverlayShowsOnlyWithTheMarkerFile)
{
    ASSERT_EQ(kel::FeatureConfig::instance().getQualityGraphic(), 0);
    // The serial, frame rate and pointer place are fixed values, so what the overlay shows of them
    // is the same on each run and can be compared with a stored image.
    kel::SetBuildSerial(104);
    kel::DeviceManager::instance().fps = 59.94f;
    {
        auto menus = drawingManager(640, 480);
        menus->loadMenu("store/gui/options.ui", nullptr);
        menus->switchMenu("options");
        menus->onPointerMove(321, 123);
        menus->draw();
        EXPECT_EQ(queue().queued(), 0) << "no marker, no overlay";
    }
    // The temporary stream creates an empty file in the working directory and closes it at the end
    // of the statement. The file has to exist before the next manager is built, since debugOverlay
    // is checked right after that.
    std::ofstream("pumpkinrodeo.kiwi") << "";
    auto menus = drawingManager(640, 480, false);
    ASSERT_TRUE(menus->debugOverlay());
    menus->loadMenu("store/gui/options.ui", nullptr);
    menus->switchMenu("options");
    menus->onPointerMove(321, 123);
    menus->draw();
    ExpectReference("menu_overlay", drawnImage());
}

} // namespace
