// Reference pictures of the hint window's layout families and medal modes, and of the red arrow's four turns,
// at 1280 x 720 and on the narrow 1024 x 768 screen.
#include "PresenterFixture.h"

#include "gui/Image.h"
#include "ui/Hint.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

// A test fills the hints or images list, and expectPicture draws both over a flat colour, compares
// the result with a stored picture and empties the lists, so one test can take several pictures in
// turn. The hints and arrows share one bare window as parent, created when first needed. The test
// parameter is the screen size, which also becomes part of the picture's file name.
class HintPicturesTest : public presenter_test::PresenterFixture,
                         public ::testing::WithParamInterface<std::pair<unsigned, unsigned>> {
protected:
    unsigned screenWidth() const override { return GetParam().first; }
    unsigned screenHeight() const override { return GetParam().second; }
    // The hints go before the window they were built on. The profile is a singleton that outlives
    // the test, so the stock written by hand is zeroed for whatever runs next.
    void TearDown() override
    {
        hints.clear();
        screen.reset();
        vdr::ProfileManager& profile = vdr::ProfileManager::instance();
        profile.stock[301] = profile.stock[303] = profile.stock[5] = 0;
        profile.storageUsed = 0;
        PresenterFixture::TearDown();
    }

    // A hint of the layout type at a place of the screen (fractions), shown at once.
    vdr::Hint& hint(int32_t type, float x, float y)
    {
        if (!screen)
            screen = std::make_unique<kel::GUI::Window>("", nullptr);
        // The vector holds pointers, so a returned reference stays valid while more hints are
        // added. It ends when expectPicture clears the list.
        hints.push_back(std::make_unique<vdr::Hint>(screen.get()));
        vdr::Hint& h = *hints.back();
        h.SetType(type);
        // The place is set after the type, so it replaces any position the layout brought with it.
        h.set_x(x);
        h.set_y(y);
        h.Show(true);
        return h;
    }
    void expectPicture(const std::string& name)
    {
        flat2D(0xff406030);
        // Hints are drawn in the order they were added and images after them, so overlaps depend
        // on that order.
        for (auto& h : hints)
            h->Draw();
        for (auto& image : images)
            image->Draw();
        renderer_test::Image image = readBack();
        // The size keeps the references apart, as in hint_medals_1024x768.
        const std::string file = name + "_" + std::to_string(screenWidth()) + "x" + std::to_string(screenHeight());
        renderer_test::ExpectMatchesReference("../../../vdr/ui/reference/" + file, image);
        // A scene is opened again after the readback so that the test can go on to another
        // picture.
        device->BeginScene();
        hints.clear();
        images.clear();
    }

    std::unique_ptr<kel::GUI::Window> screen;
    std::vector<std::unique_ptr<vdr::Hint>> hints;
    std::vector<std::unique_ptr<kel::GUI::Image>> images;
};

TEST_P(HintPicturesTest, LayoutFamiliesAndMedalModes)
{
    // Production: two inputs (its own place on the screen), a text-only hint and a one-icon notice.
    vdr::Hint& production = hint(0, 0, 0);
    production.SetText(u"$buildings_no_ingradients_popup");
    production.SetIcon1(301);
    production.SetIcon2(303);
    production.SetIcon3(307);
    production.SetTimeText1(95000);
    hint(9, 0.02f, 0.02f).SetText(u"$map_button");
    vdr::Hint& notice = hint(14, 0.7f, 0.02f);
    notice.SetText(u"$money_low_popup");
    notice.SetIcon1(400);
    expectPicture("hint_production");

    // Two-row production beside the storage chart of a storage a third full.
    vdr::ProfileManager& profile = vdr::ProfileManager::instance();
    profile.storageCapacity = 60;
    profile.storageBonus = 0;
    profile.stock[301] = 6;
    profile.stock[303] = 10;
    profile.stock[5] = 4;
    profile.unitSize[301] = profile.unitSize[303] = profile.unitSize[5] = 1;
    // The stock is written directly, so the used space is set to match it: 6 + 10 + 4 = 20 units
    // of size 1, out of 60.
    profile.storageUsed = 20;
    vdr::Hint& rows = hint(1, 0, 0);
    rows.SetText(u"$farm_button");
    rows.SetIcon1(302);
    rows.SetIcon3(312);
    rows.SetTimeText1(30000);
    rows.SetTimeText3(45000);
    hint(2, 0.6f, 0.05f);
    expectPicture("hint_rows_and_storage");

    // The presets 3-8.
    const float columns[4] = {0.01f, 0.26f, 0.51f, 0.76f};
    for (int32_t type = 3; type <= 8; ++type) {
        // Types 3 to 6 fill the top row and 7 and 8 start the lower one: type 7 gives (7 - 3) % 4
        // = 0, so column 0.01 at height 0.52.
        vdr::Hint& h = hint(type, columns[(type - 3) % 4], type < 7 ? 0.02f : 0.52f);
        h.SetText(u"$farm_button");
        h.SetText2(u"$map_button");
        h.SetIcon1NoLayout(1);
        h.SetIcon2NoLayout(303);
        h.SetIcon3NoLayout(301);
    }
    expectPicture("hint_presets");

    // The level hint's medal modes and the text plate.
    for (int32_t mode = 0; mode <= 3; ++mode) {
        vdr::Hint& level = hint(10, 0.02f + 0.24f * mode, 0.1f);
        level.SetText(u"$map_button");
        level.SetMedalMode(mode);
        // 125000 ms is two minutes and five seconds. Mode 1 hides the clock and the time, so there
        // the value has no visible effect.
        level.SetTimeText1(125000);
    }
    vdr::Hint& plate = hint(12, 0, 0);
    // Absolute positioning makes the later 100 and 400 pixels, where the other hints here are
    // placed by fractions.
    plate.set_positioning(kel::GUI::POSITION_ABSOLUTE);
    plate.SetText(u"$description_31");
    plate.set_x(100);
    plate.set_y(400);
    vdr::Hint& pair = hint(15, 0.6f, 0.6f);
    pair.SetText(u"$buildings_no_ingradients_popup");
    pair.SetIcon1(301);
    pair.SetIcon3(303);
    expectPicture("hint_medals");
}

TEST_P(HintPicturesTest, TheRedArrowPointsRightDownLeftAndUp)
{
    // This test never calls hint(), which otherwise creates the window, so it does so itself.
    if (!screen)
        screen = std::make_unique<kel::GUI::Window>("", nullptr);
    for (int32_t turns = 0; turns < 4; ++turns) {
        images.push_back(std::make_unique<kel::GUI::Image>("", screen.get()));
        kel::GUI::Image& arrow = *images.back();
        arrow.SetImage(vdr::kNotifyArrowTexture);
        // The value counts quarter turns clockwise from an arrow pointing right: 1 is down, 2 left
        // and 3 up.
        arrow.SetRotation(turns);
        arrow.set_positioning(kel::GUI::POSITION_ABSOLUTE);
        // The arrows start at 100, 220, 340 and 460; at 64 pixels wide they leave 56 between
        // neighbours.
        arrow.set_x(100.0f + 120.0f * turns);
        arrow.set_y(100.0f);
        arrow.set_width(64);
        arrow.set_height(64);
    }
    expectPicture("arrows");
}

// Both tests run at both sizes, four runs in all, and each size needs its own reference pictures.
INSTANTIATE_TEST_SUITE_P(Screens, HintPicturesTest,
                         ::testing::Values(std::make_pair(1280u, 720u), std::make_pair(1024u, 768u)),
                         [](const ::testing::TestParamInfo<std::pair<unsigned, unsigned>>& info) {
                             // Test names may hold only letters, digits and underscores, so the
                             // size is joined with an x.
                             return std::to_string(info.param.first) + "x" + std::to_string(info.param.second);
                         });

} // namespace
