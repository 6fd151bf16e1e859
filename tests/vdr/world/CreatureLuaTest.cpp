// The Lua class "Creature" called from real Lua: counts, types and results, movement and queries, body, effects, events and gone handles.
#include "../../kel/sound/SoundTestSupport.h"
#include "CreatureSceneFixture.h"
#include "LogCapture.h"
#include "core/DeviceManager.h"
#include "core/Math.h"
#include "core/Timer.h"
#include "core/Utils.h"
#include "graphics/MOEmitter.h"
#include "play/SceneGamePlay.h"
#include "profile/ProfileManager.h"
#include "resource/ContentManager.h"
#include "resource/MOAnimation.h"
#include "resource/MOModel.h"
#include "resource/MOTag.h"
#include "script/LuaError.h"
#include "sound/Sound.h"
#include "sound/al/OpenALSoundManager.h"
#include "win32/crt.h"
#include "win32/timing.h"
#include "world/Creature.h"
#include "world/Item.h"
#include "world/ProductionTable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

namespace {

using creature_test::MakeCreature;
using vdr::Creature;

// Runs short Lua chunks in a creature's own script and compares the outcome as text, then looks at
// the C++ creature to see what the calls changed. RunChunk turns the first result or a thrown
// error into a string, and ExpectResult compares it. The Lua helper show joins several values into
// one string, as in true|userdata|400. Chunks run on one creature share its Lua globals and its
// state, so rows of a table can depend on the rows before them and their order must be kept.
class CreatureLuaTest : public creature_test::CreatureScene {};

// The chunk's first result as text, "" for none, or "error: " and the error's text.
std::string RunChunk(Creature& c, const std::string& chunk)
{
    // Errors raised by a chunk arrive as C++ exceptions; as text they can be compared like
    // results, and the test goes on.
    try {
        // Only the first result is read, which is why chunks with several values wrap them in
        // show.
        const ScriptBridge::LuaValueList results = c.script->runText(chunk);
        // No result and nil look the same here, so an expected empty text covers both.
        if (results.empty() || results[0].isNil())
            return "";
        if (results[0].type() == LUA_TSTRING)
            return results[0].getString();
        if (results[0].type() == LUA_TBOOLEAN)
            return results[0].getBoolean() ? "true" : "false";
        // Reached by whatever is neither nil, string nor boolean, and read as a number; %g writes
        // 2 and not 2.0.
        return kel::strprintf("%g", results[0].getNumber());
    } catch (const std::exception& error) {
        return std::string("error: ") + error.what();
    }
}

// An error result must end with the text; any other result must equal it.
void ExpectResult(Creature& c, const std::string& chunk, const std::string& expected)
{
    const std::string got = RunChunk(c, chunk);
    SCOPED_TRACE(chunk);
    if (expected.rfind("error: ", 0) == 0) {
        const std::string text = expected.substr(7);
        // Stops here if the chunk did not fail, since comparing endings would then say nothing.
        ASSERT_EQ(got.rfind("error: ", 0), 0u) << got;
        EXPECT_GE(got.size(), text.size());
        // Only the ending counts, so text in front of the message does no harm. The min keeps the
        // start from wrapping below 0 when the result is the shorter one: 5 characters against 10
        // start at 0.
        EXPECT_EQ(got.substr(got.size() - std::min(got.size(), text.size())), text) << got;
    } else {
        EXPECT_EQ(got, expected);
    }
}

// One row of a table: the chunk to run and its outcome in the form ExpectResult takes.
struct Call {
    const char* chunk;
    const char* expected;
};

TEST_F(CreatureLuaTest, CountsTypesAndResultsOfTheStateMethods)
{
    Creature* c = place(vdr::kCreatureCow, 0, 0);
    // RunChunk goes through the script without a check, so the test stops here if there is none.
    ASSERT_TRUE(c->script);
    // The rows pin down how many arguments a method takes, which types, and what comes back.
    // getType ignores extra arguments, while getSpeed insists on one and ignores its value.
    // Fractions are cut towards zero: setAction(2.9) gives 2 and setAction(-1.5) gives -1. Rows
    // build on each other: handleBonus(false) makes the next handleBonus() answer false. A
    // findCreature without success reports the distance 0, findBonuseCreature 1000. With a third
    // argument playSound3D no longer looks at its volume, so the text there raises no error.
    const Call calls[] = {
        {"return show(me:getType(1, 'x'))", "2"},
        {"return show(me:getSpeed())", "error: Creature::luaGetSpeed() Wrong number of parameters."},
        {"me:setSpeed(1.5) return show(me:getSpeed(0))", "1.5"},
        {"return show(me:getSpeed('any'))", "1.5"},
        {"return show(me:setSpeed())", "error: Creature::luaSetSpeed() Exactly one parameter was expected."},
        {"return show(me:setSpeed('a', 'b'))", "error: Creature::luaSetSpeed() Exactly one parameter was expected."},
        {"return show(me:setSpeed('a'))", "error: Type mismatch: 'number' was expected but 'string' was found."},
        {"me:setAction(2.9) return show(me:getAction())", "2"},
        {"me:setAction(-1.5) return show(me:getAction(1, 2))", "-1"},
        {"return show(me:getAction(1))", "error: Creature::luaGetAction() Exactly one parameter was expected."},
        {"return show(me:setAction())", "error: Creature::luaSetAction() Exactly one parameter was expected."},
        {"return show(me:getLastAction())", "0"},
        {"return show(me:getLastAction(1))", "error: Creature::luaGetLastAction() Wrong number of parameters."},
        {"return show(me:setSleep())", "error: Creature::luaSetSleep() Exactly one parameter was expected."},
        {"return show(me:setSleep(1))", "error: Type mismatch: 'boolean' was expected but 'number' was found."},
        {"return show(me:setItemType())", "error: Creature::luaSetItemType() Exactly one parameter was expected."},
        {"return show(me:setCollisionFilter(1, 2))",
         "error: Creature::luaSetCollisionFilter() Exactly one parameter was expected."},
        {"return show(me:handleBonus())", "true"},
        {"return show(me:handleBonus(false, 'ignored'))", ""},
        {"return show(me:handleBonus())", "false"},
        {"return show(me:handleBonus(1))", "error: Type mismatch: 'boolean' was expected but 'number' was found."},
        {"for i = 1, 500 do local r = me:rand() if r < 0 or r > 32767 or r % 1 ~= 0 then return 'bad' end end "
         "return 'ok'",
         "ok"},
        {"return show(me:goTo())", "error: Creature::luaGoTo() Exactly one parameter was expected."},
        {"return show(me:goTo(5))", "error: Type mismatch: 'userdata' was expected but 'number' was found."},
        {"return show(me:goToCreature())", "error: Creature::luaGoToCreature() Exactly one parameter was expected."},
        {"return show(me:fearGetPoint())", "error: Creature::luaFearGetPoint() Wrong number of parameters."},
        {"return show(me:fearGetPoint(nil))", ""},
        {"return show(me:ateFood(1))", "error: Creature::luaAteFood() Exactly one parameter was expected."},
        {"return show(me:pickupItem())", "error: Creature::luaPickupItem() Exactly one parameter was expected."},
        {"return show(me:pickupItem('x'))", "error: Type mismatch: 'userdata' was expected but 'string' was found."},
        {"return show(me:findCreature())", "error: Creature::luaFindCreature() Exactly one parameter was expected."},
        {"return show(me:findBonuseCreature(1, 2))",
         "error: Creature::luaFindBonuseCreature() Exactly one parameter was expected."},
        {"return show(me:findCreature(4))", "false|userdata|0"},
        {"return show(me:findBonuseCreature(4))", "false|userdata|1000"},
        {"return show(me:getMapPoint())", "0"},
        {"return show(me:getMapPoint(1, 2))", ""},
        {"return show(me:getMapPoint('x'))", "error: Type mismatch: 'number' was expected but 'string' was found."},
        {"return show(me:loadModel())", "error: Creature::luaLoadModel() Exactly one parameter was expected."},
        {"return show(me:loadAnimation())", "error: Creature::luaLoadAnimation() Exactly one parameter was expected."},
        {"return show(me:playAnim('walk', true))", "error: Creature::luaPlayAnim() Exactly one parameter was expected."},
        {"return show(me:loadSound3D('x'))", "error: Creature::luaLoadSound3D() Exactly one parameter was expected."},
        {"return show(me:loadSound3D(1, {}))", "error: Type mismatch: 'string' was expected but 'number' was found."},
        {"return show(me:playSound3D())", "error: Creature::luaPlaySound3D() Exactly one parameter was expected."},
        {"return show(me:playSound3D('none', 'loud'))",
         "error: Type mismatch: 'number' was expected but 'string' was found."},
        {"return show(me:playSound3D('none', 'loud', 1))", ""},
        {"return show(me:addParticlesEmitter('a', 'b'))",
         "error: Creature::luaAddParticleEmitter() Exactly two parameter was expected."},
        {"return show(me:particlesPlayAll(1))", "error: Creature::luaPartclesPlayAll() Exactly two parameter was expected."},
        {"return show(me:particlesPlay())", "error: Creature::luaParticlesPlay() Exactly one parameter was expected."},
        {"return show(me:heartCommand())", "error: Creature::luaHeartCommand() Exactly one parameter was expected."},
        {"return show(me:sendEvent())", "error: Creature::luaSendEvent() Exactly one parameter was expected."},
        {"return show(me:getEvent(1))", "error: Creature::luaGetEvent() Wrong number of parameters."},
        {"return show(me:availableEvent())", "error: Creature::luaAvailableEvent() Exactly one parameter was expected."},
        {"return show(me:isPlayAnimation(1, 2))", "false"},
        {"return show(me:checkPach('ignored'))", "true"},
        {"return xyz(me:getPosition('ignored'))", "0.00,0.00,0.00"},
        // The constructor with dot syntax; colon syntax passes the class table first.
        {"return show(Creature.new(5):getType())", "5"},
        {"return show(Creature.new(7.9):getType())", "7"},
        {"return show(Creature.new())", "error: Creature::Creature() Exactly one parameter was expected."},
        {"return show(Creature.new(1, 2))", "error: Creature::Creature() Exactly one parameter was expected."},
        {"return show(Creature:new(5))",
         "error: Error found when calling 'new': Creature::Creature() Exactly one parameter was expected."},
        {"return show(Creature.new('x'))",
         "error: Error found when calling 'new': Type mismatch: 'number' was expected but 'string' was found."},
        // Any number is stored as the kind, truncated; one outside the 32-bit range reads as its lowest value.
        {"return show(Creature.new(0):getType())", "0"},
        {"return show(Creature.new(8):getType())", "8"},
        {"return show(Creature.new(-3.7):getType())", "-3"},
        {"return show(Creature.new(-1e300):getType())", "-2147483648"},
        // The receiver: another class's value, a value that is not a userdata.
        {"return show(me.getType(point(1, 2, 3)))", "error: Type mismatch: 'Creature' was expected but 'Vector3f' was found."},
        {"return show(me.getType(5))", "error: bad argument #1 to 'getType' (userdata expected, got number)"},
        {"return show(me.getPosition(5))", "error: Type mismatch: 'userdata' was expected but 'number' was found."},
    };
    for (const Call& call : calls)
        ExpectResult(*c, call.chunk, call.expected);
    // The object behind me is still the cow; the creatures made with Creature.new are separate
    // ones.
    EXPECT_EQ(c->kind, vdr::kCreatureCow);
    // Left by setAction(-1.5); the failing setAction and goTo rows after it changed nothing.
    EXPECT_EQ(c->action, -1);
    EXPECT_FALSE(c->bonusPartner);
    // The stored speed is 100 times the Lua value: 1.5 becomes 150. The failing setSpeed rows left
    // it alone.
    EXPECT_FLOAT_EQ(c->speed, 150.0f);
}

TEST_F(CreatureLuaTest, SetSpeedWalksHundredsOfUnitsPerSecond)
{
    Creature* c = place(vdr::kCreatureCow, -300, 0);
    c->heading = 1.5707963f; // already facing +x
    // The goal is 680 units away, more than a second's walk at 150, so the cow does not arrive
    // during the measurement.
    ExpectResult(*c, "me:setSpeed(1.5) me:goTo(point(380, 0, 0)) return show(me:getAction())", "1");
    const float x0 = c->getPosition().x;
    frames(30); // one second at 30 fps
    // A frame covers 5 units, so the tolerance of 6 allows for about one frame more or less.
    EXPECT_NEAR(c->getPosition().x - x0, 150.0f, 6.0f);
}

TEST_F(CreatureLuaTest, GoToCreatureStopsShortOfABearAndAimsAlongY)
{
    Creature* c = place(vdr::kCreatureDog, 0, 0);
    Creature* bear = place(vdr::kCreatureBear, 300, 0);
    place(vdr::kCreatureCow, -400, 300);
    // findCreature returns a found flag, the creature and a distance; select(2, ...) skips the
    // flag. The globals bear and cow serve the chunks below.
    c->script->runText("bear = select(2, me:findCreature(5)) cow = select(2, me:findCreature(2))");
    ExpectResult(*c, "me:goToCreature(bear) return show(me:getAction())", "1");
    // Without a second argument the goal is 100 short of the bear: 300 - 100 = 200.
    EXPECT_NEAR(c->target.x, 200.0f, 1e-3f);
    EXPECT_NEAR(c->target.y, 0.0f, 1e-3f);

    // Within 200 of the bear the goal lies within 100 of the dog: nothing.
    c->action = vdr::kActionIdle;
    // Here the goal would be 180 - 100 = 80 from the dog, too near to set off, so the action stays
    // idle.
    bear->setPosition(180, 0, 0);
    ExpectResult(*c, "me:goToCreature(bear) return show(me:getAction())", "0");

    // With an offset the goal has the creature's own x, and its y plus the offset cut to a whole
    // number: 300 + 50 = 350. The third argument is not looked at.
    ExpectResult(*c, "me:goToCreature(cow, 50.7, 'ignored') return show(me:getAction())", "1");
    EXPECT_FLOAT_EQ(c->target.x, -400.0f);
    EXPECT_FLOAT_EQ(c->target.y, 350.0f);
    ExpectResult(*c, "return show(me:goToCreature(cow, 'x'))",
                 "error: Type mismatch: 'number' was expected but 'string' was found.");
    // The point is a userdata too, so it is the check of the class that refuses it.
    ExpectResult(*c, "return show(me:goToCreature(point(1, 2, 3)))",
                 "error: Type mismatch: 'Creature' was expected but 'Vector3f' was found.");
}

TEST_F(CreatureLuaTest, MapPointsFollowTheFieldTheKindAndTheSeededGenerator)
{
    const kel::Rect field = scene->getFieldRect();
    // The expected points below are worked out from these edges, so a changed field stops the test
    // here.
    ASSERT_EQ(field.left, -400.0f);
    ASSERT_EQ(field.top, -590.0f);
    ASSERT_EQ(field.right, 400.0f);
    ASSERT_EQ(field.bottom, 210.0f);
    Creature* cow = place(vdr::kCreatureCow, 0, 0);
    Creature* bear = place(vdr::kCreatureBear, 500, 0);
    struct Case {
        Creature* c;
        int corner;
        float x, y, z;
    };
    // The edges are divided by 2 for the cow and by 1.5 for the bear. Corner 3 takes left and top:
    // -400 / 2 = -200 and -590 / 2 = -295, or -400 / 1.5 = -266.667 and -590 / 1.5 = -393.333.
    // Corner 2 takes right and bottom: 400 / 1.5 = 266.667 and 210 / 1.5 = 140. Corner 7 gives the
    // origin at height 10. Where the creature stands has no part in it.
    const Case cases[] = {
        {cow, 3, -200, -295, 15},
        {bear, 3, -266.667f, -393.333f, 16.667f},
        {bear, 2, 266.667f, 140, 16.667f},
        {cow, 7, 0, 0, 10},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.corner);
        crt::srand(1234);
        // Drawn x first, then y, as getMapPoint must draw them; the other order would swap the
        // offsets.
        const float jx = kel::RandomFloat(150.0f, -150.0f);
        const float jy = kel::RandomFloat(150.0f, -150.0f);
        // Back to the same seed, so that the method meets the very numbers just drawn. Another
        // draw in between would shift them.
        crt::srand(1234);
        ExpectResult(*k.c, kel::strprintf("return xyz(me:getMapPoint(%d))", k.corner),
                     kel::strprintf("%.2f,%.2f,%.2f", k.x + jx, k.y + jy, k.z));
    }
    // Without an argument the answer is a number that depends on the kind, not a point.
    ExpectResult(*bear, "return show(me:getMapPoint())", "2");
    ExpectResult(*cow, "return show(me:getMapPoint())", "0");
    // The draws lie from -150 to about 148.3.
    ExpectResult(*cow,
                 "local lo, hi = 1000, -1000 for i = 1, 400 do local p = me:getMapPoint(9) "
                 "lo = math.min(lo, p:getX()) hi = math.max(hi, p:getX()) end "
                 "return (lo >= -150 and hi <= 148.3) and 'in' or string.format('%g %g', lo, hi)",
                 "in");
}

TEST_F(CreatureLuaTest, SearchesFindTheNearestAndThePartnersStrictlyUnder1000)
{
    Creature* me = place(vdr::kCreatureSheep, 0, 0);
    Creature* near = place(vdr::kCreatureSheep, 400, 0);
    Creature* far = place(vdr::kCreatureSheep, 0, 1000);
    // The search does not leave out the caller: the sheep finds itself, at distance 0.
    ExpectResult(*me, "return show(me:findCreature(7))", "true|userdata|0");
    EXPECT_EQ(me->targetEntity, me);
    // Having given up its own partner flag, the sheep is passed over and the nearer of the other
    // two is found at 400.
    ExpectResult(*me, "me:handleBonus(false) return show(me:findBonuseCreature(7))", "true|userdata|400");
    EXPECT_EQ(me->targetEntity, near);
    // The partner at 400 gives up its flag too, which leaves the one at exactly 1000. The limit is
    // strict, so nothing is found and the distance reads 1000.
    ExpectResult(*me, "local f, other = me:findBonuseCreature(7) other:handleBonus(false) "
                      "return show(me:findBonuseCreature(7))",
                 "false|userdata|1000");
    // A search that fails clears the target, so an old one cannot be taken for its result.
    EXPECT_EQ(me->targetEntity, nullptr);
    EXPECT_FALSE(near->bonusPartner);
    EXPECT_TRUE(far->bonusPartner) << "exactly 1000 away is never found";

    // Food and items.
    ExpectResult(*me, "return show(me:findFood())", "false");
    // ateFood without a target passes quietly; the error comes from getFoodPosition.
    ExpectResult(*me, "me:ateFood() return xyz(me:getFoodPosition())",
                 "error: Creature::luaGetFoodPosition() No food found.");
    vdr::Item* food = grass(300, 0);
    ExpectResult(*me, "return show(me:findFood())", "true");
    EXPECT_EQ(me->targetEntity, food);
    ExpectResult(*me, "local p = me:getFoodPosition() return show(p:getX(), p:getY())", "300|0");
    // Eating marks the grass as held, and the next search no longer finds it.
    ExpectResult(*me, "me:ateFood() return show(me:findFood())", "false");
    EXPECT_TRUE(food->held);

    auto* product = new vdr::Item(305);
    product->placeAt(-200, 0, 0);
    scene->addItem(product);
    // findItem returns a flag, a position and the item; the item is kept in the global held for
    // the pickup below.
    ExpectResult(*me, "local found, at, item = me:findItem() held = item return show(found, at:getX(), at:getY())",
                 "true|-200|0");
    const uint32_t stock = profile.getStock(305);
    ExpectResult(*me, "return show(me:pickupItem(held))", "true");
    EXPECT_EQ(profile.getStock(305), stock + 1);
    // A userdata of the wrong class gives false here, where goToCreature raises an error.
    ExpectResult(*me, "return show(me:pickupItem(point(1, 1, 1)))", "false");
}

TEST_F(CreatureLuaTest, RandomViewPointAndCollisions)
{
    Creature* c = place(vdr::kCreatureCow, 100, 50);
    c->action = vdr::kActionBlocked; // no look-ahead: the creature's own position
    ExpectResult(*c, "return xyz(me:randomViewPoint())", "100.00,50.00,0.00");
    c->action = vdr::kActionIdle;
    // How far off the view point must lie: a model width of 48 would give 48 / 1.2 * 5 = 200.
    const float reach = c->model->GetWidth() / 1.2f * 5.0f;
    // Ahead within 45 degrees while that stays on the field; else as far, towards the origin.
    struct Start {
        float x, y;
        bool inside;
    };
    // From x -300 there is room towards +x; from x 300 the field's edge at 400 is close, so the
    // point ahead falls outside.
    for (const Start& start : {Start{-300, -200, true}, Start{300, 150, false}}) {
        SCOPED_TRACE(start.x);
        c->setPosition(start.x, start.y, 0);
        // A target far off at the same y makes +x the way ahead.
        c->target = {2000, start.y, 0};
        // The direction is random, so a single try would prove little.
        for (int i = 0; i < 20; ++i) {
            c->script->runText("local p = me:randomViewPoint() px, py = p:getX(), p:getY()");
            const float px = static_cast<float>(creature_test::Number(*c, "px"));
            const float py = static_cast<float>(creature_test::Number(*c, "py"));
            EXPECT_NEAR(std::hypot(px - start.x, py - start.y), reach, 0.01f);
            // The cosine of 45 degrees is 0.7071, so 0.7 leaves a little room for rounding.
            if (start.inside)
                EXPECT_GT(px, start.x + reach * 0.7f);
            else
                EXPECT_LT(px, start.x) << "turned towards the origin";
        }
    }
    c->setPosition(100, 50, 0);
    ExpectResult(*c, "return show(me:getCollide())", "false|userdata|0");
    place(vdr::kCreatureCow, 110, 50);
    ExpectResult(*c, "local hit, other, overlap = me:getCollide() return show(hit, other:getType(), overlap > 0)",
                 "true|2|true");
}

TEST_F(CreatureLuaTest, ModelAnimationsSoundsEmittersAndHearts)
{
    Creature* c = place(vdr::kCreatureCow, 0, 0);
    // loadAnimation looks for the model first and answers false, even for the number in the next
    // call, where addParticlesEmitter raises an error.
    ExpectResult(*c, "return show(Creature.new(1):loadAnimation('store/models/animation/cow_walk.mobsa'))", "false");
    ExpectResult(*c, "return show(Creature.new(1):loadAnimation(5))", "false");
    ExpectResult(*c, "return show(Creature.new(1):addParticlesEmitter('a', 'b', 'c'))",
                 "error: Creature::luaAddParticleEmitter() Model not loaded.");
    // Every member that reads the model refuses a creature without one, after its count and types.
    c->script->runText("bare = Creature.new(1) bare:setSpeed(2) bare:sendEvent('e') bare:heartCommand(1)");
    // goTo(1), ateFood(1) and playAnim('walk', 1, 0) show the order of the checks: the wrong type
    // or count is reported although the model is missing too. The last row reads back the speed 2
    // and the event e stored just above, then the map point number and the partner flag, which is
    // true from the start.
    const Call bare[] = {
        {"return xyz(bare:getPosition())", "error: Creature::luaGetPosition() Model not loaded."},
        {"return show(bare:goTo(point(1, 2, 3)))", "error: Creature::luaGoTo() Model not loaded."},
        {"return show(bare:goTo(1))", "error: Type mismatch: 'userdata' was expected but 'number' was found."},
        {"return show(bare:goToCreature(me, 10))", "error: Creature::luaGoToCreature() Model not loaded."},
        {"return show(bare:findCreature(2))", "error: Creature::luaFindCreature() Model not loaded."},
        {"return show(bare:findBonuseCreature(2))", "error: Creature::luaFindBonuseCreature() Model not loaded."},
        {"return show(bare:getCollide())", "error: Creature::luaGetCollide() Model not loaded."},
        {"return show(bare:findFood())", "error: Creature::luaFindFood() Model not loaded."},
        {"return show(bare:ateFood())", "error: Creature::luaAteFood() Model not loaded."},
        {"return show(bare:ateFood(1))", "error: Creature::luaAteFood() Exactly one parameter was expected."},
        {"return xyz(bare:getFoodPosition())", "error: Creature::luaGetFoodPosition() Model not loaded."},
        {"return show(bare:findItem())", "error: Creature::luaFindItem() Model not loaded."},
        {"return show(bare:checkPach())", "error: Creature::luaCheckPach() Model not loaded."},
        {"return xyz(bare:randomViewPoint())", "error: Creature::luaRandomViewPoint() Model not loaded."},
        {"return show(bare:isPlayAnimation())", "error: Creature::luaIsPlayAnimation() Model not loaded."},
        {"return show(bare:playAnim('walk', true, 0))", "error: Creature::luaPlayAnim() Model not loaded."},
        {"return show(bare:playAnim('walk', 1, 0))", "error: Type mismatch: 'boolean' was expected but 'number' was found."},
        // The members that need no model answer.
        {"return show(bare:getSpeed(0), bare:getEvent(), bare:getMapPoint(), bare:handleBonus())", "2|e|0|true"},
    };
    for (const Call& call : bare)
        ExpectResult(*c, call.chunk, call.expected);

    ExpectResult(*c, "me:loadModel('store/models/cow.mob') return show(me:isPlayAnimation())", "false");
    ASSERT_NE(c->model, nullptr);
    EXPECT_FLOAT_EQ(c->shadowSize, c->model->GetSize() + 10.0f);
    {
        // Captures the log for this block, so that the count takes in the one failed load.
        testing_support::LogCapture log;
        kel::MOModel* before = c->model;
        ExpectResult(*c, "return show(me:loadModel('store/models/none.mob'))", "");
        EXPECT_EQ(c->model, before) << "a failed load keeps the model";
        EXPECT_EQ(log.count("Creature::luaLoadModel() Can't load model"), 1);
    }
    ExpectResult(*c, "return show(me:loadAnimation('store/models/animation/cow_walk.mobsa'), "
                     "me:loadAnimation('store/models/animation/cow_eat.mobsa'))",
                 "true|true");
    ExpectResult(*c, "return show(me:playAnim('walk', true, 0), me:isPlayAnimation())", "true|true");
    EXPECT_EQ(c->model->currentAnimation->GetName(), "walk");
    // The last argument of playAnim decides: 0 sets looping, 1 clears it.
    EXPECT_EQ(c->model->looping, 1);
    ExpectResult(*c, "return show(me:playAnim('eat', true, 1))", "true");
    EXPECT_EQ(c->model->looping, 0);
    EXPECT_TRUE(c->model->playing);
    // An unknown name also drops the current clip, so the model is left without one.
    ExpectResult(*c, "return show(me:playAnim('fly', false, 0))", "false");
    EXPECT_EQ(c->model->currentAnimation, nullptr);
    EXPECT_TRUE(c->model->playing) << "the flags stay";

    // Emitters: the first of a key stays.
    ExpectResult(*c, "me:addParticlesEmitter('fx', 'tag_foot_l', 'magic_light') "
                     "me:addParticlesEmitter('fx', 'tag_foot_r', 'snow') return 'ok'",
                 "ok");
    // Two calls, one emitter: the second, with another tag and effect, changed nothing.
    ASSERT_EQ(c->emitters.size(), 1u);
    kel::MOEmitter* fx = c->emitters.getEmitter("fx");
    ASSERT_NE(fx, nullptr);
    EXPECT_EQ(fx->GetEffectName(), "magic_light");
    EXPECT_EQ(fx->GetMoveMode(), 1);
    ExpectResult(*c, "me:particlesPlay('fx') me:particlesPlay('none') me:particlesPlayAll() return 'ok'", "ok");

    // Hearts.
    ASSERT_NE(c->heartSpinModel, nullptr);
    // Command 2 leaves the spinning heart still, yet the point given with it is stored.
    ExpectResult(*c, "me:heartCommand(2, point(40, 60, 0)) return 'ok'", "ok");
    EXPECT_FALSE(c->heartSpinModel->playing);
    EXPECT_FLOAT_EQ(c->heartPoint.y, 60.0f);
    // 1.7 is cut to 1, which starts the spinning heart.
    ExpectResult(*c, "me:heartCommand(1.7, point(10, 20, 0)) return 'ok'", "ok");
    EXPECT_TRUE(c->heartSpinModel->playing);
    EXPECT_EQ(c->heartSpinModel->currentAnimation->GetName(), "process");
    EXPECT_FLOAT_EQ(c->heartPoint.x, 10.0f);
    // Command 0 starts the other heart, and the point may be left out.
    ExpectResult(*c, "me:heartCommand(0) return 'ok'", "ok");
    EXPECT_TRUE(c->heartBlowModel->playing);
    ExpectResult(*c, "return show(me:heartCommand(0, 5))",
                 "error: Type mismatch: 'userdata' was expected but 'number' was found.");

    // Sounds: the volume only with exactly two arguments, and only when the sound starts.
    if (sound) {
        ExpectResult(*c, "me:loadSound3D('store/sounds/sfx_cow_1.wav', 'moo') "
                         "me:loadSound3D('store/sounds/sfx_cow_2.wav', 'moo2') return 'ok'",
                     "ok");
        ASSERT_TRUE(c->sounds.has("moo"));
        // The second call finds moo already playing, so 0.25 is dropped and the volume stays 0.5.
        // The unknown key does nothing.
        ExpectResult(*c, "me:playSound3D('moo', 0.5) me:playSound3D('moo', 0.25) me:playSound3D('none', 1) return 'ok'",
                     "ok");
        EXPECT_TRUE(c->sounds["moo"]->IsPlaying());
        EXPECT_FLOAT_EQ(c->sounds["moo"]->GetVolume(), 0.5f);
        // Kept to compare: with a third argument the 0.3 must not be used, although the sound
        // starts.
        const float before = c->sounds["moo2"]->GetVolume();
        ExpectResult(*c, "me:playSound3D('moo2', 0.3, 'x') return 'ok'", "ok");
        EXPECT_TRUE(c->sounds["moo2"]->IsPlaying());
        EXPECT_FLOAT_EQ(c->sounds["moo2"]->GetVolume(), before);
    }
}

TEST_F(CreatureLuaTest, EventsAreASetInByteOrder)
{
    Creature* c = place(vdr::kCreatureBear, 0, 0);
    // The rows need a set that holds nothing but the two events put in next.
    c->eventMap.clear();
    c->click();
    // Key and value are the same text. It is put in after click but sorts before it, as b comes
    // before c.
    c->eventMap["bearInBox"] = "bearInBox";
    // getEvent removes what it returns, lowest key first, which is why the second row finds none.
    // In the third row the call fails at the 5, but a and b are already stored: the fourth row
    // finds b although it sent a alone. By then a has been sent twice and still comes out once.
    const Call calls[] = {
        {"return show(me:getEvent(), me:getEvent())", "bearInBox|click"},
        {"return show(me:getEvent())", "error: Creature::luaGetEvent() No event available."},
        {"return show(me:sendEvent('a', 'b', 5))", "error: Type mismatch: 'string' was expected but 'number' was found."},
        {"me:sendEvent('a') return show(me:availableEvent('a'), me:availableEvent('b'), me:availableEvent('c'))",
         "true|true|false"},
        {"return show(me:getEvent(), me:getEvent(), me:availableEvent('a'))", "a|b|false"},
        {"me:clearAllEvent() me:sendEvent('x', 'y') me:clearAllEvent(1) return show(me:availableEvent('x'))", "false"},
        // A value of a search that found nothing takes events silently.
        {"local found, none = me:findCreature(3) none:sendEvent('lost') return show(found, me:availableEvent('lost'))",
         "false|false"},
    };
    for (const Call& call : calls)
        ExpectResult(*c, call.chunk, call.expected);
    EXPECT_TRUE(c->eventMap.empty());
}

TEST_F(CreatureLuaTest, HandlesOfDeletedCreaturesAndItemsAreNeverFollowed)
{
    Creature* me = place(vdr::kCreatureCow, 0, 0);
    Creature* other = place(vdr::kCreaturePig, 300, 0);
    auto* product = new vdr::Item(309);
    product->placeAt(-200, 0, 0);
    scene->addItem(product);
    // The handles are kept in Lua globals so that they outlast what they refer to. The item is
    // findItem's third result, and made is deleted by the script itself.
    me->script->runText("pig = select(2, me:findCreature(4)) item = select(3, me:findItem()) "
                        "made = Creature.new(3) made:delete()");
    // Marking is enough, as the next frame removes the pig. From then on other points at a deleted
    // object and must not be used.
    other->dead = true;
    frames(1); // the level deletes the dead pig
    ASSERT_EQ(scene->creatures.size(), 1u);
    scene->items.clear();

    // A method called on a handle whose creature is gone raises an error with its own name in it.
    // sendEvent and pickupItem differ: the first does nothing and the second answers false.
    // Handles from a search that found nothing behave alike. The last row collects garbage and
    // then asks me for its type, since clearing away handles must not take the living creature
    // with it.
    const Call calls[] = {
        {"return show(pig:getType())", "error: Creature::luaGetType() Creature does not exist."},
        {"return xyz(pig:getPosition())", "error: Creature::luaGetPosition() Creature does not exist."},
        {"return show(pig:setAction(1))", "error: Creature::luaSetAction() Creature does not exist."},
        {"return show(me:goToCreature(pig))", "error: Creature::luaGoToCreature() Creature does not exist."},
        {"pig:sendEvent('gone') return 'ignored'", "ignored"},
        {"return show(me:pickupItem(item))", "false"},
        {"return show(made:getType())", "error: Creature::luaGetType() Creature does not exist."},
        {"local _, none = me:findCreature(6) return show(none:getAction())",
         "error: Creature::luaGetAction() Creature does not exist."},
        {"local _, _, none = me:findItem() return show(me:pickupItem(none))", "false"},
        {"collectgarbage() return show(me:getType())", "2"},
    };
    for (const Call& call : calls)
        ExpectResult(*me, call.chunk, call.expected);
}

} // namespace
