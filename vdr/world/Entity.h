// The base of every world entity: model, emitters, stopwatch, sounds, flags, pick id and ground decals.
#pragma once

#include "core/Math.h"
#include "graphics/MOEmitter.h"
#include "sound/SoundBank.h"

#include <cstdint>
#include <vector>

namespace kel {
class MOModel;
class Texture;
struct Stopwatch;
}

namespace vdr {

// Entity type codes.
enum EntityType : int32_t {
    kEntityBuilding = 1,
    kEntityCreature = 3,
    kEntityItem = 4,
    kEntityButterfly = 7,
    kEntityBird = 8,
};

// What an entity offers the scene's picking: a sphere in world units with the entity's pick id.
struct PickSphere {
    float radius;
    kel::Vector3f centre;
    uint32_t pickId;
};

// Writes cos a, sin a / -sin a, cos a into the first two entries of the first two rows; the rest stays.
void MatrixSetRotationZ(kel::Matrix4f& m, float angle);
// Replaces the rotation part of m by the rotation of q (x) (m's own rotation), keeping the translation.
void MatrixPrependRotation(kel::Matrix4f& m, const kel::Quaternion& q);

class Entity {
public:
    explicit Entity(int32_t type);
    virtual ~Entity();

    virtual void think() {}
    virtual void update(uint32_t flag) = 0;
    // The rotating ground aura quad under the entity.
    virtual void drawAura(kel::Texture* texture, float intensity, float size);
    // The shadow quad under the entity: size halved unless a creature, then times the scale.
    virtual void drawShadow(kel::Texture* texture, float size);
    // The first mesh material's glow: 1.5 with the glow flag, else 0.
    virtual void updateGlow();
    // The model's translation, (0, 0, 0) without a model.
    virtual kel::Vector3f getPosition() const;
    virtual void onClick() {}
    virtual void die() { dead = true; }
    virtual bool isDead() const { return dead; }
    virtual bool isEmptyLot() const { return true; }
    virtual uint32_t getPickId() const { return pickId; }
    virtual void setPickId(bool pickable, uint32_t id);
    virtual void drawPickVolume() {}
    virtual void addPickSpheres(std::vector<PickSphere>&) {}
    virtual void attach(void* object) { attached.push_back(object); }
    virtual void detach(void* object);

    int32_t type;
    kel::MOModel* model = nullptr; // owned once set
    kel::EmitterMap emitters;
    kel::Stopwatch* stopwatch = nullptr; // owned; made by the subclass that needs one
    kel::SoundBank sounds;
    bool dead = false;
    bool pickable = false;
    uint32_t pickId = 0;
    float scale = 1.0f;
    bool glow = false;
    std::vector<void*> attached;

private:
    Entity(const Entity&) = delete;
    Entity& operator=(const Entity&) = delete;
};

} // namespace vdr
