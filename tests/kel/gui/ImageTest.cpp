// Image and Panel: quarter turns, sub-rectangles, placement, opacity, immediate flush and reference images.
#include "BuiltinTestSupport.h"
#include "gui/Image.h"
#include "gui/Panel.h"

namespace {

using gui_test::BuiltinFixture;
using kel::GUI::Image;
using kel::GUI::Panel;

// Checks Image and Panel by their fields, by what stays in the queue and by a picture. A lone
// Image is used for turns and failing calls; then several in a Container are painted over a panel
// for the reference image. A Panel leaves its run in the queue, while drawing an Image empties it,
// so the panel drawn first ends up beneath the images.
const char* kChecker = "store/textures/checker";

class ImageTest : public BuiltinFixture {};

TEST_F(ImageTest, RotationAndSubRectangle)
{
    Image image("image", nullptr);
    struct Case {
        int32_t turns;
        // Texture coordinates of the four corners. Each further turn moves the list on by one
        // place: the (0, 1) that is first at 0 turns is second at 1 turn.
        float corners[4][2];
    } cases[] = {
        {0, {{0, 1}, {0, 0}, {1, 0}, {1, 1}}},
        {1, {{1, 1}, {0, 1}, {0, 0}, {1, 0}}},
        {2, {{1, 0}, {1, 1}, {0, 1}, {0, 0}}},
        {3, {{0, 0}, {1, 0}, {1, 1}, {0, 1}}},
        {4, {{0, 0}, {1, 0}, {1, 1}, {0, 1}}}, // out of range: unchanged
        {-1, {{0, 0}, {1, 0}, {1, 1}, {0, 1}}},
    };
    // The order of the cases matters: 4 and -1 follow 3 and must leave its corners in place.
    for (const Case& c : cases) {
        image.SetRotation(c.turns);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(image.cornerUV[i][0], c.corners[i][0]) << c.turns << " corner " << i;
            EXPECT_EQ(image.cornerUV[i][1], c.corners[i][1]) << c.turns << " corner " << i;
        }
    }
    // These failing calls return false and leave the image without a texture, which the Draw below
    // relies on.
    EXPECT_FALSE(image.SetImage(nullptr));
    EXPECT_FALSE(image.SetImage("store/textures/none_here"));
    EXPECT_FALSE(image.SetImageRect(nullptr, 0, 0, 1, 1));
    image.Draw();
    EXPECT_EQ(queue().queued(), 0) << "nothing without a texture";
    image.LoadProperty("image", kChecker);
    ASSERT_NE(image.texture, nullptr);
    EXPECT_TRUE(image.SetImageRect(image.texture, 16, 0, 48, 32));
    EXPECT_TRUE(image.useSubRect);
    // Setting a whole image drops the sub-rectangle chosen before.
    EXPECT_TRUE(image.SetImage(kChecker));
    EXPECT_FALSE(image.useSubRect);
}

TEST_F(ImageTest, ReferenceImageOfTurnsSubRectanglePlacementAndOpacity)
{
    kel::GUI::Container screen(nullptr);
    std::vector<std::unique_ptr<Image>> images;
    // The returned reference stays valid as the vector grows, because the vector holds pointers
    // and the images themselves do not move.
    auto add = [&](float l, float t, int turns) -> Image& {
        images.push_back(std::make_unique<Image>("i", &screen));
        Image& image = *images.back();
        image.set_positioning(kel::GUI::POSITION_ABSOLUTE);
        image.SetRect(l, t, l + 56, t + 56);
        image.SetImage(kChecker);
        image.SetRotation(turns);
        return image;
    };
    for (int turns = 0; turns < 4; ++turns)
        add(8.0f + turns * 62.0f, 8, turns);
    // A sub-rectangle ignores the rotation.
    Image& cut = add(8, 72, 1);
    cut.SetImageRect(cut.texture, 0, 0, 32, 16);
    // Percent placement in the parent (the whole 1024x768 screen here: 256 pixels of it are on the buffer).
    Image& percent = add(0, 0, 0);
    percent.set_positioning(kel::GUI::POSITION_PERCENTS);
    // The fractions multiply out to x 70 to 126 and y 72 to 128, the same 56 pixel square as the
    // others.
    percent.SetRect(70.0f / 1024, 72.0f / 768, 126.0f / 1024, 128.0f / 768);
    Image& faded = add(132, 72, 0);
    faded.set_opacity(0.5f);
    Panel panel("panel", nullptr), hidden("hidden", nullptr);
    place(panel, 8, 140, 240, 56);
    place(hidden, 8, 200, 240, 48);
    hidden.SetVisible(false);
    // The property does not hide the panel; only SetVisible does. The single run counted below is
    // therefore this panel's.
    panel.LoadProperty("visible", "false");
    panel.Draw();
    hidden.Draw();
    EXPECT_EQ(queue().queued(), 1) << "a hidden panel draws nothing";
    for (auto& image : images) {
        image->Draw();
        EXPECT_EQ(queue().queued(), 0);
    }
    ExpectReference("images_panel", drawnImage());
}

} // namespace
