// A world item of one uid: a product box on the ground or grass on the field, with its throw and fall.
#pragma once

#include "world/Entity.h"

namespace vdr {

class Item : public Entity {
public:
    enum State : uint32_t {
        kLying = 0,
        kLeaving = 1,
        kFlyingAway = 2,
        kExpiring = 3,
        kVanishing = 4,
        kThrown = 5,
        kDropping = 6,
    };

    // A new item lying on the field, its model chosen by the uid (none for a uid without one).
    explicit Item(uint32_t uid);

    // Thrown in an arc from (x, y, z) towards the field's centre, landing within 50 of 220 units inward.
    void throwFrom(float x, float y, float z);
    // Falls from the position towards position + unit(direction) x 220 on the ground.
    static void drop(Item& item, const kel::Vector3f& position, const kel::Vector3f& direction);
    // Taken out of play: grass shrinks away on its reversed "start", any other item starts leaving.
    static void place(Item& item, uint32_t source, bool flag);

    void setState(uint32_t state);
    // Flight steps on the game clock, then the model is advanced and drawn.
    void update(uint32_t flag) override;

    uint32_t itemId;
    uint32_t state = kLying;
    uint32_t source = 0;
    bool quiet = false;
    bool taken = false;     // grass a creature must no longer find
    bool shrinking = false; // grass being removed
    float fallSpeed = 0;
    kel::Vector3f direction{0, 0, 0};
    kel::Vector3f fallPosition{0, 0, 0};
    kel::Vector3f landing{0, 0, 0};

private:
    void stepFlight(uint32_t deltaMs);
};

} // namespace vdr
