// ProgressBar and TrackBar: clamping and fill sizes, the point's value, dragging by real pointer events, images.
#include "BuiltinTestSupport.h"
#include "gui/ProgressBar.h"
#include "gui/TrackBar.h"
#include "win32/ui_testing.h"
#include "win32/windows_ui.h"

#include <cmath>
#include <cstring>

namespace {

using gui_test::BuiltinFixture;
using kel::GUI::ProgressBar;
using kel::GUI::TrackBar;

class ProgressBarTest : public BuiltinFixture {};

TEST_F(ProgressBarTest, ValuesClampAndResizeTheFillByOrientation)
{
    ProgressBar bar("bar", nullptr);
    place(bar, 10, 10, 200, 20);
    kel::GUI::SkinnedControl& fill = *bar.scale.control;
    struct Case {
        int orientation;
        bool percent;
        float value;
        uint8_t stored;
        float x, y, w, h;
    } cases[] = {
        {0, true, 150, 100, 0, 0, 1, 1},       // above 100 counts as 100
        {0, false, 2.0f, 100, 0, 0, 1, 1},     // above 1 counts as 1
        {0, false, 0.25f, 25, 0, 0, 0.25f, 1}, // a quarter from the left
        {0, true, 40, 40, 0, 0, 0.4f, 1},
        {1, false, 0.25f, 25, 0, 0.75f, 1, 0.25f}, // grows upwards from the bottom
        {2, false, 0.5f, 50, 0, 0.75f, 1, 0.25f},  // other orientations: only the value
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        bar.set_orientation(c.orientation);
        bar.SetRect(10, 10, 210, 30); // resets the parts to full size
        if (c.orientation == 2) {
            bar.set_orientation(1);
            bar.SetProgress(0.25f);
            bar.set_orientation(2);
        }
        if (c.percent)
            bar.SetPercent(static_cast<uint8_t>(c.value));
        else
            bar.SetProgress(c.value);
        EXPECT_EQ(bar.percent, c.stored);
        EXPECT_FLOAT_EQ(fill.get_x(), c.x);
        EXPECT_FLOAT_EQ(fill.get_y(), c.y);
        EXPECT_FLOAT_EQ(fill.get_width(), c.w);
        EXPECT_FLOAT_EQ(fill.get_height(), c.h);
        EXPECT_EQ(fill.get_maxWidth(), 1);
        EXPECT_EQ(bar.body.control->get_width(), 1.0f);
    }
    // The gauge shows the share of the fill's width against its maximum of 1.
    bar.set_orientation(0);
    bar.SetRect(10, 10, 210, 30);
    bar.SetProgress(0.25f);
    kel::Rect r;
    fill.GetAbsoluteRect(r);
    EXPECT_FLOAT_EQ(r.left, 10.0f);
    EXPECT_FLOAT_EQ(r.right, 60.0f);
    EXPECT_EQ(static_cast<kel::GUI::DirectXWidget*>(bar.scale.widget)->fillMode, kel::GUI::Widget::FILL_GAUGE);

    // Geometry and looks go to the parts.
    bar.set_opacity(2.0f);
    EXPECT_EQ(bar.upBody.control->opacity, 1.0f);
    bar.Hide();
    EXPECT_FALSE(bar.body.control->visible);
    bar.Draw();
    EXPECT_EQ(queue().queued(), 0);
    bar.Show();
    EXPECT_TRUE(fill.visible);
    bar.Draw();
    EXPECT_EQ(queue().queued(), 3) << "body, fill, up-body";
    queue().flush();
    bar.set_positioning(kel::GUI::POSITION_ABSOLUTE_OWN);
    EXPECT_EQ(fill.positioning, kel::GUI::POSITION_ABSOLUTE_OWN);
}

TEST_F(ProgressBarTest, TrackValueLimitsAndAPointOfATrackWithoutHeight)
{
    TrackBar track("track", nullptr);
    place(track, 0, 0, 200, 20);
    struct Case {
        float in, stored;
    } cases[] = {{1.0f, 0.86f}, {0.0f, 0.005f}, {0.5f, 0.5f}, {-3.0f, 0.005f}, {0.86f, 0.86f}};
    for (const Case& c : cases) {
        track.SetValue(c.in);
        EXPECT_FLOAT_EQ(track.value, c.stored) << c.in;
    }
    track.SetValue(0.5f);
    track.Draw();
    EXPECT_FLOAT_EQ(track.scale.control->get_width(), 0.57f) << "the fill reaches the point's middle";
    EXPECT_FLOAT_EQ(track.point.control->get_height(), 1.4f);
    EXPECT_FLOAT_EQ(track.point.control->get_x(), 0.5f);
    queue().flush();
    track.SetRect(0, 0, 200, 0);
    track.Draw();
    EXPECT_EQ(track.point.control->get_height(), 0.0f);
    EXPECT_TRUE(std::isfinite(track.point.control->get_y()));
    queue().flush();
    testing_support::LogCapture log;
    track.SetSkin(&skins, "none");
    EXPECT_EQ(log.count("GUI::TrackBar::SetSkin() Skin 'none' not found in container"), 1);
}

TEST_F(ProgressBarTest, ReferenceImageOfBarsAndTrackBars)
{
    ProgressBar empty("e", nullptr), quarter("q", nullptr), full("f", nullptr), up("u", nullptr);
    place(empty, 8, 8, 200, 24).SetProgress(0.0f);
    place(quarter, 8, 40, 200, 24).SetProgress(0.25f);
    place(full, 8, 72, 200, 24).SetPercent(150);
    up.set_orientation(1);
    place(up, 216, 8, 32, 120).SetProgress(0.6f);
    TrackBar low("low", nullptr), middle("middle", nullptr), high("high", nullptr);
    place(low, 8, 140, 200, 24).SetValue(0.0f);
    place(middle, 8, 176, 200, 24).SetValue(0.4f);
    middle.hover = true;
    place(high, 8, 212, 200, 24).SetValue(1.0f);
    for (kel::GUI::Control* c : std::initializer_list<kel::GUI::Control*>{&empty, &quarter, &full, &up, &low,
                                                                           &middle, &high})
        c->Draw();
    ExpectReference("bars", drawnImage());
}

// The engine's own device manager with its window: pointer input from SDL reaches the screen's container
// and the device's pointer state that the track bar reads while dragging.
kel::GUI::Container* g_screen = nullptr;
void Move(int32_t x, int32_t y)
{
    if (g_screen)
        g_screen->OnPointer(kel::GUI::POINTER_MOVE, x, y, 0);
}
void Down(int32_t x, int32_t y, int32_t b)
{
    if (g_screen)
        g_screen->OnPointer(kel::GUI::POINTER_DOWN, x, y, b);
}
void Up(int32_t x, int32_t y, int32_t b)
{
    if (g_screen)
        g_screen->OnPointer(kel::GUI::POINTER_UP, x, y, b);
}

class TrackDragTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        previousFolder_ = kel::GetCurrentFolder();
        const char* game = std::getenv("VDR_GAME_DIR");
        ASSERT_NE(game, nullptr);
        kel::ChangeFolder(game);
        device.width = 320;
        device.height = 240;
        ASSERT_TRUE(device.createWindow());
        device.processMessages();
        platform::ResetInputState();
        device.addListener(&Move, kel::EVENT_POINTER_MOVE, false);
        device.addListener(&Down, kel::EVENT_POINTER_DOWN, false);
        device.addListener(&Up, kel::EVENT_POINTER_UP, false);
        screen.set_positioning(kel::GUI::POSITION_ABSOLUTE);
        screen.SetRect(0, 0, 320, 240);
        screen.SetVisible(true);
        screen.SetHandler(&handler);
        track = new TrackBar("volume", &screen);
        track->set_positioning(kel::GUI::POSITION_ABSOLUTE);
        track->SetRect(60, 100, 260, 120);
        track->SetVisible(true);
        screen.AddChild(track);
        track->Draw(); // a frame before the player reaches for it: the point has its size
        g_screen = &screen;
    }
    void TearDown() override
    {
        g_screen = nullptr;
        DestroyWindow(device.window);
        device.window = nullptr;
        device.processMessages();
        platform::ResetInputState();
        kel::ChangeFolder(previousFolder_.c_str());
    }
    // One frame: the pump, then the track's draw; answers the value-changed events of the frame.
    std::vector<std::pair<float, float>> frame()
    {
        device.processMessages();
        handler.events.clear();
        reports.clear();
        track->Draw();
        return reports;
    }

    struct Handler : gui_test::RecordingHandler {
        std::vector<std::pair<float, float>>* out = nullptr;
        void onControlEvent(kel::GUI::Control* control, kel::GUI::ControlEvent event) override
        {
            if (event.code == kel::GUI::EVENT_VALUE_CHANGED && out) {
                float v, x;
                std::memcpy(&v, &event.x, sizeof v);
                std::memcpy(&x, &event.y, sizeof x);
                out->push_back({v, x});
            }
            RecordingHandler::onControlEvent(control, event);
        }
    };

    kel::DeviceManager& device = kel::DeviceManager::instance();
    // A window, as screens are: it answers that it is a container, so the track reports to it.
    kel::GUI::Window screen{"screen", nullptr};
    Handler handler;
    TrackBar* track = nullptr;
    std::vector<std::pair<float, float>> reports;
    std::string previousFolder_;
};

TEST_F(TrackDragTest, ReportsOncePerMovedFrameClampsAndEndsOnAReleaseAnywhere)
{
    handler.out = &reports;
    HWND w = device.window;
    platform::InjectMouseMove(w, 100, 110);
    platform::InjectMouseButton(w, 1, true, 100, 110);
    auto first = frame();
    ASSERT_TRUE(track->dragging);
    EXPECT_TRUE(first.empty()) << "entering the track is not a move over it";
    // ((100 - 60) - 28) / 200 + 0.07: the point's middle under the pointer.
    EXPECT_FLOAT_EQ(track->value, 0.13f);
    EXPECT_TRUE(frame().empty()) << "held still, nothing is reported";

    platform::InjectMouseMove(w, 160, 110);
    platform::InjectMouseMove(w, 170, 112);
    auto moved = frame();
    ASSERT_EQ(moved.size(), 1u) << "two moves, one frame, one report";
    EXPECT_FLOAT_EQ(moved[0].first, 0.48f);
    EXPECT_FLOAT_EQ(moved[0].second, 170.0f);
    EXPECT_EQ(track->point.control->state, kel::GUI::STATE_PRESSED);

    // Off the track, the point still follows, within its limits.
    platform::InjectMouseMove(w, 319, 200);
    auto right = frame();
    ASSERT_EQ(right.size(), 1u);
    EXPECT_FLOAT_EQ(track->value, 1.0f - 0.14f * 0.95f);
    platform::InjectMouseMove(w, 2, 10);
    frame();
    EXPECT_EQ(track->value, 0.0f);

    // A release far from the track ends the drag; later moves leave the value alone.
    platform::InjectMouseButton(w, 1, false, 2, 10);
    frame();
    EXPECT_FALSE(track->dragging);
    platform::InjectMouseMove(w, 200, 110);
    EXPECT_TRUE(frame().empty());
    EXPECT_EQ(track->value, 0.0f);
    EXPECT_EQ(track->point.control->state, kel::GUI::STATE_HOVER);

    // A release that only the device sees (the screen was not listening) ends it at the next frame.
    platform::InjectMouseButton(w, 1, true, 200, 110);
    device.processMessages();
    ASSERT_TRUE(track->dragging);
    g_screen = nullptr;
    platform::InjectMouseButton(w, 1, false, 200, 110);
    frame();
    EXPECT_FALSE(track->dragging);
}

} // namespace
