// HUD notifications: named records, their durations and FadeOut on the interface clock, arrows beside points
// and controls, entity anchors, and the one-at-a-time hint queue.
#include "HudFixture.h"

#include "gui/Image.h"
#include "gui/Label.h"
#include "gui/Window.h"
#include "world/Entity.h"

namespace {

using hud_test::HudFixture;

// The smallest entity that can be created: its update does nothing, so only the test decides how
// long it lives.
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
    // The repeated call with a name already in use must not add a second record.
    menu->AddControlArrow(0, "arrow", nullptr, pause, 2);
    ASSERT_EQ(menu->notifications.size(), 1u) << "one arrow per name";
    vdr::NotifyControl* arrow = menu->FindNotification("arrow");
    EXPECT_EQ(arrow->duration, 5000u);
    ASSERT_NE(arrow->arrow, nullptr);
    EXPECT_NE(arrow->arrow->texture, nullptr) << "the red arrow picture";
    kel::Rect target;
    pause->GetAbsoluteRect(target);
    EXPECT_FLOAT_EQ(arrow->arrow->get_x(), target.right) << "side 2 stands to the right, pointing left";
    // The arrow's top lies 32 pixels above the middle of the target's side; an arrow above a
    // control is shifted sideways by the same 32.
    EXPECT_FLOAT_EQ(arrow->arrow->get_y(), (target.top + target.bottom) / 2 - 32);

    float point[3] = {50, 20, 0};
    ASSERT_NE(menu->AddArrowAtPoint(point, 301, 0, "point"), nullptr);
    // With 0 in place of 301 there is no arrow to show and the call returns null.
    EXPECT_EQ(menu->AddArrowAtPoint(point, 0, 0, "none"), nullptr);
    // The anchor moves from x = 50 to x = -50, 100 units to the left of the point.
    EXPECT_FLOAT_EQ(menu->FindNotification("point")->anchor[0], -50.0f) << "to the left of a point right of 0";

    draw(2001);
    EXPECT_FALSE(menu->HasNotification("point")) << "2000 ms for an arrow beside a point";
    EXPECT_TRUE(menu->HasNotification("arrow"));
    // The three seconds count from this call: 2999 ms fall just short of them and 2 more pass
    // them.
    menu->FindNotification("arrow")->FadeOut();
    draw(2999);
    EXPECT_TRUE(menu->HasNotification("arrow"));
    draw(2);
    EXPECT_FALSE(menu->HasNotification("arrow"));
}

TEST_F(NotificationsTest, AnEntityArrowGoesWithItsEntityAndLeavesIt)
{
    // Held by a unique_ptr so that the test can destroy the entity while its record still exists.
    auto entity = std::make_unique<StandingEntity>();
    vdr::NotifyControl* record = menu->AddArrowWithHintAtEntity("cow", u"$hint", entity.get(), 0, 200, 80, 0);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(entity->attached.size(), 1u);
    draw(10000);
    EXPECT_TRUE(menu->HasNotification("cow")) << "no duration";
    menu->AddArrowWithHintAtEntity("dog", nullptr, entity.get(), 1, 0, 0, 0);
    menu->RemoveNotification("dog");
    // Only the attachment of "cow" is left, at once and without waiting for a frame.
    EXPECT_EQ(entity->attached.size(), 1u) << "a record that goes first detaches itself";
    // Destroying the entity clears the record's pointer but leaves the record until the next
    // update. That is why record may still be read on the next line, but no longer after the draw.
    entity.reset();
    EXPECT_EQ(record->entity, nullptr);
    draw(10);
    EXPECT_FALSE(menu->HasNotification("cow"));
}

TEST_F(NotificationsTest, QueuedHintsShowOneAtATimeAndSlideOut)
{
    // Hints of different kinds share one queue, so the second waits for the first although they
    // were added by different calls.
    menu->AddAchievementQueueHint("first", u"$a", 3);
    menu->AddNoIngredientsHint("second", 301, 303, nullptr);
    ASSERT_TRUE(menu->HasQueuedHint("second"));
    draw(10);
    EXPECT_TRUE(menu->FindQueuedHint("first")->active);
    EXPECT_FALSE(menu->FindQueuedHint("second")->active);
    // 3000 ms shown, then it slides out with the phase (capped at 9 ms a frame).
    draw(3001);
    // The bound of 100 frames, 1600 ms, turns a hint that never leaves into a failed check instead
    // of an endless loop.
    for (int i = 0; i < 100 && menu->HasQueuedHint("first"); ++i)
        draw(16);
    EXPECT_FALSE(menu->HasQueuedHint("first"));
    draw(10);
    EXPECT_TRUE(menu->FindQueuedHint("second")->active);
    // Clearing removes even the active hint immediately, with no slide out.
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
    // A frame of no length places the message, so that startY is its real starting height.
    draw(0);
    const float startY = fly->attached->get_y();
    draw(500);
    // Half a second at that speed is 50 pixels, and positions are fractions of the 720 pixel
    // height.
    EXPECT_NEAR(fly->attached->get_y(), startY - 50.0f / 720.0f, 1e-4f) << "100 px a second";
    // The fade is reckoned over 3000 ms although the message lives for 1000, so it is still about
    // two thirds opaque when it goes.
    EXPECT_NEAR(fly->attached->get_opacity(), 2500.0f / 3000.0f, 1e-4f);
    // 500 + 499 = 999 ms keeps it, and the next millisecond completes 1000 and removes it.
    draw(499);
    EXPECT_FALSE(menu->notifications.empty());
    draw(1);
    EXPECT_TRUE(menu->notifications.empty()) << "gone after 1000 ms";
}

} // namespace

namespace {

using hud_test::HudFixture;

class QueuedHintsTest : public HudFixture {
protected:
    // Frames of 16 ms until the named hint has left the queue (or a minute has passed).
    void runUntilGone(const std::string& name)
    {
        // Small steps are needed because the slide advances by a capped amount each frame, so one
        // long frame would not finish it. Reaching the bound of 4000 x 16 ms is not reported here;
        // the caller has to check the outcome.
        for (int i = 0; i < 4000 && menu->HasQueuedHint(name); ++i)
            draw(16);
    }
};

TEST_F(QueuedHintsTest, QueuedHintsKeepTheirOrderAndHoldTheirArrowsWhileTheyWait)
{
    kel::GUI::Control* coin = menu->hudControl("coin");
    // The arrows are made first and then handed to their hints, which from then on decide when
    // they show and when they go.
    vdr::NotifyControl* firstArrow = menu->AddArrowAtControl(0, "first_arrow", nullptr, coin, 3);
    vdr::NotifyControl* secondArrow = menu->AddArrowAtControl(0, "second_arrow", nullptr, coin, 2);
    menu->AddIconQueueHint("first", u"$money_low_popup", 400, firstArrow);
    menu->AddIconQueueHint("second", u"$money_low_popup", 301, secondArrow);
    ASSERT_EQ(menu->hintQueue.size(), 2u);
    EXPECT_EQ(menu->hintQueue.front()->name, "first") << "each keeps its own name";
    EXPECT_EQ(firstArrow->duration, 0u) << "the arrow lives as long as its hint";
    draw(10);
    EXPECT_TRUE(firstArrow->arrow->visible);
    EXPECT_FALSE(secondArrow->arrow->visible) << "hidden while its hint waits";
    EXPECT_FALSE(menu->FindQueuedHint("second")->attached->visible);
    // The hint sits in the HUD's top-right corner, in fractions of it.
    kel::GUI::Control* plate = menu->FindQueuedHint("first")->attached;
    EXPECT_FLOAT_EQ(plate->get_x(), 1.0f - plate->get_width());

    runUntilGone("first");
    // At this point the arrow is only marked as removed, so the pointer can still be read; after
    // the next draw it must not be used.
    EXPECT_TRUE(firstArrow->removed) << "removed with its hint";
    draw(10);
    EXPECT_FALSE(menu->HasNotification("first_arrow")) << "and deleted at the next update";
    EXPECT_TRUE(menu->FindQueuedHint("second")->active);
    EXPECT_TRUE(secondArrow->arrow->visible);
    EXPECT_TRUE(menu->FindQueuedHint("second")->attached->visible);
}

TEST_F(QueuedHintsTest, FadeOutTurnsALeavingHintBackFromWhereItIs)
{
    menu->AddAchievementQueueHint("hint", u"$a", 3);
    vdr::NotifyControl* hint = menu->FindQueuedHint("hint");
    const float h = hint->attached->get_height();
    // State 0 is the resting state after the slide in; its shown time has to run out before the
    // hint can leave.
    for (int i = 0; i < 400 && hint->state != 0; ++i)
        draw(16);
    ASSERT_EQ(hint->state, 0) << "slid in";
    draw(3001);
    // With the phase capped at 9 ms a frame, 40 frames give at most 360 ms of it, which should
    // catch the hint partway. The two checks on y below confirm that it is neither fully in nor
    // fully out.
    for (int i = 0; i < 40; ++i)
        draw(16);
    ASSERT_EQ(hint->state, 2) << "sliding out";
    const float y = hint->attached->get_y();
    ASSERT_LT(y, 0.0f);
    ASSERT_GT(y, -h);
    hint->FadeOut();
    EXPECT_EQ(hint->state, 4);
    // A frame of no length shows the first position after turning back, which must equal the last
    // one on the way out.
    draw(0);
    EXPECT_NEAR(hint->attached->get_y(), y, 1e-5f) << "no jump";
    draw(16);
    EXPECT_GT(hint->attached->get_y(), y) << "back in";
    // By now 16 + 2990 = 3006 ms have passed since FadeOut and the hint is still queued, so the
    // extra time does not simply run from the call.
    draw(2990);
    EXPECT_TRUE(menu->HasQueuedHint("hint")) << "3000 ms more";
}

TEST_F(QueuedHintsTest, WithTheFlagFalseArrowsStandStillAndScreenPointHintsTakeTheirDialogSizes)
{
    kel::GUI::Container* hud = menu->menus()->getWindow("gameplay")->getControl("hud")->GetContainer();
    ASSERT_NE(hud, nullptr);
    // The point is (400, 300). The arrow's top is 300 - 32 = 268 for each side, and side 3 puts
    // the arrow 64 pixels to the left, at 336. The 330 and 150 passed below do not show up in the
    // expected hint sizes.
    const struct {
        int32_t side;
        float arrowX, arrowY, hintX, width;
    } cases[] = {{1, 400, 268, 482, 300}, {2, 400, 268, 482, 200}, {3, 336, 268, 718, 300}};
    for (const auto& c : cases) {
        const std::string name = "point_" + std::to_string(c.side);
        vdr::NotifyControl* n = menu->AddHintAtScreenPoint(0, name, u"$a", c.side, 330, 150, 400, 300);
        ASSERT_NE(n->arrow, nullptr);
        // UpdateAll is called directly so that the test chooses the flag. After 300 ms an arrow
        // that still moved would have left its base point.
        for (int i = 0; i < 3; ++i) {
            platform::AdvanceManualClock(100);
            kel::Timer::instance().update();
            menu->UpdateAll(false);
        }
        EXPECT_FLOAT_EQ(n->arrow->get_x(), c.arrowX) << c.side;
        EXPECT_FLOAT_EQ(n->arrow->get_y(), c.arrowY) << c.side;
        ASSERT_NE(n->attached, nullptr);
        EXPECT_TRUE(n->attached->visible) << "shown only while the dialog holds the arrows";
        EXPECT_FLOAT_EQ(n->attached->get_x(), c.hintX) << c.side;
        EXPECT_FLOAT_EQ(n->attached->get_width(), c.width) << c.side;
        EXPECT_FLOAT_EQ(n->attached->get_height(), 100.0f);
        // The same record reacts to the flag alone: one update with true hides the hint that the
        // updates with false had shown.
        menu->UpdateAll(true);
        EXPECT_FALSE(n->attached->visible) << "hidden in play";
    }

    // At a control: the hint hides while the arrows stand still; above the target the arrow stays at the base point.
    kel::GUI::Control* coin = menu->hudControl("coin");
    vdr::NotifyControl* above = menu->AddArrowAtControl(0, "above", nullptr, coin, 1);
    kel::Rect r;
    coin->GetAbsoluteRect(r);
    // Both values of the flag must give the same place: centred over the control by the 32 and 64
    // pixels above its top. The 300 ms before each update give a moving arrow time to show itself.
    for (bool flag : {false, true, true}) {
        draw(300);
        menu->UpdateAll(flag);
        EXPECT_FLOAT_EQ(above->arrow->get_x(), (r.left + r.right) / 2 - 32);
        EXPECT_FLOAT_EQ(above->arrow->get_y(), r.top - 64) << "no bobbing above";
    }
}

} // namespace
