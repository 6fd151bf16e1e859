// The streaming ring: regions handed out in order, quarters fenced and waited for as the ring comes round.
#include "d3d9/stream.h"

#include <cstring>

namespace d3d9 {

void StreamRing::create()
{
    // Persistent keeps the pointer usable while OpenGL draws from the buffer; coherent makes
    // writes visible without explicit flushes. Storage and mapping both need these flags.
    const GLbitfield flags = GL_MAP_WRITE_BIT | GL_MAP_PERSISTENT_BIT | GL_MAP_COHERENT_BIT;
    glCreateBuffers(1, &buffer_);
    glNamedBufferStorage(buffer_, kBytes, nullptr, flags);
    memory_ = static_cast<uint8_t*>(glMapNamedBufferRange(buffer_, 0, kBytes, flags));
}

uint64_t StreamRing::write(const void* data, size_t bytes)
{
    const uint64_t start = reserve(bytes);
    if (start != kNone)
        std::memcpy(memory_ + start % kBytes, data, bytes);
    return start;
}

uint64_t StreamRing::reserve(size_t bytes)
{
    if (!memory_ || bytes == 0 || bytes > kQuarter)
        return kNone;
    // Rounds up to 16 bytes: a head of 20 gives 32.
    uint64_t start = (head_ + 15) & ~uint64_t{15};
    // A region never wraps round the end: it starts the next lap instead.
    if (start % kBytes + bytes > kBytes)
        start = (start / kBytes + 1) * kBytes;
    // The last byte decides, so a region ending exactly on a boundary doesn't enter the next
    // quarter.
    const uint64_t last = (start + bytes - 1) / kQuarter;
    while (quarter_ < last)
        enter(quarter_ + 1);
    head_ = start + bytes;
    return start;
}

// Sixteen bytes either side of the first boundary give mask 3. An empty region counts as one byte,
// avoiding underflow at position 0.
uint32_t StreamRing::quarters(uint64_t position, size_t bytes)
{
    uint32_t mask = 0;
    for (uint64_t q = position / kQuarter, last = (position + (bytes ? bytes : 1) - 1) / kQuarter; q <= last; ++q)
        mask |= 1u << (q % 4);
    return mask;
}

// Quarters may share a fence, so it is deleted only when its last holder lets go.
void StreamRing::drop(size_t index)
{
    GLsync fence = fences_[index];
    fences_[index] = nullptr;
    if (!fence)
        return;
    for (GLsync other : fences_)
        if (other == fence)
            return;
    glDeleteSync(fence);
}

void StreamRing::enter(uint64_t quarter)
{
    // Fencing precedes the wait, so pending reads of the quarter being entered are covered too.
    if (unfenced_) {
        GLsync fence = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
        for (size_t i = 0; i < 4; ++i) {
            if (unfenced_ & (1u << i)) {
                drop(i);
                fences_[i] = fence;
            }
        }
        unfenced_ = 0;
    }
    const size_t index = quarter % 4;
    if (fences_[index]) {
        // Without the flush bit, an unsubmitted fence might never signal.
        glClientWaitSync(fences_[index], GL_SYNC_FLUSH_COMMANDS_BIT, ~GLuint64{0});
        drop(index);
    }
    quarter_ = quarter;
}

} // namespace d3d9
