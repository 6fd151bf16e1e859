// Windows: hidden start, children's bounds as hit rectangle, input passed inward, "limited" layout and the widget factory.
#include "ControlTestSupport.h"

namespace {

using gui_test::GuiFixture;
using gui_test::RecordingHandler;
using kel::Rect;
using kel::GUI::Container;
using kel::GUI::Control;
using kel::GUI::Window;
using testing_support::LogCapture;

// Stands in for a real button and appends each press or wheel turn it receives to one string, so a
// test can check both that input arrived and in what order.
class Probe : public Control {
public:
    Probe(const char* name, kel::GUI::ParentControl* parent, float l, float t, float r, float b)
        : Control(kel::GUI::CONTROL_BUTTON, name, parent)
    {
        // Set before the rectangle so that the four numbers count as pixels, not as shares of a
        // parent.
        positioning = kel::GUI::POSITION_ABSOLUTE;
        SetRect(l, t, r, b);
    }
    void OnMouseDown(int32_t button, int32_t x, int32_t y) override
    {
        // The press is recorded, then handed to the base class, since the tests also check the
        // state an ordinary press leaves, such as pressed and focused. The wheel overrides only
        // record.
        calls += "down;";
        Control::OnMouseDown(button, x, y);
    }
    void OnWheelUp(int32_t, int32_t) override { calls += "wheelup;"; }
    void OnWheelDown(int32_t, int32_t) override { calls += "wheeldown;"; }
    std::string calls;
};

// A shown window in absolute pixels, added to a container.
Window* AddWindow(Container& into, const char* name, float l, float t, float r, float b)
{
    Window* w = new Window(name, &into);
    w->set_positioning(kel::GUI::POSITION_ABSOLUTE);
    w->SetRect(l, t, r, b);
    // SetVisible and not Show: a window starts hidden, and Show leaves one without a skin hidden.
    w->SetVisible(true);
    into.AddChild(w);
    return w;
}

Probe* AddProbe(Window* w, const char* name, float l, float t, float r, float b)
{
    Probe* p = new Probe(name, w, l, t, r, b);
    w->AddChild(p);
    // Refreshes the bounds of this window only. When it sits inside another, the caller must
    // update the outer one afterwards, as the nested test does.
    w->UpdateBounds();
    return p;
}

using WindowTest = GuiFixture;

TEST_F(WindowTest, StartsHiddenAndShowsOnlyThroughSetVisible)
{
    // The capture has to exist before Show is called, or the message counted below would be
    // missed.
    LogCapture log;
    Window w("dialog", nullptr);
    EXPECT_FALSE(w.visible);
    EXPECT_FALSE(w.capturesPointer);
    EXPECT_TRUE(w.IsContainer());
    w.Show();
    EXPECT_FALSE(w.visible);
    EXPECT_EQ(log.count("SkinnedControl::Show() Skin for control 'dialog' does not described. Switch to hidden\n"), 1);
    w.SetVisible(true);
    EXPECT_TRUE(w.visible);
    w.SetState(kel::GUI::STATE_HOVER);
    EXPECT_TRUE(w.visible) << "a window never looks up a state record";
    EXPECT_EQ(w.state, kel::GUI::STATE_HOVER);
}

TEST_F(WindowTest, BoundsCoverFocusableUnattachedChildrenAndTakeThePointerThere)
{
    Container screen(nullptr);
    RecordingHandler handler;
    Window* w = AddWindow(screen, "w", 100, 100, 200, 200);
    w->SetHandler(&handler);
    // Sticks out of the window by 60 pixels on the right and 20 at the bottom, which is where the
    // expected 260 and 220 come from.
    Probe* outside = AddProbe(w, "outside", 180, 180, 260, 220);
    Probe* attached = AddProbe(w, "attached", 0, 0, 50, 50);
    // AddProbe has already computed the bounds with this child unattached, so the flag counts only
    // from the next UpdateBounds.
    attached->SetAttached(true);
    Probe* ghost = AddProbe(w, "ghost", 0, 0, 600, 50);
    ghost->set_focusable(false);
    // An empty rectangle, as a label without text answers, widens nothing.
    AddProbe(w, "empty", 0, 0, 0, 0);
    // Must work the rectangle out afresh, not just grow it: the attached child would pull left and
    // top to 0, and the unfocusable one would push right to 600.
    w->UpdateBounds();
    Rect r;
    w->GetImpactRect(r);
    EXPECT_EQ(r.left, 100.0f);
    EXPECT_EQ(r.top, 100.0f);
    EXPECT_EQ(r.right, 260.0f);
    EXPECT_EQ(r.bottom, 220.0f);

    // The point lies beyond the window's own edges at 200 but within the widened bounds, so the
    // press gets through only if those bounds serve as the hit area.
    screen.OnPointer(kel::GUI::POINTER_DOWN, 250, 210, 1);
    EXPECT_EQ(outside->calls, "down;");
    EXPECT_TRUE(outside->pressed);
    EXPECT_EQ(w->pressedControl, outside);

    // Hiding the window while the pointer is over a child leaves that child.
    screen.OnPointer(kel::GUI::POINTER_UP, 250, 210, 1);
    // Drops the events of the click, so that the enter and leave below are counted from zero.
    handler.events.clear();
    screen.OnPointer(kel::GUI::POINTER_MOVE, 250, 211, 0);
    ASSERT_EQ(handler.events.size(), 1u);
    EXPECT_EQ(handler.events[0].code, kel::GUI::EVENT_ENTER);
    w->SetVisible(false);
    ASSERT_EQ(handler.events.size(), 2u);
    EXPECT_EQ(handler.events[1].name, "outside");
    EXPECT_EQ(handler.events[1].code, kel::GUI::EVENT_LEAVE);
    EXPECT_FALSE(outside->hover);
    EXPECT_EQ(w->hoveredControl, nullptr);
}

TEST_F(WindowTest, WheelAndKeysReachTheLeafThroughNestedWindows)
{
    Container screen(nullptr);
    Window* outer = AddWindow(screen, "outer", 0, 0, 400, 400);
    Window* inner = AddWindow(*outer, "inner", 50, 50, 250, 250);
    outer->UpdateBounds();
    Probe* leaf = AddProbe(inner, "leaf", 100, 100, 150, 150);
    // The leaf was added to the inner window after the last update of the outer one, so the outer
    // bounds are brought up to date before any input is sent.
    outer->UpdateBounds();
    // The button number picks the wheel direction, 4 for up and 5 for down, even though these
    // arrive as an up and a move event.
    screen.OnPointer(kel::GUI::POINTER_UP, 120, 120, 4);
    screen.OnPointer(kel::GUI::POINTER_MOVE, 120, 120, 5);
    EXPECT_EQ(leaf->calls, "wheelup;wheeldown;");

    // A click focuses the chain from the top window down to the leaf; keys follow it.
    RecordingHandler handler;
    // The handler sits on the inner window, yet the key event it receives carries the leaf's name.
    inner->SetHandler(&handler);
    screen.OnPointer(kel::GUI::POINTER_DOWN, 120, 120, 1);
    screen.OnPointer(kel::GUI::POINTER_UP, 120, 120, 1);
    EXPECT_TRUE(outer->focused);
    EXPECT_TRUE(inner->focused);
    EXPECT_TRUE(leaf->focused);
    handler.events.clear();
    kel::GUI::KeyData key;
    key.virtualKey = 65;
    screen.OnKey(true, key);
    ASSERT_EQ(handler.events.size(), 1u);
    EXPECT_EQ(handler.events[0].name, "leaf");
    EXPECT_EQ(handler.events[0].code, kel::GUI::EVENT_KEY_DOWN);
    // Taking focus from a window in the middle of the chain must also clear it on the leaf below.
    inner->OnLostFocus(0);
    EXPECT_FALSE(leaf->focused);
}

TEST_F(WindowTest, LimitedLaysPercentChildrenOutInsideTheWindow)
{
    Window w("w", nullptr);
    w.set_positioning(kel::GUI::POSITION_ABSOLUTE);
    w.SetRect(100, 100, 300, 200);
    Control child(kel::GUI::CONTROL_LABEL, "c", w.GetContainer());
    // Shares of the layout area: 0.5 gives 512 across the screen. Once limited, the area is the
    // window, 200 wide from 100, so left is 100 + 0.5 * 200 = 200 and right is 200 + 0.1 * 200 =
    // 220.
    child.x = 0.5f;
    child.width = 0.1f;
    Rect r;
    child.GetAbsoluteRect(r);
    EXPECT_FLOAT_EQ(r.left, 512.0f) << "the middle of the screen";
    // The value is matched with its case, so "True" leaves the flag off.
    w.LoadProperty("limited", "True");
    EXPECT_FALSE(w.limited);
    w.LoadProperty("limited", "true");
    child.GetAbsoluteRect(r);
    EXPECT_FLOAT_EQ(r.left, 200.0f) << "the middle of the window";
    EXPECT_FLOAT_EQ(r.right, 220.0f);
    w.LoadProperty("limited", "false");
    EXPECT_FALSE(w.limited);
}

TEST_F(WindowTest, RenderWidgetsOnlyForTheDirect3DRenderer)
{
    kel::DeviceManager& device = kel::DeviceManager::instance();
    // The device manager is shared by the whole process, so the renderer type is kept here and put
    // back at the end for later tests.
    const uint32_t previous = device.rendererType;
    Control c(kel::GUI::CONTROL_BUTTON, "c", nullptr);
    for (uint32_t type : {0u, 1u, 3u}) {
        device.rendererType = type;
        EXPECT_EQ(kel::GUI::CreateRenderWidget(&c), nullptr) << type;
    }
    device.rendererType = kel::RENDERER_DIRECTX9;
    std::unique_ptr<kel::GUI::Widget> widget(kel::GUI::CreateRenderWidget(&c));
    ASSERT_NE(dynamic_cast<kel::GUI::DirectXWidget*>(widget.get()), nullptr);
    widget->set_width(30.0f);
    // The widget's setters write through to the control. A nonzero argument is not enough to show
    // it: after 2 the control is not visible.
    widget->SetVisible(2);
    EXPECT_EQ(c.width, 30.0f);
    EXPECT_FALSE(c.visible);
    device.rendererType = previous;

    // An inner part goes with its widget.
    kel::GUI::SkinnedControl* part = new kel::GUI::SkinnedControl(kel::GUI::CONTROL_PANEL, "", nullptr, true);
    // Nothing else here deletes the part, which was built with true as its last argument. The
    // control above is a local that outlives its widget, so that widget must leave it alone.
    delete new kel::GUI::DirectXWidget(part);
}

} // namespace
