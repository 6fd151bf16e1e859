// The outro's tables: the nine dancers with their clip files, the dance moves and the walk-in's places and times.
#pragma once

#include <cstdint>

namespace vdr {

struct OutroDancer {
    const char* model;
    // "store/models/dance/" + stem + move + ".mobsa" is a move's clip.
    const char* stem;
    const char* walkClip;
    const char* idleClip;
};

constexpr int32_t kOutroDancers = 9;
extern const OutroDancer kOutroDancerTable[kOutroDancers];

// Every dancer's moves, in load order.
constexpr int32_t kOutroMoves = 21;
extern const char* const kOutroMoveNames[kOutroMoves];

// The random moves: table A (17, the last "jump_high", which the dance never draws) and table B (4).
constexpr int32_t kOutroTableA = 17;
constexpr int32_t kOutroTableB = 4;
extern const char* const kOutroMoveTableA[kOutroTableA];
extern const char* const kOutroMoveTableB[kOutroTableB];

// The walk-in by actor slot: the place tag on every stage model and the stage time the dancer joins.
extern const char* const kOutroPlaceTags[kOutroDancers];
extern const float kOutroJoinTimes[kOutroDancers];

} // namespace vdr
