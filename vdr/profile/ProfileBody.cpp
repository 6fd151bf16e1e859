// The layout check of a deciphered profile body.
#include "profile/ProfileBody.h"

#include <string>

namespace vdr {

namespace {

// Volumes, cursor, fullscreen, launches, scores, camera, avatar, pieces, collections, achievements, hints,
// map marks and count, tutorial and hints flags, planet icons and achievement counters.
constexpr uint64_t kFixedFieldsSize =
    4 + 4 + 1 + 1 + 4 + 28 + 12 + 12 + 4 + 4 + 4 + 1 + 4 + 86 + 12 + 34 + 42 + 5 + 4 + 1 + 1 + 4 + 23 * 4;
constexpr uint64_t kReservedSize = 80;
// Key, index, four texts, six values and the requirement count: the smallest level record.
constexpr uint64_t kMinRecordSize = 2 + 4 + 4 * 2 + 6 * 4 + 4;

struct Walk {
    explicit Walk(const ProfileBuffer& body)
        : data(body.data), left(body.capacity > 0 ? static_cast<uint64_t>(body.capacity) : 0)
    {
    }

    bool skip(uint64_t n)
    {
        if (n > left)
            return false;
        data += n;
        left -= n;
        return true;
    }
    bool u16(uint32_t& v)
    {
        if (left < 2)
            return false;
        v = static_cast<uint32_t>(data[0]) | static_cast<uint32_t>(data[1]) << 8;
        return skip(2);
    }
    bool u32(uint32_t& v)
    {
        if (left < 4)
            return false;
        v = 0;
        for (int i = 0; i < 4; ++i)
            v |= static_cast<uint32_t>(data[i]) << (8 * i);
        return skip(4);
    }
    // A text's length word and content; the game writes no length of 32768 or more.
    bool text(uint64_t unitSize)
    {
        uint32_t length = 0;
        return u16(length) && length < 0x8000 && skip(length * unitSize);
    }

    const uint8_t* data;
    uint64_t left;
};

} // namespace

bool CheckProfileBody(const ProfileBuffer& body, std::string& fault)
{
    Walk walk(body);
    uint32_t nameLength = 0;
    if (!walk.u16(nameLength) || nameLength == 0 || nameLength >= 0x8000 || !walk.skip(nameLength * 2ull)) {
        fault = "no readable name";
        return false;
    }
    if (!walk.skip(kFixedFieldsSize)) {
        fault = "it ends before the level block";
        return false;
    }
    uint32_t tag = 0;
    if (!walk.u32(tag) || tag != kProfileLevelBlockTag) {
        fault = "level block tag " + std::to_string(tag) + " in place of " + std::to_string(kProfileLevelBlockTag);
        return false;
    }
    uint32_t levels = 0;
    if (!walk.u32(levels) || levels > walk.left / kMinRecordSize) {
        fault = std::to_string(levels) + " levels promised in " + std::to_string(walk.left) + " bytes";
        return false;
    }
    for (uint32_t i = 0; i < levels; ++i) {
        uint32_t index = 0, requires = 0;
        bool ok = walk.text(1) && walk.u32(index);
        for (int t = 0; ok && t < 4; ++t)
            ok = walk.text(1);
        ok = ok && walk.skip(6 * 4) && walk.u32(requires) && walk.skip(requires * 8ull);
        if (!ok) {
            fault = "level record " + std::to_string(i + 1) + " of " + std::to_string(levels) + " runs past the end";
            return false;
        }
    }
    if (!walk.skip(kReservedSize)) {
        fault = "it ends before the reserved block";
        return false;
    }
    return true;
}

} // namespace vdr
