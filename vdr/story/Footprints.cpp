// The prints walking figures leave on the ground: made as a foot lifts, faded and dropped as they age.
#include "story/CutsceneActors.h"
#include "story/SceneGameBrief.h"

#include "core/DeviceManager.h"
#include "graphics/Renderer.h"
#include "graphics/Texture.h"
#include "graphics/VertexBatch.h"
#include "resource/MOModel.h"
#include "resource/MOTag.h"
#include "world/Footprints.h"

#include <algorithm>

namespace vdr {

namespace {

constexpr float kLiftHeight = 1.5f;   // a foot above this is off the ground
constexpr float kHighestPrint = 20.0f; // a figure carried this high leaves no prints
constexpr float kPrintBack = 9.0f;     // the print lies this far behind the foot along the figure's Y axis
constexpr float kPrintSize = 16.0f;

// Hamilton product a * b, (x, y, z, w).
kel::Quaternion Multiply(const kel::Quaternion& a, const kel::Quaternion& b)
{
    return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
            a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

} // namespace

uint32_t StoryFootprintAlpha(float age)
{
    return static_cast<uint32_t>(150.0f - (std::min(std::max(age, 2.0f), 3.0f) - 2.0f) * 150.0f);
}

void SceneGameBrief::placeFootprint(kel::MOModel* figure, const char* footTag, int32_t bit, kel::Texture* texture,
                                    int32_t* state)
{
    if (!figure || !state)
        return;
    kel::MOTag* foot = figure->GetTag(footTag);
    if (!foot)
        return;
    const float h = foot->position.z;
    if (h < kLiftHeight)
        *state &= ~bit;
    if (!(h > kLiftHeight) || (*state & bit))
        return;
    *state |= bit;
    const kel::Matrix4f& m = figure->transform;
    const kel::Vector3f& p = foot->position;
    kel::Vector3f at{p.x * m.at(0, 0) + p.y * m.at(1, 0) + p.z * m.at(2, 0) + m.at(3, 0),
                     p.x * m.at(0, 1) + p.y * m.at(1, 1) + p.z * m.at(2, 1) + m.at(3, 1),
                     p.x * m.at(0, 2) + p.y * m.at(1, 2) + p.z * m.at(2, 2) + m.at(3, 2)};
    at.x -= kPrintBack * m.at(1, 0);
    at.y -= kPrintBack * m.at(1, 1);
    at.z -= kPrintBack * m.at(1, 2);
    if (at.z >= kHighestPrint)
        return;
    auto* print = new FootprintRecord;
    print->texture = texture;
    print->age = 0.0f;
    print->matrix = m;
    // Flipped by a half turn about X under the figure's heading.
    const kel::Quaternion turned = Multiply({-1.0f, 0.0f, 0.0f, 0.0f}, kel::MatrixToQuaternion(m));
    kel::Matrix3f rotation;
    kel::QuaternionToMatrix3(rotation, turned);
    kel::Matrix3ToPadded(print->matrix, rotation);
    print->matrix.at(3, 0) = at.x;
    print->matrix.at(3, 1) = at.y;
    print->matrix.at(3, 2) = at.z;
    footprints.push_back(print);
}

void SceneGameBrief::drawFootprints()
{
    if (footprints.empty())
        return;
    kel::DeviceManager& device = kel::DeviceManager::instance();
    const float dt = device.getFrameTime();
    kel::Renderer* renderer = device.renderer;
    kel::VertexBatch* batch = renderer ? renderer->newVertexBatch() : nullptr;
    // The fade is in the diffuse alpha: the stage multiplies it with the texel's, and is given back afterwards.
    const uint32_t stage = batch ? renderer->getRenderState(kel::RS_TEXTURE_STAGE0) : 0;
    if (batch) {
        renderer->pushMatrix();
        renderer->setRenderState(kel::RS_TEXTURE_STAGE0, 1);
        renderer->setRenderState(kel::RS_LIT_MATERIAL_COLOURS, 1);
        renderer->setRenderState(kel::RS_ALPHA_BLEND, 1);
        renderer->setRenderState(kel::RS_DEPTH_TEST, 1);
        renderer->setRenderState(kel::RS_DEPTH_WRITE, 0);
        renderer->setRenderState(kel::RS_ALPHA_TEST, 0);
    }
    // The index moves on only past a kept print, so the one after a dropped print is aged and drawn too.
    size_t i = 0;
    while (i < footprints.size()) {
        FootprintRecord* print = footprints[i];
        print->age += dt / 3.0f;
        if (print->age > 3.0f) {
            delete print;
            footprints.erase(footprints.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        ++i;
        if (!batch || !addFootprintQuad(*batch, {0, 0, 0}, {0, 1, 0}, {1, 0, 0}, kPrintSize))
            continue;
        renderer->setMatrix(kel::MATRIX_WORLD, &print->matrix);
        renderer->setMaterialColor((StoryFootprintAlpha(print->age) << 24) | 0xFFFFFFu);
        if (print->texture)
            print->texture->bind(0);
        batch->flush();
        if (print->texture)
            print->texture->unbind();
    }
    if (!batch)
        return;
    renderer->setRenderState(kel::RS_LIT_MATERIAL_COLOURS, 0);
    renderer->setRenderState(kel::RS_DEPTH_WRITE, 1);
    renderer->setRenderState(kel::RS_DEPTH_TEST, 1);
    renderer->setRenderState(kel::RS_ALPHA_BLEND, 0);
    renderer->setRenderState(kel::RS_TEXTURE_STAGE0, stage);
    renderer->popMatrix();
    delete batch;
}

} // namespace vdr
