// The entity base: defaults of every slot, the ground decals through the geometry queue, picking and attachments.
#include "world/Entity.h"

#include "core/DeviceManager.h"
#include "core/Timer.h"
#include "graphics/GeometryQueue.h"
#include "graphics/Renderer.h"
#include "graphics/StaticGeometry.h"
#include "resource/Content.h"
#include "resource/MOMaterial.h"
#include "resource/MOMesh.h"
#include "resource/MOModel.h"
#include "win32/crt.h"
#include "world/Creature.h"

#include <algorithm>
#include <cmath>

namespace vdr {

void MatrixSetRotationZ(kel::Matrix4f& m, float angle)
{
    const float c = std::cos(angle), s = std::sin(angle);
    m.m[0] = c;
    m.m[1] = s;
    m.m[4] = -s;
    m.m[5] = c;
}

void MatrixPrependRotation(kel::Matrix4f& m, const kel::Quaternion& q)
{
    const kel::Quaternion t = kel::MatrixToQuaternion(m);
    const kel::Quaternion p{q.w * t.x + q.x * t.w + q.y * t.z - q.z * t.y, q.w * t.y - q.x * t.z + q.y * t.w + q.z * t.x,
                            q.w * t.z + q.x * t.y - q.y * t.x + q.z * t.w, q.w * t.w - q.x * t.x - q.y * t.y - q.z * t.z};
    const kel::Vector3f translation{m.m[12], m.m[13], m.m[14]};
    kel::MatrixFromRotationTranslation(m, p, translation);
}

kel::Vector2f randomPointInCircle(float centreX, float centreY, float radius)
{
    const float angle = static_cast<float>(crt::rand()) / 32767.0f * 3.1415927f * 2.0f;
    const float distance = static_cast<float>(crt::rand()) / 32767.0f * radius;
    return {centreX + std::cos(angle) * distance, centreY + std::sin(angle) * distance};
}

Entity::Entity(int32_t type) : type(type) {}

Entity::~Entity()
{
    // Emitters first: their effects follow the model's tags.
    while (!emitters.empty()) {
        kel::EmitterMap::Map& objects = emitters.objects();
        delete objects.begin()->second;
        objects.erase(objects.begin());
    }
    // A copy: an object told may detach itself meanwhile.
    const std::vector<IEntityRelatedObjects*> told = attached;
    for (IEntityRelatedObjects* object : told)
        object->onEntityDestroyed();
    delete model;
    model = nullptr;
    delete stopwatch;
    stopwatch = nullptr;
    for (kel::IContent*& object : ownedObjects) {
        delete object;
        object = nullptr;
    }
    attached.clear();
}

namespace {

constexpr uint32_t kTriangleList = 2;
constexpr uint32_t kSquareFormat = 0x102; // position and one texture coordinate pair

struct SquareVertex {
    float x, y, z, u, v;
};

kel::Renderer* CurrentRenderer() { return kel::DeviceManager::instance().renderer; }

void Flush(kel::Renderer& renderer) { renderer.geometryQueue().flush(); }

// A flush of chunks queued under other world matrices: each chunk loads its own into the stack's top, so that
// level is pushed for them and the caller's comes back after.
void FlushQueued(kel::Renderer& renderer)
{
    renderer.pushMatrix();
    Flush(renderer);
    renderer.popMatrix();
}

// Queues the square of half-side s at height z, blended, unlit, over whatever depth lies there; its corners are
// taken through `placed` here when given, so that squares under different placements still draw alike.
void QueueGroundSquare(kel::Renderer& renderer, kel::Texture* texture, float s, float z, float depthBias,
                       const kel::Matrix4f* placed = nullptr)
{
    SquareVertex vertices[4] = {{-s, -s, z, 0, 0}, {-s, s, z, 0, 1}, {s, s, z, 1, 1}, {s, -s, z, 1, 0}};
    if (placed)
        for (SquareVertex& v : vertices) {
            const kel::Vector3f p = kel::Vector3TransformCoord({v.x, v.y, v.z}, *placed);
            v.x = p.x;
            v.y = p.y;
            v.z = p.z;
        }
    static const uint16_t indices[6] = {0, 1, 2, 3, 0, 2};
    kel::DirectXGeometryChunk* chunk = renderer.geometryQueue().createChunk();
    chunk->setVertexData(reinterpret_cast<const uint8_t*>(vertices), kSquareFormat, sizeof(SquareVertex), 4, true);
    chunk->setIndexData(reinterpret_cast<const uint8_t*>(indices), false, 6, true);
    kel::MOMaterial& m = chunk->embeddedMaterial;
    m.state[kel::MS_ALPHA_BLEND] = 1;
    m.state[kel::MS_DEPTH_TEST] = 0;
    m.state[kel::MS_DEPTH_WRITE] = 0;
    m.state[kel::MS_LIGHTING] = 0;
    m.setFloatState(kel::MS_SLOPE_SCALE_DEPTH_BIAS, 1.0f);
    m.setFloatState(kel::MS_DEPTH_BIAS, depthBias);
    m.SetDiffuseTexture(texture);
    renderer.setRenderState(kel::RS_CULL_NONE, 1);
    chunk->draw(kTriangleList);
}

} // namespace

void Entity::drawShadow(kel::Texture* texture, float size)
{
    kel::Renderer* renderer = CurrentRenderer();
    if (!renderer)
        return;
    Flush(*renderer);
    if (queueShadow(texture, size))
        FlushQueued(*renderer);
}

void Entity::flushQueuedShadows()
{
    // Nothing queued leaves the render states as they were.
    if (kel::Renderer* renderer = CurrentRenderer(); renderer && renderer->geometryQueue().queued() > 0)
        FlushQueued(*renderer);
}

bool Entity::queueShadow(kel::Texture* texture, float size)
{
    kel::Renderer* renderer = CurrentRenderer();
    if (!renderer || !texture || !(size > 0.0f) || !model)
        return false;
    const float s = (type == kEntityCreature ? size : size * 0.5f) * scale;
    // The square is placed here rather than by the world matrix: the shadows of one flush then share their
    // matrices and go out as one draw.
    QueueGroundSquare(*renderer, texture, s, 5.0f, -0.001f, &model->transform);
    return true;
}

void Entity::drawAura(kel::Texture* texture, float layer, float size)
{
    kel::Renderer* renderer = CurrentRenderer();
    if (!renderer || !texture || !(size > 0.0f) || !model)
        return;
    const float s = size * 0.5f;
    Flush(*renderer);
    renderer->setRenderState(kel::RS_CULL_NONE, 1);
    renderer->pushMatrix();
    // The model's placement with its facing replaced by the turn: the same turn whichever way the model looks.
    kel::Matrix4f turned = model->transform;
    const float angle = static_cast<float>(kel::Timer::instance().clocks[kel::Timer::CLOCK_GAME].time) * 0.0005f;
    MatrixSetRotationZ(turned, angle);
    renderer->multiplyMatrix(kel::MATRIX_WORLD, &turned);
    QueueGroundSquare(*renderer, texture, s, 0.0f, -0.0005f * (layer + 1.0f));
    Flush(*renderer);
    renderer->popMatrix();
}

void Entity::updateGlow()
{
    if (!model)
        return;
    kel::WrappedMesh* mesh = model->GetWrappedMeshAt(0);
    if (mesh && mesh->material)
        mesh->material->setHighlight(glow ? 1.5f : 0.0f);
}

kel::Vector3f Entity::getPosition() const
{
    if (!model)
        return {0, 0, 0};
    return {model->transform.m[12], model->transform.m[13], model->transform.m[14]};
}

void Entity::setPickId(bool pickable, uint32_t id)
{
    this->pickable = pickable;
    pickId = id;
}

void SetPickColour(kel::Renderer& renderer, uint32_t pickId)
{
    renderer.setRenderState(kel::RS_LIT_MATERIAL_COLOURS, 1);
    renderer.setRenderState(kel::RS_TEXTURE_STAGE0, 1);
    renderer.setRenderState(kel::RS_ALPHA_BLEND, 0);
    renderer.setMaterialColor(0xFF000000u | (pickId & 0xFFFFFFu));
}

void DrawPickSphere(kel::Renderer& renderer, float radius)
{
    if (kel::Sphere* sphere = renderer.createSphere()) {
        sphere->build(1.0f, 10, 10);
        sphere->draw(radius);
        delete sphere;
    }
}

void Entity::drawPickVolume()
{
    kel::Renderer* renderer = CurrentRenderer();
    if (!renderer || !pickable || pickId == 0 || !model)
        return;
    renderer->pushMatrix();
    renderer->multiplyMatrix(kel::MATRIX_WORLD, &model->transform);
    SetPickColour(*renderer, pickId);
    const float height = model->GetHeight();
    renderer->translate(0.0f, 0.0f, height * 0.5f);
    if (kel::Cylinder* cylinder = renderer->createCylinder()) {
        const float radius = model->GetWidth() * 0.5f;
        const int32_t whole = static_cast<int32_t>(height);
        cylinder->build(radius, whole, 10, 10);
        cylinder->draw(radius, whole);
        delete cylinder;
    }
    renderer->popMatrix();
}

void Entity::addPickSpheres(std::vector<PickSphere>& spheres)
{
    if (!model)
        return;
    const float r = model->GetWidth() * 0.5f;
    const float* t = &model->transform.m[12];
    spheres.push_back({r, t[0], t[1], t[2], pickId});
    const Creature* creature = type == kEntityCreature ? dynamic_cast<const Creature*>(this) : nullptr;
    if (creature && creature->kind == 5) {
        // A bear stands three spheres tall.
        spheres.push_back({r, t[0], t[1], t[2] + r, pickId});
        spheres.push_back({r, t[0], t[1], t[2] + 2.0f * r, pickId});
    }
}

void Entity::attach(IEntityRelatedObjects* object) { attached.push_back(object); }

void Entity::detach(IEntityRelatedObjects* object)
{
    attached.erase(std::remove(attached.begin(), attached.end(), object), attached.end());
}

} // namespace vdr
