// Label: the text rectangle as hit rectangle, alignment by property, opacity and reference images.
#include "BuiltinTestSupport.h"
#include "gui/Label.h"

namespace {

using gui_test::BuiltinFixture;
using kel::GUI::Label;

// Checks Label by the rectangle of its text, by what it queues and by a picture. A label answers
// with two rectangles: GetRect gives the control's own box and GetAbsoluteRect the text measured
// inside it. The container's pointer search goes by the second, so a label without text cannot be
// hovered, and alignment moves the hit area together with the text.
class LabelTest : public BuiltinFixture {};

TEST_F(LabelTest, AnEmptyLabelDrawsNothingAndHasAnEmptyHitRectangle)
{
    kel::GUI::Container screen(nullptr);
    auto* label = new Label("label", &screen);
    place(*label, 10, 10, 200, 40);
    screen.AddChild(label);
    kel::Rect r;
    label->GetAbsoluteRect(r);
    EXPECT_EQ(r.left, 0.0f);
    EXPECT_EQ(r.right, 0.0f);
    label->Draw();
    EXPECT_EQ(queue().queued(), 0);
    // The point lies inside the label's box, x 10 to 210 and y 10 to 50, so only the missing text
    // can explain that nothing is hit.
    screen.OnPointer(kel::GUI::POINTER_MOVE, 100, 30, 0);
    EXPECT_EQ(screen.hoveredControl, nullptr) << "nothing to hit";

    label->SetText(u"Hello");
    label->GetAbsoluteRect(r);
    // Text is centred unless told otherwise, so it leaves room on both sides of the box.
    EXPECT_GT(r.left, 10.0f);
    EXPECT_LT(r.right, 210.0f);
    EXPECT_GT(r.right, r.left);
    kel::Rect whole;
    label->GetRect(whole);
    EXPECT_EQ(whole.left, 10.0f);
    EXPECT_EQ(whole.right, 210.0f) << "drawing and measuring use the control's own rectangle";
    screen.OnPointer(kel::GUI::POINTER_MOVE, static_cast<int32_t>((r.left + r.right) / 2),
                     static_cast<int32_t>((r.top + r.bottom) / 2), 0);
    EXPECT_EQ(screen.hoveredControl, label);
    label->SetText(nullptr);
    EXPECT_EQ(std::u16string(label->text), u"Hello") << "a null format changes nothing";
}

TEST_F(LabelTest, AlignPropertyIsCaseSensitiveAndTextIsAFormatWithoutArguments)
{
    Label label("label", nullptr);
    place(label, 0, 0, 200, 40);
    label.LoadProperty("text", "Hi");
    struct Case {
        const char* value;
        // The order matters: a value that is not recognised keeps the alignment before it, so
        // "Left" stays at the 2 of "right" and "RIGHT" at the 0 of "left".
        int32_t hAlign;
    } cases[] = {{"right", 2}, {"Left", 2}, {"left", 0}, {"RIGHT", 0}, {"center", 1}};
    for (const Case& c : cases) {
        label.LoadProperty("align", c.value);
        EXPECT_EQ(label.hAlign, c.hAlign) << c.value;
    }
    label.LoadProperty("align", "right");
    kel::Rect r;
    label.GetAbsoluteRect(r);
    EXPECT_NEAR(r.right, 200.0f, 1.0f) << "right-aligned in its rectangle";

    label.LoadProperty("text", "100% sure");
    EXPECT_EQ(std::u16string(label.text), u"100% sure") << "a stray conversion prints as written";

    // Opacity goes into the font's alpha while drawing; afterwards the alpha is full again.
    kel::GUI::Font* font = label.stateRecord->font;
    label.set_opacity(0.5f);
    label.Draw();
    ASSERT_GE(queue().queued(), 1);
    // The top byte is the alpha. If the half opacity stayed there, the next text drawn with this
    // font would be faded too.
    EXPECT_EQ(font->textColour >> 24, 0xFFu);
    queue().flush();

    testing_support::LogCapture log;
    Label bare("bare", nullptr);
    // An unknown skin name is only logged, with no exception for the caller.
    bare.SetSkin(&skins, "other");
    EXPECT_EQ(log.count("GUI::Label::SetSkin() Skin 'other' not found in container"), 1);
}

TEST_F(LabelTest, ReferenceImageOfLabelsInEachAlignment)
{
    Label left("l", nullptr), centre("c", nullptr), right("r", nullptr), faded("f", nullptr);
    place(left, 8, 8, 240, 40).SetText(u"Left %d", 1);
    left.hAlign = 0;
    // No alignment is set here, so this row shows the default.
    place(centre, 8, 56, 240, 40).SetText(u"Centre");
    place(right, 8, 104, 240, 40).SetText(u"Right");
    right.hAlign = 2;
    place(faded, 8, 152, 240, 40).SetText(u"Faded");
    faded.set_opacity(0.5f);
    left.Draw();
    centre.Draw();
    right.Draw();
    faded.Draw();
    // The four labels wait in the queue until drawnImage flushes it and reads the buffer back.
    ExpectReference("labels", drawnImage());
}

} // namespace
