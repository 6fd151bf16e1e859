// Controls: defaults, identity, size limits, rectangles by mode, the hit rectangle, effects, states, listeners and sounds.
#include "ControlTestSupport.h"
#include "core/Timer.h"
#include "sound/Sound.h"
#include "sound/al/OpenALSoundManager.h"

#include <cmath>

namespace {

using gui_test::Body;
using gui_test::GuiFixture;
using kel::Rect;
using kel::GUI::Control;
using kel::GUI::SkinnedControl;
using testing_support::LogCapture;

// A parent that is nothing but a fixed rectangle. It hands out null matrices, so a rectangle
// computed under it can only come from the four numbers given here.
class StubParent : public kel::GUI::ParentControl {
public:
    explicit StubParent(Rect r) : rect(r) {}
    void GetRect(Rect& out) override { out = rect; }
    const kel::Matrix4f* GetWorldMatrix() override { return nullptr; }
    const kel::Matrix4f* GetViewMatrix() override { return nullptr; }
    const kel::Matrix4f* GetProjectionMatrix() override { return nullptr; }
    Rect rect;
};

// Each callback appends one token ending in a semicolon, so comparing the whole string checks the
// kind of call, its coordinates, the order, and that nothing else was called.
class CallLog : public kel::GUI::ControlListener {
public:
    void OnRelease() override { calls += "release;"; }
    void OnPress(int32_t x, int32_t y) override { calls += "press " + std::to_string(x) + "," + std::to_string(y) + ";"; }
    void OnClick(int32_t x, int32_t y) override { calls += "click " + std::to_string(x) + "," + std::to_string(y) + ";"; }
    void OnDisabledPress() override { calls += "disabled;"; }
    void OnFocus() override { calls += "focus;"; }
    void OnLostFocus() override { calls += "lost;"; }
    std::string calls;
};

// Counts plays and answers "playing" after the first, as a sound still running would.
class CountingSound : public kel::Sound {
public:
    void Play() override { ++plays; }
    // Derived from the play count, which Stop() leaves alone, so after one Play() this object
    // counts as playing for the rest of its life.
    bool IsPlaying() override { return plays > 0; }
    void PlayLooped() override {}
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

// The expected values are edges, not a position and a size: left, top, right, bottom. The
// comparison allows the small rounding error of float arithmetic.
void ExpectRect(const Rect& r, float l, float t, float rr, float b)
{
    EXPECT_FLOAT_EQ(r.left, l);
    EXPECT_FLOAT_EQ(r.top, t);
    EXPECT_FLOAT_EQ(r.right, rr);
    EXPECT_FLOAT_EQ(r.bottom, b);
}

// Effects advance by the delta of the interface clock, which belongs to a singleton. The fixture
// remembers that delta when it is constructed and puts it back afterwards, so a step set by one
// test does not leak into the next.
class ControlTest : public GuiFixture {
protected:
    void TearDown() override
    {
        kel::Timer::instance().clocks[kel::Timer::CLOCK_INTERFACE].delta = savedDelta_;
        GuiFixture::TearDown();
    }
    // One simulated frame of the given length. Only the delta is written and the clock's running
    // time stays as it was, so this suits code that adds up deltas, not code that compares times.
    void step(Control& c, uint32_t ms)
    {
        kel::Timer::instance().clocks[kel::Timer::CLOCK_INTERFACE].delta = ms;
        c.Update();
    }

private:
    uint32_t savedDelta_ = kel::Timer::instance().clocks[kel::Timer::CLOCK_INTERFACE].delta;
};

TEST_F(ControlTest, DefaultsIdentityAndName)
{
    Control c(kel::GUI::CONTROL_LABEL, "title", nullptr);
    EXPECT_TRUE(c.visible && c.enabled && c.focusable && c.soundEnabled);
    EXPECT_EQ(c.x, 0.0f);
    EXPECT_EQ(c.z, 0.0f);
    EXPECT_EQ(c.width, 1.0f);
    EXPECT_EQ(c.height, 1.0f);
    EXPECT_EQ(c.opacity, 1.0f);
    EXPECT_EQ(c.positioning, kel::GUI::POSITION_PERCENTS);
    EXPECT_EQ(c.get_maxWidth(), 1024);
    EXPECT_EQ(c.get_maxHeight(), 1024) << "the height limit starts at the screen width too";
    EXPECT_FALSE(c.capturesPointer);
    // The same flag is false on the plain control above: taking the pointer starts with the
    // skinned class.
    EXPECT_TRUE(SkinnedControl(1, "b", nullptr, false).capturesPointer);

    EXPECT_STREQ(c.get_name(), "title");
    const uint32_t hash = c.get_nameHash();
    EXPECT_NE(hash, 0u);
    // A null name is legal and gives hash 0, which the check above shows is not the hash of
    // "title". Setting the same text again must give the same hash, since it depends on the text
    // alone.
    c.set_name(nullptr);
    EXPECT_EQ(c.get_name(), nullptr);
    EXPECT_EQ(c.get_nameHash(), 0u);
    c.set_name("title");
    EXPECT_EQ(c.get_nameHash(), hash);

    LogCapture log;
    EXPECT_TRUE(c.set_id(5));
    // An id can be set once. The second call returns false, logs, and leaves 5 in place.
    EXPECT_FALSE(c.set_id(7));
    EXPECT_EQ(c.get_id(), 5);
    EXPECT_EQ(log.count("GUI::Control::set_id() Id already set and cannot be changed\n"), 1);
}

TEST_F(ControlTest, SizeLimitsAreTruncatedAndRefusedOutOfOrder)
{
    LogCapture log;
    Control c(kel::GUI::CONTROL_LABEL, "c", nullptr);
    // Zero is refused as a minimum, although it is also the value that an unset minimum reads as.
    c.set_minWidth(0.0f);
    EXPECT_EQ(c.get_minWidth(), 0);
    EXPECT_EQ(log.count("GUI::Control::set_minWidth() Minimal width must be greater than null and less than maximal "
                        "width value\n"),
              1);
    // The limit is stored as an integer, 50, while the width takes the full 50.7. Limit and size
    // can therefore differ by a fraction.
    c.set_minWidth(50.7f);
    EXPECT_EQ(c.get_minWidth(), 50);
    EXPECT_FLOAT_EQ(c.width, 50.7f) << "a minimum above the width widens the control";
    // 40 lies below the stored minimum of 50, so the call changes nothing and the old maximum of
    // 1024 remains.
    c.set_maxWidth(40.0f);
    EXPECT_EQ(c.get_maxWidth(), 1024);
    EXPECT_EQ(log.count("GUI::Control::set_maxWidth() Maximal width must be greater than minimal width value\n"), 1);
    // 50.5 passes because it is compared with the truncated minimum of 50. It is then truncated
    // itself, which leaves both limits at 50 and the width, cut from 50.7, at 50.5.
    c.set_maxWidth(50.5f);
    EXPECT_EQ(c.get_maxWidth(), 50);
    EXPECT_FLOAT_EQ(c.width, 50.5f) << "the width shrinks to the unrounded maximum";
    c.set_width(500.0f);
    EXPECT_EQ(c.width, 500.0f) << "set_width checks no limit";
    // 2000 is above the maximum height of 1024, so the minimum stays unset.
    c.set_minHeight(2000.0f);
    EXPECT_EQ(c.get_minHeight(), 0);
    // The height of 1 is already below the new maximum, so only the limit changes.
    c.set_maxHeight(10.0f);
    EXPECT_EQ(c.get_maxHeight(), 10);
    EXPECT_EQ(c.height, 1.0f);
}

TEST_F(ControlTest, AbsoluteRectangleByModeAndTheHitRectangle)
{
    StubParent parent(Rect{100, 0, 500, 300});
    Control c(kel::GUI::CONTROL_LABEL, "c", &parent);
    c.x = 0.25f;
    c.width = 0.5f;
    c.y = 0.1f;
    c.height = 0.5f;
    Rect r;
    // In percent mode, position and size are fractions of the parent, which is 400 wide and 300
    // high and starts at 100, 0. Left is 100 + 0.25 * 400 = 200 and right is 200 + 0.5 * 400 =
    // 400. Top is 0.1 * 300 = 30 and bottom is 30 + 150 = 180.
    c.GetAbsoluteRect(r);
    ExpectRect(r, 200, 30, 400, 180);

    c.positioning = kel::GUI::POSITION_ABSOLUTE;
    // Absolute mode ignores the parent: its left edge at 100 is not added to the result.
    c.SetRect(0, 0, 100, 50);
    c.GetAbsoluteRect(r);
    ExpectRect(r, 0, 0, 100, 50);
    // The hit rectangle is the absolute one with each edge shifted by a fraction of the control's
    // size. 0.1 of the width of 100 moves the left edge to 10.
    c.SetImpactRect(0.1f, 0, 0, 0);
    c.GetImpactRect(r);
    ExpectRect(r, 10, 0, 100, 50);
    // The fraction is added to the edge, so pulling the right edge inwards takes a negative value:
    // 100 - 10 = 90.
    c.SetImpactRect(0, 0, -0.1f, 0);
    c.GetImpactRect(r);
    ExpectRect(r, 0, 0, 90, 50);

    // Modes without a rule of their own give an empty rectangle rather than the one left in r by
    // the previous call.
    for (int mode : {3, 5, -1}) {
        c.positioning = mode;
        c.GetAbsoluteRect(r);
        ExpectRect(r, 0, 0, 0, 0);
    }

    // Mode 4 at the world origin keeps the last screen point.
    c.positioning = kel::GUI::POSITION_PROJECTED;
    c.SetRect(0, 0, 20, 10);
    // The rectangle is centred on the projected point and then moved by the offset. Left is 50 -
    // 20 / 2 + 1 = 41 and top is 60 - 10 / 2 = 55; the size of 20 by 10 gives 61 and 65.
    c.projectedPoint[0] = 50;
    c.projectedPoint[1] = 60;
    c.offset[0] = 1;
    c.GetAbsoluteRect(r);
    ExpectRect(r, 41, 55, 61, 65);

    LogCapture log;
    // Percent mode, the default, needs a parent to measure against. Without one the control
    // returns an empty rectangle, logs, and hides itself, so merely asking for the rectangle
    // changes its state.
    Control orphan(kel::GUI::CONTROL_LABEL, "orphan", nullptr);
    orphan.GetAbsoluteRect(r);
    ExpectRect(r, 0, 0, 0, 0);
    EXPECT_FALSE(orphan.visible);
    EXPECT_EQ(log.count("Control::GetControlAbsoluteRect() Element parent did not exist.\n"), 1);
}

TEST_F(ControlTest, ProjectedPointFollowsTheControlsMatrices)
{
    // The 64x64 target gives the projection its pixel size, so it has to be set up before the
    // rectangle is asked for.
    startDrawing(64, 64);
    kel::Matrix4f identity{};
    identity.m[0] = identity.m[5] = identity.m[10] = identity.m[15] = 1.0f;
    Control c(kel::GUI::CONTROL_LABEL, "c", nullptr);
    c.positioning = kel::GUI::POSITION_PROJECTED;
    c.SetWorldMatrix(identity);
    c.SetViewMatrix(identity);
    c.SetProjectionMatrix(identity);
    c.SetRect(0, 0, 10, 10);
    // SetRect also writes the position, so the world coordinates must be set after it or they
    // would be overwritten with 0.
    c.set_x(0.5f);
    c.set_y(0.5f);
    Rect r;
    // With identity matrices, 0.5 is already a clip coordinate. Horizontally (0.5 + 1) / 2 * 64 =
    // 48; vertically the axis points down the screen, so (1 - 0.5) / 2 * 64 = 16. Half the size of
    // 10 on either side gives 43 to 53 and 11 to 21.
    c.GetAbsoluteRect(r);
    ExpectRect(r, 43, 11, 53, 21);
    EXPECT_FLOAT_EQ(c.projectedPoint[0], 48.0f);
    EXPECT_FLOAT_EQ(c.projectedPoint[1], 16.0f);
}

TEST_F(ControlTest, EffectsRunOnTheInterfaceClock)
{
    Control c(kel::GUI::CONTROL_LABEL, "c", nullptr);
    // A full fade takes 250 ms, so 100 ms removes 0.4. The third step would take the opacity below
    // zero; instead the control is hidden, the effect ends, and the opacity returns to 1 so that a
    // later show is not transparent.
    c.SetEffect(kel::GUI::EFFECT_FADE_OUT);
    step(c, 100);
    EXPECT_FLOAT_EQ(c.opacity, 0.6f);
    EXPECT_TRUE(c.visible);
    step(c, 100);
    step(c, 100);
    EXPECT_FALSE(c.visible);
    EXPECT_EQ(c.opacity, 1.0f);
    EXPECT_EQ(c.effect, kel::GUI::EFFECT_NONE);

    // Starting the fade shows the control and clears its opacity immediately, before any update,
    // so it cannot flash at full strength for a frame.
    c.SetEffect(kel::GUI::EFFECT_FADE_IN);
    EXPECT_TRUE(c.visible);
    EXPECT_EQ(c.opacity, 0.0f);
    step(c, 250);
    EXPECT_EQ(c.opacity, 1.0f);
    EXPECT_EQ(c.effect, kel::GUI::EFFECT_NONE);

    // Blinking starts at 0.5, but the first update, even one of 0 ms, replaces that with the value
    // of the cycle: 0 at its start and 1 halfway through.
    c.SetEffect(kel::GUI::EFFECT_BLINK);
    EXPECT_EQ(c.opacity, 0.5f);
    for (int second = 0; second < 3; ++second) {
        step(c, 0);
        EXPECT_NEAR(c.opacity, 0.0f, 1e-6) << second;
        step(c, 500);
        EXPECT_NEAR(c.opacity, 1.0f, 1e-6) << second;
        // This lands exactly on 1000 ms, which still belongs to the cycle. The extra millisecond
        // restarts it from zero and is not carried over, or the next near-zero check would miss.
        step(c, 500);
        step(c, 1); // past the end of the second: back to its start
    }
    EXPECT_EQ(c.effect, kel::GUI::EFFECT_BLINK);

    // The pulse rises to full in the first second, then dips to 0.875 twice during the next.
    c.SetEffect(kel::GUI::EFFECT_PULSE);
    EXPECT_EQ(c.opacity, 0.0f);
    const float expected[] = {1.0f, 0.875f, 1.0f, 0.875f, 1.0f};
    step(c, 1000);
    EXPECT_FLOAT_EQ(c.opacity, expected[0]);
    for (int i = 1; i < 5; ++i) {
        step(c, 250);
        EXPECT_FLOAT_EQ(c.opacity, expected[i]) << i;
    }
    EXPECT_EQ(c.effect, kel::GUI::EFFECT_PULSE);
    // At exactly 2000 ms the effect is still running; the first millisecond beyond that ends it
    // and leaves the control opaque.
    step(c, 1);
    EXPECT_EQ(c.effect, kel::GUI::EFFECT_NONE);
    EXPECT_EQ(c.opacity, 1.0f);
}

TEST_F(ControlTest, StatesFollowEnablingPointerAndFocusWithListenerCalls)
{
    Control c(kel::GUI::CONTROL_BUTTON, "c", nullptr);
    CallLog listener;
    c.listener = &listener;
    c.SetEnabled(false);
    EXPECT_EQ(c.state, kel::GUI::STATE_DISABLED);
    // While disabled, a control ignores requested states, so pointer or focus changes cannot make
    // it look usable. SetEnabled is the way out.
    c.SetState(kel::GUI::STATE_HOVER);
    EXPECT_EQ(c.state, kel::GUI::STATE_DISABLED);
    c.OnMouseEnter(0, 1, 1);
    EXPECT_FALSE(c.hover) << "a disabled control takes no hover";
    // Press and release each report a disabled press, which is why one click leaves two entries.
    c.OnMouseDown(0, 1, 1);
    c.OnMouseUp(0, 1, 1);
    EXPECT_EQ(listener.calls, "disabled;disabled;");

    c.SetEnabled(true);
    EXPECT_EQ(c.state, kel::GUI::STATE_NORMAL);
    c.OnMouseEnter(0, 3, 4);
    c.SetEnabled(false);
    c.hover = true; // the pointer still over it
    // Enabling picks the state from the hover flag: normal above, where it was false, and hover
    // here.
    c.SetEnabled(true);
    EXPECT_EQ(c.state, kel::GUI::STATE_HOVER);

    listener.calls.clear();
    c.OnMouseDown(0, 3, 4);
    EXPECT_EQ(c.state, kel::GUI::STATE_PRESSED);
    // The pointer is still over the control, so the release counts as a click. The click comes
    // before the release callback and carries the coordinates of the release, 5,6, not those of
    // the press.
    c.OnMouseUp(0, 5, 6);
    EXPECT_EQ(c.state, kel::GUI::STATE_HOVER);
    // With the pointer gone before the button comes up, the release is reported without a click.
    c.OnMouseLeave(0);
    c.OnMouseDown(0, 3, 4);
    c.OnMouseUp(0, 7, 8);
    EXPECT_EQ(listener.calls, "press 3,4;click 5,6;release;press 3,4;release;");

    listener.calls.clear();
    c.OnFocus(0);
    EXPECT_EQ(c.state, kel::GUI::STATE_FOCUSED);
    c.OnLostFocus(0);
    // A control that is not focusable ignores OnFocus entirely: no flag is set and no second
    // "focus" is logged.
    c.set_focusable(false);
    c.OnFocus(0);
    EXPECT_FALSE(c.focused);
    EXPECT_EQ(listener.calls, "focus;lost;");
}

TEST_F(ControlTest, ADisabledPressPlaysTheDisabledSoundOnce)
{
    kel::OpenALSoundManager sounds;
    kel::DeviceManager& device = kel::DeviceManager::instance();
    kel::SoundManager* previous = device.soundManager;
    // Controls load their sounds through the device's current sound manager, so it must be in
    // place before the sound setters run.
    device.soundManager = &sounds;
    // The sounds are loaded inside this group, and the control's block closes before the group is
    // popped.
    kel::ContentManager::instance().PushResourceGroup("control-sound");
    {
        Control c(kel::GUI::CONTROL_BUTTON, "c", nullptr);
        c.SetClickSound("store/sounds/sfx_click.wav");
        c.SetDisabledSound("store/sounds/sfx_cash.wav");
        ASSERT_NE(c.clickSound, nullptr);
        ASSERT_NE(c.disabledSound, nullptr);
        c.SetEnabled(false);
        c.OnMouseDown(0, 0, 0);
        EXPECT_TRUE(c.disabledSound->IsPlaying());
        EXPECT_FALSE(c.clickSound->IsPlaying());
        c.disabledSound->Stop();

        // A sound still playing is not restarted; muted controls play nothing.
        CountingSound counted;
        // The first press plays the counter. The second finds it playing and leaves it alone, so
        // the count stays at 1.
        c.disabledSound = &counted;
        c.OnMouseDown(0, 0, 0);
        c.OnMouseDown(0, 0, 0);
        EXPECT_EQ(counted.plays, 1);
        CountingSound click;
        c.clickSound = &click;
        // Enabling first directs the press to the click sound, so a count of zero can only come
        // from the muting.
        c.SetEnabled(true);
        c.SetSoundEnabled(false);
        c.OnMouseDown(0, 0, 0);
        EXPECT_EQ(click.plays, 0);
    }
    kel::ContentManager::instance().PopResourceGroup();
    device.soundManager = previous;
}

TEST_F(ControlTest, ResizeKeepsPixelSizesOfScreenFractions)
{
    Control c(kel::GUI::CONTROL_LABEL, "c", nullptr);
    c.SetRect(10, 20, 110, 70);
    // Sizes are scaled by old over new screen size, so a fraction covers the same number of pixels
    // afterwards. Going from 1024x768 to twice that turns 100 into 50 and 50 into 25, while the
    // position is left alone.
    c.OnResize(2048, 1536);
    EXPECT_FLOAT_EQ(c.width, 50.0f);
    EXPECT_FLOAT_EQ(c.height, 25.0f);
    EXPECT_EQ(c.x, 10.0f);
    EXPECT_EQ(c.screenWidth, 2048);
    c.OnResize(0, 0);
    EXPECT_FLOAT_EQ(c.width, 50.0f) << "a zero screen size leaves the size finite";
}

TEST_F(ControlTest, SkinnedStateRecordsAndSelfHiding)
{
    kel::GUI::SkinContainer skins;
    ASSERT_TRUE(gui_test::LoadFixtureSkin(skins));
    // Two elements with different coverage: "body" has records for every state used here but
    // checked, while "border10" has only the normal one.
    kel::GUI::SkinElement* body = gui_test::FixtureElement(skins, "body");
    kel::GUI::SkinElement* only = gui_test::FixtureElement(skins, "border10");
    ASSERT_TRUE(body && only);

    LogCapture log;
    Body control("ok", nullptr);
    // Without a skin there is no record to draw, so Show() leaves the control hidden and logs its
    // name.
    control.Show();
    EXPECT_FALSE(control.visible);
    EXPECT_EQ(log.count("SkinnedControl::Show() Skin for control 'ok' does not described. Switch to hidden\n"), 1);
    control.SetElementsSkin(nullptr);
    EXPECT_EQ(log.count("SetElementsSkin state is NULL\n"), 1);

    // Setting a skin looks up the record of the current state at once, without waiting for a state
    // change.
    control.SetElementsSkin(body);
    EXPECT_EQ(control.stateRecord, body->GetState(0));
    control.Show();
    EXPECT_TRUE(control.visible);
    control.SetState(kel::GUI::STATE_HOVER);
    EXPECT_EQ(control.stateRecord, body->GetState(1));
    control.SetState(kel::GUI::STATE_CHECKED);
    EXPECT_EQ(control.stateRecord, body->GetState(1)) << "a missing record keeps the previous one";
    EXPECT_TRUE(control.visible);

    Body other("other", nullptr);
    // Unlike the checked state above, there is no earlier record to fall back on here, so the
    // control hides itself.
    other.SetState(kel::GUI::STATE_HOVER);
    EXPECT_FALSE(other.visible) << "no record ever found";
    // The lookup uses the current state, hover, and not the normal one, so an element that does
    // have a normal record still yields nothing.
    other.SetElementsSkin(only);
    EXPECT_EQ(other.stateRecord, nullptr) << "the element has no hover record";
    other.SetState(kel::GUI::STATE_NORMAL);
    EXPECT_EQ(other.stateRecord, only->GetState(0));
    EXPECT_FALSE(other.visible) << "finding a record does not show the control";
}

} // namespace
