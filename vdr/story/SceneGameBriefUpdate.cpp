// The story scene's frame: the clocks, sky, location, tracks, figures, trees, props and screen; the walking givers.
#include "story/SceneGameBrief.h"

#include "core/DeviceManager.h"
#include "core/FeatureConfig.h"
#include "core/Math.h"
#include "core/Timer.h"
#include "graphics/GeometryQueue.h"
#include "graphics/Renderer.h"
#include "resource/MOAnimation.h"
#include "resource/MOMaterial.h"
#include "resource/MOMesh.h"
#include "resource/MOModel.h"
#include "resource/MOTag.h"
#include "story/EnvTreeTag.h"
#include "story/HubLocations.h"
#include "story/TrailRibbon.h"
#include "ui/AchievementsMenu.h"
#include "ui/BriefMenu.h"
#include "world/Entity.h"


namespace vdr {

namespace {

// Runs one frame of the scene: it works out a time step from the game clock, then advances and
// draws the parts in a fixed order, with the menus after the world. frameSeconds is the shared
// step, scaled per model to slow down or speed up a motion. The culling state is set before groups
// of draws, so moving a draw can change the state it runs under. updateHubNpcs moves the actors
// along their paths; update itself calls it only for the credits. Most content is optional, and
// null models are skipped.
constexpr float kMaxFrameSeconds = 0.05f;
constexpr float kActorShadowSize = 128.0f;
constexpr uint32_t kTriangleList = 2;
constexpr uint32_t kShadowFormat = 0x102; // position and one texture pair

// The field order must match kShadowFormat: three floats of position, then one texture pair. Its
// size of 20 bytes is passed as the vertex stride.
struct ShadowVertex {
    float x, y, z, u, v;
};

float CloudHeight(int32_t id)
{
    switch (id) {
    case BRIEF_TOWN_HUB:
        return 500.0f;
    case BRIEF_GRAND_FARM_HUB:
    case BRIEF_PLAYER_FARM_HUB:
        return 300.0f;
    default:
        return 100.0f;
    }
}

// The slot must be 0 to 3, as it indexes the tables unchecked. Null means silent steps, which is
// the case for slots 2 and 3 in the town.
const char* FootstepSound(int32_t id, int32_t slot)
{
    static const char* const town[4] = {"sfx_stone_walk_q_1", "sfx_stone_walk_q_2", nullptr, nullptr};
    static const char* const other[4] = {"sfx_walk_earth_q_1", "sfx_walk_earth_q_2", "sfx_walk_earth_q_3",
                                         "sfx_stone_walk_q_1"};
    return id == BRIEF_TOWN_HUB ? town[slot] : other[slot];
}

void Advance(kel::MOModel* model, float seconds)
{
    if (model)
        model->Update(seconds);
}

// Null is allowed, so update can pass optional models without testing them.
void AdvanceAndDraw(kel::MOModel* model, float seconds)
{
    if (!model)
        return;
    model->Update(seconds);
    model->Draw();
}

// Discards any earlier position or turn of the model and leaves only the height; element 14 is the
// z of the translation.
void LiftedIdentity(kel::MOModel* model, float z)
{
    kel::MatrixIdentity4x4(model->transform);
    model->transform.m[14] = z;
}

// The actor must not be null. One with no current animation counts as standing.
bool IsWalking(const kel::MOModel* actor)
{
    return actor->currentAnimation && actor->currentAnimation->name == "walk";
}

} // namespace

// Keeps the rotation and scale part and drops the translation in elements 12 to 14. Row 1, column
// 2 goes from in.m[6] to out.m[5].
void Matrix3FromMatrix4(const kel::Matrix4f& in, kel::Matrix3f& out)
{
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            out.m[3 * r + c] = in.m[4 * r + c];
}

void SceneGameBrief::drawShadow(kel::Texture* texture, const kel::Matrix4f& world, float size)
{
    kel::Renderer* renderer = kel::DeviceManager::instance().renderer;
    if (!renderer || !texture || !(size > 0.0f))
        return;
    const float h = size / 2.0f;
    const float height = world.m[14];
    // The shadow shrinks as its owner rises. With size 128, h is 64: height 0 gives q 64, height
    // 24 gives 40, and from 64 upwards q is 0 and nothing is drawn. Below ground it stays at 64.
    const float q = std::min(h, std::max(0.0f, h - height));
    if (!(q > 0.0f))
        return;
    // Draws what is already queued before the matrix and render states change.
    renderer->geometryQueue().flush();
    renderer->pushMatrix();
    renderer->multiplyMatrix(kel::MATRIX_WORLD, &world);
    const ShadowVertex vertices[4] = {{-q, -q, 5.0f, 0, 0}, {-q, q, 5.0f, 0, 1}, {q, q, 5.0f, 1, 1}, {q, -q, 5.0f, 1, 0}};
    // Two triangles that share the diagonal from corner 0 to corner 2.
    static const uint16_t indices[6] = {0, 1, 2, 3, 0, 2};
    kel::DirectXGeometryChunk* chunk = renderer->geometryQueue().createChunk();
    chunk->setVertexData(reinterpret_cast<const uint8_t*>(vertices), kShadowFormat, sizeof(ShadowVertex), 4, true);
    chunk->setIndexData(reinterpret_cast<const uint8_t*>(indices), false, 6, true);
    kel::MOMaterial& material = chunk->embeddedMaterial;
    material.state[kel::MS_ALPHA_BLEND] = 1;
    material.state[kel::MS_DEPTH_TEST] = 1;
    // The shadow is tested against depth but does not write it, so it cannot hide what is drawn
    // afterwards.
    material.state[kel::MS_DEPTH_WRITE] = 0;
    material.state[kel::MS_LIGHTING] = 0;
    material.SetDiffuseTexture(texture);
    renderer->setRenderState(kel::RS_CULL_NONE, 1);
    chunk->draw(kTriangleList);
    // The vertices live on this stack only.
    renderer->geometryQueue().flush();
    renderer->popMatrix();
}

void SceneGameBrief::update(int32_t, bool draw)
{
    kel::Renderer* renderer = kel::DeviceManager::instance().renderer;
    kel::FeatureConfig& features = kel::FeatureConfig::instance();
    const auto cull = [&](int32_t state, uint32_t value) {
        if (renderer)
            renderer->setRenderState(state, value);
    };
    // 1.
    if (sceneId == BRIEF_CREDITS)
        updateHubNpcs();
    // 2, 3. The game clock's step: it stands while the screen manager pauses the scene.
    cull(kel::RS_CULL_NONE, 1);
    const kel::Timer::SubClock& clock = kel::Timer::instance().clocks[kel::Timer::CLOCK_GAME];
    // A stopped clock gives 0: models are still drawn but stand still. In the credits,
    // updateHubNpcs has already run above with the previous frame's step.
    frameSeconds = clock.running ? static_cast<float>(clock.delta) / 1000.0f : 0.0f;
    // Caps the step so that a slow frame causes no jump: a delta of 120 ms counts as 0.05 s, and a
    // negative one as 0.
    frameSeconds = std::min(kMaxFrameSeconds, std::max(0.0f, frameSeconds));
    // 4.
    for (kel::MOModel* stage : stageModels)
        Advance(stage, frameSeconds);
    HubContent* h = hub.get();
    // 5.
    if (h && features.isFeatureEnabled("SCENE_BRIEF_CLOUD")) {
        // The two cloud layers run at a tenth and a sixth of normal speed, so they drift apart.
        const float divisors[2] = {10.0f, 6.0f};
        for (int i = 0; i < 2; ++i) {
            if (!h->cloudModels[i])
                continue;
            LiftedIdentity(h->cloudModels[i], CloudHeight(sceneId));
            AdvanceAndDraw(h->cloudModels[i], frameSeconds / divisors[i]);
        }
        if (h->godraysModel) {
            LiftedIdentity(h->godraysModel, 70.0f);
            AdvanceAndDraw(h->godraysModel, frameSeconds);
        }
    }
    // 6, 7.
    highlightHoveredNpc();
    AdvanceAndDraw(smokeTubeModel, frameSeconds);
    // 8.
    if (h)
        for (Entity* butterfly : h->butterflies) {
            if (!butterfly)
                continue;
            // While the clock stands the butterflies do not think, but update still runs.
            if (frameSeconds > 0.0f)
                butterfly->think();
            butterfly->update(1);
        }
    // 9.
    cull(kel::RS_CULL_CW, 1);
    if (draw && sceneModel) {
        // Hiding the location model leaves its emitters running.
        if (showSceneModel)
            sceneModel->Draw();
        emitters.update();
    }
    // 10.
    cull(kel::RS_CULL_CW, 0);
    // The list is filled from the front, so the first null ends it.
    for (TrailRibbon* ribbon : ribbons) {
        if (!ribbon)
            break;
        ribbon->draw();
    }
    if (extraRibbon)
        extraRibbon->draw();
    drawFootprints();
    if (h) {
        // 11. Scripts hide an actor by shrinking it.
        cull(kel::RS_CULL_CW, 1);
        for (int32_t slot = 0; slot < 9 && draw; ++slot) {
            kel::MOModel* actor = h->actors[slot];
            // A hidden actor is not advanced either, so its animation resumes where it stopped.
            // The shadow is drawn before the actor, which then covers it.
            if (!actor || !(actor->scale.x >= 0.2f))
                continue;
            actor->Update(frameSeconds);
            drawShadow(h->shadowTexture, actor->transform, kActorShadowSize);
            actor->Draw();
        }
        // 12, 13.
        if (h->shovelModel)
            h->shovelModel->Draw();
        // Advanced once here and not in the tag loop below, where one tree may be drawn many times
        // in a frame and would otherwise run too fast.
        for (kel::MOModel* tree : envTrees)
            Advance(tree, frameSeconds / 1.5f);
        cull(kel::RS_CULL_CW, 0);
        // 14. One tree model drawn at every tag that names it, its material switched before each draw.
        if (features.isFeatureEnabled("SCENE_BRIEF_TREE")) {
            for (kel::MOTag* tag : h->envTreeTags) {
                const EnvTreeTag at = ParseEnvTreeTag(tag->name.data(), tag->name.size());
                // A negative tree index marks a tag whose name gives no tree; it is skipped before
                // it can be used as an index.
                if (at.tree < 0 || !envTrees[at.tree])
                    continue;
                kel::MOModel* tree = envTrees[at.tree];
                kel::WrappedMesh* mesh = tree->GetWrappedMeshAt(0);
                if (mesh && treeMaterials[at.season])
                    mesh->material = treeMaterials[at.season];
                tree->transform = tag->GetMatrix();
                tree->Draw();
            }
        }
        // 15.
        cull(kel::RS_CULL_CW, 1);
        for (int i = 0; i < 4; ++i)
            AdvanceAndDraw(h->fountainModels[i], frameSeconds / 1.5f);
        if (h->snowmanModel) {
            // One model serves all the snowman tags: it is advanced once, then moved and drawn at
            // each. The lamp glow below runs only when the snowman is loaded.
            h->snowmanModel->Update(frameSeconds);
            for (kel::MOTag* tag : h->snowmanTags) {
                h->snowmanModel->transform = tag->GetMatrix();
                h->snowmanModel->scale = {0.3f, 0.3f, 0.3f};
                h->snowmanModel->Draw();
            }
            AdvanceAndDraw(h->lampGlowModel, frameSeconds * 2.0f);
        }
        if (h->photoModel)
            h->photoModel->Draw();
        // 16.
        cull(kel::RS_CULL_CW, 0);
        AdvanceAndDraw(h->carModel, frameSeconds);
        // 17.
        cull(kel::RS_CULL_CW, 1);
        if (features.isFeatureEnabled("SCENE_BRIEF_GRASS"))
            AdvanceAndDraw(h->grassModel, frameSeconds * 0.5f);
        if (features.isFeatureEnabled("SCENE_BRIEF_WIND")) {
            AdvanceAndDraw(h->weatherModel, frameSeconds * 0.5f);
            if (h->tornadoModel) {
                // The tornado is drawn only while its path plays. The path runs at a third of
                // normal speed and its tag carries the model; without the tag the last transform
                // stays.
                if (h->tornadoPathModel && h->tornadoPathModel->playing) {
                    h->tornadoModel->Update(frameSeconds);
                    h->tornadoPathModel->Update(frameSeconds / 3.0f);
                    if (kel::MOTag* tag = h->tornadoPathModel->GetTag("tag_tornado"))
                        h->tornadoModel->transform = tag->GetMatrix();
                    h->tornadoModel->Draw();
                }
                AdvanceAndDraw(h->sandModel, frameSeconds);
            }
        }
        // 18.
        cull(kel::RS_CULL_NONE, 1);
        for (kel::MOModel* prop : h->props) {
            if (!prop)
                continue;
            drawShadow(h->shadowTexture, prop->transform, kActorShadowSize);
            AdvanceAndDraw(prop, frameSeconds);
        }
    }
    // 19.
    if (ufoLightModel) {
        cull(kel::RS_CULL_NONE, 1);
        AdvanceAndDraw(ufoLightModel, frameSeconds);
    }
    if (ufoGlowModel && ufoGlowModel->playing) {
        cull(kel::RS_CULL_NONE, 1);
        AdvanceAndDraw(ufoGlowModel, frameSeconds);
    }
    AdvanceAndDraw(groundUfoModel, frameSeconds);
    AdvanceAndDraw(ufoSparksModel, frameSeconds);
    if (h) {
        AdvanceAndDraw(h->wharfModel, frameSeconds);
        // 20.
        if (h->bugModels[0]) {
            // The path moves the tags, so it is advanced before their matrices are read for the
            // bugs.
            Advance(h->bugPathModel, frameSeconds / 5.5f);
            for (int i = 0; i < 3; ++i) {
                kel::MOModel* bug = h->bugModels[i];
                if (!bug || !h->bugTags[i])
                    continue;
                bug->scale = {0.3f, 0.3f, 0.3f};
                bug->transform = h->bugTags[i]->GetMatrix();
                AdvanceAndDraw(bug, frameSeconds);
            }
        }
    }
    // 21.
    if (sceneId == BRIEF_OUTRO || sceneId == BRIEF_CREDITS)
        drawCreditsText();
    // 22.
    if (briefMenu)
        briefMenu->onDraw();
    // The screens are drawn after the world so that they lie on top of it.
    if (farmMenu)
        farmMenu->onDraw();
    if (renderer)
        renderer->renderParticles();
}

// Moves up to four actors along their path models and picks the next clip for any actor whose clip
// has ended. It sets the transforms that update then draws with.
void SceneGameBrief::updateHubNpcs()
{
    if (sceneId == BRIEF_CREDITS)
        updateCreditsCamera();
    if (!hub)
        return;
    for (int32_t k = 0; k < 4; ++k) {
        kel::MOModel* actor = hub->actors[k];
        kel::MOModel* path = hub->pathModels[k];
        if (!actor || !path)
            continue;
        // Restarts the path when it has run out, so the walk goes on.
        if (!path->playing)
            path->PlayAnimation("process");
        // A giver that stops to idle keeps its place on the path.
        if (IsWalking(actor)) {
            path->Update(frameSeconds * 1.2f);
            if (const char* step = FootstepSound(sceneId, k))
                playLoopSound(step, 0.1f);
        }
        // Slot 0 follows "tag_npc_1", slot 3 "tag_npc_4". This also runs for an idle actor, whose
        // path stands still.
        if (kel::MOTag* tag = path->GetTag("tag_npc_" + std::to_string(k + 1)))
            actor->transform = tag->GetMatrix();
        // Slows this one actor. update adds the full step, so at 0.05 s the animation gains 0.05
        // minus 0.015, or 0.035 s, which is 0.7 of normal speed.
        const float extraSpeed = sceneId == BRIEF_GRAND_FARM_HUB && k == 2 ? -0.3f : 0.0f;
        if (extraSpeed != 0.0f)
            actor->Update(extraSpeed * frameSeconds);
        if (sceneId == BRIEF_GRAND_FARM_HUB && k == 3 && hub->shovelModel) {
            if (kel::MOTag* shovelTag = actor->GetTag("tag_shovel")) {
                // The shovel's tag is relative to the actor, so it is combined with the actor's
                // transform, which must already have been set for this frame above.
                const kel::Matrix4f local = shovelTag->GetMatrix();
                kel::MatrixMultiply4x4(hub->shovelModel->transform, local, actor->transform);
            }
        }
    }
    for (int32_t slot = 0; slot < 9; ++slot) {
        kel::MOModel* actor = hub->actors[slot];
        if (!actor)
            continue;
        const int number = kel::RandomInt(1, 5);
        // Only an ended clip is replaced, so a looping one carries on. A 1 gives idle and higher
        // numbers walk, which makes walking the likelier choice.
        if (!actor->playing)
            actor->PlayAnimation(number >= 2 ? "walk" : "idle");
    }
}

} // namespace vdr
