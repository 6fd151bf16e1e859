// Button and CheckButton: glyph placement and textures, caption padding, properties, checked states and images.
#include "BuiltinTestSupport.h"
#include "graphics/Texture.h"
#include "gui/Button.h"
#include "gui/CheckButton.h"

namespace {

using gui_test::BuiltinFixture;
using kel::GUI::Button;
using kel::GUI::CheckButton;
using testing_support::LogCapture;

const char* kGlyph = "store/textures/ui/glyph_diamond";
const char* kDisabledGlyph = "store/textures/ui/glyph_diamond_disabled";

// Mirrors one vertex of the chunk's raw buffer: five floats without padding make 20 bytes, the
// stride that Quad checks before the cast is relied on.
struct QuadVertex {
    float x, y, z, u, v;
};

// Uses EXPECT because the ASSERT macros need a function returning void. A wrong count or stride is
// therefore recorded, yet the pointer is still returned and the caller reads on.
const QuadVertex* Quad(kel::DirectXGeometryChunk* chunk)
{
    EXPECT_EQ(chunk->vertexCount, 4u);
    EXPECT_EQ(chunk->vertexStride, 20u);
    return reinterpret_cast<const QuadVertex*>(chunk->vertexData);
}

class ButtonTest : public BuiltinFixture {};

TEST_F(ButtonTest, GlyphIsACentredSquareOfTheSmallerSideAfterTheBody)
{
    // The side is the smaller of w and h times the scale, and the rest is split evenly around the
    // origin 10, 10. For 200 by 50 at scale 1 the side is 50, left is 10 + (200 - 50) / 2 = 85 and
    // top stays 10. For 40 by 120 at 0.25 the side is 10, left 10 + 15 = 25 and top 10 + 55 = 65.
    struct Case {
        float w, h, scale;
        float left, top, side;
    } cases[] = {
        {100, 100, 0.5f, 35, 35, 50}, // a square button at half scale
        {200, 50, 1.0f, 85, 10, 50},  // a wide button uses its height
        {40, 120, 0.25f, 25, 65, 10}, // a tall one its width
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.w);
        Button button("b", nullptr);
        place(button, 10, 10, c.w, c.h);
        ASSERT_TRUE(button.SetGlyph(kGlyph));
        button.glyphScale = c.scale;
        button.Draw();
        // Fatal on purpose: the glyph is fetched as chunk 1 next, which needs two queued chunks.
        ASSERT_EQ(queue().queued(), 2) << "body, then glyph";
        kel::DirectXGeometryChunk* chunk = queue().chunk(1);
        const QuadVertex* v = Quad(chunk);
        // Left-bottom, left-top, right-top, right-bottom; whole texture.
        const float l = c.left, t = c.top, r = c.left + c.side, b = c.top + c.side;
        // y grows downwards, so the bottom corners have the larger y and v = 1.
        const float expected[4][4] = {{l, b, 0, 1}, {l, t, 0, 0}, {r, t, 1, 0}, {r, b, 1, 1}};
        for (int i = 0; i < 4; ++i) {
            EXPECT_FLOAT_EQ(v[i].x, expected[i][0]) << i;
            EXPECT_FLOAT_EQ(v[i].y, expected[i][1]) << i;
            EXPECT_EQ(v[i].u, expected[i][2]) << i;
            EXPECT_EQ(v[i].v, expected[i][3]) << i;
        }
        const uint16_t* index = reinterpret_cast<const uint16_t*>(chunk->indexData);
        // Two triangles sharing the diagonal from left-bottom (0) to right-top (2). Both run in
        // the same direction round the quad, so changing the order of one alone would turn its
        // winding against the other.
        const uint16_t order[6] = {3, 0, 2, 2, 0, 1};
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(index[i], order[i]);
        // With depth test and write off, only the queue order puts the glyph over the body, and
        // blending lets the body show through the clear parts of the picture.
        const kel::MOMaterial& m = chunk->embeddedMaterial;
        EXPECT_EQ(m.state[kel::MS_ALPHA_BLEND], 1u);
        EXPECT_EQ(m.state[kel::MS_DEPTH_TEST], 0u);
        EXPECT_EQ(m.state[kel::MS_DEPTH_WRITE], 0u);
        EXPECT_EQ(m.state[kel::MS_LIGHTING], 0u);
        EXPECT_EQ(m.state[kel::MS_TEXTURING], 1u);
        // Empties the queue so that the next case again counts from zero.
        queue().flush();
    }
}

TEST_F(ButtonTest, GlyphTexturesRectangleAndDisabledChoice)
{
    Button button("b", nullptr);
    place(button, 0, 0, 64, 64);
    // An unknown name answers false and leaves no glyph, whereas a null name further down counts
    // as success.
    EXPECT_FALSE(button.SetGlyph("store/textures/ui/no_such_glyph"));
    EXPECT_EQ(button.glyph, nullptr);
    button.Draw();
    EXPECT_EQ(queue().queued(), 1) << "no glyph, no quad";
    queue().flush();
    EXPECT_TRUE(button.SetGlyph(nullptr));

    ASSERT_TRUE(button.SetGlyph(kGlyph));
    kel::Texture* glyph = button.glyph;
    // The last two numbers are the right and bottom edges, not a size. The expected u of 0.25 and
    // 0.75 for 8 and 24, and v of 0.5 for 16, fit a texture of 32 by 32; read as a width, 24 would
    // have ended at 32 and given u = 1.
    ASSERT_TRUE(button.SetGlyphRect(glyph, 8, 0, 24, 16));
    EXPECT_FALSE(button.SetGlyphRect(nullptr, 0, 0, 1, 1));
    // Set again after the refused null texture, so the draw below does not depend on what the
    // refused call left behind.
    ASSERT_TRUE(button.SetGlyphRect(glyph, 8, 0, 24, 16));
    button.Draw();
    const QuadVertex* v = Quad(queue().chunk(1));
    // Vertex 0 is left-bottom and vertex 2 right-top, so these two opposite corners fix the whole
    // rectangle.
    EXPECT_FLOAT_EQ(v[0].u, 0.25f);
    EXPECT_FLOAT_EQ(v[0].v, 0.5f);
    EXPECT_FLOAT_EQ(v[2].u, 0.75f);
    EXPECT_FLOAT_EQ(v[2].v, 0.0f);
    queue().flush();
    EXPECT_TRUE(button.SetGlyph(kGlyph));
    EXPECT_FALSE(button.useGlyphRect) << "a new glyph shows whole";

    // Disabled: the disabled glyph when there is one, else the glyph itself.
    button.SetEnabled(false);
    // The state has already changed here, before anything is drawn.
    EXPECT_EQ(button.state, kel::GUI::STATE_DISABLED);
    button.Draw();
    EXPECT_EQ(queue().chunk(1)->embeddedMaterial.GetTexture("diffuse"), glyph);
    queue().flush();
    ASSERT_TRUE(button.SetDisabledGlyph(kDisabledGlyph));
    button.Draw();
    EXPECT_EQ(queue().chunk(1)->embeddedMaterial.GetTexture("diffuse"), button.disabledGlyph);
    queue().flush();

    // CheckButton is a class of its own with its own disabled picture, so the fallback is checked
    // on it separately.
    CheckButton check("c", nullptr);
    place(check, 0, 0, 64, 64);
    ASSERT_TRUE(check.SetGlyph(kGlyph));
    check.SetEnabled(false);
    check.Draw();
    ASSERT_EQ(queue().queued(), 2);
    EXPECT_EQ(queue().chunk(1)->embeddedMaterial.GetTexture("diffuse"), check.glyph)
        << "a disabled check button without its own picture keeps the glyph";
    queue().flush();
}

TEST_F(ButtonTest, CaptionIsShrunkByThePaddingFractionsInTurn)
{
    Button button("b", nullptr);
    place(button, 0, 0, 100, 40);
    button.SetCaption(u"OK");
    // Each side takes its fraction of what the side before it left over. In the second case left
    // takes 10 of 100 and right takes 0.1 of the remaining 90, which is 9, so the frame ends at 91
    // and not at 90. In the third, top takes 10 of 40 and bottom half of the remaining 30, giving
    // 40 - 15 = 25.
    struct Case {
        float padding[4]; // left, top, right, bottom
        kel::Rect frame;
    } cases[] = {
        {{0, 0, 0, 0}, {0, 0, 100, 40}},
        {{0.1f, 0, 0.1f, 0}, {10, 0, 91, 40}},      // the right padding takes from the 90 left
        {{0, 0.25f, 0, 0.5f}, {0, 10, 100, 25}},    // and the bottom from the 30 below the new top
    };
    for (const Case& c : cases) {
        button.SetPadding(c.padding[0], c.padding[1], c.padding[2], c.padding[3]);
        // The padded frame is stored in the caption while drawing, so every case has to draw
        // before it compares.
        button.Draw();
        EXPECT_FLOAT_EQ(button.caption.frame.left, c.frame.left);
        EXPECT_FLOAT_EQ(button.caption.frame.top, c.frame.top);
        EXPECT_FLOAT_EQ(button.caption.frame.right, c.frame.right);
        EXPECT_FLOAT_EQ(button.caption.frame.bottom, c.frame.bottom);
        queue().flush();
    }
    // The font's alpha follows the opacity while drawing and is put back afterwards.
    kel::GUI::Font* font = button.stateRecord->font;
    const uint32_t before = font->textColour;
    button.set_opacity(0.5f);
    button.Draw();
    EXPECT_EQ(font->textColour, before);
    queue().flush();
}

TEST_F(ButtonTest, PropertiesAreCaseSensitivePerClass)
{
    Button button("b", nullptr);
    CheckButton check("c", nullptr);
    // Each class is first given the other's spelling, which must be ignored and leave the scale at
    // its default of 1. Button answers to "glyphScale", CheckButton to "glyphscale", and skin or
    // layout data has to use the matching one.
    button.LoadProperty("glyphscale", "0.5");
    check.LoadProperty("glyphScale", "0.5");
    EXPECT_EQ(button.glyphScale, 1.0f);
    EXPECT_EQ(check.glyphScale, 1.0f);
    button.LoadProperty("glyphScale", "0.5");
    check.LoadProperty("glyphscale", "0.25");
    EXPECT_EQ(button.glyphScale, 0.5f);
    EXPECT_EQ(check.glyphScale, 0.25f);
    button.LoadProperty("caption", "Play");
    EXPECT_EQ(std::u16string(button.caption.text), u"Play");
    button.LoadProperty("glyph", kGlyph);
    button.LoadProperty("glyph-disabled", kDisabledGlyph);
    EXPECT_NE(button.glyph, nullptr);
    EXPECT_NE(button.disabledGlyph, nullptr);

    // Neither control has been given a skin so far, so element is still null after the failed
    // lookup, and each class logs under its own name.
    LogCapture log;
    button.SetSkin(&skins, "missing");
    check.SetSkin(&skins, "missing");
    EXPECT_EQ(log.count("GUI::Button::SetSkin() Skin 'missing' not found in container"), 1);
    EXPECT_EQ(log.count("GUI::CheckButton::SetSkin() Skin 'missing' not found in container"), 1);
    EXPECT_EQ(button.element, nullptr);
}

TEST_F(ButtonTest, CheckButtonShowsCheckedDisabledAndTogglesOnKeys)
{
    kel::GUI::Container screen(nullptr);
    auto* check = new CheckButton("check", &screen);
    place(*check, 10, 10, 60, 30);
    screen.AddChild(check);
    // Disabled wins over checked: with both set the state is 4, not 5. The state is compared after
    // Draw, because checked is a plain field and assigning it runs no code.
    struct Case {
        bool checked, enabled;
        int32_t state;
    } cases[] = {{false, true, 0}, {true, true, 5}, {true, false, 4}, {false, false, 4}};
    for (const Case& c : cases) {
        check->SetEnabled(c.enabled);
        check->checked = c.checked;
        check->Draw();
        EXPECT_EQ(check->state, c.state) << c.checked << c.enabled;
        queue().flush();
    }
    check->SetEnabled(true);
    check->checked = false;
    // Keys go from the container to its focused control, so without this line the presses below
    // would not reach the check button.
    screen.SetFocusedControl(check);
    kel::GUI::KeyData key;
    // An ordinary letter is enough: the toggle is not tied to space or return.
    key.virtualKey = 'A';
    screen.OnKey(true, key);
    EXPECT_TRUE(check->checked);
    EXPECT_EQ(check->state, 5);
    screen.OnKey(false, key);
    EXPECT_TRUE(check->checked) << "releases change nothing";
    screen.OnKey(true, key);
    EXPECT_FALSE(check->checked);
    EXPECT_EQ(check->requestedState, 5) << "shows checked until its state is next set";
    // The second press cleared checked but left the requested state at 5. Setting a new state
    // replaces that leftover, and since checked is now false the draw shows hover and not the
    // checked look.
    check->SetState(kel::GUI::STATE_HOVER);
    check->Draw();
    EXPECT_EQ(check->state, kel::GUI::STATE_HOVER);
    queue().flush();
}

// Six controls in a grid of two columns and three rows, each 112 by 48. The furthest edges are 136
// + 112 = 248 and 136 + 48 = 184, which keeps them inside the 256 by 256 back buffer.
TEST_F(ButtonTest, ReferenceImageOfButtonsAndCheckButtons)
{
    Button plain("plain", nullptr), hover("hover", nullptr), disabled("disabled", nullptr), grey("grey", nullptr);
    place(plain, 8, 8, 112, 48).SetCaption(u"Play %d", 1);
    place(hover, 136, 8, 112, 48).SetCaption(u"Go");
    hover.SetState(kel::GUI::STATE_HOVER);
    hover.SetGlyph(kGlyph);
    // The glyph's side becomes 0.75 * 48 = 36, placed from x = 136 + (112 - 36) / 2 = 174, while
    // the left padding below moves the caption's frame 0.4 * 112 = 44.8 to the right.
    hover.glyphScale = 0.75f;
    hover.SetPadding(0.4f, 0, 0, 0);
    // Has no disabled picture, so it falls back to the normal glyph; the button named grey has one
    // and shows it. Together they put both branches into the image.
    place(disabled, 8, 72, 112, 48).SetGlyph(kGlyph);
    disabled.SetEnabled(false);
    place(grey, 136, 72, 112, 48).SetGlyph(kGlyph);
    grey.SetDisabledGlyph(kDisabledGlyph);
    grey.SetCaption(u"Off");
    grey.SetEnabled(false);
    CheckButton on("on", nullptr), off("off", nullptr);
    place(on, 8, 136, 112, 48).SetCaption(u"Sound");
    on.checked = true;
    place(off, 136, 136, 112, 48).SetGlyph(kGlyph);
    off.SetEnabled(false);
    plain.Draw();
    hover.Draw();
    disabled.Draw();
    grey.Draw();
    on.Draw();
    off.Draw();
    ExpectReference("buttons", drawnImage());
}

} // namespace
