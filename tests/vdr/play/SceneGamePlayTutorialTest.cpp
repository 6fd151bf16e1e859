// The level's tutorial commands on a real scene and HUD: arrows by target code, the focus circle, the combometer,
// medal times, shops, presses on the player's behalf and the HUD's events and exit.
#include "../ui/HudFixture.h"

#include "LevelSceneSupport.h"
#include "gui/Image.h"
#include "play/SceneGamePlay.h"
#include "ui/Hint.h"
#include "ui/UINotifications.h"
#include "world/Building.h"
#include "world/Creature.h"
#include "world/Mole.h"
#include "world/Shooting.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

using Owner = level_test::QuietOwner;

// Each fired trigger as "name data1" plus the status the scene had at that moment.
struct StatusRecorder : vdr::ITriggerHandler {
    explicit StatusRecorder(vdr::SceneGamePlay& s) : scene(s) {}
    void onTrigger(vdr::TriggerRecord& record) override
    {
        // data1 holds either a text or a number. Both are turned into text, so one list can be
        // compared with literals such as "sell 0" or "click coin".
        std::string value = record.data1.type() == kel::Variable::TYPE_STRING ? record.data1.getString()
                                                                              : std::to_string(record.data1.getInt());
        seen.push_back(record.name + " " + value);
        statuses.push_back(scene.getStatus());
        // The handler clears the mark itself once the event is noted, so the record does not leave
        // here still marked as fired.
        record.fired = false;
    }
    // Held by reference, so the recorder must not be used after its scene is gone. The fixture
    // keeps the scene until TearDown, which runs after the test body and its local recorder have
    // ended.
    vdr::SceneGamePlay& scene;
    std::vector<std::string> seen;
    std::vector<vdr::GameStatus> statuses;
};

class SceneGamePlayTutorialTest : public hud_test::HudFixture {
protected:
    void SetUp() override
    {
        HudFixture::SetUp();
        // A fatal assertion inside the base SetUp returns from that function alone. Without this
        // check the scene would be built on a half-made HUD.
        ASSERT_FALSE(HasFatalFailure());
        scene = std::make_unique<vdr::SceneGamePlay>(&owner, vdr::kLocationPlayerFarm, profile());
        // The top of the status stack is overwritten directly, so the tests start in play without
        // running the code of a status change.
        scene->statusStack.back() = vdr::GAME_STATUS_PLAY;
        hud = scene->getGameMenu();
        ASSERT_NE(hud, nullptr);
        hud->ShowHud(true);
    }
    // The scene goes first, while the HUD and the profile it was built on still stand. After the
    // reset the hud pointer must not be used.
    void TearDown() override
    {
        scene.reset();
        HudFixture::TearDown();
    }
    // The scene takes the building over and nothing here deletes it. The returned pointer is for
    // comparing, and should not be followed once scene->buildings has been cleared.
    vdr::Building* building(int32_t uid, int place)
    {
        auto* b = new vdr::Building(uid, 1, place);
        scene->addBuilding(b);
        return b;
    }
    // The mole goes straight into the scene's list, which owns it from then on. No spawn step
    // runs, so a test that needs a certain state sets it by hand.
    vdr::Mole* mole(uint32_t armour, float x, float y)
    {
        auto* m = new vdr::Mole(armour);
        m->position = {x, y, 0.0f};
        scene->molesAndTargets.emplace_back(m);
        return m;
    }
    // The result is null when no notification has this name, so the tests assert hasArrow or a
    // non-null pointer before they read fields.
    vdr::NotifyControl* arrow(const char* name) { return hud->FindNotification(name); }

    // Declared before the scene because the scene is given its address: members are destroyed in
    // reverse order, so the owner outlives it.
    Owner owner;
    std::unique_ptr<vdr::SceneGamePlay> scene;
    vdr::GameMenu* hud = nullptr;
};

// addArrow turns a target code into a notification stored in the HUD under the given name. The
// checks therefore read the notification's fields, not anything drawn.
TEST_F(SceneGamePlayTutorialTest, ArrowsByTargetCode)
{
    // One arrow per name until it is removed.
    scene->addArrow("a", nullptr, 1000, 330, 150, false);
    // A second call under a name in use is dropped, so the count below stays at 1.
    scene->addArrow("a", nullptr, 1000, 330, 150, false);
    EXPECT_EQ(hud->notifications.size(), 1u);
    EXPECT_TRUE(scene->hasArrow("a"));
    scene->removeArrow("a");
    EXPECT_FALSE(scene->hasArrow("a"));
    scene->addArrow("a", nullptr, 1000, 330, 150, false);
    EXPECT_TRUE(scene->hasArrow("a"));
    // Unlike removeArrow, this empties the whole list. The cases below rely on it: a leftover
    // "storage" arrow would turn the next addArrow of that name into a no-op.
    scene->clearHints();
    EXPECT_TRUE(hud->notifications.empty());

    // Buildings of type base 105 by their place: 7 has no row, 2 points from the right, 5 from the left.
    vdr::Building* atSeven = building(106, 7);
    // The building is present and its uid 106 answers to code 105, so its place is what keeps the
    // arrow away.
    scene->addArrow("storage", nullptr, 105, 200, 100, true);
    EXPECT_FALSE(scene->hasArrow("storage"));
    // The building at place 7 has to go, otherwise the search could stop at it and not reach the
    // one at place 2.
    scene->buildings.clear();
    vdr::Building* atTwo = building(106, 2);
    scene->addArrow("storage", nullptr, 105, 200, 100, true);
    ASSERT_TRUE(scene->hasArrow("storage"));
    // The arrow is tied to the building object itself, while the mole arrows below are tied to a
    // point.
    EXPECT_EQ(arrow("storage")->entity, atTwo);
    EXPECT_EQ(arrow("storage")->direction, 3);
    EXPECT_EQ(arrow("storage")->hintWidth, 200);
    EXPECT_EQ(arrow("storage")->dropFlag, 1);
    scene->clearHints();
    scene->buildings.clear();
    building(106, 5);
    scene->addArrow("storage", nullptr, 105, 200, 100, false);
    ASSERT_TRUE(scene->hasArrow("storage"));
    EXPECT_EQ(arrow("storage")->direction, 2);
    (void)atSeven;

    // Code 10 is a mole with armour 1, not a creature of kind 10.
    scene->creatures.emplace_back(new vdr::Creature(2));
    // The two moles stand on different sides, so the anchor's x tells which one was picked: code
    // 10 gives -300 and direction 3, code 11 gives 10 and direction 2.
    mole(vdr::Mole::kHelmet, 10.0f, 10.0f);
    mole(vdr::Mole::kBucket, -300.0f, 40.0f);
    scene->addArrow("mole", nullptr, 10, 330, 150, false);
    ASSERT_TRUE(scene->hasArrow("mole"));
    EXPECT_EQ(arrow("mole")->kind, vdr::NOTIFY_ARROW_HINT_AT_POINT);
    EXPECT_FLOAT_EQ(arrow("mole")->anchor[0], -300.0f);
    EXPECT_EQ(arrow("mole")->direction, 3) << "left of the middle";
    scene->addArrow("mole2", nullptr, 11, 330, 150, false);
    ASSERT_TRUE(scene->hasArrow("mole2"));
    EXPECT_FLOAT_EQ(arrow("mole2")->anchor[0], 10.0f);
    EXPECT_EQ(arrow("mole2")->direction, 2);
    // By the same row of codes 12 asks for armour 0, and the list holds just a helmet and a
    // bucket.
    scene->addArrow("mole0", nullptr, 12, 330, 150, false);
    EXPECT_FALSE(scene->hasArrow("mole0")) << "no mole without armour";
    scene->addArrow("cow", nullptr, 2, 330, 150, false);
    ASSERT_TRUE(scene->hasArrow("cow"));
    EXPECT_EQ(arrow("cow")->entity, scene->creatures.front().get());
    EXPECT_EQ(arrow("cow")->direction, 3);

    // 1010 starts the focus circle on the chicken button and puts a HUD arrow right of it.
    EXPECT_EQ(scene->focusState, 0);
    scene->addArrow("chicken", u"$tutorial_1_1", 1010, 330, 150, false);
    vdr::NotifyControl* chicken = arrow("chicken");
    ASSERT_NE(chicken, nullptr);
    EXPECT_EQ(scene->focusState, 1);
    kel::Rect r;
    hud->hudControl("buy-chicken")->GetAbsoluteRect(r);
    // The circle is centred on the button and sized by its width: a button from 100 to 160 gives
    // centre 130 and size 300.
    EXPECT_FLOAT_EQ(scene->focusTargetCentre[0], (r.left + r.right) / 2);
    EXPECT_FLOAT_EQ(scene->focusTargetSize, 5.0f * (r.right - r.left));
    EXPECT_EQ(chicken->kind, vdr::NOTIFY_ARROW_AT_SCREEN_POINT);
    EXPECT_EQ(chicken->side, 2);
    EXPECT_FLOAT_EQ(chicken->anchor[0], r.right);
    // 32 is half of the arrow's 64, which brings its middle level with the button's. A button from
    // 600 to 700 gives 650 - 32 = 618.
    EXPECT_FLOAT_EQ(chicken->anchor[1], (r.top + r.bottom) / 2 - 32);
    ASSERT_NE(chicken->arrow, nullptr);
    EXPECT_EQ(chicken->arrow->get_width(), 64.0f);
    EXPECT_EQ(chicken->arrow->cornerUV[0][0], 1.0f) << "two quarter turns";
    EXPECT_EQ(chicken->arrow->cornerUV[0][1], 0.0f);
    auto* hint = dynamic_cast<vdr::Hint*>(chicken->attached);
    ASSERT_NE(hint, nullptr);
    EXPECT_EQ(hint->GetType(), 11);
    EXPECT_EQ(chicken->hintWidth, 330);

    // 1030 in the shop: the arrow without hint, the text in a notification of its own.
    hud->ShowShop(2);
    scene->addArrow("close", u"$tutorial_2_1", 1030, 330, 150, false);
    ASSERT_TRUE(scene->hasArrow("close"));
    EXPECT_EQ(arrow("close")->attached, nullptr);
    // The text entry has a fixed name, not one made from "close", and its own size of 400 by 120
    // in place of the 330 by 150 passed in.
    vdr::NotifyControl* text = arrow("tut2_arrow17_text");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->arrow, nullptr);
    EXPECT_NE(text->attached, nullptr);
    EXPECT_EQ(text->hintWidth, 400);
    EXPECT_EQ(text->hintHeight, 120);
    // Removal goes by exact name, so whoever removes the arrow must remove the text as well or
    // call clearHints.
    scene->removeArrow("close");
    EXPECT_TRUE(scene->hasArrow("tut2_arrow17_text")) << "a separate entry";
    scene->addArrow("send", nullptr, 1031, 330, 150, false);
    EXPECT_TRUE(scene->hasArrow("send"));
    EXPECT_FALSE(scene->hasArrow("tut2_arrow46_text")) << "no text, no second entry";

    // Codes without a row, and codes whose object is absent, add nothing.
    const size_t before = hud->notifications.size();
    // Each code gets a name of its own, so the rule of one arrow per name cannot be the reason why
    // nothing is added.
    for (int32_t code : {0, 4, 8, 9, 14, 16, 18, 99, 101, 185, 201, 303, 1002, 1012, 1303, 5000, -1})
        scene->addArrow("none_" + std::to_string(code), nullptr, code, 330, 150, false);
    EXPECT_EQ(hud->notifications.size(), before);
}

TEST_F(SceneGamePlayTutorialTest, FocusComboTimesAndShops)
{
    scene->hideFocusCircle();
    EXPECT_EQ(scene->focusState, 0) << "nothing shows, nothing fades";
    // The circle has just been started when it is hidden: the fade begins at once and does not
    // wait for the circle to arrive.
    scene->startFocusCircle(10, 10, 100, 300);
    scene->hideFocusCircle();
    EXPECT_EQ(scene->focusState, 6);
    EXPECT_EQ(scene->focusDuration, 1000u);

    // The limit is unsigned, so a negative argument is cut to 0. Stored as it is, -5 would wrap to
    // a huge limit.
    scene->setComboLimit(-5);
    EXPECT_EQ(scene->comboLimit, 0u);
    scene->setComboLimit(19);
    EXPECT_EQ(scene->comboLimit, 19u);
    // A new highest value raises the peak along with the value.
    scene->setComboValue(12);
    EXPECT_EQ(scene->comboValue, 12.0f);
    EXPECT_EQ(scene->comboPeak, 12.0f);
    scene->freezeCombo(true);
    EXPECT_TRUE(scene->comboFrozen);

    scene->goldTime = 60000;
    scene->silverTime = 90000;
    // Both limits move by the same amount, so the gap of 30000 between gold and silver is kept.
    scene->addTime(5000);
    EXPECT_EQ(scene->goldTime, 65000u);
    EXPECT_EQ(scene->silverTime, 95000u);

    StatusRecorder events(*scene);
    for (const char* name : {"sell", "buy"}) {
        // The last argument is the value the recorder prints, hence "sell 0" below. The two
        // triggers differ in the fourth argument, 0 for sell and 1 for buy.
        scene->add(name, 8, vdr::TRIGGER_OP_EQUAL, std::strcmp(name, "sell") == 0 ? 0 : 1, kel::Variable(0));
        scene->setHandler(name, &events);
    }
    // One order in each list shows which of them a shop empties: mode 1 clears the truck's, mode 2
    // the plane's, and neither touches the other.
    profile().orders[vdr::ProfileManager::kTruck].push_back({});
    profile().orders[vdr::ProfileManager::kPlane].push_back({});
    scene->openShop(1);
    EXPECT_TRUE(profile().orders[vdr::ProfileManager::kTruck].empty());
    EXPECT_FALSE(profile().orders[vdr::ProfileManager::kPlane].empty());
    EXPECT_EQ(scene->getStatus(), vdr::GAME_STATUS_SHOP_SELL);
    EXPECT_EQ(events.seen, (std::vector<std::string>{"sell 0"}));
    scene->openShop(2);
    EXPECT_TRUE(profile().orders[vdr::ProfileManager::kPlane].empty());
    EXPECT_EQ(scene->getStatus(), vdr::GAME_STATUS_SHOP_BUY);
    scene->closeShop();
    EXPECT_EQ(scene->getStatus(), vdr::GAME_STATUS_SHOP_SELL_CLOSE) << "whatever the mode";
    scene->openShop(0);
    EXPECT_EQ(scene->getStatus(), vdr::GAME_STATUS_SHOP_STORAGE);
    // Mode 3 has no shop: the status stays as mode 0 left it, and no further event is recorded.
    scene->openShop(3);
    EXPECT_EQ(scene->getStatus(), vdr::GAME_STATUS_SHOP_STORAGE);
    EXPECT_EQ(events.seen.size(), 2u);

    scene->lockCamera(true);
    EXPECT_TRUE(scene->cameraLocked);
    EXPECT_EQ(scene->cameraLockOwner, 2);
    // The lock remembers who set it, here owner 2. A release from the status side is ignored while
    // that owner holds it, and lockCamera(false) ends it.
    scene->setStatusCameraLock(false);
    EXPECT_TRUE(scene->cameraLocked) << "the game status does not release the tutorial's lock";
    scene->lockCamera(false);
    EXPECT_FALSE(scene->cameraLocked);

    scene->savedStatusValid = true;
    scene->savedStatus = vdr::GAME_STATUS_TUTORIAL_DIALOG;
    // Called through the interface, so this also checks that ITutorial's method reaches the
    // scene's own flag.
    static_cast<vdr::ITutorial&>(*scene).clearSavedStatus();
    EXPECT_FALSE(scene->savedStatusValid);
}

TEST_F(SceneGamePlayTutorialTest, ABeatenMoleWaitingForTheSweepIsNotStruckAgain)
{
    // Struck again, it would leave as escaped: no pay and no "beaten" event for the tutorial's wait.
    vdr::Mole* beaten = mole(vdr::Mole::kNoArmour, 0, 0);
    // State and hits are set by hand to the moment after the last strike, with the mole still in
    // the scene's list where both calls can find it.
    beaten->state = vdr::Mole::kBeaten;
    beaten->hitsLeft[vdr::Mole::kNoArmour] = 0;
    beaten->die();
    scene->hitMolesOnce();
    scene->hitMolesFiveTimes();
    EXPECT_EQ(beaten->state, vdr::Mole::kBeaten);
}

TEST_F(SceneGamePlayTutorialTest, AMoleGoingDownBeatenIsNotStruckAgain)
{
    // Struck again, it would play its going-down once more: presses of "do it for me" at the pace of that clip
    // would hold it up, and the tutorial's wait for a beaten mole, for ever.
    vdr::Mole* m = mole(vdr::Mole::kNoArmour, 0, 0);
    m->state = vdr::Mole::kIdling;
    // Strikes four and five of this same call already meet a leaving mole, so the guard has to
    // hold within one call and not just between calls.
    scene->hitMolesFiveTimes();
    EXPECT_EQ(m->hits(), 0u);
    EXPECT_EQ(m->state, vdr::Mole::kLeaving) << "the third strike of the call starts the leave";
    // In each of these states the mole has no hits left, and neither call may move it to another
    // state.
    for (uint32_t state : {vdr::Mole::kLeaving, vdr::Mole::kLeavingWait, vdr::Mole::kBeaten}) {
        SCOPED_TRACE(state);
        m->state = state;
        scene->hitMolesOnce();
        scene->hitMolesFiveTimes();
        EXPECT_EQ(m->state, state);
    }
}

TEST_F(SceneGamePlayTutorialTest, PressesOnThePlayersBehalf)
{
    // Each bear is boxed by nine clicks in one call.
    profile().storageCapacity = 100;
    auto* bear = new vdr::Creature(5);
    auto* cow = new vdr::Creature(2);
    scene->creatures.emplace_back(bear);
    scene->creatures.emplace_back(cow);
    scene->boxBears();
    EXPECT_EQ(bear->boxStage, 9);
    EXPECT_EQ(cow->boxStage, 0);

    // Every mole is struck five times: a helmet (five hits) is beaten, the rest is the mole's own rule.
    vdr::Mole* helmet = mole(vdr::Mole::kHelmet, 0, 0);
    vdr::Mole* bucket = mole(vdr::Mole::kBucket, 0, 0);
    helmet->state = bucket->state = vdr::Mole::kIdling;
    // One strike takes the helmet from 5 to 4. The five that follow are more than it has left, and
    // the unsigned count stops at 0 instead of wrapping.
    scene->hitMolesOnce();
    EXPECT_EQ(helmet->hits(), 4u);
    scene->hitMolesFiveTimes();
    EXPECT_EQ(helmet->hits(), 0u);
    EXPECT_EQ(bucket->hits(), 0u);

    // The owl and the ashberry at their tutorial places, with pick ids of their own.
    const uint32_t id = scene->nextPickId;
    scene->addOwl();
    scene->addShooting();
    ASSERT_EQ(scene->molesAndTargets.size(), 4u);
    // New targets are appended behind the two moles, which makes the owl third and the ashberry
    // last.
    auto* owl = dynamic_cast<vdr::Shooting*>(std::next(scene->molesAndTargets.begin(), 2)->get());
    auto* berry = dynamic_cast<vdr::Shooting*>(scene->molesAndTargets.back().get());
    ASSERT_NE(owl, nullptr);
    ASSERT_NE(berry, nullptr);
    EXPECT_EQ(owl->kind, vdr::kShootOwl);
    EXPECT_TRUE(owl->landing);
    EXPECT_FLOAT_EQ(owl->landingStart.x, 1400.0f);
    EXPECT_EQ(owl->pickId, id);
    EXPECT_EQ(berry->kind, vdr::kShootAshberry);
    EXPECT_FLOAT_EQ(berry->position.y, 230.0f);
    EXPECT_EQ(berry->pickId, id + 1);
    EXPECT_EQ(scene->nextPickId, id + 2);
    scene->sceneKind = vdr::kLocationTown;
    scene->addOwl();
    EXPECT_EQ(scene->molesAndTargets.size(), 4u) << "no owl in the town";

    // The place search of buyBuilding: the first place whose record offers the uid; place 11 never.
    profile().slotOfferCount[11] = 1;
    profile().slotOffers[11][0] = 116;
    const int32_t money = static_cast<int32_t>(profile().getMoney());
    scene->tutorialBuyBuilding(116);
    EXPECT_EQ(static_cast<int32_t>(profile().getMoney()), money) << "the well's place is not searched";
}

TEST_F(SceneGamePlayTutorialTest, HudEventsAndExit)
{
    StatusRecorder events(*scene);
    // The text "coin" is the control's name, which the event must match. The handler is set by
    // trigger name, so each trigger is added first.
    scene->add("click", 7, vdr::TRIGGER_OP_EQUAL, 0, kel::Variable("coin"));
    scene->add("enter", 7, vdr::TRIGGER_OP_EQUAL, 1, kel::Variable("coin"));
    scene->add("exit", 11, vdr::TRIGGER_OP_ALWAYS, 3, kel::Variable(0));
    for (const char* name : {"click", "enter", "exit"})
        scene->setHandler(name, &events);
    kel::GUI::Control* coin = hud->hudControl("coin");
    ASSERT_NE(coin, nullptr);
    // Kind 1 fires "click" and kind 3 fires "enter"; the order of the recorded events shows which
    // is which.
    for (int32_t kind : {1, 2, 3, 4})
        scene->onControlEvent(coin, kind);
    EXPECT_EQ(events.seen, (std::vector<std::string>{"click coin", "enter coin"})) << "kind 2 and 4 fire nothing";

    // The timer takes over the manual clock's time when it is updated, so moving the clock alone
    // would not reach the scene.
    platform::AdvanceManualClock(1500);
    kel::Timer::instance().update();
    // The recorder noted the scene's status during the event. Still finding play there proves that
    // handlers run before the status turns to exit.
    scene->exitLevel();
    ASSERT_EQ(events.seen.size(), 3u);
    EXPECT_EQ(events.statuses.back(), vdr::GAME_STATUS_PLAY) << "the event comes before the status";
    EXPECT_EQ(scene->getStatus(), vdr::GAME_STATUS_EXIT);
}

} // namespace
