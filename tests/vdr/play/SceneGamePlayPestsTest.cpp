// The level's walk over its moles and targets: payouts with fly messages, escapes that let the product vanish, events 4 and 5, the strike.
#include "../ui/HudFixture.h"

#include "LevelSceneSupport.h"
#include "gui/Label.h"
#include "gui/Window.h"
#include "play/SceneGamePlay.h"
#include "play/SceneMessage.h"
#include "resource/MOModel.h"
#include "ui/UINotifications.h"
#include "world/Item.h"
#include "world/Mole.h"
#include "world/Shooting.h"

#include <string>
#include <vector>

namespace {

using vdr::Mole;
using vdr::Shooting;

using Owner = level_test::QuietOwner;
using Events = level_test::RearmingEvents;

using Seen = std::vector<std::string>;

// Tests put moles and targets into the scene's list, bring them into a state by hand and call
// updateMolesAndTargets() themselves. The events arrive as the armed name followed by the reported
// value, so "4/0 3" is the trigger armed as 4/0 with the value 3.
class SceneGamePlayPestsTest : public hud_test::HudFixture {
protected:
    void SetUp() override
    {
        HudFixture::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        scene = level_test::PlayingFarm(owner, profile());
        hud = scene->getGameMenu();
        ASSERT_NE(hud, nullptr);
        profile().tutorialRunning = 0;
        // Group A (type 4): the id is the trigger's value; group C (type 5): any id, reported as the value.
        for (int32_t id = 0; id <= 3; ++id)
            arm("4/" + std::to_string(id), 4, id);
        arm("5", 5, 0);
        // This is the number the 4/0 event reports once the list has run empty, hence the 3 in the
        // expectations.
        scene->molesSpawned = 3;
    }
    void TearDown() override
    {
        scene.reset();
        HudFixture::TearDown();
    }
    // The name is free text that comes back in the recorded events. For type 4 the value passed
    // here picks which of its events the trigger answers.
    void arm(const std::string& name, uint32_t type, int32_t value)
    {
        scene->add(name, type, vdr::TRIGGER_OP_ALWAYS, value, kel::Variable(0));
        scene->setHandler(name, &events);
    }
    // A product lying at (x, y) in the scene and a mole of the armour holding it, in the list.
    Mole* moleWithProduct(uint32_t armour, float x, float y)
    {
        auto* item = new vdr::Item(301);
        scene->addItem(item);
        // Elements 12 and 13 of the matrix are the x and y of the translation.
        item->model->transform.m[12] = x;
        item->model->transform.m[13] = y;
        product = item;
        auto* mole = new Mole(armour);
        mole->setPickId(true, scene->nextPickId++);
        mole->setTargetItem(item);
        // The list takes over the mole. Once a walk has removed a dead one the returned pointer is
        // dangling, so tests read it only before that.
        scene->molesAndTargets.emplace_back(mole);
        return mole;
    }
    Shooting* addTarget(int32_t kind)
    {
        // The owl is the one kind here that gets a path name; the others are made with an empty
        // one.
        Shooting* t = Shooting::create(kind, kind == vdr::kShootOwl ? "game_village_owl_path" : "");
        scene->molesAndTargets.emplace_back(t);
        return t;
    }
    // Picks out the fly messages, as arrows and other kinds share the list. The pointers are
    // borrowed and last as long as their notifications.
    std::vector<vdr::NotifyControl*> flyMessages() const
    {
        std::vector<vdr::NotifyControl*> out;
        for (const auto& n : hud->notifications)
            if (n->kind == vdr::NOTIFY_FLY_MESSAGE)
                out.push_back(n.get());
        return out;
    }
    // Gives an empty text if the window, the label or its text is missing, so the comparison fails
    // instead of the test crashing.
    static std::u16string textOf(const vdr::NotifyControl& n)
    {
        // The fly message is a copy of its template window, its text in the label "count".
        auto* window = dynamic_cast<kel::GUI::Window*>(n.attached);
        auto* count = window ? dynamic_cast<kel::GUI::Label*>(window->getControl("count")) : nullptr;
        return count && count->text ? std::u16string(count->text) : std::u16string();
    }

    Owner owner;
    Events events;
    std::unique_ptr<vdr::SceneGamePlay> scene;
    vdr::GameMenu* hud = nullptr;
    vdr::Item* product = nullptr;
};

TEST_F(SceneGamePlayPestsTest, ABeatenMolePaysByItsArmourWithAFlyMessageAndDropsItsProduct)
{
    struct Row {
        uint32_t armour;
        uint32_t pay;
        const char16_t* text;
    };
    for (const Row& row : {Row{0, 20, u"+20"}, Row{1, 35, u"+35"}, Row{2, 50, u"+50"}}) {
        SCOPED_TRACE(row.armour);
        Mole* mole = moleWithProduct(row.armour, 250, 120);
        // Sets up by hand what a beaten mole looks like: no hits left, state kBeaten, then die().
        // The walk reads that state to tell a payout from an escape.
        mole->hitsLeft[row.armour] = 0;
        mole->state = Mole::kBeaten;
        // Ten units beside the product at 250, so the checks can tell that the message is anchored
        // at the mole and the product stays where it lay.
        mole->position = {240, 120, 0};
        mole->die();
        const uint32_t money = profile().getMoney();
        // Drops the previous row's message, so exactly one must be found after the walk.
        hud->notifications.clear();
        scene->updateMolesAndTargets();
        EXPECT_TRUE(scene->molesAndTargets.empty());
        EXPECT_EQ(profile().getMoney(), money + row.pay);
        const std::vector<vdr::NotifyControl*> fly = flyMessages();
        ASSERT_EQ(fly.size(), 1u);
        EXPECT_EQ(textOf(*fly[0]), std::u16string(row.text));
        EXPECT_FLOAT_EQ(fly[0]->anchor[0], 240.0f);
        EXPECT_FLOAT_EQ(fly[0]->anchor[1], 120.0f);
        // The payout event comes first. The 4/0 follows because this was the last entry in the
        // list.
        EXPECT_EQ(events.take(), (Seen{"4/2 0", "4/0 3"}));
        // The product is on the ground again where it lay, tied to no mole.
        EXPECT_EQ(product->holder, nullptr);
        EXPECT_FALSE(product->held);
        EXPECT_FLOAT_EQ(product->model->transform.m[12], 250.0f);
        EXPECT_EQ(product->state, vdr::Item::kLying);
    }
}

TEST_F(SceneGamePlayPestsTest, AnEscapedMoleLetsItsProductVanishWhereItLies)
{
    Mole* mole = moleWithProduct(1, -80, 40);
    // The same route as the beaten mole, with only the state changed: no money, no message, and
    // event 4/3 in place of 4/2.
    mole->state = Mole::kEscaped;
    mole->die();
    const uint32_t money = profile().getMoney();
    scene->updateMolesAndTargets();
    EXPECT_EQ(profile().getMoney(), money);
    EXPECT_TRUE(flyMessages().empty());
    EXPECT_EQ(events.take(), (Seen{"4/3 0", "4/0 3"}));
    EXPECT_EQ(product->holder, nullptr) << "the deleted mole leaves no link";
    EXPECT_EQ(product->endReason, vdr::Item::kCarriedOff);
    // The product ends as carried off but does not travel: its target is the very place where it
    // lay, and it can no longer be picked up.
    EXPECT_TRUE(product->vanishInPlace);
    EXPECT_FLOAT_EQ(product->target.x, -80.0f);
    EXPECT_FLOAT_EQ(product->target.y, 40.0f);
    EXPECT_FALSE(product->pickable);
}

// Armour 1 takes three strikes. The first two leave hits and fire 4/1, the third brings the count
// to 0 without an event, and a fourth on the beaten mole fires nothing either.
TEST_F(SceneGamePlayPestsTest, StrikesThatLeaveHitsRaiseTheHammerAndFire4Slash1)
{
    Mole* mole = moleWithProduct(1, 0, 0);
    const float combo = scene->comboPoints;
    scene->hitMole(mole);
    EXPECT_EQ(scene->cursorMode, 2);
    EXPECT_EQ(scene->cursorModeTime, kel::Timer::instance().clocks[kel::Timer::CLOCK_GAME].time);
    EXPECT_FLOAT_EQ(scene->comboPoints, combo + 1.0f);
    scene->hitMole(mole);
    EXPECT_EQ(events.take(), (Seen{"4/1 0", "4/1 0"}));
    scene->hitMole(mole);
    EXPECT_EQ(mole->hits(), 0u);
    EXPECT_TRUE(events.take().empty()) << "the last hit is not one with hits to go";
    scene->hitMole(mole);
    EXPECT_TRUE(events.take().empty());
}

TEST_F(SceneGamePlayPestsTest, TheLivingThinkUnlessTheGameIsFrozen)
{
    Mole* mole = moleWithProduct(0, 0, 0);
    // The status is written straight onto the stack. A paused walk must leave the mole in
    // kCreated, while a single walk in play takes it on to kComingUp.
    scene->statusStack.back() = vdr::GAME_STATUS_PAUSE;
    scene->updateMolesAndTargets();
    EXPECT_EQ(mole->state, Mole::kCreated);
    scene->statusStack.back() = vdr::GAME_STATUS_PLAY;
    scene->updateMolesAndTargets();
    EXPECT_EQ(mole->state, Mole::kComingUp);
    EXPECT_EQ(scene->molesAndTargets.size(), 1u);
    // The mole is still in the list, so not even the 4/0 of an empty list may fire.
    EXPECT_TRUE(events.take().empty());
}

TEST_F(SceneGamePlayPestsTest, ADeadTargetFiresEvent5WithItsNumber)
{
    // The owl is 13; the others from 14 in kind order, skipping the owl's place.
    const int32_t ids[13] = {14, 15, 16, 17, 18, 19, 20, 21, 13, 22, 23, 24, 25};
    // The table is indexed by kind. Kind 7 gives 21, the owl at index 8 gives 13, and kind 9 goes
    // on with 22, so the owl uses up no number of the others.
    for (int32_t kind = 0; kind <= 12; ++kind) {
        SCOPED_TRACE(kind);
        addTarget(kind)->die();
        scene->updateMolesAndTargets();
        // Each target is alone in the list, so its removal also brings the 4/0 every time.
        EXPECT_EQ(events.take(), (Seen{"5 " + std::to_string(ids[kind]), "4/0 3"}));
    }
    EXPECT_TRUE(scene->molesAndTargets.empty());
}

TEST_F(SceneGamePlayPestsTest, ATargetClickedTwiceDiesOnceWhenItsEffectEnds)
{
    Shooting* bird = addTarget(vdr::kShootBird);
    // The second click lands while the first one's effect is still to play. It must neither end
    // the target early nor report it again, which the single event 5 at the end confirms.
    bird->onClick();
    bird->onClick();
    int frames = 0;
    // The limit of 300 frames ends the loop if the target never dies; the events expected below
    // are then missing.
    while (!scene->molesAndTargets.empty() && frames < 300) {
        draw(33);
        scene->updateMolesAndTargets();
        for (auto& entity : scene->molesAndTargets)
            entity->update(0);
        ++frames;
    }
    EXPECT_GT(frames, 2) << "not before the effect has played";
    EXPECT_EQ(events.take(), (Seen{"5 14", "4/0 3"}));
}

} // namespace
