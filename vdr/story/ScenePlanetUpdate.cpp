// The planet scene's frame: every animation advanced by the game clock and drawn in one pass, the sky box and the shadows.
#include "story/ScenePlanet.h"

#include "core/DeviceManager.h"
#include "core/FeatureConfig.h"
#include "core/Timer.h"
#include "graphics/Camera.h"
#include "graphics/GeometryQueue.h"
#include "graphics/Renderer.h"
#include "graphics/Texture.h"
#include "graphics/VertexBatch.h"
#include "resource/MOMaterial.h"
#include "resource/MOMesh.h"
#include "resource/MOModel.h"
#include "sound/Sound.h"
#include "ui/CutsceneMenu.h"

#include <cmath>
#include <string>

namespace vdr {
namespace {

constexpr uint32_t kSkyFormat = 0x10112; // position, normal, one 3-component texture coordinate
constexpr uint32_t kTriangleStrip = 3;
// The faces lie 2000 from the centre, so a camera at 1900 is inside the box however it is turned.
// The farthest a corner can be from it is 3464 + 1900 = 5364, within the far plane of 7071.
constexpr float kSkyHalf = 2000.0f;

// The field order has to match kSkyFormat, and the size, nine floats, is handed over as the
// stride.
struct SkyVertex {
    float x, y, z, nx, ny, nz, u, v, w;
};

// Colour bytes red, green, blue, alpha as the renderer's material colour reads them.
uint32_t MaterialColour(uint32_t r, uint32_t g, uint32_t b, uint32_t a) { return r | g << 8 | b << 16 | a << 24; }

// A name the model does not have is passed over; the model itself must not be null.
void SetMeshVisible(kel::MOModel* model, const char* name, bool visible)
{
    if (kel::WrappedMesh* mesh = model->GetWrappedMesh(name); mesh && mesh->mesh)
        mesh->mesh->visible = visible;
}

// The transform is overwritten on each call, which lets one model be drawn at many places in a
// frame.
void PlaceAndDraw(kel::MOModel* model, const kel::Matrix4f& matrix)
{
    model->transform = matrix;
    model->Draw();
}

} // namespace

// Draws with the rotation the previous frame's updateCamera left, then moves the camera and picks
// the icon for the next frame. Only a flight turns the globe before the drawing. Without a
// renderer or camera nothing happens at all, and the clocks below stand still too.
void ScenePlanet::update()
{
    kel::DeviceManager& device = kel::DeviceManager::instance();
    kel::Renderer* renderer = device.renderer;
    kel::Timer& timer = kel::Timer::instance();
    const kel::FeatureConfig& features = kel::FeatureConfig::instance();
    if (!renderer || !camera)
        return;
    // 1.
    camera->setWidth(device.width);
    camera->setHeight(device.height);
    renderer->setLights(lights);
    renderer->setCamera(camera);
    // The planet is built with y up; the scenes after it (z up) find z up left at the end.
    renderer->setUpVector({0.0f, 1.0f, 0.0f});
    // 2, 3. The clocks; ten seconds without input zoom the camera back out.
    const uint32_t deltaMs = timer.clocks[kel::Timer::CLOCK_GAME].delta;
    frameSeconds = static_cast<float>(deltaMs) / 1000.0f;
    totalSeconds += frameSeconds;
    idleMs += static_cast<float>(deltaMs);
    // The count starts over at zero, so an untouched scene sets the same distance again every ten
    // seconds. Level 3 is set together with 1900 to keep the two in step.
    if (idleMs > 10000.0f) {
        idleMs = 0.0f;
        targetDistance = 1900.0f;
        zoomLevel = 3;
    }
    // 4, 5.
    highlightIcons();
    if (flying)
        stepFlight();
    // 6.
    if (drawScene) {
        // 7.
        renderer->setClearColor(0xFFFF0000u);
        renderer->beginFrame(1);
        // The zoom moves only while the scene is drawn. With drawScene off the camera's z stays
        // put, and a flight waits for its 600.
        updateZoom();
        // 8.
        if (drawSkyboxOn) {
            // The box lies largely beyond the range of the globe's fog and would sink into the fog
            // colour.
            renderer->setRenderState(kel::RS_FOG, 0);
            drawSkybox();
        }
        // 9. The glow behind the globe, left out on a slow machine.
        if (device.fps > 20.0f) {
            renderer->pushMatrix();
            // The identity keeps the glow centred and unturned by whatever matrix was current.
            renderer->loadIdentity();
            // Without depth writes the quad cannot hide parts of the globe that is drawn after it.
            renderer->setRenderState(kel::RS_DEPTH_WRITE, 0);
            renderer->setRenderState(kel::RS_LIGHTING, 0);
            renderer->setRenderState(kel::RS_ALPHA_BLEND, 1);
            renderer->setMaterialColor(MaterialColour(255, 255, 255, 255));
            if (atmosphereTexture)
                atmosphereTexture->bind(0);
            // The glow breathes between 565 and 575, once in about 6.3 seconds.
            const float half = 570.0f + 5.0f * std::sin(totalSeconds);
            // The quad winds clockwise seen from the camera: it is drawn with culling off.
            renderer->setRenderState(kel::RS_CULL_CW, 0);
            renderer->drawQuad(half, half);
            renderer->setRenderState(kel::RS_CULL_CW, 1);
            if (atmosphereTexture)
                atmosphereTexture->unbind();
            renderer->popMatrix();
        }
        // 10. The globe; its icons show the reached locations from the next frame on.
        if (drawPlanet && planetModel) {
            renderer->setRenderState(kel::RS_FOG, fogOn ? 1 : 0);
            // The fog travels with the zoom: it starts 160 before the globe's centre and ends 280
            // behind it, as seen from the camera. At z 1900 that is 1740 to 2180, at z 600 it is
            // 440 to 880.
            const float fogStart = static_cast<float>(static_cast<int32_t>(camera->getPosition().z - 160.0f));
            renderer->setFog(fogStart, fogStart + 440.0f, 0xFF00B4F0u);
            planetModel->Draw();
            SetMeshVisible(planetModel, "planet", true);
            SetMeshVisible(planetModel, "planet_icon_1", IconOpened(1));
            SetMeshVisible(planetModel, "planet_icon_2", IconOpened(2));
            SetMeshVisible(planetModel, "planet_icon_3", IconOpened(3));
            SetMeshVisible(planetModel, "planet_icon_4", IconOpened(4));
            SetMeshVisible(planetModel, "icon_4_flowers", IconOpened(4));
        }
        // 11.
        if (mapUnfold && mapMeshModel) {
            renderer->pushMatrix();
            // The map ignores the current matrix and gets a quarter turn about x instead; its
            // unfolding runs at three times the normal speed.
            renderer->loadIdentity();
            renderer->rotate(-90.0f, 1.0f, 0.0f, 0.0f);
            mapMeshModel->Update(frameSeconds * 3.0f);
            mapMeshModel->Draw();
            renderer->popMatrix();
        }
        // 12.
        renderer->setMaterialColor(MaterialColour(46, 0, 255, 255));
        if (drawWater && waterModel)
            waterModel->Draw();
        // Back to white, or the water's colour would tint what is drawn next.
        renderer->setMaterialColor(MaterialColour(255, 255, 255, 255));
        // 13, 14.
        drawGrass = features.isFeatureEnabled("PLANET_GRASS");
        // These fields are read from the configuration again each frame, so a value written to
        // them elsewhere lasts only until here.
        drawTrees = features.isFeatureEnabled("PLANET_TREE");
        drawStones = features.isFeatureEnabled("PLANET_STONE");
        // The two LOWER switches thin the vegetation by leaving out the odd variants, 1 and 3.
        const bool treesLower = features.isFeatureEnabled("PLANET_TREE_LOWER");
        const bool grassLower = features.isFeatureEnabled("PLANET_GRASS_LOWER");
        const bool animateTrees = features.isFeatureEnabled("PLANET_ANIMATION_TREE");
        const bool animateGrass = features.isFeatureEnabled("PLANET_ANIMATION_GRASS");
        if (drawStones && stonesModel)
            stonesModel->Draw();
        // 15. Vegetation, but for what lies on the far side.
        renderer->setRenderState(kel::RS_CULL_CW, 0);
        if (!mapUnfold) {
            // The shared models are advanced once here, before the loop over the tags. Updating
            // them per tag would speed the animation up with the number of plants.
            for (int i = 0; i < 4; ++i) {
                if (animateTrees && treeModels[i])
                    treeModels[i]->Update(frameSeconds);
                if (animateGrass && grassModels[i])
                    grassModels[i]->Update(frameSeconds);
            }
            renderer->pushMatrix();
            for (PlanetVegetationTag* record : vegetation) {
                const kel::Matrix4f m = record->tag.GetMatrix();
                const float* o = orientation.m;
                // The z of the tag's position after the turn by the orientation; the camera is on
                // the +z side. Unturned, a plant at z -300 is skipped and one at z -100 is still
                // drawn, which keeps those just past the rim.
                const float depth = m.m[12] * o[2] + m.m[13] * o[6] + m.m[14] * o[10] + o[14];
                if (depth < -180.0f)
                    continue;
                const bool odd = (record->variant & 1) != 0;
                const int32_t v = record->variant & 3;
                if (record->kind >= PlanetVegetationTag::SUMMER_TREE && record->kind <= PlanetVegetationTag::WINTER_TREE) {
                    if (!drawTrees || (treesLower && odd) || !treeModels[v])
                        continue;
                    // The three kinds of tree share the same models, so the material has to be set
                    // before each draw. Without it a tree would wear that of the last one drawn.
                    if (kel::WrappedMesh* first = treeModels[v]->GetWrappedMeshAt(0); first && treeMaterials[record->kind])
                        first->material = treeMaterials[record->kind];
                    PlaceAndDraw(treeModels[v], m);
                } else if (record->kind == PlanetVegetationTag::GRASS) {
                    if (!drawGrass || (grassLower && odd) || !grassModels[v])
                        continue;
                    PlaceAndDraw(grassModels[v], m);
                }
            }
            renderer->popMatrix();
        }
        // 16.
        renderer->setRenderState(kel::RS_CULL_CW, 1);
        // 17. One bird model flies four times.
        if (birdModel && birdPathModel) {
            // Advanced once for all four birds, so they beat their wings in step. The wings run at
            // one and a half times the normal speed, the path at a tenth of it.
            birdModel->Update(frameSeconds * 1.5f);
            birdPathModel->Update(frameSeconds / 10.0f);
            birdModel->scale = {0.2f, 0.2f, 0.2f};
            kel::Matrix4f turn;
            kel::MatrixRotationZ(turn, 3.1415927f);
            for (int i = 1; i <= 4; ++i) {
                kel::MOTag* tag = birdPathModel->GetTag("tag_planet_bird_" + std::to_string(i));
                // A path without this tag costs only the one bird.
                if (!tag)
                    continue;
                kel::Matrix4f placed;
                kel::MatrixMultiply4x4(placed, turn, tag->GetMatrix());
                PlaceAndDraw(birdModel, placed);
            }
        }
        // 18. Hares and squirrels: walk, pause, walk, each phase one play of its stage.
        kel::MOModel* stage = nullptr;
        // The stages run 0, 1, 2 and back to 0, each starting the next when its single play ends.
        // The checks follow one another without else, so a stage started by an earlier block
        // already moves in this frame and replaces both stage and clip. If no stage is playing,
        // stage stays null and no animal is drawn.
        const char* clip = "walk";
        if (animalStageModels[0] && animalStageModels[0]->playing) {
            clip = "walk";
            animalStageModels[0]->Update(frameSeconds);
            stage = animalStageModels[0];
            if (!animalStageModels[0]->playing && animalStageModels[1]) {
                animalStageModels[1]->SetAnimation("process");
                animalStageModels[1]->playing = true;
                animalStageModels[1]->looping = 0;
            }
        }
        if (animalStageModels[1] && animalStageModels[1]->playing) {
            static const char* const kPause[3] = {"eat", "idle", "turn"};
            // Drawn anew every frame, but used only when an animal's last clip has ended, so a
            // chosen clip plays through while the pause lasts.
            clip = kPause[kel::RandomInt(0, 2)];
            animalStageModels[1]->Update(frameSeconds);
            stage = animalStageModels[1];
            if (!animalStageModels[1]->playing) {
                if (animalStageModels[2]) {
                    animalStageModels[2]->SetAnimation("process");
                    animalStageModels[2]->playing = true;
                    animalStageModels[2]->looping = 0;
                }
                // The pause clips are cut short here. If stage 2 has just started, its block sets
                // the clip to walk, and the loop below starts it in this same frame.
                if (hareModel)
                    hareModel->playing = false;
                if (squirrelModel)
                    squirrelModel->playing = false;
            }
        }
        if (animalStageModels[2] && animalStageModels[2]->playing) {
            clip = "walk";
            animalStageModels[2]->Update(frameSeconds);
            stage = animalStageModels[2];
            if (!animalStageModels[2]->playing && animalStageModels[0]) {
                // The block of stage 0 has already been passed, so the new round first moves in
                // the next frame.
                animalStageModels[0]->SetAnimation("process");
                animalStageModels[0]->playing = true;
                animalStageModels[0]->looping = 0;
            }
        }
        struct Animal {
            kel::MOModel* model;
            const char* tagFormat;
        };
        const Animal animals[2] = {{hareModel, "tag_hare_"}, {squirrelModel, "tag_squirrel_"}};
        for (const Animal& animal : animals) {
            if (!animal.model)
                continue;
            // Clips play once, so playing falls back to false at their end and this picks the next
            // one.
            if (!animal.model->playing) {
                animal.model->scale = {1.0f, 1.0f, 1.0f};
                animal.model->SetAnimation(clip);
                animal.model->playing = true;
                animal.model->looping = 0;
            }
            // One update serves up to three draws, so all hares share a pose, and so do all
            // squirrels.
            animal.model->Update(frameSeconds);
            if (!stage)
                continue;
            for (int i = 1; i <= 3; ++i) {
                kel::MOTag* tag = stage->GetTag(animal.tagFormat + std::to_string(i));
                if (!tag)
                    continue;
                const kel::Matrix4f m = tag->GetMatrix();
                // The shadow comes first so that the animal is drawn over it.
                drawShadow(m, 80.0f);
                animal.model->scale = {1.0f, 1.0f, 1.0f};
                PlaceAndDraw(animal.model, m);
            }
        }
        // 19. The UFO: at each stop the beam comes down, pulls five times and goes up, then the next path.
        if (ufoPathModel && !ufoPathModel->playing && ufoLightModel) {
            // Half of the frames, by chance, start nothing, which varies the gaps between the
            // clips by a few frames.
            if (kel::RandomInt(1, 2) == 1) {
                if (ufoStealStep == 0 && !ufoLightModel->playing) {
                    ufoLightModel->SetAnimation("light_in");
                    // Setting playing here also keeps the two checks below from firing in the same
                    // frame.
                    ufoLightModel->playing = true;
                    ufoStealStep = 1;
                }
                if (ufoStealStep < 6 && !ufoLightModel->playing) {
                    ufoLightModel->SetAnimation("steal_cycle");
                    ufoLightModel->playing = true;
                    // The same clip follows itself five times, so it has to be set back to its
                    // start.
                    kel::RewindAnimation(ufoLightModel);
                    ++ufoStealStep;
                }
                if (ufoStealStep == 6 && !ufoLightModel->playing) {
                    ufoLightModel->SetAnimation("light_out");
                    ufoLightModel->playing = true;
                    ufoStealStep = 7;
                }
            }
            if (ufoStealStep >= 7 && !ufoLightModel->playing) {
                // The index runs 1, 2, 3, 1: from 3 the remainder is 0, which is no path and
                // becomes 1.
                ufoPathIndex = (ufoPathIndex + 1) % 4;
                if (ufoPathIndex == 0)
                    ufoPathIndex = 1;
                ufoPathModel->SetAnimation("animation_" + std::to_string(ufoPathIndex));
                ufoPathModel->playing = true;
                ufoStealStep = 0;
            }
        }
        if (ufoPathModel) {
            kel::MOTag* tag = ufoPathModel->GetTag("tag_ufo");
            // Culling stays off for the beam, the ship and the satellite and comes back on after
            // them, so an early exit in between would leave it off.
            renderer->setRenderState(kel::RS_CULL_CW, 0);
            if (tag && ufoLightModel) {
                ufoLightModel->scale = {1.15f, 1.15f, 1.15f};
                ufoLightModel->transform = tag->GetMatrix();
                ufoLightModel->Update(frameSeconds * 2.0f);
                ufoLightModel->Draw();
            }
            ufoPathModel->Update(frameSeconds);
            if (tag && ufoModel) {
                ufoModel->transform = tag->GetMatrix();
                ufoModel->Update(frameSeconds * 2.0f);
                ufoModel->Draw();
            }
        }
        // 20. The satellite on its orbit.
        renderer->pushMatrix();
        renderer->loadIdentity();
        if (satellitePathModel && satelliteModel) {
            satellitePathModel->Update(frameSeconds);
            if (kel::MOTag* tag = satellitePathModel->GetTag("tag_satelite"))
                satelliteModel->transform = tag->GetMatrix();
            satelliteModel->Update(frameSeconds);
            satelliteModel->Draw();
        }
        renderer->setRenderState(kel::RS_CULL_CW, 1);
        // 21. Its sound now and then.
        kel::Sound* beep = sounds.has("satelite") ? sounds["satelite"] : nullptr;
        if (satelliteSoundDelay <= 0.0f && beep && !beep->IsPlaying()) {
            // The new delay counts from the start of the sound, in seconds. A draw of 0 plays it
            // again as soon as it has ended; while it still sounds, the delay just runs on below
            // zero.
            satelliteSoundDelay = static_cast<float>(kel::RandomInt(0, 60));
            beep->Play();
        } else {
            satelliteSoundDelay -= frameSeconds;
        }
        renderer->popMatrix();
        // 22. The avatar where the story has reached.
        if (avatarTag && avatarModel) {
            if (!avatarModel->playing)
                avatarModel->PlayAnimation("walk");
            // The path is advanced before its tag is read, so the avatar stands where this frame
            // puts it.
            if (avatarPathModel)
                avatarPathModel->Update(frameSeconds);
            // The avatar model is shared and may carry another scale, so it is set on every frame.
            avatarModel->scale = {1.0f, 1.0f, 1.0f};
            avatarModel->transform = avatarTag->GetMatrix();
            drawShadow(avatarModel->transform, 64.0f);
            avatarModel->Update(frameSeconds);
            avatarModel->Draw();
        }
        // 23. The clouds.
        drawClouds = features.isFeatureEnabled("PLANET_CLOUD");
        if (drawClouds && cloudLayer) {
            // The clouds are fogged even with fogOn off, over the range last set with the globe.
            // They come after the solid things they may cover.
            renderer->setRenderState(kel::RS_FOG, 1);
            renderer->setRenderState(kel::RS_ALPHA_TEST, 0);
            renderer->setRenderState(kel::RS_CULL_CW, 0);
            cloudLayer->draw();
            renderer->setRenderState(kel::RS_CULL_CW, 1);
        }
        // Keeps the fog away from the help text and from whatever is drawn after this scene.
        renderer->setRenderState(kel::RS_FOG, 0);
    }
    // 24 to 26.
    updateCamera();
    // Picked with the rotation just computed and kept for the next frame, whose highlightIcons
    // lights the icon.
    hoveredIcon = pickIcon();
    // Closes what beginFrame opened, under the same switch. The help text comes after it and so
    // lies over the finished picture.
    if (drawScene)
        renderer->endOffscreenPass();
    renderer->setUpVector({0.0f, 0.0f, 1.0f});
    // 27.
    if (isShowingHelp() && helpPresenter)
        helpPresenter->onDraw();
}

// Writes all four icons each frame, so one the pointer has left goes dark without further care. A
// hoveredIcon of 0 matches none and darkens them all.
void ScenePlanet::highlightIcons()
{
    if (!planetModel)
        return;
    for (int i = 1; i <= 4; ++i) {
        kel::WrappedMesh* mesh = planetModel->GetWrappedMesh("planet_icon_" + std::to_string(i));
        if (mesh && mesh->material)
            mesh->material->setHighlight(i == hoveredIcon ? 1.5f : 0.0f);
    }
}

// Builds the cube as six separate strips in the geometry queue, turned by the scene's orientation,
// and flushes the queue at the end.
void ScenePlanet::drawSkybox()
{
    kel::Renderer* renderer = kel::DeviceManager::instance().renderer;
    if (!renderer)
        return;
    kel::GeometryQueue& queue = renderer->geometryQueue();
    renderer->pushMatrix();
    // The strips do not all wind the same way as seen from inside, so culling would drop some
    // faces.
    renderer->setRenderState(kel::RS_CULL_CW, 0);
    renderer->multiplyMatrix(kel::MATRIX_WORLD, &orientation);
    const float h = kSkyHalf;
    // Faces +z, -z, -x, +x, -y, +y: the corners (-,-), (-,+), (+,-), (+,+) over the two free axes.
    struct Face {
        int axis;
        float sign;
    };
    static const Face kFaces[6] = {{2, 1.0f}, {2, -1.0f}, {0, -1.0f}, {0, 1.0f}, {1, -1.0f}, {1, 1.0f}};
    for (const Face& face : kFaces) {
        // The two free axes are x and y for a z face, y and z for an x face, and x and z for a y
        // face.
        const int a = face.axis == 2 ? 0 : (face.axis == 0 ? 1 : 0);
        const int b = face.axis == 2 ? 1 : 2;
        SkyVertex corners[4];
        const float signs[4][2] = {{-1, -1}, {-1, 1}, {1, -1}, {1, 1}};
        for (int i = 0; i < 4; ++i) {
            float p[3] = {0.0f, 0.0f, 0.0f}, n[3] = {0.0f, 0.0f, 0.0f};
            // For the face {0, -1} this fixes x at -2000, and the four corners then run over y and
            // z.
            p[face.axis] = face.sign * h;
            p[a] = signs[i][0] * h;
            p[b] = signs[i][1] * h;
            n[face.axis] = face.sign;
            // The position doubles as the texture coordinate: a direction from the centre, for
            // which only the proportions count. The first corner of the +z face has (-2000, -2000,
            // 2000) in both places.
            corners[i] = {p[0], p[1], p[2], n[0], n[1], n[2], p[0], p[1], p[2]};
        }
        kel::DirectXGeometryChunk* chunk = queue.createChunk();
        // A chunk that cannot be had costs one face, not the whole sky.
        if (!chunk)
            continue;
        kel::MOMaterial& m = chunk->embeddedMaterial;
        // Unlit, opaque and white, so that the texture shows in its own colours.
        m.state[kel::MS_ALPHA_BLEND] = 0;
        m.state[kel::MS_LIGHTING] = 0;
        m.state[kel::MS_TEXTURING] = 1;
        m.state[kel::MS_MATERIAL_COLOUR] = 0xFFFFFFFFu;
        m.SetDiffuseTexture(skyboxTexture);
        // The corners array ends with this pass of the loop, before the flush, so the chunk must
        // not need the array itself by then.
        chunk->setVertexData(reinterpret_cast<const uint8_t*>(corners), kSkyFormat, sizeof(SkyVertex), 4, true);
        chunk->draw(kTriangleStrip);
    }
    renderer->setRenderState(kel::RS_CULL_CW, 1);
    renderer->popMatrix();
    queue.flush();
}

// Lays a textured square into the plane of the matrix's first two axes, just above its origin. The
// batch belongs to this method and is deleted on each path after its creation.
void ScenePlanet::drawShadow(const kel::Matrix4f& matrix, float halfSize)
{
    kel::Renderer* renderer = kel::DeviceManager::instance().renderer;
    if (!renderer)
        return;
    kel::VertexBatch* batch = renderer->newVertexBatch();
    if (!batch)
        return;
    renderer->setRenderState(kel::RS_ALPHA_BLEND, 1);
    renderer->setRenderState(kel::RS_DEPTH_TEST, 1);
    // A shadow that wrote depth could hide the feet of the model drawn right after it.
    renderer->setRenderState(kel::RS_DEPTH_WRITE, 0);
    renderer->setRenderState(kel::RS_TEXTURING, 1);
    renderer->setRenderState(kel::RS_CULL_CCW, 0);
    const float* m = matrix.m;
    // The axes keep their length, so a scaled matrix scales the shadow as well. With unit axes, a
    // halfSize of 80 gives a square 160 wide.
    const kel::Vector3f right{m[0], m[1], m[2]};
    const kel::Vector3f up{m[4], m[5], m[6]};
    const kel::Vector3f normal = kel::Vector3Cross(right, up);
    // Lifted 25 along the normal so that the square does not fight with the ground for depth. With
    // an identity matrix the centre is (0, 0, 25).
    const kel::Vector3f c{m[12] + 25.0f * normal.x, m[13] + 25.0f * normal.y, m[14] + 25.0f * normal.z};
    // The lambda below writes without a check of its own, so the room for all six vertices is
    // tested here, before the first write.
    if (batch->capacity < 6) {
        delete batch;
        return;
    }
    // i and j choose the corner and u and v its texture coordinate. With an identity matrix and a
    // halfSize of 80, put(-1, -1, 0, 1) writes (-80, -80, 25, 0, 1).
    const auto put = [&](float i, float j, float u, float v) {
        float* p = batch->vertices + static_cast<size_t>(batch->count++) * kel::VertexBatch::kFloatsPerVertex;
        p[0] = c.x + (right.x * i + up.x * j) * halfSize;
        p[1] = c.y + (right.y * i + up.y * j) * halfSize;
        p[2] = c.z + (right.z * i + up.z * j) * halfSize;
        p[3] = u;
        p[4] = v;
    };
    // Two triangles that share the diagonal from (1, -1) to (-1, 1), whose corners are therefore
    // written twice.
    put(-1, -1, 0, 1);
    put(-1, 1, 0, 0);
    put(1, -1, 1, 1);
    put(1, -1, 1, 1);
    put(-1, 1, 0, 0);
    put(1, 1, 1, 0);
    if (shadowTexture)
        shadowTexture->bind(0);
    batch->flush();
    if (shadowTexture)
        shadowTexture->unbind();
    renderer->setRenderState(kel::RS_DEPTH_TEST, 1);
    // The model drawn next needs depth writes, so they are switched on whatever they were before.
    renderer->setRenderState(kel::RS_DEPTH_WRITE, 1);
    delete batch;
}

} // namespace vdr
