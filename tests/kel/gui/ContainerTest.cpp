// Containers: hit testing from the top, press/release/hover routing with events, focus, z order, lookups, keys and handlers.
#include "ControlTestSupport.h"

namespace {

using gui_test::GuiFixture;
using gui_test::RecordingHandler;
using kel::GUI::Container;
using kel::GUI::Control;
using kel::GUI::POINTER_DOWN;
using kel::GUI::POINTER_MOVE;
using kel::GUI::POINTER_UP;

// A plain control that writes down the calls the container makes.
class Probe : public Control {
public:
    Probe(const char* name, float l, float t, float r, float b) : Control(kel::GUI::CONTROL_BUTTON, name, nullptr)
    {
        // Set before the rectangle so that the numbers are taken as pixels. They are edges, not a
        // size: 5, 6, 7, 8 gives a width of 2.
        positioning = kel::GUI::POSITION_ABSOLUTE;
        SetRect(l, t, r, b);
    }
    // The call is noted first and then passed to Control, so the container meets normal behaviour
    // while the test reads the log. The wheel overrides only note the call.
    void OnMouseUp(int32_t button, int32_t x, int32_t y) override
    {
        calls += "up;";
        Control::OnMouseUp(button, x, y);
    }
    void OnMouseMove(int32_t button, int32_t x, int32_t y) override
    {
        calls += "move;";
        Control::OnMouseMove(button, x, y);
    }
    void OnWheelUp(int32_t, int32_t) override { calls += "wheelup;"; }
    void OnWheelDown(int32_t, int32_t) override { calls += "wheeldown;"; }
    std::string calls;
};

// Flattens the recorded events to "name:code@x,y " with a space after each one, the last included,
// so expected strings must end in a space. In the tests below 2 is a press, 1 a click, 3 entering,
// 5 moving within and 4 leaving.
std::string Events(const RecordingHandler& h)
{
    std::string out;
    for (const auto& e : h.events)
        out += e.name + ":" + std::to_string(e.code) + "@" + std::to_string(e.x) + "," + std::to_string(e.y) + " ";
    return out;
}

class ContainerTest : public GuiFixture {
protected:
    // Children added later lie on top of earlier ones, so the order of the add calls in a test
    // decides which control is hit.
    Probe* add(const char* name, float l, float t, float r, float b)
    {
        Probe* p = new Probe(name, l, t, r, b);
        container.AddChild(p);
        return p;
    }
    void SetUp() override
    {
        GuiFixture::SetUp();
        container.SetHandler(&handler);
    }

    // Declared before the container, so it is destroyed after it and the container's handler
    // pointer stays valid to the end. It is a member and not on the heap, so a test must not hand
    // its ownership to the container.
    RecordingHandler handler;
    Container container{nullptr};
};

TEST_F(ContainerTest, TheTopmostVisibleFocusableChildIsHit)
{
    Probe* a = add("a", 0, 0, 100, 100);
    Probe* b = add("b", 50, 50, 150, 150);
    // The point lies within both rectangles; b wins because it was added last.
    container.OnPointer(POINTER_DOWN, 100, 100, 1); // on both edges: edges count as inside
    EXPECT_EQ(container.pressedControl, b);
    EXPECT_FALSE(a->pressed);
    container.OnPointer(POINTER_UP, 100, 100, 1);
    // A hidden child is passed over, and so is one that cannot take the focus further down. Both
    // times the press falls through to a, which lies beneath.
    b->SetVisible(false);
    container.OnPointer(POINTER_DOWN, 75, 75, 1);
    EXPECT_EQ(container.pressedControl, a);
    container.OnPointer(POINTER_UP, 75, 75, 1);
    b->SetVisible(true);
    b->set_focusable(false);
    container.OnPointer(POINTER_DOWN, 75, 75, 1);
    EXPECT_EQ(container.pressedControl, a);
    // The last press has no release, so the string ends with a press and no click.
    EXPECT_EQ(Events(handler), "b:2@100,100 b:1@100,100 a:2@75,75 a:1@75,75 a:2@75,75 ");
}

TEST_F(ContainerTest, PressAndReleaseRouting)
{
    Probe* a = add("a", 0, 0, 100, 100);
    Probe* b = add("b", 200, 0, 300, 100);

    // Press and release on the same control: press, click, and the focus stays.
    container.OnPointer(POINTER_DOWN, 10, 20, 1);
    container.OnPointer(POINTER_UP, 11, 21, 1);
    EXPECT_EQ(Events(handler), "a:2@10,20 a:1@11,21 ");
    EXPECT_TRUE(a->focused);
    EXPECT_EQ(container.focusedControl, a);
    EXPECT_EQ(container.pressedControl, nullptr);

    // Press A, drag onto B, release there: A gets the moves, B the release without a click, A stays pressed.
    handler.events.clear();
    // The first click also reached a's log, so it is cleared to leave just the calls made during
    // the drag.
    a->calls.clear();
    container.OnPointer(POINTER_DOWN, 10, 20, 1);
    container.OnPointer(POINTER_MOVE, 250, 50, 0);
    container.OnPointer(POINTER_UP, 250, 50, 1);
    EXPECT_EQ(Events(handler), "a:2@10,20 b:3@250,50 ");
    EXPECT_EQ(a->calls, "move;");
    EXPECT_EQ(b->calls, "up;");
    // The release went to b, so a was never told that the button came up. It stays the pressed
    // control until a release lands on no control, which the next step does.
    EXPECT_EQ(container.pressedControl, a);
    EXPECT_TRUE(a->pressed);
    EXPECT_EQ(container.focusedControl, b);

    // Release over nothing: the walk releases A, clears the press and the focus, sends no click.
    handler.events.clear();
    a->calls.clear();
    container.OnPointer(POINTER_UP, 500, 500, 1);
    EXPECT_EQ(a->calls, "up;");
    EXPECT_EQ(container.pressedControl, nullptr);
    EXPECT_EQ(container.focusedControl, nullptr);
    // The leave event of b comes with this release, since the pointer was last over b. Leaving
    // carries 0,0 and not the pointer's position.
    EXPECT_EQ(Events(handler), "b:4@0,0 ");

    // A disabled control: events 7 and 6, its listener hears the disabled press, no focus.
    handler.events.clear();
    a->SetEnabled(false);
    struct Listener : kel::GUI::ControlListener {
        void OnDisabledPress() override { ++count; }
        int count = 0;
    } listener;
    a->listener = &listener;
    container.OnPointer(POINTER_DOWN, 10, 20, 1);
    container.OnPointer(POINTER_UP, 10, 20, 1);
    EXPECT_EQ(Events(handler), "a:7@10,20 a:6@10,20 ");
    // The listener hears the disabled press twice, once for the button going down and once for it
    // coming up.
    EXPECT_EQ(listener.count, 2);
    EXPECT_EQ(container.pressedControl, nullptr);
}

TEST_F(ContainerTest, HoverEventsAndWheel)
{
    Probe* a = add("a", 0, 0, 100, 100);
    // Starts at 101 and not 100 because edges count as inside; the two controls share no point.
    Probe* b = add("b", 101, 0, 200, 100);
    container.OnPointer(POINTER_MOVE, 50, 50, 0);
    container.OnPointer(POINTER_MOVE, 60, 50, 0);
    container.OnPointer(POINTER_MOVE, 150, 50, 0);
    container.OnPointer(POINTER_MOVE, 400, 400, 0);
    // The five events come from four moves: crossing from a to b gives two, leaving the old
    // control first and then entering the new one.
    EXPECT_EQ(Events(handler), "a:3@50,50 a:5@60,50 a:4@0,0 b:3@150,50 b:4@0,0 ");
    EXPECT_EQ(a->calls, "move;");

    handler.events.clear();
    b->SetEnabled(false);
    container.OnPointer(POINTER_MOVE, 150, 50, 0);
    container.OnPointer(POINTER_MOVE, 151, 50, 0);
    container.OnPointer(POINTER_MOVE, 400, 400, 0);
    // A disabled control has its own set of codes: 8 on entering, 10 on moving within and 9 on
    // leaving, in place of 3, 5 and 4.
    EXPECT_EQ(Events(handler), "b:8@150,50 b:10@151,50 b:9@0,0 ");

    // The wheel arrives as ordinary pointer calls told apart by the button number: a release with
    // 4 is a step up, a move with 5 a step down. That move adds no "move;" to the log, so it is
    // not handled as a move as well.
    container.OnPointer(POINTER_UP, 50, 50, 4);
    container.OnPointer(POINTER_MOVE, 50, 50, 5);
    container.OnPointer(POINTER_UP, 150, 50, 4);
    EXPECT_EQ(a->calls, "move;wheelup;wheeldown;");
    EXPECT_EQ(b->calls, "") << "a disabled child takes no wheel";
}

TEST_F(ContainerTest, ZOrderLookupsAndKeys)
{
    Probe* a = add("first", 0, 0, 10, 10);
    Probe* b = add("twin", 0, 0, 10, 10);
    Probe* c = add("twin", 0, 0, 10, 10);
    Probe* unnamed = add(nullptr, 0, 0, 10, 10);
    // The front is the end of the children vector. Bringing the first of four to the front moves
    // it from index 0 to index 3, and the others keep their order. The order is compared after
    // UpdateAndDraw.
    container.BringToFront(a);
    container.UpdateAndDraw();
    ASSERT_EQ(container.children.size(), 4u);
    EXPECT_EQ(container.children[0], b);
    EXPECT_EQ(container.children[1], c);
    EXPECT_EQ(container.children[2], unnamed);
    EXPECT_EQ(container.children[3], a);
    container.SendToBack(a);
    container.UpdateAndDraw();
    EXPECT_EQ(container.children[0], a);
    EXPECT_EQ(container.children[1], b);
    a->BringToFront(); // a bare container is no parent container: nothing happens
    container.UpdateAndDraw();
    EXPECT_EQ(container.children[0], a);

    // Two children share this name; the lookup returns the one that comes first in the vector.
    EXPECT_EQ(container.getControl("twin"), b);
    EXPECT_EQ(container.getControl("first"), a);
    EXPECT_EQ(container.getControl(""), nullptr) << "an unnamed child is never found";
    EXPECT_EQ(container.getControl("none"), nullptr);

    kel::GUI::KeyData key;
    key.virtualKey = 13;
    // With no focused control the key still reaches the handler, as an event with an empty name.
    container.OnKey(true, key);
    ASSERT_EQ(handler.events.size(), 1u);
    EXPECT_EQ(handler.events[0].name, "");
    EXPECT_EQ(handler.events[0].code, kel::GUI::EVENT_KEY_DOWN);
    EXPECT_EQ(handler.events[0].key, 13);
    // Focusing an unnamed control silences the key altogether, unlike having no focus at all: the
    // count stays at 1.
    container.SetFocusedControl(unnamed);
    container.OnKey(false, key);
    EXPECT_EQ(handler.events.size(), 1u) << "keys of an unnamed control send nothing";
    container.SetFocusedControl(c);
    container.OnKey(false, key);
    ASSERT_EQ(handler.events.size(), 2u);
    EXPECT_EQ(handler.events[1].name, "twin");
    EXPECT_EQ(handler.events[1].code, kel::GUI::EVENT_KEY_UP);
}

TEST_F(ContainerTest, RemovedChildrenStayAliveUntilPurgedAndTheHandlerIsDeletedOnlyWhenBothAgree)
{
    Probe* a = add("a", 0, 0, 100, 100);
    // Makes the probe the hovered control and the next call the pressed one, so the container
    // holds pointers to it when it is removed.
    container.OnPointer(POINTER_MOVE, 10, 10, 0);
    container.OnPointer(POINTER_DOWN, 10, 10, 1);
    EXPECT_TRUE(container.RemoveChild(a));
    // A second removal finds nothing and answers false.
    EXPECT_FALSE(container.RemoveChild(a));
    // The removed control is still the hovered, pressed and focused one; routing on must not touch freed memory.
    container.OnPointer(POINTER_MOVE, 500, 500, 0);
    container.OnPointer(POINTER_UP, 500, 500, 1);
    container.UpdateAndDraw();
    // From here on the pointer a must not be used. The container has to drop its own pointers to
    // the control too, which the two checks below confirm.
    container.PurgeDeleted();
    EXPECT_EQ(container.hoveredControl, nullptr);
    EXPECT_EQ(container.pressedControl, nullptr);
    container.OnPointer(POINTER_MOVE, 10, 10, 0);

    // Bumps an outside counter from its destructor, so the test can tell that the object is gone
    // without touching it.
    struct Counted : RecordingHandler {
        explicit Counted(int* deleted) : deleted(deleted) {}
        ~Counted() override { ++*deleted; }
        int* deleted;
    };
    int deleted = 0;
    // Runs the four combinations of the container owning its handler and the handler agreeing to
    // go with the window. Leaving the inner scope destroys the window, and just the combination
    // with both flags set deletes the handler.
    for (int owns = 0; owns < 2; ++owns)
        for (int withWindow = 0; withWindow < 2; ++withWindow) {
            Counted* h = new Counted(&deleted);
            h->deleteWithWindow = withWindow == 1;
            {
                Container window(nullptr);
                window.SetHandler(h);
                if (owns)
                    window.SetOwnsHandler();
                window.AddChild(new Probe("child", 0, 0, 1, 1));
            }
            const bool gone = owns && withWindow;
            EXPECT_EQ(deleted, gone ? 1 : 0) << owns << withWindow;
            // In the other three cases the handler is still alive and is deleted here. That also
            // bumps the counter, which is why it is reset after each round.
            if (!gone)
                delete h;
            deleted = 0;
        }
}

TEST_F(ContainerTest, PointerTakenByCapturingControlsAndLayoutCopies)
{
    kel::GUI::SkinContainer skins;
    ASSERT_TRUE(gui_test::LoadFixtureSkin(skins));
    // Unlike a plain Probe, this control captures the pointer, which is what IsPointerTaken
    // reports. It covers 0 to 50 and the probe 100 to 150, so each move below is over exactly one
    // of them.
    gui_test::Body* body = new gui_test::Body("body", &container, gui_test::FixtureElement(skins, "body"));
    body->SetRect(0, 0, 50, 50);
    container.AddChild(body);
    add("plain", 100, 0, 150, 50);
    container.OnPointer(POINTER_MOVE, 120, 10, 0);
    EXPECT_FALSE(container.IsPointerTaken());
    container.OnPointer(POINTER_MOVE, 10, 10, 0);
    EXPECT_TRUE(container.IsPointerTaken());
    container.OnPointer(POINTER_DOWN, 10, 10, 1);
    EXPECT_EQ(body->state, kel::GUI::STATE_PRESSED);
    // Compares the pointers: the record in use must be the skin element's own entry for the
    // pressed state.
    EXPECT_EQ(body->stateRecord, gui_test::FixtureElement(skins, "body")->GetState(kel::GUI::STATE_PRESSED));
    container.OnPointer(POINTER_MOVE, 120, 10, 0);
    EXPECT_TRUE(container.IsPointerTaken()) << "a capturing control is held down";
    // Ends the hold without a release: the pointer counts as free again and the pressed control
    // goes back to its normal state.
    container.ResetPointerState();
    EXPECT_FALSE(container.IsPointerTaken());
    EXPECT_EQ(body->state, kel::GUI::STATE_NORMAL);

    Container layout(nullptr);
    layout.AddChild(new Probe("plain", 5, 6, 7, 8));
    layout.AddChild(new Probe("missing", 0, 0, 1, 1));
    testing_support::LogCapture log;
    // Matches children by name and takes over the rectangle, so "plain" moves from 100 to x = 5
    // with width 7 - 5 = 2. A name found in the layout alone is skipped without a log line.
    container.CopyLayout(layout);
    Control* plain = container.getControl("plain");
    EXPECT_EQ(plain->x, 5.0f);
    EXPECT_EQ(plain->width, 2.0f);
    EXPECT_EQ(log.count("Update control: plain\n"), 1);
    EXPECT_EQ(log.count("Update control: missing"), 0);
}

TEST(MenuHandlerTest, DefaultsAnswerNothingAndResizeReachesTheContainer)
{
    // Supplies just onUpdate and onControlEvent, so the answers checked below come from the base
    // class.
    struct Minimal : kel::GUI::MenuHandler {
        void onUpdate(Container*) override {}
        void onControlEvent(Control*, kel::GUI::ControlEvent) override {}
    } h;
    EXPECT_FALSE(h.onPointerMove(1, 2));
    EXPECT_FALSE(h.onPointerUp(1, 2, 1));
    EXPECT_FALSE(h.onPointerDown(1, 2, 1));
    EXPECT_EQ(h.getIntParam("mode"), 0);
    EXPECT_EQ(h.getFloatParam("mode"), 0.0f);
    EXPECT_FALSE(h.deleteWithWindow);
    h.onResize(10, 10); // no container: nothing
    Container c(nullptr);
    Probe* p = new Probe("p", 0, 0, 100, 100);
    // The screen size the control was laid out for. Resizing scales by old over new: the width
    // becomes 100 * 100 / 200 = 50 and the height 100 * 100 / 400 = 25, so a larger screen gives
    // smaller numbers here.
    p->screenWidth = 100;
    p->screenHeight = 100;
    c.AddChild(p);
    h.container = &c;
    h.onResize(200, 400);
    EXPECT_FLOAT_EQ(p->width, 50.0f);
    EXPECT_FLOAT_EQ(p->height, 25.0f);
}

} // namespace
