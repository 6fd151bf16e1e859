// A mole: comes up beside a fresh product, carries it on its paws and takes it underground unless hit often enough.
#pragma once

#include "world/Entity.h"

#include <cstdint>

namespace vdr {

class Item;

class Mole : public Entity, private IEntityRelatedObjects {
public:
    enum State : uint32_t {
        kCreated = 1,
        kFirstIdle = 2,
        kIdling = 3,
        kHitWait = 4,
        kLeavingWait = 5,
        kComingUp = 7,
        kComingUpWait = 8,
        kAboutToIdle = 9,
        kLeaving = 10,
        kBeaten = 11,
        kEscaped = 12,
        kHit = 13,
    };
    enum Armour : uint32_t { kNoArmour = 0, kBucket = 1, kHelmet = 2, kRandomArmour = 3 };
    static constexpr uint32_t kEscapeTime = 5000;

    // Armour 0, 1 or 2; 3 picks one of them at random.
    explicit Mole(uint32_t armour);
    // Lets go of the product, then the models go: stars, coins, armour, mound, mole.
    ~Mole() override;

    void think() override;
    void update(uint32_t flag) override;
    void onClick() override;
    kel::Vector3f getPosition() const override { return position; }
    void addPickSpheres(std::vector<PickSphere>& spheres) override;
    void drawPickVolume() override;

    // Links the product (stopping its emitters and marking it held) or, with null, puts it back on the ground.
    void setTargetItem(Item* item);
    // False while the mole goes down or has got away (states 5, 10 and 12).
    bool isVulnerable() const;
    // Hits still needed for the mole's own armour.
    uint32_t hits() const { return hitsLeft[armour < 3 ? armour : 0]; }

    Item* targetItem = nullptr; // not owned
    bool waitingForLanding = false;
    uint32_t armour = kNoArmour;
    uint32_t hitsLeft[3] = {2, 3, 5};
    kel::Vector3f position{595.0f, 515.0f, 0.0f};
    kel::MOModel* starsModel = nullptr;  // owned
    uint32_t state = kCreated;
    kel::MOModel* coinModel = nullptr;   // owned
    kel::MOModel* groundModel = nullptr; // owned
    kel::MOModel* armourModel = nullptr; // owned
    uint32_t timerStart = 0;
    uint32_t escapeTime = kEscapeTime;
    bool placed = false;
    kel::Vector3f targetPosition{0.0f, 0.0f, 0.0f};

private:
    // The product is being deleted: forget it without touching it.
    void onEntityDestroyed() override;
    // Clears the product's holder link and the attachment, leaving its placement alone.
    void unlink();
    bool animationsStopped() const;
    // Both the mole and the mound.
    void selectBoth(const char* clip);
    void deleteArmour();
};

} // namespace vdr
