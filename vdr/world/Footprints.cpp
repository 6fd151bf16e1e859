// The creature footprint trail: a print where a foot comes down, fading over three seconds, and the quad builder.
#include "world/Footprints.h"

#include "core/DeviceManager.h"
#include "core/Log.h"
#include "graphics/Renderer.h"
#include "graphics/Texture.h"
#include "graphics/VertexBatch.h"
#include "resource/ContentManager.h"
#include "resource/MOModel.h"
#include "resource/MOTag.h"
#include "world/Creature.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace vdr {

namespace {

// Leaves a fading trail behind walking creatures. While a creature walks, each update samples its
// foot tags, and a foot that has newly come down appends a print with its own texture, size and
// fixed transform. The same update then ages the whole list, deletes what has expired and draws
// the rest one by one through a temporary vertex batch. footMask links the frames: it remembers
// which feet have already printed, so that a planted foot leaves one print and not one per frame.
struct PrintKind {
    const char* texture;
    float halfSize;
};

PrintKind PrintOf(int32_t kind)
{
    switch (kind) {
    case kCreatureChicken: return {"store/textures/footprint/chicken_trail.png", 12.5f};
    case kCreatureCow:
    case kCreaturePig: return {"store/textures/footprint/animals_trail.png", 12.0f};
    case kCreatureSheep: return {"store/textures/footprint/animals_trail.png", 8.0f};
    case kCreatureBear: return {"store/textures/footprint/bear_trail.png", 24.0f};
    default: return {"store/textures/footprint/bear_trail.png", 10.0f}; // dog, cat
    }
}

// Where a print lies: the model's transform turned half about x, at the foot on the ground plane z 10.
kel::Matrix4f PrintTransform(const kel::Matrix4f& m, const kel::Vector3f& foot)
{
    // The foot is in model space, so it goes through the full matrix, while the rotation rows are
    // replaced below by a pure rotation: a scale in the model's matrix moves the print but does
    // not resize it.
    kel::Matrix4f t = m;
    t.m[12] = m.m[0] * foot.x + m.m[4] * foot.y + m.m[8] * foot.z + m.m[12];
    t.m[13] = m.m[1] * foot.x + m.m[5] * foot.y + m.m[9] * foot.z + m.m[13];
    t.m[14] = 10.0f;
    // With an unturned model q is (0, 0, 0, 1) and the product is (-1, 0, 0, 0), a half turn about
    // x: the quad stays in the ground plane with y and z flipped.
    const kel::Quaternion q = kel::MatrixToQuaternion(m);
    // r (x -1, y 0, z 0, w 0) times q, Hamilton product.
    const kel::Quaternion rq = {-q.w, q.z, -q.y, q.x};
    kel::Matrix3f r;
    kel::QuaternionToMatrix3(r, rq);
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col)
            t.m[4 * row + col] = r.m[3 * row + col];
    return t;
}

} // namespace

bool addFootprintQuad(kel::VertexBatch& batch, const kel::Vector3f& c, const kel::Vector3f& a, const kel::Vector3f& b,
                      float s)
{
    // One quad takes six vertices. An empty batch grows to 134, which holds 22 quads before the
    // next growth.
    if (batch.capacity - batch.count < 7) {
        const int32_t capacity = batch.capacity + 134;
        void* grown = std::realloc(batch.vertices, static_cast<size_t>(capacity) * kel::VertexBatch::kStride);
        if (!grown) {
            kel::Log::instance().error("addFootprintQuad() Out of memory\n");
            return false;
        }
        // Stored only after success: a failed realloc leaves the old block valid and still owned
        // by the batch.
        batch.vertices = static_cast<float*>(grown);
        batch.capacity = capacity;
    }
    // Corner (i, j) lies at c + (a * i + b * j) * s. The texture's u rises along b and its v falls
    // along a.
    const auto put = [&](float i, float j, float u, float v) {
        float* p = batch.vertices + static_cast<size_t>(batch.count++) * kel::VertexBatch::kFloatsPerVertex;
        p[0] = c.x + (a.x * i + b.x * j) * s;
        p[1] = c.y + (a.y * i + b.y * j) * s;
        p[2] = c.z + (a.z * i + b.z * j) * s;
        p[3] = u;
        p[4] = v;
    };
    put(-1, -1, 0, 1);
    put(1, -1, 0, 0);
    put(-1, 1, 1, 1);
    put(-1, 1, 1, 1);
    put(1, -1, 0, 0);
    put(1, 1, 1, 0);
    return true;
}

uint32_t FootprintAlpha(float age)
{
    // The clamp holds the alpha at 200 up to two seconds and keeps the cast from seeing a negative
    // value. Age 2.5 gives 200 * 0.5 = 100.
    const float a = std::clamp(age, 2.0f, 3.0f);
    return static_cast<uint32_t>(200.0f * (3.0f - a));
}

// Turns the height of one foot into at most one print per step. The foot's bit is cleared once it
// rises above the lift height and set when it prints; between the two heights the bit keeps its
// value, so jitter near the ground prints nothing twice.
void Creature::stampFootprint(kel::MOTag* tag, uint32_t bit, int index)
{
    if (!tag || index < 0 || index > 3)
        return;
    const kel::Vector3f foot = tag->position;
    const bool chicken = kind == kCreatureChicken;
    if (foot.z > (chicken ? 2.0f : 3.0f))
        footMask &= ~bit;
    footHeight[index] = foot.z;
    // Down means a height from 0 up to but not including 1, for a chicken from 1 up to 2. A foot
    // at 2.5 on another creature neither prints nor clears its bit.
    const bool down = std::floor(foot.z) == (chicken ? 1.0f : 0.0f);
    if (!down || (footMask & bit) || !model)
        return;
    footMask |= bit;
    const PrintKind printKind = PrintOf(kind);
    auto* print = new Footprint;
    print->texture = kel::ContentManager::instance().LoadTexture2D(printKind.texture, true);
    print->halfSize = printKind.halfSize;
    print->age = 0;
    print->transform = PrintTransform(model->transform, foot);
    // The list owns the print; updateFootprints deletes it when it expires.
    footprints.push_back(print);
}

void Creature::updateFootprints()
{
    // Only stamping depends on walking: prints already made go on fading while the creature
    // stands. A null tag is skipped by stampFootprint.
    if ((action == kActionWalk || action == kActionWalk2) && model) {
        stampFootprint(model->GetTag("tag_foot_l"), 1, 0);
        stampFootprint(model->GetTag("tag_foot_r"), 2, 1);
        stampFootprint(model->GetTag("tag_foot_l_b"), 4, 2);
        stampFootprint(model->GetTag("tag_foot_r_b"), 8, 3);
    }
    if (footprints.empty())
        return;
    const float dt = kel::DeviceManager::instance().getFrameTime();
    kel::Renderer* renderer = kel::DeviceManager::instance().renderer;
    // Without a renderer or batch the loop below still runs, so prints age and are freed although
    // nothing is drawn.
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
        renderer->setRenderState(kel::RS_CULL_NONE, 1);
    }
    for (auto it = footprints.begin(); it != footprints.end();) {
        Footprint* print = *it;
        print->age += dt;
        if (print->age > 3.0f) {
            delete print;
            it = footprints.erase(it);
            continue;
        }
        ++it;
        // The quad is built around the origin; the print's own world matrix puts it in place,
        // which is why the batch is flushed for each print.
        if (!batch || !addFootprintQuad(*batch, {0, 0, 0}, {0, 1, 0}, {1, 0, 0}, print->halfSize))
            continue;
        renderer->setMatrix(kel::MATRIX_WORLD, &print->transform);
        // The fade goes into the top byte over white: at 2.5 seconds the colour is 0x64FFFFFF.
        renderer->setMaterialColor((FootprintAlpha(print->age) << 24) | 0xFFFFFFu);
        renderer->setRenderState(kel::RS_CULL_NONE, 1);
        if (print->texture)
            print->texture->bind(0); // the stage form: the plain bind() of a device texture sets nothing
        batch->flush();
        if (print->texture)
            print->texture->unbind();
    }
    if (!batch)
        return;
    // These states go to fixed values, not to what the caller had; only the texture stage was
    // saved.
    renderer->setRenderState(kel::RS_CULL_CW, 1);
    renderer->setRenderState(kel::RS_LIT_MATERIAL_COLOURS, 0);
    renderer->setRenderState(kel::RS_DEPTH_WRITE, 1);
    renderer->setRenderState(kel::RS_DEPTH_TEST, 1);
    renderer->setRenderState(kel::RS_ALPHA_BLEND, 0);
    renderer->setRenderState(kel::RS_TEXTURE_STAGE0, stage);
    renderer->popMatrix();
    delete batch;
}

} // namespace vdr
