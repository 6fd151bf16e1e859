// The device's persistently mapped ring: fresh regions for user-memory draws and for buffers rewritten between draws.
#pragma once

#include "d3d9/gl.h"

#include <cstddef>
#include <cstdint>

namespace d3d9 {

// A region is named by its position counted from the ring's start over every lap, so the position also
// tells how far the ring has moved on since. The ring is fenced in quarters: before writing into a
// quarter again, the writer waits for the draws that read what it held. One fence, set when the ring
// enters a quarter, covers every quarter read since its own last fence, so reading a region again
// after its quarter was left is safe too; reads must be reported after each draw.
class StreamRing {
public:
    static constexpr size_t kBytes = 8u << 20;
    static constexpr size_t kQuarter = kBytes / 4;
    static constexpr uint64_t kNone = ~uint64_t{0};

    // On the context's thread; without a mapping every write is refused.
    void create();
    GLuint buffer() const { return buffer_; }
    // Copies bytes (at most a quarter) into a fresh region; its position, or kNone.
    uint64_t write(const void* data, size_t bytes);
    // A fresh region (at most a quarter) for the caller to fill; its position, or kNone.
    uint64_t reserve(size_t bytes);
    // Whether new draws may read a region and it may be written in place: it lies in the quarter being
    // filled or the one before, so the fence covering those draws is set two quarters before the ring
    // comes round to it and the writer rarely waits.
    bool recent(uint64_t position) const { return position / kQuarter + 1 >= quarter_; }
    uint8_t* memory(uint64_t position) const { return memory_ + position % kBytes; }
    static GLintptr offset(uint64_t position) { return static_cast<GLintptr>(position % kBytes); }
    // The quarters (one bit each) a region of bytes covers.
    static uint32_t quarters(uint64_t position, size_t bytes);
    // After a draw that read these quarters.
    void read(uint32_t quarters) { unfenced_ |= quarters; }

private:
    void enter(uint64_t quarter);
    void drop(size_t index);

    GLuint buffer_ = 0;
    uint8_t* memory_ = nullptr;
    uint64_t head_ = 0;     // where the next region may start
    uint64_t quarter_ = 0;  // the quarter being filled, counted over every lap
    GLsync fences_[4] = {}; // per quarter: signalled once the draws that read it are done; may be shared
    uint32_t unfenced_ = 0; // quarters read by draws issued after their fence
};

} // namespace d3d9
