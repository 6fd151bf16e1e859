// Listener registry order and removal during delivery, IListener subscriptions and defaults, device-message listeners.
#include "LogCapture.h"
#include "core/DeviceManager.h"
#include "core/Listener.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Checks in what order a DeviceManager calls its listeners, how it removes them during a delivery,
// and how listener objects subscribe and clean up. Function listeners get no context argument, so
// they record into g_calls and find the device and the ids to remove through globals. A test
// registers listeners, stores the returned ids that callbacks need, fires events and compares the
// recorded order. ListenerTest supplies a fresh device each time, while the device-message test
// uses the shared instance and counts relative to what it already holds.
std::vector<std::string> g_calls;
kel::DeviceManager* g_device = nullptr;
// SetUp does not reset these ids, so a test must assign them before it fires an event whose
// callback removes by id.
uint32_t g_selfId = 0;
uint32_t g_otherId = 0;

void CallA() { g_calls.push_back("A"); }
void CallB() { g_calls.push_back("B"); }
void CallC() { g_calls.push_back("C"); }
void CallD() { g_calls.push_back("D"); }
void RemoveSelf()
{
    g_calls.push_back("self");
    EXPECT_TRUE(g_device->removeListener(g_selfId));
}
// Records which way the removal went, since this callback runs again on a later delivery, when the
// target is already gone and removeListener returns false.
void RemoveOther()
{
    g_calls.push_back(g_device->removeListener(g_otherId) ? "remover" : "remover found nothing");
}
// Registers two more entries on each run, so a second delivery grows the list again. B lands after
// this entry, where the running delivery still has to go; C lands in the part already passed.
void AppendAndFront()
{
    g_calls.push_back("adder");
    g_device->addListener(&CallB, kel::EVENT_FRAME, false);
    g_device->addListener(&CallC, kel::EVENT_FRAME, true);
}
void Resize(int32_t w, int32_t h) { g_calls.push_back("resize " + std::to_string(w) + "x" + std::to_string(h)); }
void Key(kel::KeyEvent e) { g_calls.push_back("key " + std::to_string(e.virtualKey)); }
void NestedRemoval()
{
    g_calls.push_back("outer");
    // A delivery inside a delivery: the removal inside it is swept only when the outer one ends.
    g_device->fireResize(1, 2);
}
void ResizeRemovesSelf(int32_t, int32_t)
{
    g_calls.push_back("inner");
    g_device->removeListener(g_selfId);
}

// GoogleTest builds a new fixture for each test, so ids restart at 1 and the list starts empty.
// g_device is valid only between SetUp and TearDown.
class ListenerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_calls.clear();
        g_device = &device;
    }
    void TearDown() override { g_device = nullptr; }
    kel::DeviceManager device;
};

// The key overrides are there so that a key delivered to an object would show up in seen and fail
// the comparison.
struct Recorder : kel::IListener {
    std::vector<std::string> seen;
    void onPointerMove(int32_t x, int32_t y) override { seen.push_back("move"); }
    void onPointerUp(int32_t, int32_t, int32_t b) override { seen.push_back("up " + std::to_string(b)); }
    void onPointerDown(int32_t, int32_t, int32_t b) override { seen.push_back("down " + std::to_string(b)); }
    void onKeyDown(uint32_t) override { seen.push_back("keydown"); }
    void onKeyUp(uint32_t) override { seen.push_back("keyup"); }
    void onApplicationInit() override { seen.push_back("init"); }
    void onApplicationDraw() override { seen.push_back("draw"); }
};

TEST_F(ListenerTest, FrontInsertsBeforeEveryEntryAndIdsCountFromOne)
{
    EXPECT_EQ(device.addListener(&CallA, kel::EVENT_FRAME, false), 1u);
    // With true the entry goes ahead of the whole list: A, then B A, then C B A, and D appended
    // last gives C B A D.
    EXPECT_EQ(device.addListener(&CallB, kel::EVENT_FRAME, true), 2u);
    EXPECT_EQ(device.addListener(&CallC, kel::EVENT_FRAME, true), 3u);
    EXPECT_EQ(device.addListener(&CallD, kel::EVENT_FRAME, false), 4u);
    // Takes id 5, which is why the later addition gets 6, and must stay silent when a frame event
    // is fired.
    device.addListener(&Resize, kel::EVENT_RESIZE, true);
    device.fireFrameEvent();
    EXPECT_EQ(g_calls, (std::vector<std::string>{"C", "B", "A", "D"}));

    EXPECT_TRUE(device.removeListener(2));
    EXPECT_FALSE(device.removeListener(2));
    EXPECT_FALSE(device.removeListener(99));
    EXPECT_EQ(device.addListener(&CallB, kel::EVENT_FRAME, false), 6u) << "ids are never reused";
}

TEST_F(ListenerTest, RemovalDuringDeliveryIsSafeAndAppendedEntriesAreReached)
{
    device.addListener(&CallA, kel::EVENT_FRAME, false);
    g_selfId = device.addListener(&RemoveSelf, kel::EVENT_FRAME, false);
    device.addListener(&RemoveOther, kel::EVENT_FRAME, false);
    g_otherId = device.addListener(&CallD, kel::EVENT_FRAME, false);
    device.addListener(&AppendAndFront, kel::EVENT_FRAME, false);

    // Self removal must not make the loop skip the next entry, and the D removed by RemoveOther
    // must not run although its place comes later.
    device.fireFrameEvent();
    // The appended B is reached by the same delivery; the C put in front is not; D was removed first.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"A", "self", "remover", "adder", "B"}));
    // Five were registered, two removed and two added during the delivery, leaving C, A,
    // RemoveOther, AppendAndFront and B.
    EXPECT_EQ(device.listeners.size(), 5u) << "tombstones are swept when the delivery ends";

    g_calls.clear();
    device.removeListener(device.listeners.back().id); // the B appended above
    device.fireFrameEvent();
    EXPECT_EQ(g_calls, (std::vector<std::string>{"C", "A", "remover found nothing", "adder", "B"}));
}

TEST_F(ListenerTest, RemovalInNestedDeliveryIsSweptAfterTheOutermost)
{
    device.addListener(&NestedRemoval, kel::EVENT_FRAME, false);
    g_selfId = device.addListener(&ResizeRemovesSelf, kel::EVENT_RESIZE, false);
    device.addListener(&Resize, kel::EVENT_RESIZE, false);
    device.fireFrameEvent();
    // The inner entry removes itself, yet the Resize entry after it is still reached within the
    // same nested delivery.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"outer", "inner", "resize 1x2"}));
    EXPECT_EQ(device.listeners.size(), 2u);
    g_calls.clear();
    device.fireResize(3, 4);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"resize 3x4"}));
}

TEST_F(ListenerTest, EventsReachOnlyTheirTypeAndKeysNeverReachObjects)
{
    Recorder object;
    // The same object is registered once per type value, yet each pointer, init or frame event
    // adds just one line to seen, so delivery must match the type exactly.
    for (uint32_t type = 0; type <= 7; ++type)
        device.addListenerObject(&object, type, false);
    device.addListener(&Key, kel::EVENT_KEYBOARD, false);
    device.addListener(&Resize, kel::EVENT_RESIZE, false);

    device.fireKeyboard(kel::KeyEvent{0, 'Q', 0, 'q'});
    device.fireResize(640, 480);
    device.firePointerMove({5, 6, 0, false});
    device.firePointerButton({5, 6, 1, true});
    device.firePointerButton({5, 6, 3, false});
    device.fireInitEvent();
    device.fireFrameEvent();

    EXPECT_EQ(g_calls, (std::vector<std::string>{"key 81", "resize 640x480"}));
    EXPECT_EQ(object.seen, (std::vector<std::string>{"move", "down 1", "up 3", "init", "draw"}));
    EXPECT_EQ(device.pointerX, 5);
    EXPECT_EQ(device.pointerY, 6);
}

TEST_F(ListenerTest, LeftButtonStateFollowsPressAndRelease)
{
    EXPECT_EQ(device.leftButtonReleased, 1u);
    device.firePointerButton({0, 0, 1, true});
    EXPECT_EQ(device.leftButtonReleased, 0u);
    device.firePointerButton({0, 0, 3, false});
    EXPECT_EQ(device.leftButtonReleased, 0u) << "only the left button counts";
    device.firePointerButton({0, 0, 1, false});
    EXPECT_EQ(device.leftButtonReleased, 1u);
}

TEST_F(ListenerTest, SubscriptionsNeedAttachmentAndAreAllRemoved)
{
    Recorder object;
    object.subscribePointerEvents(&object);
    object.subscribeApplicationEvents(&object);
    object.subscribeFrameEvent(&object, false);
    EXPECT_TRUE(device.listeners.empty()) << "an object that is not attached subscribes nothing";

    object.attach(&device);
    object.subscribePointerEvents(&object);
    object.subscribeApplicationEvents(&object);
    object.subscribeFrameEvent(&object, true);
    ASSERT_EQ(device.listeners.size(), 6u);
    std::vector<uint32_t> types;
    for (const kel::ListenerEntry& e : device.listeners)
        types.push_back(e.type);
    // The frame subscription is made last but with the front flag, so its type 5 leads the list.
    EXPECT_EQ(types, (std::vector<uint32_t>{5, 2, 3, 1, 4, 6}));

    object.unsubscribeAll();
    EXPECT_TRUE(device.listeners.empty());
    device.firePointerMove({1, 1, 0, false});
    EXPECT_TRUE(object.seen.empty());

    {
        // The inner scope ends this object's life while the device lives on. An entry left behind
        // would point at a dead object when the move below is fired.
        Recorder shortLived;
        shortLived.attach(&device);
        shortLived.subscribePointerEvents(&shortLived);
        EXPECT_EQ(device.listeners.size(), 3u);
    }
    EXPECT_TRUE(device.listeners.empty()) << "the destructor removes every subscription";
    device.firePointerMove({1, 1, 0, false});
}

TEST_F(ListenerTest, DefaultOperationsOnlyLogThatTheyWereReached)
{
    struct Bare : kel::IListener {};
    Bare bare;
    // The capture must exist before the calls. isListening adds no entry, so exactly eight
    // messages are expected, in call order.
    testing_support::LogCapture log;
    EXPECT_TRUE(bare.isListening());
    bare.onPointerMove(1, 2);
    bare.onPointerUp(1, 2, 1);
    bare.onPointerDown(1, 2, 1);
    bare.onKeyUp(1);
    bare.onKeyDown(1);
    bare.onApplicationInit();
    bare.onApplicationDraw();
    bare.onApplicationClose();
    std::vector<std::string> messages;
    for (const auto& e : log.entries()) {
        EXPECT_EQ(e.level, "error");
        messages.push_back(e.message);
    }
    const std::string tail = "() Virtual method reached. Missing definition\n";
    std::vector<std::string> expected;
    for (const char* op : {"onPointerMove", "onPointerUp", "onPointerDown", "onKeyUp", "onKeyDown",
                           "onApplicationInit", "onApplicationDraw", "onApplicationClose"})
        expected.push_back(std::string("IListener::") + op + tail);
    EXPECT_EQ(messages, expected);
}

struct MessageRecorder : kel::DeviceMessageListener {
    std::vector<uint32_t> codes;
    void onDeviceMessage(uint32_t code) override { codes.push_back(code); }
};

// Construction alone registers a listener and destruction removes it. The middle one is on the
// heap so that it can go first, and last must then move down to index before + 1.
TEST(DeviceMessageListenerTest, DestroyingOneRemovesExactlyThatOne)
{
    kel::DeviceManager& device = kel::DeviceManager::instance();
    size_t before = device.deviceMessageListeners.size();
    MessageRecorder first;
    auto* middle = new MessageRecorder;
    MessageRecorder last;
    ASSERT_EQ(device.deviceMessageListeners.size(), before + 3);
    delete middle;
    ASSERT_EQ(device.deviceMessageListeners.size(), before + 2);
    EXPECT_EQ(device.deviceMessageListeners[before], &first);
    EXPECT_EQ(device.deviceMessageListeners[before + 1], &last);
}

} // namespace
