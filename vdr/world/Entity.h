// The base of every world entity: model, emitters, stopwatch, sounds, flags, pick id, ground decals and attachments.
#pragma once

#include "core/Math.h"
#include "graphics/MOEmitter.h"
#include "sound/SoundBank.h"

#include <cstdint>
#include <vector>

namespace kel {
class IContent;
class MOModel;
class Renderer;
class Texture;
struct Stopwatch;
}

namespace vdr {

// Entity type codes; the scenes read `type` directly.
enum EntityType : int32_t {
    kEntityBuilding = 1,
    kEntityTransport = 2,
    kEntityCreature = 3,
    kEntityItem = 4,
    kEntityMole = 5,
    kEntityShooting = 6,
    kEntityButterfly = 7,
    kEntityBird = 8,
};

// What an entity offers the scene's ray test: radius, centre in world units and the entity's pick id.
struct PickSphere {
    float radius;
    float x, y, z;
    uint32_t pickId;
};

// Pick pass: unlit, untextured and opaque, in the colour that carries the pick id.
void SetPickColour(kel::Renderer& renderer, uint32_t pickId);
// Pick pass: a sphere around the current origin.
void DrawPickSphere(kel::Renderer& renderer, float radius = 70.0f);

// An outside object bound to an entity, told when the entity goes away.
class IEntityRelatedObjects {
public:
    virtual ~IEntityRelatedObjects() = default;
    virtual void onEntityDestroyed() = 0;
};

// Writes cos a, sin a / -sin a, cos a into the first two entries of the first two rows; the rest stays.
void MatrixSetRotationZ(kel::Matrix4f& m, float angle);
// Replaces the rotation part of m by the rotation of q (x) (m's own rotation), keeping the translation.
void MatrixPrependRotation(kel::Matrix4f& m, const kel::Quaternion& q);

// A point of the circle (x, y, radius): the distance is uniform in the radius, so points gather at the centre.
kel::Vector2f randomPointInCircle(float centreX, float centreY, float radius);

class Entity {
public:
    static constexpr int kOwnedObjects = 6;

    explicit Entity(int32_t type);
    // Emitters first, then the attached objects are told, then model, stopwatch and owned objects go.
    virtual ~Entity();

    virtual void think() {}
    virtual void update(uint32_t flag) = 0;
    // A textured square on the ground under the model, turning at 0.5 rad per second of game clock.
    virtual void drawAura(kel::Texture* texture, float layer, float size);
    // A textured square under the model: half-side size / 2 (a creature's is the full size), times `scale`.
    virtual void drawShadow(kel::Texture* texture, float size);
    // The same square queued without the flushes around it, for a run of shadows drawn in one flush; false
    // when there is nothing to draw.
    bool queueShadow(kel::Texture* texture, float size);
    // Draws the queued shadows (the caller's world matrix stays).
    static void flushQueuedShadows();
    // The first mesh material's highlight: 1.5 with the glow flag, else 0.
    virtual void updateGlow();
    // The model's translation, (0, 0, 0) without a model.
    virtual kel::Vector3f getPosition() const;
    virtual void onClick() {}
    virtual void die() { dead = true; }
    virtual bool isDead() const { return dead; }
    virtual bool isEmptyPlot() const { return true; }
    virtual uint32_t getPickId() const { return pickId; }
    virtual void setPickId(bool pickable, uint32_t id);
    // A cylinder of the model's size in the pick colour.
    virtual void drawPickVolume();
    // Appends one sphere of half the model's width at its position (a bear three stacked).
    virtual void addPickSpheres(std::vector<PickSphere>& spheres);
    virtual void attach(IEntityRelatedObjects* object);
    // Removes every occurrence.
    virtual void detach(IEntityRelatedObjects* object);

    kel::MOModel* model = nullptr; // owned
    kel::EmitterMap emitters;
    kel::Stopwatch* stopwatch = nullptr; // owned; made by the subclass that needs one
    kel::IContent* ownedObjects[kOwnedObjects] = {}; // owned; what a subclass does not fill stays null
    bool dead = false;
    bool pickable = false;
    uint32_t pickId = 0;
    float scale = 1.0f;
    kel::SoundBank sounds;
    int32_t type;
    bool glow = false;
    std::vector<IEntityRelatedObjects*> attached; // not owned, in attach order, duplicates allowed

private:
    Entity(const Entity&) = delete;
    Entity& operator=(const Entity&) = delete;
};

} // namespace vdr
