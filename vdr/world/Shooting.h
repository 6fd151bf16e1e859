// Ambient shooting targets: birds, insects, fruit, fish, the frog, the owl, a leaf, tumbleweed and a web, clicked for the combo.
#pragma once

#include "world/Entity.h"

#include <cstdint>
#include <string>

namespace kel {
class MOTag;
}

namespace vdr {

enum ShootingKind : int32_t {
    kShootBird = 0,
    kShootSmallBird = 1,
    kShootApple = 2,
    kShootAshberry = 3,
    kShootButterfly = 4,
    kShootCarp = 5,
    kShootSmallFish = 6,
    kShootFrog = 7,
    kShootOwl = 8,
    kShootMaple = 9,
    kShootBee = 10,
    kShootTumbleweed = 11,
    kShootWeb = 12,
};

class Shooting : public Entity {
public:
    static bool isKind(int32_t kind) { return kind >= kShootBird && kind <= kShootWeb; }
    // The way to make a target: a kind outside 0-12 is logged and gives null.
    static Shooting* create(int32_t kind, const std::string& pathName = std::string());

    // The path name names the owl's path model and animation (below store/models/ and store/models/animation/).
    // A kind outside 0-12 loads nothing and is dead at once; use create.
    Shooting(int32_t kind, const std::string& pathName);
    ~Shooting() override;

    void think() override;
    void update(uint32_t flag) override;
    void onClick() override;
    kel::Vector3f getPosition() const override { return position; }
    void addPickSpheres(std::vector<PickSphere>& spheres) override;
    void drawPickVolume() override;

    void setPosition(float x, float y, float z) { position = {x, y, z}; }
    // Home, position and target all at the point.
    void setHome(float x, float y, float z);

    kel::MOModel* effectModel = nullptr; // owned
    kel::MOModel* pathModel = nullptr;   // owned
    kel::MOTag* pathTag = nullptr;       // not owned
    int32_t kind;
    kel::Matrix4f flightMatrix;
    kel::Vector3f offset{0, 0, 0};
    kel::Vector3f position{0, 0, 0};
    kel::Vector3f target{0, 0, 0};
    kel::Vector3f home{0, 0, 0};
    kel::MOEmitter* rangeEmitter = nullptr; // owned by the emitter map
    float heading = 0;
    float waitTime = 0;
    float pulsePhase = 0;
    bool hit = false;
    kel::Vector3f landingStart{0, 0, 0};
    kel::Vector3f landingPoint{0, 0, 0};
    kel::Quaternion landingRotation{0, 0, 0, 1};
    bool landing = false;
    float frameSeconds = 0;

private:
    bool isPathKind() const;
    // A waiting path target is hidden and cannot be picked; the owl stays.
    bool hiddenOnPath() const;
    // Where the target stands for the pick pass; false while its model or path tag is missing.
    bool pickPlacement(kel::Matrix4f& placement) const;
    void flyPath(float dt);
    void swim(float dt);
    void fall(float dt);
    void flyOwl(float dt);
};

} // namespace vdr
