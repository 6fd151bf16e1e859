// Test helpers for the level economy: a listener that records every report and can veto money.
#pragma once

#include "core/Timer.h"
#include "play/GameHandler.h"
#include "profile/ProfileManager.h"
#include "win32/timing.h"

#include <memory>
#include <string>
#include <vector>

namespace economy_test {

struct RecordingHandler : vdr::IGameHandler {
    std::vector<std::string> calls;
    bool allowMoney = true;

    void add(const char* what, long a, long b = -1, long c = -1)
    {
        std::string text = what;
        for (long v : {a, b, c})
            if (v != -1)
                text += " " + std::to_string(v);
        calls.push_back(text);
    }
    void onOrderChanged(uint32_t type, uint32_t uid, int32_t count) override { add("order", type, uid, count); }
    void sendTransport(uint32_t kind) override { add("send", kind); }
    void onTransportReturning(uint32_t kind) override { add("returning", kind); }
    void onTransportDelivered(uint32_t kind) override { add("delivered", kind); }
    void onEntityUnlocked(uint32_t uid) override { add("unlocked", uid); }
    void spawnEntity(uint32_t uid) override { add("spawn", uid); }
    void removeEntity(uint32_t uid) override { add("remove", uid); }
    void onStockChanged(uint32_t uid, int32_t count) override { add("stock", uid, count); }
    void onLevelFinished(uint32_t piece) override { add("finished", piece); }
    void onAchievementUnlocked(uint32_t index) override { add("achievement", index); }
    void onMoneyChanged(int32_t money) override { add("money", money); }
    bool canChangeMoney(int32_t amount, uint32_t reason, uint32_t uid) override
    {
        add("ask", amount, reason, uid);
        return allowMoney;
    }
    size_t countOf(const std::string& call) const
    {
        size_t n = 0;
        for (const std::string& c : calls)
            n += c == call;
        return n;
    }
};

// A bare manager (no files) listened to by a recorder, with both clocks on the manual tick.
class EconomyFixture {
public:
    EconomyFixture() : pm(new vdr::ProfileManager(ScriptBridge::LuaValueList()))
    {
        platform::UseManualClock(50000);
        kel::Timer& timer = kel::Timer::instance();
        // The game clock starts past 0, which a trip's start time keeps for "no trip".
        for (int clock : {kel::Timer::CLOCK_GAME, kel::Timer::CLOCK_INTERFACE}) {
            timer.clocks[clock].time = clock == kel::Timer::CLOCK_GAME ? 1000 : 0;
            timer.clocks[clock].speed = 1.0f;
            timer.start(clock);
        }
        timer.update();
        pm->listener = &handler;
    }
    ~EconomyFixture() { platform::UseSystemClock(); }

    // Advances the clocks by ms and runs one frame of the economy.
    void frame(unsigned ms)
    {
        platform::AdvanceManualClock(ms);
        kel::Timer::instance().update();
        pm->update();
    }
    void wait(unsigned ms)
    {
        platform::AdvanceManualClock(ms);
        kel::Timer::instance().update();
    }

    RecordingHandler handler;
    std::unique_ptr<vdr::ProfileManager> pm;
};

} // namespace economy_test
