// The level scene's side of the game state: what the profile reports to the level being played.
#pragma once

#include <cstdint>

namespace vdr {

// The level scene implements it; the profile holds one while a level runs. Reports the profile has
// no use for yet keep their default, empty bodies.
class IGameHandler {
public:
    virtual ~IGameHandler() = default;

    // A collection piece awarded by a finished level, shown among the results.
    virtual void onCollectionPieceAwarded(uint32_t piece) { (void)piece; }
};

} // namespace vdr
