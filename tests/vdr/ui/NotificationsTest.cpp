// HUD notifications: named records, their durations and FadeOut on the interface clock, arrows beside points
// and controls, entity anchors, and the one-at-a-time hint queue.
#include "HudFixture.h"

#include "gui/Image.h"
#include "gui/Label.h"
#include "gui/Window.h"
#include "world/Entity.h"

namespace {

using hud_test::HudFixture;

class StandingEntity : public vdr::Entity {
public:
    StandingEntity() : vdr::Entity(vdr::kEntityCreature) {}
    void update(uint32_t) override {}
};

class NotificationsTest : public HudFixture {};

TEST_F(NotificationsTest, RecordsExpireByTheirDurationAndFadeOutKeepsOneThreeSecondsMore)
{
    kel::GUI::Control* pause = vdr::FindControl(menu->menus()->getWindow("gameplay"), "button-pause");
    menu->AddControlArrow(0, "arrow", nullptr, pause, 2);
    menu->AddControlArrow(0, "arrow", nullptr, pause, 2);
    ASSERT_EQ(menu->notifications.size(), 1u) << "one arrow per name";
    vdr::NotifyControl* arrow = menu->FindNotification("arrow");
    EXPECT_EQ(arrow->duration, 5000u);
    ASSERT_NE(arrow->arrow, nullptr);
    EXPECT_NE(arrow->arrow->texture, nullptr) << "the red arrow picture";
    kel::Rect target;
    pause->GetAbsoluteRect(target);
    EXPECT_FLOAT_EQ(arrow->arrow->get_x(), target.right) << "side 2 stands to the right, pointing left";
    EXPECT_FLOAT_EQ(arrow->arrow->get_y(), (target.top + target.bottom) / 2 - 32);

    float point[3] = {50, 20, 0};
    ASSERT_NE(menu->AddArrowAtPoint(point, 301, 0, "point"), nullptr);
    EXPECT_EQ(menu->AddArrowAtPoint(point, 0, 0, "none"), nullptr);
    EXPECT_FLOAT_EQ(menu->FindNotification("point")->anchor[0], -50.0f) << "to the left of a point right of 0";

    draw(2001);
    EXPECT_FALSE(menu->HasNotification("point")) << "2000 ms for an arrow beside a point";
    EXPECT_TRUE(menu->HasNotification("arrow"));
    menu->FindNotification("arrow")->FadeOut();
    draw(2999);
    EXPECT_TRUE(menu->HasNotification("arrow"));
    draw(2);
    EXPECT_FALSE(menu->HasNotification("arrow"));
}

TEST_F(NotificationsTest, AnEntityArrowGoesWithItsEntityAndLeavesIt)
{
    auto entity = std::make_unique<StandingEntity>();
    vdr::NotifyControl* record = menu->AddArrowWithHintAtEntity("cow", u"$hint", entity.get(), 0, 200, 80, 0);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(entity->attached.size(), 1u);
    draw(10000);
    EXPECT_TRUE(menu->HasNotification("cow")) << "no duration";
    menu->AddArrowWithHintAtEntity("dog", nullptr, entity.get(), 1, 0, 0, 0);
    menu->RemoveNotification("dog");
    EXPECT_EQ(entity->attached.size(), 1u) << "a record that goes first detaches itself";
    entity.reset();
    EXPECT_EQ(record->entity, nullptr);
    draw(10);
    EXPECT_FALSE(menu->HasNotification("cow"));
}

TEST_F(NotificationsTest, QueuedHintsShowOneAtATimeAndSlideOut)
{
    menu->AddAchievementQueueHint("first", u"$a", 3);
    menu->AddNoIngredientsHint("second", 301, 303, nullptr);
    ASSERT_TRUE(menu->HasQueuedHint("second"));
    draw(10);
    EXPECT_TRUE(menu->FindQueuedHint("first")->active);
    EXPECT_FALSE(menu->FindQueuedHint("second")->active);
    // 3000 ms shown, then it slides out with the phase (capped at 9 ms a frame).
    draw(3001);
    for (int i = 0; i < 100 && menu->HasQueuedHint("first"); ++i)
        draw(16);
    EXPECT_FALSE(menu->HasQueuedHint("first"));
    draw(10);
    EXPECT_TRUE(menu->FindQueuedHint("second")->active);
    menu->ClearQueuedHints();
    EXPECT_FALSE(menu->HasQueuedHint("second"));
}

TEST_F(NotificationsTest, AFlyMessageRisesAndGoesAfterOneSecond)
{
    float point[3] = {0, 0, 0};
    vdr::NotifyControl* fly = menu->AddFlyMessage(point, u"+25");
    ASSERT_NE(fly->attached, nullptr);
    EXPECT_STREQ(fly->attached->name, "message") << "the window of the fly message template";
    auto* count = dynamic_cast<kel::GUI::Label*>(dynamic_cast<kel::GUI::Window*>(fly->attached)->getControl("count"));
    ASSERT_NE(count, nullptr);
    EXPECT_EQ(std::u16string(count->text), u"+25");
    draw(0);
    const float startY = fly->attached->get_y();
    draw(500);
    EXPECT_NEAR(fly->attached->get_y(), startY - 50.0f / 720.0f, 1e-4f) << "100 px a second";
    EXPECT_NEAR(fly->attached->get_opacity(), 2500.0f / 3000.0f, 1e-4f);
    draw(499);
    EXPECT_FALSE(menu->notifications.empty());
    draw(1);
    EXPECT_TRUE(menu->notifications.empty()) << "gone after 1000 ms";
}

} // namespace
