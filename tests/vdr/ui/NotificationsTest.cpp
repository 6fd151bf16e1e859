// HUD notifications: named records, their durations and FadeOut on the interface clock, arrows beside points
// and controls, entity anchors, and the one-at-a-time hint queue.
#include "HudFixture.h"

#include "gui/Image.h"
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
    EXPECT_FLOAT_EQ(arrow->arrow->get_x(), target.left - 64) << "side 2 stands to the left";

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
    menu->AddEntityHint("first", u"$a", 3);
    menu->AddNoIngredientsHint("second", 301, 303, nullptr);
    ASSERT_TRUE(menu->HasEntityNotification("second"));
    draw(10);
    EXPECT_TRUE(menu->FindEntityNotification("first")->active);
    EXPECT_FALSE(menu->FindEntityNotification("second")->active);
    // 3000 ms shown, then it slides out with the phase (capped at 9 ms a frame).
    draw(3001);
    for (int i = 0; i < 100 && menu->HasEntityNotification("first"); ++i)
        draw(16);
    EXPECT_FALSE(menu->HasEntityNotification("first"));
    draw(10);
    EXPECT_TRUE(menu->FindEntityNotification("second")->active);
    menu->ClearEntityNotifications();
    EXPECT_FALSE(menu->HasEntityNotification("second"));
}

TEST_F(NotificationsTest, AFlyMessageRisesAndGoesAfterOneSecond)
{
    float point[3] = {640, 400, 0};
    vdr::NotifyControl* fly = menu->AddFlyMessage(point, u"+25");
    ASSERT_NE(fly->attached, nullptr);
    draw(500);
    EXPECT_NEAR(fly->attached->get_y(), 350.0f / 720.0f, 1e-4f);
    draw(500);
    EXPECT_TRUE(menu->notifications.empty());
}

} // namespace
