// The Timer singleton with its three speed-scaled clocks (0 game, 1 interface, 2 level) and Stopwatch.
#pragma once

#include <cstdint>

namespace kel {

class Timer {
public:
    enum { CLOCK_GAME = 0, CLOCK_INTERFACE = 1, CLOCK_LEVEL = 2, CLOCK_COUNT = 3 };

    struct SubClock {
        uint32_t time;     // ms of scaled time
        uint32_t delta;    // ms advanced by the last update
        uint32_t lastTick; // relative tick of the last update
        float speed;
        bool running;
    };

    static Timer& instance();

    // Advances every running clock by the scaled real time since its last update.
    void update();

    // Milliseconds since the timer was created.
    uint32_t elapsedMs() const;
    // The current tick relative to the timer's base tick (what a clock's last tick is measured in).
    uint32_t now() const { return elapsedMs(); }
    // Position inside a repeating one-second period, 0..1.
    float secondFraction();

    // Starting sets the clock running from now; stopping freezes its time.
    void start(int clock);
    void stop(int clock);

    uint32_t baseTick;
    uint32_t periodStart;
    SubClock clocks[CLOCK_COUNT];

private:
    Timer();
    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;
};

// Scaled game-clock seconds since the last reading, kept by entities and scenes.
struct Stopwatch {
    float value;
    float lastTime;
    float speed;

    // value = v, last time = now on the game clock, speed = 1.
    Stopwatch& start(float v);
    // Game-clock seconds since the previous reading times speed; the reading becomes the last time.
    float delta();
};

} // namespace kel
