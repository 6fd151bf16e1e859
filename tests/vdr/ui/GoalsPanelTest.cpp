// The HUD's goals panel and combo meter over the real layout and skins: slot geometry and skins, short counts,
// bounces and their sounds, the finish sound, Reset, a sixth goal, and the combo meter's lit marks and font.
#include "HudFixture.h"
#include "LogCapture.h"

#include "graphics/GeometryQueue.h"
#include "gui/Font.h"
#include "gui/Image.h"
#include "gui/Skin.h"
#include "sound/Sound.h"
#include "ui/Combometer.h"
#include "ui/GoalsPanel.h"

#include <algorithm>

namespace {

using hud_test::HudFixture;

// Counts plays; reports itself playing until the test says the sound has ended.
class CountingSound : public kel::Sound {
public:
    void Play() override
    {
        ++plays;
        playing = true;
    }
    void PlayLooped() override { Play(); }
    int32_t GetDuration() override { return 0; }
    void Pause() override {}
    void Resume() override {}
    void PlayFadeOut() override {}
    void Stop() override { playing = false; }
    void SetVolume(float) override {}
    void SetReserved(float) override {}
    void SetPosition(float, float, float) override {}
    void SetVelocity(float, float, float) override {}
    bool IsPlaying() override { return playing; }
    int plays = 0;
    bool playing = false;
};

constexpr uint32_t kMoney = 400;

class GoalsPanelTest : public HudFixture {
protected:
    void SetUp() override
    {
        HudFixture::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        panel = dynamic_cast<vdr::GoalsPanel*>(find("panel-goals"));
        ASSERT_NE(panel, nullptr);
        panel->getSound = &get;
        panel->finishSound = &finish;
    }
    void TearDown() override
    {
        if (panel) {
            panel->getSound = nullptr;
            panel->finishSound = nullptr;
        }
        profile().goals.clear();
        HudFixture::TearDown();
    }
    void setGoals(std::vector<vdr::Goal> goals) { profile().goals = std::move(goals); }
    kel::GUI::SkinElement* element(const char* name)
    {
        kel::GUI::SkinContainer* skins = kel::ContentManager::instance().LoadSkin("store/gui/vdr.moss");
        kel::GUI::Skin* skin = skins ? skins->FindSkin(kel::GUI::CONTROL_PANEL, "goals") : nullptr;
        return skin ? skin->FindElement(name) : nullptr;
    }
    // Frames of 20 ms until the slot stops bouncing (at most two seconds).
    void settle(int slot)
    {
        for (int i = 0; i < 100 && panel->records[slot].bouncing; ++i)
            draw(20);
    }

    vdr::GoalsPanel* panel = nullptr;
    CountingSound get, finish;
};

TEST_F(GoalsPanelTest, ShortNumbersCutToWholeThousandsAndMillions)
{
    const struct {
        int32_t count;
        const char16_t* text;
    } rows[] = {{0, u"0"}, {999, u"999"}, {1000, u"1k"}, {1500, u"1k"}, {999999, u"999k"}, {1000000, u"1M"},
                {2000000, u"2M"}};
    kel::LocaleManager& locale = kel::LocaleManager::instance();
    ASSERT_TRUE(locale.Load());
    ASSERT_TRUE(locale.SetLanguage("English"));
    for (const auto& row : rows)
        EXPECT_EQ(vdr::FormatShortNumber(row.count), std::u16string(row.text)) << row.count;
}

TEST_F(GoalsPanelTest, SlotsStandInTheBottomRightCornerWithTheirSkins)
{
    setGoals({{false, kMoney, 500, 0}, {false, 1, 10, 0}, {false, 2, 10, 0}});
    draw(20);
    kel::Rect r{};
    panel->GetAbsoluteRect(r);
    EXPECT_NEAR(r.right - r.left, 375.0f, 1.0f);
    EXPECT_NEAR(r.bottom - r.top, 84.0f, 1.0f);
    EXPECT_NEAR(r.right, 1280.0f, 1.0f);
    EXPECT_NEAR(r.bottom, 720.0f, 1.0f);
    ASSERT_NE(element("panel-first"), nullptr);
    EXPECT_EQ(panel->parts[0].control->element, element("panel-first"));
    EXPECT_EQ(panel->parts[1].control->element, element("panel-second"));
    EXPECT_EQ(panel->parts[2].control->element, element("panel-third"));
    // The third part was placed last for the third slot: it starts 131 + 122 pixels right of the panel's left.
    panel->parts[2].control->GetAbsoluteRect(r);
    EXPECT_NEAR(r.left, 1280.0f - 375.0f + 253.0f, 1.0f);
    EXPECT_NEAR(r.right - r.left, 122.0f, 1.0f);

    // A fifth goal is drawn on the third part as well: it ends at the panel's right edge.
    setGoals({{false, kMoney, 500, 0}, {false, 1, 10, 0}, {false, 2, 10, 0}, {false, 3, 10, 0}, {false, 4, 10, 0}});
    draw(20);
    panel->parts[2].control->GetAbsoluteRect(r);
    EXPECT_NEAR(r.right, 1280.0f, 1.0f);
    panel->GetAbsoluteRect(r);
    EXPECT_NEAR(r.right - r.left, 131.0f + 4 * 122.0f, 1.0f);
}

TEST_F(GoalsPanelTest, ARiseBouncesOnceWithOneSoundAndTheFinishSoundsOnce)
{
    setGoals({{false, 1, 10, 0}});
    draw(20);
    EXPECT_EQ(get.plays, 0);
    EXPECT_FALSE(panel->records[0].bouncing);

    // Several rises inside one bounce: one bounce, one sound.
    profile().goals[0].current = 2;
    draw(20);
    EXPECT_TRUE(panel->records[0].bouncing);
    profile().goals[0].current = 3;
    draw(20);
    profile().goals[0].current = 4;
    draw(20);
    EXPECT_EQ(get.plays, 1);
    get.playing = false;
    settle(0);
    EXPECT_FALSE(panel->records[0].bouncing);
    draw(20);
    draw(20);
    EXPECT_FALSE(panel->records[0].bouncing);
    EXPECT_EQ(get.plays, 1);

    // A goal met while bouncing finishes the bounce; the finish sound plays once for the rest of the level.
    profile().goals[0].current = 6;
    draw(20);
    ASSERT_TRUE(panel->records[0].bouncing);
    profile().goals[0].current = 10;
    profile().goals[0].done = true;
    draw(20);
    EXPECT_TRUE(panel->records[0].bouncing);
    EXPECT_EQ(finish.plays, 1);
    finish.playing = false;
    for (int i = 0; i < 40; ++i)
        draw(20);
    EXPECT_FALSE(panel->records[0].bouncing);
    EXPECT_EQ(finish.plays, 1);
}

TEST_F(GoalsPanelTest, ResetBouncesAMoneyGoalAboveZeroOnceMore)
{
    setGoals({{false, kMoney, 5000, 200}});
    draw(20);
    draw(20);
    settle(0);
    EXPECT_EQ(get.plays, 1);
    get.playing = false;
    draw(20);
    EXPECT_EQ(get.plays, 1);

    panel->Reset();
    draw(20);
    EXPECT_TRUE(panel->records[0].bouncing);
    EXPECT_EQ(get.plays, 2);
    get.playing = false;
    settle(0);
    draw(20);
    EXPECT_EQ(get.plays, 2);

    // The HUD's reset after a level restart resets the panel too.
    ASSERT_EQ(panel->records[0].lastCount, 200);
    menu->Reset();
    EXPECT_EQ(panel->records[0].lastCount, 0);
}

TEST_F(GoalsPanelTest, ASixthGoalIsLoggedOnceAndNotDrawn)
{
    testing_support::LogCapture log;
    std::vector<vdr::Goal> goals;
    for (uint32_t i = 0; i < 6; ++i)
        goals.push_back({false, i + 1, 10, 5});
    setGoals(goals);
    draw(20);
    draw(20);
    draw(20);
    EXPECT_EQ(log.count("6 goals, only the first 5 are shown"), 1);
    for (int i = 0; i < vdr::GoalsPanel::kRecords; ++i)
        EXPECT_TRUE(panel->records[i].bouncing || panel->records[i].lastCount == 5) << i;
}

TEST_F(GoalsPanelTest, AMissingSkinIsLoggedAndTheCountsGo)
{
    testing_support::LogCapture log;
    vdr::GoalsPanel lone("lone", nullptr);
    lone.SetSkin(kel::ContentManager::instance().LoadSkin("store/gui/vdr.moss"), "no-such-skin");
    EXPECT_EQ(log.count("VDR::GoalsPanel::SetSkin() Skin 'no-such-skin' not found in container"), 1);
    EXPECT_EQ(lone.parts[0].control->element, nullptr);
}

// The combo meter drawn alone, upright in the middle of the screen, so each mark's label can be read back.
class CombometerTest : public HudFixture {
protected:
    void SetUp() override
    {
        HudFixture::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        meter = std::make_unique<vdr::Combometer>("meter", &root);
        meter->set_orientation(1);
        meter->set_x(0.5f);
        meter->set_y(0.2f);
        meter->set_width(0.03f);
        meter->set_height(0.6f);
        meter->SetSkin(kel::ContentManager::instance().LoadSkin("store/gui/vdr.moss"), "combometer");
        font = meter->body.control->element ? meter->body.control->element->GetState(0)->font : nullptr;
        ASSERT_NE(font, nullptr);
    }
    void TearDown() override
    {
        meter.reset();
        HudFixture::TearDown();
    }
    // The marks whose labels show the reached colour (strongly coloured; an unreached label is grey), from the top one (500) down, as a string of 0 and 1.
    std::string litMarks(uint8_t percent)
    {
        meter->SetPercent(percent);
        flat2D();
        meter->Draw();
        renderer->geometryQueue().flush();
        renderer->end2D();
        const renderer_test::Image image = readBack();
        std::string lit;
        for (int k = 0; k < 5; ++k) {
            meter->graduation->set_y(k / 5.0f - 0.04f);
            kel::Rect r{};
            meter->graduation->GetAbsoluteRect(r);
            int reached = 0;
            for (int y = static_cast<int>(r.top); y < static_cast<int>(r.top) + 20; ++y)
                for (int x = static_cast<int>(r.left) - 60; x < static_cast<int>(r.left) - 5; ++x) {
                    const uint32_t p = image.at(static_cast<unsigned>(x), static_cast<unsigned>(y));
                    const int c[3] = {static_cast<int>((p >> 16) & 0xFF), static_cast<int>((p >> 8) & 0xFF),
                                      static_cast<int>(p & 0xFF)};
                    if (std::max({c[0], c[1], c[2]}) - std::min({c[0], c[1], c[2]}) > 150)
                        ++reached;
                }
            lit += reached > 3 ? '1' : '0';
        }
        return lit;
    }

    struct Root : kel::GUI::ParentControl {
        void GetRect(kel::Rect& out) override { out = {0, 0, 1280, 720}; }
        const kel::Matrix4f* GetWorldMatrix() override { return nullptr; }
        const kel::Matrix4f* GetViewMatrix() override { return nullptr; }
        const kel::Matrix4f* GetProjectionMatrix() override { return nullptr; }
    } root;
    std::unique_ptr<vdr::Combometer> meter;
    kel::GUI::Font* font = nullptr;
};

TEST_F(CombometerTest, ReachedMarksStayLitWhileTheComboDrainsUntilEmpty)
{
    EXPECT_EQ(litMarks(0), "00000");
    EXPECT_EQ(litMarks(45), "00011");
    EXPECT_EQ(litMarks(30), "00011");
    EXPECT_EQ(litMarks(0), "00000");
    EXPECT_EQ(litMarks(100), "11111");
    EXPECT_EQ(litMarks(10), "11111");
    EXPECT_EQ(litMarks(0), "00000");
    EXPECT_EQ(litMarks(10), "00000");
    // The labels are drawn at 20; the font is left at 24 and opaque white.
    EXPECT_EQ(font->size, 24u);
    EXPECT_EQ(font->textColour, 0xFFFFFFFFu);
}

} // namespace
