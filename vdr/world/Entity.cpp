// The entity base: defaults of every slot, the decal quads and the glow of the first mesh.
#include "world/Entity.h"

#include "core/DeviceManager.h"
#include "core/Timer.h"
#include "graphics/Renderer.h"
#include "graphics/Texture.h"
#include "resource/MOMaterial.h"
#include "resource/MOMesh.h"
#include "resource/MOModel.h"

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

Entity::Entity(int32_t type) : type(type) {}

Entity::~Entity()
{
    emitters.destroy();
    delete stopwatch;
    delete model;
}

namespace {

// A flat textured quad on the ground under the entity, in the renderer's current material colour.
void DrawGroundQuad(const Entity& entity, kel::Texture* texture, float halfSize, float angle)
{
    kel::Renderer* renderer = kel::DeviceManager::instance().renderer;
    if (!renderer || !texture || halfSize <= 0.0f)
        return;
    const kel::Vector3f at = entity.getPosition();
    kel::Matrix4f world;
    kel::MatrixIdentity4x4(world);
    MatrixSetRotationZ(world, angle);
    world.m[12] = at.x;
    world.m[13] = at.y;
    world.m[14] = 1.0f; // just above the ground, so the field does not hide it
    // Blended over the ground, unlit, and leaving the depth buffer to what stands on it.
    const uint32_t blend = renderer->getRenderState(kel::RS_ALPHA_BLEND);
    const uint32_t lighting = renderer->getRenderState(kel::RS_LIGHTING);
    const uint32_t depthWrite = renderer->getRenderState(kel::RS_DEPTH_WRITE);
    const uint32_t cullNone = renderer->getRenderState(kel::RS_CULL_NONE);
    renderer->setRenderState(kel::RS_CULL_NONE, 1);
    renderer->setRenderState(kel::RS_TEXTURING, 1);
    renderer->setRenderState(kel::RS_ALPHA_BLEND, 1);
    renderer->setRenderState(kel::RS_LIGHTING, 0);
    renderer->setRenderState(kel::RS_DEPTH_WRITE, 0);
    renderer->pushMatrix();
    renderer->setMatrix(kel::MATRIX_WORLD, &world);
    // Materials bind their own textures, so the stage is left as it is.
    texture->bind(0);
    renderer->drawQuad(halfSize, halfSize);
    renderer->popMatrix();
    renderer->setRenderState(kel::RS_ALPHA_BLEND, blend);
    renderer->setRenderState(kel::RS_LIGHTING, lighting);
    renderer->setRenderState(kel::RS_DEPTH_WRITE, depthWrite);
    renderer->setRenderState(kel::RS_CULL_NONE, cullNone);
}

} // namespace

void Entity::drawAura(kel::Texture* texture, float intensity, float size)
{
    // One turn every ten seconds of game clock.
    const float angle = static_cast<float>(kel::Timer::instance().clocks[kel::Timer::CLOCK_GAME].time % 10000u) *
                        (6.2831855f / 10000.0f);
    DrawGroundQuad(*this, texture, size * 0.5f * intensity, angle);
}

void Entity::drawShadow(kel::Texture* texture, float size)
{
    if (type != kEntityCreature)
        size *= 0.5f;
    DrawGroundQuad(*this, texture, size * scale, 0.0f);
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

void Entity::detach(void* object)
{
    attached.erase(std::remove(attached.begin(), attached.end(), object), attached.end());
}

} // namespace vdr
