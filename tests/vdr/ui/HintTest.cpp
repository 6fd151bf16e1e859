// The hint window on a real renderer: production heights by screen, the storage chart's cells, placement at the
// screen's edges, the appear delay and the medal modes.
#include "HudFixture.h"

#include "gui/Image.h"
#include "gui/Label.h"
#include "gui/Panel.h"
#include "ui/Hint.h"

#include <cmath>

namespace {

using hud_test::HudFixture;

// The tests make a hint on the HUD's gameplay window, call its setters and read positions, sizes
// and visibility straight from its controls. Screen-dependent layouts are reached by changing the
// size held by the device manager, and a fresh hint is made after each change so that it is laid
// out for that size. The delay test instead moves the manual clock with draw(ms) and then draws
// the hint itself.
class HintTest : public HudFixture {
protected:
    // The hint goes before the menu that supplied its window. The device manager is shared by the
    // whole run, so a size left by a test must be put back.
    void TearDown() override
    {
        hint.reset();
        setScreen(1280, 720);
        HudFixture::TearDown();
    }
    vdr::Hint& make()
    {
        hint = std::make_unique<vdr::Hint>(menu->menus()->getWindow("gameplay"));
        return *hint;
    }
    // Only the stored size changes; the back buffer keeps the size it was created with.
    static void setScreen(uint32_t width, uint32_t height)
    {
        kel::DeviceManager::instance().width = width;
        kel::DeviceManager::instance().height = height;
    }
    std::unique_ptr<vdr::Hint> hint;
};

TEST_F(HintTest, ProductionHintsTakeTheirHeightByInputsAndScreen)
{
    // Heights are fractions of the screen: on 1280 x 720, 0.29167 is 210 pixels and 0.41666 is
    // 300. Width alone does not decide, since 1280 and 1024 both appear with the tall values and
    // with 0.2.
    const struct {
        uint32_t width, height;
        float one, two;
    } screens[] = {{1280, 720, 0.29167f, 0.41666f}, {1280, 1024, 0.2f, 0.2f}, {1024, 768, 0.2f, 0.2f},
                   {1024, 600, 0.29167f, 0.41666f}};
    for (const auto& s : screens) {
        setScreen(s.width, s.height);
        vdr::Hint& h = make();
        h.SetType(0);
        h.SetIcon1(301);
        h.SetIcon2(302);
        h.SetIcon3(307);
        EXPECT_FLOAT_EQ(h.get_height(), s.two) << s.width << "x" << s.height;
        EXPECT_TRUE(h.icon2->visible && h.back2->visible);
        // The first icon also moves with the layout: it sits higher with two inputs, at 0.18333,
        // than with one, at 0.27143.
        EXPECT_FLOAT_EQ(h.icon1->get_y(), 0.18333f);
        // Emptying the second input switches to the one-input layout at once.
        h.SetIcon2(0);
        EXPECT_FLOAT_EQ(h.get_height(), s.one) << s.width << "x" << s.height;
        EXPECT_FALSE(h.icon2->visible || h.back2->visible);
        EXPECT_FLOAT_EQ(h.icon1->get_y(), 0.27143f);
        EXPECT_FLOAT_EQ(h.get_x(), 0.40078f);
        EXPECT_FLOAT_EQ(h.get_width(), 0.19922f);
    }
}

TEST_F(HintTest, TheStorageChartNeverHoldsMoreThanFiftyCells)
{
    vdr::ProfileManager& p = profile();
    vdr::Hint::ChartCell cells[vdr::Hint::kStorageCells];
    p.storageCapacity = 1000;
    p.storageBonus = 0;
    p.storageUsed = 0;
    EXPECT_EQ(vdr::Hint::StorageChartCells(cells), 0) << "an empty storage shows only the grid";

    // A tiny share still takes one cell, at the product's atlas picture.
    p.stock[303] = 1;
    p.unitSize[303] = 1;
    p.storageUsed = 1;
    // One unit of 1000 is 0.05 of the fifty cells, which must still round up to one.
    ASSERT_EQ(vdr::Hint::StorageChartCells(cells), 1);
    EXPECT_EQ(cells[0].index, 0);
    EXPECT_EQ(cells[0].pictureColumn, 2);
    EXPECT_EQ(cells[0].pictureRow, 0);

    // Three thirds each round up to 17 cells: the grid still ends at 50, the last product cut short.
    p.stock[303] = 0;
    for (uint32_t uid : {301u, 302u, 304u}) {
        p.stock[uid] = 1;
        p.unitSize[uid] = 340;
    }
    // 340 of 1020 is 16.67 cells, rounded up to 17. Three times 17 is 51, so the products take
    // cells 0-16, 17-33 and 34-49, and the last gets 16.
    p.storageCapacity = 1020;
    p.storageUsed = 1020;
    ASSERT_EQ(vdr::Hint::StorageChartCells(cells), 50);
    EXPECT_EQ(cells[16].pictureRow, 0) << "301 takes cells 0-16";
    EXPECT_EQ(cells[17].pictureRow, 1) << "302 starts at 17";
    EXPECT_EQ(cells[49].pictureColumn, 5) << "304 fills up to 49";
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(cells[i].index, i);
    // The profile is a singleton, so the test's stock is removed again; the chart drawn below then
    // starts from an empty storage.
    for (uint32_t uid : {301u, 302u, 304u})
        p.stock[uid] = 0;
    p.storageUsed = 0;

    // The chart draws on the renderer without going past its grid.
    vdr::Hint& h = make();
    h.SetType(2);
    h.Show(true);
    h.Draw();
    EXPECT_FLOAT_EQ(h.get_width(), 0.26953125f);
}

TEST_F(HintTest, PlaceAtKeepsThePlateInsideTheRightEdgeButNotTheBottom)
{
    vdr::Hint& h = make();
    // With absolute positioning the numbers below are pixels, not fractions.
    h.set_positioning(kel::GUI::POSITION_ABSOLUTE);
    h.SetType(11);
    // Medal mode never set: the plate is the hint's own rectangle.
    h.PlaceAt(100, 650);
    // The hint is placed 40 pixels right of and below the given point: 100 + 40 and 650 + 40.
    EXPECT_FLOAT_EQ(h.get_x(), 140.0f);
    EXPECT_FLOAT_EQ(h.get_y(), 690.0f) << "nothing moves it up at the bottom";
    kel::Rect plate;
    h.GetFrameRect(plate);
    EXPECT_FLOAT_EQ(plate.left, 140.0f);
    EXPECT_FLOAT_EQ(plate.right - plate.left, 330.0f);

    // Here 1200 + 40 + 330 would reach 1570, past the screen, so the plate is moved left until its
    // right edge is 20 pixels from the border. The height keeps the plain shift, 100 + 40.
    h.PlaceAt(1200, 100);
    h.GetFrameRect(plate);
    EXPECT_FLOAT_EQ(plate.right, 1280.0f - 20.0f);
    EXPECT_FLOAT_EQ(h.get_y(), 140.0f);
}

TEST_F(HintTest, TheAppearDelayHoldsTheHintForOneSecondUnlessItIsShownAgainFromHidden)
{
    vdr::Hint& h = make();
    h.Setup(200, 200, u"Plate");
    EXPECT_TRUE(h.visible) << "visible at once, drawn only after the delay";
    EXPECT_TRUE(h.appearDelay);
    h.Show(true);
    h.SetVisible(true);
    EXPECT_TRUE(h.appearDelay) << "showing a visible hint keeps the delay";
    // draw(100) advances the clock and h.Draw() lets the hint see the new time. Nine rounds make
    // 900 ms, just short of the limit.
    for (int frame = 0; frame < 9; ++frame) {
        draw(100);
        h.Draw();
    }
    EXPECT_TRUE(h.appearDelay) << "900 ms";
    draw(100);
    h.Draw();
    EXPECT_FALSE(h.appearDelay) << "1000 ms";

    // Placing the hint starts the delay anew even though it had run out.
    h.PlaceAt(300, 300);
    EXPECT_TRUE(h.appearDelay);
    h.Hide();
    h.Show(true);
    EXPECT_FALSE(h.appearDelay) << "hidden and shown again";
    h.PlaceAt(300, 300);
    h.Hide();
    // SetVisible behaves as Show does: coming from hidden it drops the delay that PlaceAt has just
    // started.
    h.SetVisible(true);
    EXPECT_FALSE(h.appearDelay);
}

TEST_F(HintTest, MedalModesArrangeCupClockAndTime)
{
    const struct {
        uint32_t width, height;
        int32_t mode;
        bool cup;
        // cupY is compared only when a cup is shown, so the zeros are placeholders. The clock is
        // wider on the narrower screen, 0.26 against 0.19354, and starts further left.
        float clockX, clockWidth, cupY, label2X;
        const char* cupPicture;
    } cases[] = {
        {1280, 720, 0, false, 0.2811f, 0.19354f, 0, 0.52534f, nullptr},
        {1024, 768, 0, false, 0.2611f, 0.26f, 0, 0.52534f, nullptr},
        {1280, 720, 2, true, 0.19354f, 0.19354f, 0.39814f, 0.43778f, "silver_cup"},
        {1024, 768, 3, true, 0.16354f, 0.26f, 0.45f, 0.43778f, "gold_cup"},
    };
    for (const auto& c : cases) {
        setScreen(c.width, c.height);
        vdr::Hint& h = make();
        h.SetType(10);
        h.SetMedalMode(c.mode);
        EXPECT_EQ(h.cup->visible, c.cup) << c.mode;
        EXPECT_TRUE(h.clock->visible);
        EXPECT_FLOAT_EQ(h.clock->get_x(), c.clockX) << c.mode << " " << c.width;
        EXPECT_FLOAT_EQ(h.clock->get_width(), c.clockWidth) << c.mode << " " << c.width;
        EXPECT_FLOAT_EQ(h.label2->get_x(), c.label2X);
        EXPECT_FALSE(h.woodPanel->attached) << "the wooden plate fills the hint";
        if (c.cup) {
            EXPECT_FLOAT_EQ(h.cup->get_y(), c.cupY);
            // Textures are compared by pointer, so the expected one is requested by the same path
            // the hint uses.
            EXPECT_EQ(h.cup->texture, kel::ContentManager::instance().LoadTexture2D(
                                          std::string("store/textures/ui/hints/") + c.cupPicture, false));
        }
    }
    // The last case left the size at 1024 x 768, so it is reset before mode 1 is checked.
    setScreen(1280, 720);
    vdr::Hint& h = make();
    h.SetType(10);
    h.SetMedalMode(1);
    EXPECT_FALSE(h.cup->visible || h.clock->visible || h.label2->visible);
    EXPECT_TRUE(h.woodPanel->attached) << "title only: the plate frames the text";
    EXPECT_FLOAT_EQ(h.label1->get_y(), 0.4074f);
}

TEST_F(HintTest, TimeTextsShowMinutesAndSeconds)
{
    vdr::Hint& h = make();
    h.SetTimeText1(95000);
    // One hour, one minute and one second shows as 01:01: whole hours are dropped from the text.
    h.SetTimeText3(3600000 + 61000);
    EXPECT_EQ(std::u16string(h.label2->text), u"01:35");
    EXPECT_EQ(std::u16string(h.label3->text), u"01:01");
    // A data text with a percent sign is shown as it is, never read as a format.
    h.SetTextLiteral(u"100% Farm");
    EXPECT_EQ(std::u16string(h.label1->text), u"100% Farm");
}

} // namespace
