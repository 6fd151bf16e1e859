// Named triggers: re-arming, the grouped event tests, prefix removal, walk order and handlers changing the registry.
#include "LogCapture.h"

#include "core/MurmurHash3.h"
#include "core/Timer.h"
#include "profile/GameTriggers.h"
#include "win32/timing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

using kel::Variable;
using vdr::GameTriggers;
using vdr::TriggerRecord;

// Checks a trigger registry on its own: triggers are added under a name with an event type, a
// comparison and a value, events are fired at the registry, and a recording handler notes which
// ones went off and in what order. Time comes from a manual clock, so timer triggers can be tested
// to the millisecond. A fired trigger stays quiet until its fired mark is cleared or it is added
// again, and several tests depend on that. The later tests let handlers remove, add or fire
// triggers while an event is still being handed out.
std::string Show(const Variable& v)
{
    switch (v.type()) {
    case Variable::TYPE_NONE:
        return "none";
    case Variable::TYPE_INT:
        return "int " + std::to_string(v.getInt());
    case Variable::TYPE_UINT:
        return "uint " + std::to_string(v.getUInt());
    case Variable::TYPE_FLOAT:
        return "float " + std::to_string(v.getFloat());
    case Variable::TYPE_STRING:
        return "text " + v.getString();
    default:
        return "type " + std::to_string(v.type());
    }
}

// Computes a name's place in the walk: the 32-bit hash with seed 0, read as a signed number.
// Hashes with the top bit set become negative and so come first.
int32_t Key(const std::string& name)
{
    uint32_t h = 0;
    MurmurHash3_x86_32(name.data(), static_cast<int>(name.size()), 0, &h);
    return static_cast<int32_t>(h);
}

// Notes the name before running action, so nested firings are listed in the order they began, and
// the name is kept even if action removes the record.
struct Recorder : vdr::ITriggerHandler {
    void onTrigger(TriggerRecord& r) override
    {
        names.push_back(r.name);
        if (action)
            action(r);
    }
    std::vector<std::string> names;
    std::function<void(TriggerRecord&)> action;
};

class GameTriggersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // With the clock at speed 1 and game time at 0, a millisecond of manual time is a
        // millisecond of game time: a first frame(1234) leaves the game clock at 1234.
        platform::UseManualClock(10000);
        kel::Timer& timer = kel::Timer::instance();
        timer.clocks[kel::Timer::CLOCK_GAME].time = 0;
        timer.clocks[kel::Timer::CLOCK_GAME].speed = 1.0f;
        timer.start(kel::Timer::CLOCK_GAME);
        timer.update();
    }
    void TearDown() override { platform::UseSystemClock(); }

    // The order matters: the timer has to take in the advanced clock before the type 0 event is
    // fired, because timer triggers are judged by game time and not by the event's id or value.
    void frame(unsigned ms)
    {
        platform::AdvanceManualClock(ms);
        kel::Timer::instance().update();
        triggers.fire(0, 0, Variable(0));
    }

    // The handler is set after the add because setHandler looks the name up and fails for an
    // unknown one.
    TriggerRecord* arm(const std::string& name, uint32_t type, uint32_t op, int32_t value, Variable stored = Variable())
    {
        TriggerRecord* r = triggers.add(name, type, op, value, std::move(stored));
        triggers.setHandler(name, &recorder);
        return r;
    }

    GameTriggers triggers;
    Recorder recorder;
};

// One trigger, one event: whether it fires and what it records.
TEST_F(GameTriggersTest, EventGroupsTestAndRecord)
{
    // The rows show three groups. In A the id must equal value, the event's value is compared with
    // stored, and data1 keeps the event's value. In B the id is compared with value; data1 keeps
    // the event's value and data2 the id. C compares like B but keeps the id first. Op 0 means
    // equal, 2 below, 3 above, 4 at most and 5 at least, while 6 compares nothing.
    struct Case {
        const char* what;
        uint32_t type, op;
        int32_t value;
        Variable stored;
        uint32_t eventType;
        int32_t id;
        Variable eventValue;
        bool fires;
        std::string data1, data2;
    } cases[] = {
        {"A: uid 3 count becomes 1", 1, 3, 3, Variable(0), 1, 3, Variable(1), true, "int 1", "none"},
        {"A: uid 4 is another trigger's", 1, 3, 3, Variable(0), 1, 4, Variable(1), false, "none", "none"},
        {"A: count not above stored", 1, 3, 3, Variable(0), 1, 3, Variable(0), false, "none", "none"},
        {"A: other event type", 1, 3, 3, Variable(0), 2, 3, Variable(1), false, "none", "none"},
        {"A: float value never orders", 1, 5, 3, Variable(0), 1, 3, Variable(2.0f), false, "none", "none"},
        {"A: unsigned value never orders", 1, 5, 3, Variable(0), 1, 3, Variable(2u), false, "none", "none"},
        {"A: empty value never orders", 1, 1, 3, Variable(0), 1, 3, Variable(), false, "none", "none"},
        {"A: float value with op 6", 1, 6, 3, Variable(0), 1, 3, Variable(2.5f), true, "float 2.500000", "none"},
        {"A: op 6 still needs the id", 1, 6, 3, Variable(0), 1, 4, Variable(2), false, "none", "none"},
        {"A: float stored converts", 1, 0, 3, Variable(7.9f), 1, 3, Variable(7), true, "int 7", "none"},
        {"A: unsigned stored converts", 1, 4, 3, Variable(7u), 1, 3, Variable(7), true, "int 7", "none"},
        {"A: text stored counts as 0", 1, 0, 3, Variable("12"), 1, 3, Variable(0), true, "int 0", "none"},
        {"A: empty stored counts as 0", 1, 2, 3, Variable(), 1, 3, Variable(-1), true, "int -1", "none"},
        {"A: op outside 0..6", 1, 7, 3, Variable(0), 1, 3, Variable(1), false, "none", "none"},
        {"A: equal texts with op 5", 7, 5, 0, Variable("btn"), 7, 0, Variable("btn"), true, "text btn", "none"},
        {"A: earlier text with op 5", 7, 5, 0, Variable("btn"), 7, 0, Variable("bta"), false, "none", "none"},
        {"A: later text with op 3", 7, 3, 0, Variable("btn"), 7, 0, Variable("btz"), true, "text btz", "none"},
        {"A: high byte sorts after", 7, 3, 0, Variable("a"), 7, 0, Variable("\xe4"), true, "text \xe4", "none"},
        {"A: text against non-text stored", 7, 3, 0, Variable(5), 7, 0, Variable("x"), true, "text x", "none"},
        {"A: empty text equals non-text", 7, 0, 0, Variable(5), 7, 0, Variable(""), true, "text ", "none"},
        {"B: bonus money", 3, 0, 1, Variable(), 3, 1, Variable(50), true, "int 50", "int 1"},
        {"B: combo rise", 3, 0, 1, Variable(), 3, 0, Variable(0.5f), false, "none", "none"},
        {"B: id above value", 16, 3, -1, Variable(), 16, 0, Variable(0), true, "int 0", "int 0"},
        {"B: 20 is B", 20, 0, 121, Variable(), 20, 121, Variable(3), true, "int 3", "int 121"},
        {"C: money reached", 12, 5, 1000, Variable(), 12, 1000, Variable(0), true, "int 1000", "int 0"},
        {"C: money short", 12, 5, 1000, Variable(), 12, 999, Variable(0), false, "none", "none"},
        {"C: bought on a plot", 13, 0, 2, Variable(), 13, 2, Variable(106), true, "int 2", "int 106"},
        {"C: story event", 10, 1, 4, Variable(), 10, 5, Variable("x"), true, "int 5", "text x"},
        {"C: op outside 0..6", 12, 9, 0, Variable(), 12, 0, Variable(0), false, "none", "none"},
        {"type above 21", 22, 6, 0, Variable(), 22, 0, Variable(0), false, "none", "none"},
    };
    // Each row gets its own registry, since adding "t" again to a shared one would keep the first
    // row's type, op and value.
    for (Case& c : cases) {
        GameTriggers registry;
        Recorder handler;
        TriggerRecord* r = registry.add("t", c.type, c.op, c.value, c.stored);
        registry.setHandler("t", &handler);
        registry.fire(c.eventType, c.id, c.eventValue);
        EXPECT_EQ(r->fired, c.fires) << c.what;
        EXPECT_EQ(handler.names.size(), c.fires ? 1u : 0u) << c.what;
        EXPECT_EQ(Show(r->data1), c.data1) << c.what;
        EXPECT_EQ(Show(r->data2), c.data2) << c.what;
    }
}

TEST_F(GameTriggersTest, TimersFireByElapsedGameTime)
{
    frame(1234); // registration at a non-zero game time
    TriggerRecord* early = arm("within", 0, 4, 5000);
    TriggerRecord* late = arm("after", 0, 5, 3000);
    TriggerRecord* never = arm("equal", 0, 0, 0);
    // A type 0 trigger replaces its stored value with the game time of its registration, and later
    // measures elapsed time from there.
    EXPECT_EQ(Show(early->stored), "uint 1234");

    // 1250 - 1234 = 16 ms have passed, which is at most 5000, so "within" fires on the first frame
    // instead of waiting for its limit.
    frame(16);
    EXPECT_TRUE(early->fired);
    EXPECT_EQ(Show(early->data1), "uint 1250");
    EXPECT_FALSE(late->fired);
    frame(2983); // 2999 ms after registration
    EXPECT_FALSE(late->fired);
    // 2999 + 1 = 3000 ms reach the limit exactly, at game time 1234 + 3000 = 4234.
    frame(1);
    EXPECT_TRUE(late->fired);
    EXPECT_EQ(Show(late->data1), "uint 4234");
    frame(100000);
    EXPECT_FALSE(never->fired);
    EXPECT_EQ(recorder.names, (std::vector<std::string>{"within", "after"}));

    // The game clock stands: a paused level's timers wait.
    TriggerRecord* paused = arm("paused", 0, 5, 100);
    kel::Timer::instance().stop(kel::Timer::CLOCK_GAME);
    // The manual clock moves by 5000 ms but the stopped game clock doesn't, so no time counts
    // towards the 100 ms.
    frame(5000);
    EXPECT_FALSE(paused->fired);
    kel::Timer::instance().start(kel::Timer::CLOCK_GAME);
    frame(100);
    EXPECT_TRUE(paused->fired);
}

TEST_F(GameTriggersTest, AddAgainOnlyRearms)
{
    TriggerRecord* first = arm("goal", 1, 0, 301, Variable(2));
    triggers.fire(1, 301, Variable(2));
    ASSERT_TRUE(first->fired);

    // The arguments differ from the first call on purpose: for a known name they are ignored, and
    // just the fired mark is cleared.
    TriggerRecord* second = triggers.add("goal", 12, 6, 0, Variable(99));
    EXPECT_EQ(second, first);
    EXPECT_FALSE(first->fired);
    EXPECT_EQ(first->type, 1u);
    EXPECT_EQ(first->op, 0u);
    EXPECT_EQ(first->value, 301);
    EXPECT_EQ(Show(first->stored), "int 2");
    EXPECT_EQ(first->handler, &recorder);
    EXPECT_EQ(Show(first->data1), "int 2"); // the last firing's data stays

    // A fired trigger stays quiet until it is armed again.
    triggers.fire(12, 0, Variable(0));
    triggers.fire(1, 301, Variable(2));
    triggers.fire(1, 301, Variable(2));
    // One firing came from before the second add. Of the three events here the type 12 one doesn't
    // match, the next one fires, and the last finds the trigger already fired.
    EXPECT_EQ(recorder.names.size(), 2u);
    first->fired = false; // a handler's re-arm
    triggers.fire(1, 301, Variable(2));
    EXPECT_EQ(recorder.names.size(), 3u);
}

TEST_F(GameTriggersTest, LookupsOfUnknownNames)
{
    arm("known", 1, 6, 0);
    EXPECT_EQ(triggers.find("unknown"), nullptr);
    // Setting a handler for an unknown name must not create a record, which the size check below
    // confirms.
    EXPECT_FALSE(triggers.setHandler("unknown", &recorder));
    EXPECT_FALSE(triggers.remove("unknown"));
    EXPECT_EQ(triggers.size(), 1u);
    EXPECT_NE(triggers.find("known"), nullptr);
    EXPECT_TRUE(triggers.remove("known"));
    EXPECT_EQ(triggers.find("known"), nullptr);
    EXPECT_FALSE(triggers.remove("known"));

    // Without a handler a trigger still fires and records.
    TriggerRecord* quiet = triggers.add("quiet", 12, 6, 0, Variable());
    triggers.fire(12, 7, Variable(0));
    EXPECT_TRUE(quiet->fired);
    EXPECT_EQ(Show(quiet->data1), "int 7");
}

// A name goes if it begins with the prefix or if the prefix begins with it. For "ach" that removes
// "achieve_3" and "achx", but also "ac", "a" and the empty name; "acz" differs at the third letter
// and stays. The empty prefix matches everything.
TEST_F(GameTriggersTest, RemoveByPrefixMatchesBothWays)
{
    const char* names[] = {"ach", "achieve_3", "achx", "ac", "a", "", "acz", "bach", "Ach"};
    struct Case {
        const char* prefix;
        std::vector<std::string> left;
    } cases[] = {
        {"ach", {"acz", "bach", "Ach"}},
        {"achieve_3_more", {"achx", "acz", "bach", "Ach"}},
        {"b", {"ach", "achieve_3", "achx", "ac", "a", "acz", "Ach"}},
        {"", {}},
    };
    for (const Case& c : cases) {
        GameTriggers registry;
        for (const char* n : names)
            registry.add(n, 1, 6, 0, Variable());
        registry.removeByPrefix(c.prefix);
        std::vector<std::string> left;
        // Looks the names up in the order of the list, so the expected lists don't depend on the
        // registry's own order.
        for (const char* n : names) {
            if (registry.find(n))
                left.push_back(n);
        }
        EXPECT_EQ(left, c.left) << c.prefix;
        EXPECT_EQ(registry.size(), c.left.size()) << c.prefix;
    }
}

TEST_F(GameTriggersTest, WalkFollowsAscendingSignedHash)
{
    std::vector<std::string> names;
    for (int i = 0; i < 24; ++i)
        names.push_back("order_" + std::to_string(i));
    for (const std::string& n : names)
        arm(n, 18, 6, 0);
    triggers.fire(18, 0, Variable(0));
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) { return Key(a) < Key(b); });
    EXPECT_EQ(recorder.names, names);
    // Both signs occur, so the order is not the unsigned one.
    EXPECT_LT(Key(names.front()), 0);
    EXPECT_GT(Key(names.back()), 0);
}

// Handlers change the registry while fire walks it: every record they remove, their own included,
// lives until their handler has returned, and the walk goes on at the next remaining key.
TEST_F(GameTriggersTest, HandlersChangeTheRegistryDuringFire)
{
    std::vector<std::string> names;
    for (int i = 0; i < 8; ++i)
        names.push_back("walk_" + std::to_string(i));
    // After this sort an index in names is also the place in the walk, which the removals and
    // additions below depend on.
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) { return Key(a) < Key(b); });
    for (const std::string& n : names)
        arm(n, 1, 6, 42);

    // The second removes itself, the next one and the first, adds one above itself and one
    // below, then reads its own record.
    std::string above, below;
    // Tries names until one hashes above the fourth trigger, so the walk still has it ahead, and
    // one hashes below the second, so the walk has already passed its place.
    for (int i = 0; above.empty() || below.empty(); ++i) {
        std::string n = "added_" + std::to_string(i);
        if (Key(n) > Key(names[3]) && above.empty())
            above = n;
        else if (Key(n) < Key(names[1]) && below.empty())
            below = n;
    }
    recorder.action = [&](TriggerRecord& r) {
        if (r.name != names[1])
            return;
        EXPECT_TRUE(triggers.remove(names[1]));
        EXPECT_TRUE(triggers.remove(names[2]));
        EXPECT_TRUE(triggers.remove(names[0]));
        arm(above, 1, 6, 42);
        arm(below, 1, 6, 42);
        EXPECT_EQ(triggers.find(names[1]), nullptr);
        // 64 characters are too long for the usual short-string buffer, so the write needs memory
        // of its own and touches the removed record in earnest.
        r.data2 = Variable(std::string(64, 'x')); // still its own record
        EXPECT_EQ(r.name, names[1]);
    };
    triggers.fire(1, 42, Variable(5));

    std::vector<std::string> expected{names[0], names[1]};
    for (size_t i = 3; i < names.size(); ++i)
        expected.push_back(names[i]);
    expected.push_back(above);
    // The first two have already run and keep their places. The rest, with the added one among
    // them, must follow in key order; names[2] is absent because it was removed before its turn.
    std::sort(expected.begin() + 2, expected.end(),
              [](const std::string& a, const std::string& b) { return Key(a) < Key(b); });
    EXPECT_EQ(recorder.names, expected);
    EXPECT_FALSE(triggers.find(below)->fired); // below the walk's place: waits for the next event
    // Eight triggers, less the three removed, plus the two added: seven.
    EXPECT_EQ(triggers.size(), names.size() - 3 + 2);

    // A handler that clears the whole registry and re-registers itself: the walk ends quietly.
    recorder.names.clear();
    // Of the seven triggers just the one named by below is still unfired, so the handler runs for
    // it. It is added again under the same key, which the walk has already reached, so it isn't
    // called a second time.
    recorder.action = [&](TriggerRecord& r) {
        std::string name = r.name;
        triggers.clear();
        arm(name, 1, 6, 42);
    };
    triggers.fire(1, 42, Variable(5));
    EXPECT_EQ(recorder.names.size(), 1u);
    EXPECT_EQ(triggers.size(), 1u);
}

// A handler that fires again: the inner walk's handler removes the outer handler's record, which
// must outlive both handlers.
TEST_F(GameTriggersTest, NestedFireKeepsOuterRecord)
{
    arm("outer", 12, 6, 0);
    arm("inner", 18, 6, 0);
    // Event 12 runs the outer handler, which fires event 18; the inner handler then removes both
    // triggers and returns. The outer handler goes on using its record, so the end of the inner
    // walk must not free what the outer one still holds.
    recorder.action = [&](TriggerRecord& r) {
        if (r.name == "outer") {
            triggers.fire(18, 0, Variable(0));
            EXPECT_EQ(triggers.find("outer"), nullptr);
            r.data1 = Variable("still mine");
            EXPECT_EQ(r.name, "outer");
        } else {
            triggers.remove("outer");
            triggers.remove("inner");
        }
    };
    triggers.fire(12, 0, Variable(0));
    EXPECT_EQ(recorder.names, (std::vector<std::string>{"outer", "inner"}));
    EXPECT_EQ(triggers.size(), 0u);
}

} // namespace

namespace {

// The game-clock timer (type 0) and the story event (type 10) fire once, however often their condition holds again.
TEST_F(GameTriggersTest, ClockAndStoryTriggersFireOnce)
{
    arm("clock", 0, 5, 100);
    arm("story", 10, 1, 4);
    // The clock is past 100 ms after the first frame and the story event matches on each pass, so
    // both conditions hold five times. Nothing arms the triggers again, and one firing each is
    // left, the clock's first because frame() runs before the story event.
    for (int i = 0; i < 5; ++i) {
        frame(200);
        triggers.fire(10, 5, Variable("x"));
    }
    EXPECT_EQ(recorder.names, (std::vector<std::string>{"clock", "story"}));
}

} // namespace
