// CheckBox: toggling at every release through the container, its parts' placement, skin and image.
#include "BuiltinTestSupport.h"
#include "gui/CheckBox.h"

namespace {

using gui_test::BuiltinFixture;
using kel::GUI::CheckBox;
using kel::GUI::Container;

class CheckBoxTest : public BuiltinFixture {};

TEST_F(CheckBoxTest, EveryReleaseTogglesAndTheMarkDrawsOverTheBox)
{
    Container screen(nullptr);
    auto* box = new CheckBox("box", &screen);
    place(*box, 20, 20, 32, 32);
    screen.AddChild(box);
    gui_test::RecordingHandler handler;
    screen.SetHandler(&handler);
    // A full click as the container sees it: move onto the box, press and release at one point.
    // 30, 30 lies inside the box, which covers 20 to 52 both ways.
    auto click = [&] {
        screen.OnPointer(kel::GUI::POINTER_MOVE, 30, 30, 0);
        screen.OnPointer(kel::GUI::POINTER_DOWN, 30, 30, 1);
        screen.OnPointer(kel::GUI::POINTER_UP, 30, 30, 1);
    };
    // Counts what one draw queues, then flushes so that the next count starts from zero.
    auto chunks = [&] {
        box->Draw();
        const int n = queue().queued();
        queue().flush();
        return n;
    };
    EXPECT_EQ(chunks(), 1) << "the box alone";
    click();
    EXPECT_TRUE(box->checked);
    EXPECT_TRUE(box->visible) << "hover and press leave a control without an element of its own shown";
    EXPECT_EQ(chunks(), 2) << "box, then mark";
    click();
    EXPECT_FALSE(box->checked);
    EXPECT_EQ(chunks(), 1);
    int clicks = 0;
    for (const auto& e : handler.events)
        clicks += e.code == kel::GUI::EVENT_CLICK;
    EXPECT_EQ(clicks, 2);

    // Disabled, a release still toggles.
    box->SetEnabled(false);
    // Called on the box itself, so the container's handling of disabled controls plays no part.
    box->OnMouseUp(1, 30, 30);
    EXPECT_TRUE(box->checked);
    // The box is checked at this point, so a property that did take effect would show.
    box->LoadProperty("checked", "false");
    EXPECT_TRUE(box->checked) << "properties change nothing";
}

TEST_F(CheckBoxTest, PartsCoverTheBoxInEveryPositioningAndAMissingSkinIsLogged)
{
    Container screen(nullptr);
    CheckBox box("box", &screen);
    place(box, 0, 0, 0, 0);
    box.set_positioning(kel::GUI::POSITION_PERCENTS);
    box.SetRect(0.5f, 0.25f, 0.75f, 0.5f);
    kel::Rect r;
    // The fractions are of a 1024 by 768 screen: 0.5 * 1024 = 512 and 0.25 * 768 = 192 for the
    // near corner, 768 and 384 for the far one. The body is a control of its own and has to follow
    // the box's rectangle.
    box.body.control->GetAbsoluteRect(r);
    EXPECT_FLOAT_EQ(r.left, 512.0f);
    EXPECT_FLOAT_EQ(r.top, 192.0f);
    EXPECT_FLOAT_EQ(r.right, 768.0f);
    EXPECT_FLOAT_EQ(r.bottom, 384.0f);
    box.set_positioning(kel::GUI::POSITION_ABSOLUTE);
    box.SetRect(10, 20, 42, 52);
    box.mark.control->GetAbsoluteRect(r);
    EXPECT_FLOAT_EQ(r.left, 10.0f);
    EXPECT_FLOAT_EQ(r.bottom, 52.0f) << "absolute: the box's own rectangle, not an empty one";

    testing_support::LogCapture log;
    CheckBox bare("bare", &screen);
    bare.SetSkin(&skins, "nope");
    EXPECT_EQ(log.count("GUI::CheckBox::SetSkin() Skin 'nope' not found in container"), 1);
    EXPECT_EQ(bare.body.control->element, nullptr);
}

TEST_F(CheckBoxTest, ReferenceImageOfUncheckedAndChecked)
{
    CheckBox off("off", nullptr), on("on", nullptr), big("big", nullptr);
    place(off, 16, 16, 32, 32);
    place(on, 64, 16, 32, 32).checked = true;
    // Wider than tall, so the image also pins how the mark fills a box that is not square. The
    // field is set directly, without a release.
    place(big, 16, 64, 96, 64).checked = true;
    off.Draw();
    on.Draw();
    big.Draw();
    ExpectReference("checkboxes", drawnImage());
}

} // namespace
