// An item on the field: a product, a bonus object or a tuft of grass, with its throw, fall, aging, blink and leave.
#pragma once

#include "world/Entity.h"

#include <string>

namespace vdr {

class Mole;

class Item : public Entity {
public:
    enum State : uint32_t {
        kLying = 0,
        kLeaving = 1,
        kFlyingAway = 2, // final
        kExpiring = 3,
        kVanishing = 4, // final
        kThrown = 5,
        kDropping = 6,
    };
    enum EndReason : uint32_t {
        kRemoved = 0,   // removed or eaten
        kCollected = 1, // collected or picked up
        kCarriedOff = 2,
        kExpired = 3,
    };
    static constexpr uint32_t kLifetime = 10000;

    // The model file of an item id ("grass_%d" for grass); empty for an id that has none, which no item is made for.
    static std::string modelName(uint32_t itemId);
    static bool hasModel(uint32_t itemId) { return !modelName(itemId).empty(); }
    static bool isBonus(uint32_t itemId) { return itemId >= 326 && itemId <= 328; }

    // A complete item lying at the origin; not yet in a scene. An id without a model is logged and made dead.
    explicit Item(uint32_t itemId);

    // Animates and draws the item; the flag is ignored.
    void update(uint32_t flag) override;
    // Ages the item and steps its states; every frame after `update` unless the game is frozen.
    void updateLifetime();
    // Shadow and aura of an item lying on the ground.
    void drawGroundDecals();
    // Takes the item out of play: grass shrinks away on its reversed "start", any other item starts leaving.
    void place(uint32_t reason, bool quiet);
    // In an arc from (x, y, z) towards the field's centre, landing within 50 of the point 220 further in.
    void throwFrom(float x, float y, float z);
    // In an arc from (x, y, z) towards the point 220 along the direction.
    void throwAlong(float x, float y, float z, float dx, float dy, float dz);
    // Falls straight down at (x, y) from height 100; z is not used.
    void placeAt(float x, float y, float z);
    // States 2 and 4 are final: a request made in either is ignored.
    void setState(uint32_t state);

    // Grass ignores it; otherwise the first mesh's pick marker and the pick id (`pickable` stays).
    void setPickId(bool pickable, uint32_t id) override;
    // A sphere of radius 100 at the model while on offer (not held, pickable, with a pick id and a model).
    void addPickSpheres(std::vector<PickSphere>& spheres) override;
    void drawPickVolume() override;
    bool isDead() const override { return dead; }

    bool isGrass() const;

    bool held = false;
    bool vanishInPlace = false;
    bool shrinking = false;
    bool quiet = false;
    uint32_t itemId;
    uint32_t age = 0;                // ms lying in play
    uint32_t lifetime = kLifetime;   // 0 never expires; in states 2 and 4 the game-clock ms the state began
    uint32_t state = kLying;
    bool shadowOn = false;
    kel::Texture* shadowTexture = nullptr;
    float decalSize = 0;
    kel::Vector3f target{0, 0, 0};
    Mole* holder = nullptr; // not owned
    kel::Texture* auraTexture = nullptr;
    float fallSpeed = 0;
    kel::Vector3f direction{0, 0, 0};
    kel::Vector3f fallPosition{0, 0, 0};
    float itemScale = 1.0f;
    uint32_t endReason = kRemoved;
    // The part of a millisecond of frame time that `age` has not taken yet.
    double ageFraction = 0;

private:
    void placeModel(float x, float y, float z);
    // The arc's start: state 5 from (x, y, z) towards the landing point on the ground.
    void startThrow(float x, float y, float z, float landingX, float landingY);
    void stepFlight();
};

} // namespace vdr
