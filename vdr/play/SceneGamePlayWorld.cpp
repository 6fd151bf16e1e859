// The level's world frame: the location, its decorations and entities updated and drawn in a fixed order.
#include "play/SceneGamePlay.h"

#include "core/DeviceManager.h"
#include "core/FeatureConfig.h"
#include "core/Log.h"
#include "core/Math.h"
#include "graphics/Camera.h"
#include "graphics/GeometryQueue.h"
#include "graphics/Renderer.h"
#include "profile/ProfileManager.h"
#include "resource/ContentManager.h"
#include "resource/MOAnimation.h"
#include "resource/MOMaterial.h"
#include "resource/MOMesh.h"
#include "resource/MOModel.h"
#include "resource/MOTag.h"
#include "ui/GameMenu.h"
#include "world/Building.h"
#include "world/Item.h"
#include "world/ProductionTable.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace vdr {

namespace {

// Advances and draws one frame of the level's world, driven by SceneGamePlay::update, which runs
// the other steps in a fixed order. Scenery comes first, then the ground decals, where dead
// creatures and items leave their lists, then the trees, the living entities, the weather models,
// the particles, the menu and last the focus overlay. One clamped time step is handed down to most
// of it as dt. Several models are shared by many places, so a tag's matrix is copied into the
// model just before a draw. The methods that build their own quads flush the geometry queue before
// and after, which keeps earlier draws beneath them.
constexpr uint32_t kTriangleList = 2;
constexpr uint32_t kQuadFormat = 0x102; // position and one texture coordinate pair

// The arrays of this type are passed on as raw bytes together with sizeof(QuadVertex), so the
// order and number of the fields must agree with kQuadFormat.
struct QuadVertex {
    float x, y, z, u, v;
};

// The result may be null, and the callers here test it or pass it to Cull, which does.
kel::Renderer* TheRenderer() { return kel::DeviceManager::instance().renderer; }

// A stable insertion sort: no buffer to allocate, and a list still in last frame's order costs one pass.
template <class List, class Less>
void SortInPlace(List& list, Less less)
{
    // Starting at 1 makes list[i - 1] valid and leaves an empty or one-element list alone.
    for (size_t i = 1; i < list.size(); ++i) {
        if (!less(list[i], list[i - 1]))
            continue;
        // The element is moved out, which leaves a hole at i that travels down as larger
        // neighbours shift up. Comparisons use `moving` and never the hole, which for a unique_ptr
        // would be null. With farther-first order, distances 5, 9, 7 become 9, 5, 7 and then 9, 7,
        // 5.
        auto moving = std::move(list[i]);
        size_t j = i;
        for (; j > 0 && less(moving, list[j - 1]); --j)
            list[j] = std::move(list[j - 1]);
        list[j] = std::move(moving);
    }
}

// A null renderer is ignored, so callers can switch culling without a test of their own.
void Cull(kel::Renderer* renderer, bool on)
{
    if (renderer)
        renderer->setRenderState(on ? kel::RS_CULL_CW : kel::RS_CULL_NONE, 1);
}

// Compares the name of the selected animation only; the model's `playing` flag has no say. A model
// with no animation selected gives false.
bool IsPlaying(const kel::MOModel* model, const char* name)
{
    return model->currentAnimation && model->currentAnimation->GetName() == name;
}

// Overwrites the whole transform, so a translation written earlier is lost. The model's scale is a
// separate field and is not touched here.
void PlaceAtTag(kel::MOModel& model, kel::MOTag& tag) { model.transform = tag.GetMatrix(); }

// Hamilton product a times b, with w last in the result. The order of the operands matters; an
// identity a (0, 0, 0, 1) gives back b.
kel::Quaternion Multiply(const kel::Quaternion& a, const kel::Quaternion& b)
{
    return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
            a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

// Falls back to the origin when there is no renderer or camera, so the distance sorts still have a
// fixed point to measure from.
kel::Vector3f CameraPosition()
{
    kel::Renderer* renderer = TheRenderer();
    kel::Camera* camera = renderer ? renderer->camera() : nullptr;
    return camera ? camera->getPosition() : kel::Vector3f{0.0f, 0.0f, 0.0f};
}

// Queues the material's states for the overlay's chunks: blended over everything, unlit, in the colour.
void OverlayMaterial(kel::MOMaterial& m, uint32_t colour, kel::Texture* texture)
{
    m.state[kel::MS_ALPHA_BLEND] = 1;
    // With depth neither tested nor written, the overlay covers what was drawn before it whatever
    // its depth, and leaves the depth buffer as it was.
    m.state[kel::MS_DEPTH_TEST] = 0;
    m.state[kel::MS_DEPTH_WRITE] = 0;
    m.state[kel::MS_LIGHTING] = 0;
    m.state[kel::MS_LIT_MATERIAL_COLOURS] = 1;
    // Without a texture the stage is off too: a texture left bound by an earlier draw would otherwise tint the
    // colour (the HUD's glyph atlas made the overlay's dark frame vanish).
    m.state[kel::MS_TEXTURE_STAGE0] = texture ? 1 : 0;
    m.state[kel::MS_TEXTURING] = texture ? 1 : 0;
    m.state[kel::MS_MATERIAL_COLOUR] = colour;
    m.SetDiffuseTexture(texture);
}

} // namespace

// Scaled time gathered since the tree models were last advanced. This clock and the grass one are
// static, so they are shared by all scene objects and carry over from one to the next.
float SceneGamePlay::treeClock = 0.0f;
float SceneGamePlay::grassClock = 0.0f;

// Turns the one-based number in a tag into a zero-based model index: "tag_env_tree_oak_3" splits
// into the word "oak" and the number 3 and gives 2. A name of another form, or one with no
// positive number right after the word, gives 0. An over-long word gives -1, which drawTrees
// skips.
int32_t SceneGamePlay::TreeIndexOfTag(const std::string& name)
{
    // Read from a copy on the stack, as the trees' tags are read every frame. A name longer than the room is
    // cut: the word and the number after it lie well within it.
    char spaced[160];
    // One byte is held back for the terminator, so names of up to 159 characters are kept whole.
    const size_t kept = std::min(name.size(), sizeof spaced - 1);
    std::memcpy(spaced, name.data(), kept);
    spaced[kept] = '\0';
    std::replace(spaced, spaced + kept, '_', ' ');
    // "tag env tree <word> <n>": the word is bounded, so a longer one cannot overrun it.
    char word[64] = {0};
    int consumed = 0;
    // %n does not count towards sscanf's result, so 1 means that the word was read and `consumed`
    // was set.
    if (std::sscanf(spaced, "tag env tree %63s%n", word, &consumed) != 1)
        return 0;
    // %63s stops after 63 characters even inside a word. A following character that is neither a
    // space nor the end shows that the word was cut.
    const char next = spaced[static_cast<size_t>(consumed)];
    if (next != '\0' && next != ' ') {
        kel::Log::instance().warning("SceneGamePlay: tree tag \"%s\" has an over-long name, skipped\n", name.c_str());
        return -1;
    }
    // Stays 0 when no number follows the word, which then selects the first model.
    int n = 0;
    std::sscanf(spaced + consumed, " %d", &n);
    return n > 0 ? n - 1 : 0;
}

// Orders far entities before near ones, so nearer ones are updated and drawn later. The comparison
// is strict: equal distances give false both ways, which the stable sort relies on. The camera is
// read anew at each comparison, so it must not move during a sort.
bool SceneGamePlay::isFartherFromCamera(const Entity* a, const Entity* b)
{
    const kel::Vector3f eye = CameraPosition();
    return kel::Vector3Distance(a->getPosition(), eye) > kel::Vector3Distance(b->getPosition(), eye);
}

// Creatures hold their target as a raw pointer, so this must run before an entity taken from its
// list is destroyed. Only the address is compared; `gone` itself is not read.
void SceneGamePlay::forgetTarget(const Entity* gone)
{
    for (const std::unique_ptr<Creature>& c : creatures)
        if (c->targetEntity == gone)
            c->targetEntity = nullptr;
}

// Walks the list once, queueing shadows for the living and removing the dead. In update it runs
// ahead of updateCreatures, so a creature that dies in its own update stays in the list until a
// later sweep.
void SceneGamePlay::sweepCreatures()
{
    // The living creatures' shadows go out in one flush (one buffer upload), in list order as before; what was
    // queued ahead of them goes first, and nothing is left queued while a death is told.
    kel::Renderer* renderer = kel::DeviceManager::instance().renderer;
    // `started` limits the flush of the geometry queue to once per sweep, and `queued` tells
    // whether shadows are waiting, so flushShadows can be called at any time.
    bool started = false, queued = false;
    auto flushShadows = [&] {
        if (queued)
            Entity::flushQueuedShadows();
        queued = false;
    };
    for (auto it = creatures.begin(); it != creatures.end();) {
        Creature& creature = **it;
        if (!creature.isDead()) {
            if (renderer && !started) {
                renderer->geometryQueue().flush();
                started = true;
            }
            // queueShadow stands on the left of || so that it runs for each living creature. With
            // the operands swapped, the first success would short-circuit the rest and their
            // shadows would be missing.
            queued = creature.queueShadow() || queued;
            ++it;
            continue;
        }
        flushShadows();
        // A bear is counted in bearsOnField and its end is told by event 6. Other kinds are taken
        // off the profile instead, under their kind number.
        if (creature.kind == kCreatureBear) {
            // The test keeps the counter from dropping below zero.
            if (bearsOnField > 0)
                --bearsOnField;
            fire(6, 1, kel::Variable(0));
        } else if (profile) {
            profile->removeItem(static_cast<uint32_t>(creature.kind));
        }
        // Ownership moves to a local before the erase, so the creature lives until the end of this
        // pass through the loop and forgetTarget can clear the pointers to it first.
        std::unique_ptr<Creature> gone = std::move(*it);
        // erase returns the next element, so this branch must not advance `it` as well.
        it = creatures.erase(it);
        forgetTarget(gone.get());
    }
    flushShadows();
}

// The counterpart of sweepCreatures for items: living ones draw their ground decals at once, dead
// ones are reported and removed.
void SceneGamePlay::sweepItems()
{
    for (auto it = items.begin(); it != items.end();) {
        Item& item = **it;
        if (!item.isDead()) {
            item.drawGroundDecals();
            ++it;
            continue;
        }
        // Only grass is counted on the field, so the other items leave grassCount alone.
        if (item.itemId == static_cast<uint32_t>(kItemGrass) && grassCount > 0)
            --grassCount;
        // Event 14 carries 1 for an item that was carried off and 0 for one that expired. An item
        // that ended for another reason goes without an event.
        if (item.endReason == Item::kCarriedOff)
            fire(14, 1, kel::Variable(0));
        else if (item.endReason == Item::kExpired)
            fire(14, 0, kel::Variable(0));
        // Same order as for creatures: the item must outlive forgetTarget, since a creature may be
        // aiming at it.
        std::unique_ptr<Item> gone = std::move(*it);
        it = items.erase(it);
        forgetTarget(gone.get());
    }
}

// Sorts the member list itself, so later walks such as the next sweep also meet the creatures in
// far-to-near order.
void SceneGamePlay::updateCreatures(int32_t pass)
{
    // Stable: equally far creatures keep their list order, so their scripts run in a fixed order.
    SortInPlace(creatures, [](const std::unique_ptr<Creature>& a, const std::unique_ptr<Creature>& b) {
        return isFartherFromCamera(a.get(), b.get());
    });
    // Index loop: an update may add creatures or items to the scene.
    for (size_t i = 0; i < creatures.size(); ++i)
        creatures[i]->update(static_cast<uint32_t>(pass));
}

void SceneGamePlay::updateBuildings(int32_t pass)
{
    SortInPlace(buildings, [](const std::unique_ptr<Building>& a, const std::unique_ptr<Building>& b) {
        return isFartherFromCamera(a.get(), b.get());
    });
    // Read once before the loop, so all buildings of a frame are treated alike. Freezing holds
    // their animation, while update still runs.
    const bool frozen = isFrozen();
    for (size_t i = 0; i < buildings.size(); ++i) {
        if (!frozen)
            buildings[i]->advanceAnimation();
        buildings[i]->update(static_cast<uint32_t>(pass));
    }
}

// Moves up to two walkers along their paths, with one stop per lap. npcPause holds the state: 0 is
// walking with the stop still ahead, a positive value is the time left to stand, and -1 is walking
// on after the stop.
void SceneGamePlay::drawWalkers(float dt)
{
    if (levelIndex >= 7 && levelIndex <= 11)
        return;
    for (int i = 0; i < 2; ++i) {
        kel::MOModel* path = npcPath[i];
        if (!path)
            continue;
        float& pause = npcPause[i];
        if (pause == 0.0f || pause == -1.0f)
            path->Update(dt * 0.5f);
        // The stop begins while the path's clock is between 12.8 and 13.0 and lasts 3 to 5
        // seconds. The path is not advanced during the stop, so its clock is still in this window
        // afterwards; the -1 set below keeps the walker from stopping again at once.
        if (pause == 0.0f && path->animationClock > 12.8f && path->animationClock < 13.0f)
            pause = static_cast<float>(kel::RandomInt(3, 5));
        // With dt at its cap of 0.05, a pause of 3 lasts about 60 frames.
        if (pause > 0.0f) {
            pause -= dt;
            if (pause < 0.0f)
                pause = -1.0f;
        }
        // A finished path starts over, and clearing the pause lets the walker stop again on the
        // new lap.
        if (!path->playing) {
            path->SetAnimation("process");
            path->playing = true;
            pause = 0.0f;
        }
        kel::MOModel* walker = npcModel[i];
        if (!walker)
            continue;
        kel::MOTag* tag = path->GetTag(i == 0 ? "tag_npc_1" : "tag_npc_2");
        if (!tag) {
            // Without its tag the walker is moved far off the field and is not drawn this frame.
            walker->transform.m[12] = walker->transform.m[13] = walker->transform.m[14] = 10000.0f;
            continue;
        }
        // An idle animation is picked only while "walk" is still selected, so the random choice is
        // made once per stop and not in each frame. With no idles listed, the walker keeps "walk".
        if (pause != 0.0f && pause != -1.0f) {
            const std::vector<std::string>& idles = npcIdleAnimations[i];
            if (IsPlaying(walker, "walk") && !idles.empty())
                walker->SetAnimation(idles[static_cast<size_t>(kel::RandomInt(0, static_cast<int>(idles.size()) - 1))]);
        } else {
            walker->SetAnimation("walk");
        }
        walker->playing = true;
        PlaceAtTag(*walker, *tag);
        walker->Update(dt);
        walker->Draw();
        // The click effect follows the same tag as its walker and is advanced only while it plays.
        if (kel::MOModel* effect = npcClickEffect[i]; effect && effect->playing) {
            PlaceAtTag(*effect, *tag);
            effect->scale = {1.5f, 1.5f, 1.5f};
            effect->Update(dt);
            Cull(TheRenderer(), false);
            effect->Draw();
        }
    }
}

void SceneGamePlay::drawTrees(float dt)
{
    treeClock += dt / 1.5f;
    // Trees are animated in coarser steps than the frame rate. At 60 frames a second each frame
    // adds about 0.011, so the limit of about 0.029 is passed on the third frame. The whole sum is
    // handed to the models before the clock is cleared, so no time is lost.
    if (treeClock > 1.0f / 35.0f) {
        for (kel::MOModel* tree : treeModels)
            if (tree)
                tree->Update(treeClock);
        treeClock = 0.0f;
    }
    for (kel::MOTag* tag : treeTags) {
        const int32_t index = TreeIndexOfTag(tag->name);
        // Covers the -1 of an over-long name and numbers past the four models: a tag ending in 5
        // gives index 4 and is skipped.
        if (index < 0 || index >= 4 || !treeModels[index])
            continue;
        kel::MOModel& tree = *treeModels[index];
        // The season comes from the tag's name. "winter" is tested first and wins if both words
        // occur.
        kel::MOMaterial* material = tag->name.find("winter") != std::string::npos   ? treeMaterialWinter
                                    : tag->name.find("autumn") != std::string::npos ? treeMaterialAutumn
                                                                                    : treeMaterialNormal;
        // Tags with the same number share a model, so its material is set again before each draw.
        // A null material leaves the one from the previous draw in place.
        if (kel::WrappedMesh* first = tree.GetWrappedMeshAt(0); first && material)
            first->material = material;
        PlaceAtTag(tree, *tag);
        tree.Draw();
    }
    // One model serves all of these tags and is placed anew for each draw.
    if (planetTreeModel)
        for (kel::MOTag* tag : planetTreeTags) {
            PlaceAtTag(*planetTreeModel, *tag);
            planetTreeModel->Draw();
        }
}

// Draws a shadow-textured square of 100 by 100 units around the world's origin, at height 5.
void SceneGamePlay::drawTutorialGroundMark()
{
    kel::Renderer* renderer = TheRenderer();
    if (!renderer)
        return;
    kel::GeometryQueue& queue = renderer->geometryQueue();
    // What is already queued goes out before the world matrix is replaced.
    queue.flush();
    const QuadVertex vertices[4] = {
        {-50.0f, -50.0f, 5.0f, 0, 0}, {-50.0f, 50.0f, 5.0f, 0, 1}, {50.0f, 50.0f, 5.0f, 1, 1}, {50.0f, -50.0f, 5.0f, 1, 0}};
    // Two triangles that share the diagonal from corner 0 to corner 2.
    static const uint16_t indices[6] = {0, 1, 2, 3, 0, 2};
    renderer->pushMatrix();
    // The corners are already in world coordinates, so the world matrix must be the identity.
    renderer->loadIdentity();
    kel::DirectXGeometryChunk* chunk = queue.createChunk();
    chunk->setVertexData(reinterpret_cast<const uint8_t*>(vertices), kQuadFormat, sizeof(QuadVertex), 4, true);
    chunk->setIndexData(reinterpret_cast<const uint8_t*>(indices), false, 6, true);
    kel::MOMaterial& m = chunk->embeddedMaterial;
    m.state[kel::MS_ALPHA_BLEND] = 1;
    m.state[kel::MS_DEPTH_TEST] = 0;
    m.state[kel::MS_DEPTH_WRITE] = 0;
    m.state[kel::MS_LIGHTING] = 0;
    m.setFloatState(kel::MS_DEPTH_BIAS, -0.001f);
    m.setFloatState(kel::MS_SLOPE_SCALE_DEPTH_BIAS, 1.0f);
    m.SetDiffuseTexture(kel::ContentManager::instance().LoadTexture2D("store/textures/shadow.png"));
    Cull(renderer, false);
    chunk->draw(kTriangleList);
    // Flushed before popMatrix, so that the square goes out while the identity is still set.
    queue.flush();
    renderer->popMatrix();
}

// Darkens the screen around a square and fills that square with focusTexture. The two chunks meet
// at the square's edges without overlapping.
void SceneGamePlay::drawFocusOverlay()
{
    kel::Renderer* renderer = TheRenderer();
    if (!renderer)
        return;
    kel::GeometryQueue& queue = renderer->geometryQueue();
    queue.flush();
    const kel::DeviceManager& device = kel::DeviceManager::instance();
    const float w = static_cast<float>(device.width), h = static_cast<float>(device.height);
    renderer->begin2D(device.width, device.height, -1.0f, 1.0f);
    // For a centre of 400, 300 and a size of 200, the square runs from 300 to 500 across and from
    // 200 to 400 down.
    const float left = focusCentre[0] - focusSize / 2, right = focusCentre[0] + focusSize / 2;
    const float top = focusCentre[1] - focusSize / 2, bottom = focusCentre[1] + focusSize / 2;
    // The clamp keeps the alpha within one byte. An alpha of 0.5 gives 127, so the colour is
    // 0x7f000000: black, with the alpha in the top byte.
    const float alpha = std::min(std::max(focusAlpha, 0.0f), 1.0f);
    const uint32_t colour = static_cast<uint32_t>(alpha * 255.0f) << 24;

    // Vertices 0 and 1 are the screen's top corners, 2 to 5 lie along the square's top edge from
    // left to right, 6 to 9 along its bottom edge, and 10 and 11 are the bottom corners.
    const QuadVertex frame[12] = {{0, 0, 0, 0, 0},      {w, 0, 0, 0, 0},        {0, top, 0, 0, 0},
                                  {left, top, 0, 0, 0}, {right, top, 0, 0, 0},  {w, top, 0, 0, 0},
                                  {0, bottom, 0, 0, 0}, {left, bottom, 0, 0, 0}, {right, bottom, 0, 0, 0},
                                  {w, bottom, 0, 0, 0}, {0, h, 0, 0, 0},        {w, h, 0, 0, 0}};
    // Each group of six makes one rectangle: the band above the square, the part to its left, the
    // part to its right and the band below.
    static const uint16_t frameIndices[24] = {5, 2, 1, 1, 2, 0, 7, 6, 3, 3, 6, 2, 9, 8, 5, 5, 8, 4, 11, 10, 9, 9, 10, 6};
    kel::DirectXGeometryChunk* chunk = queue.createChunk();
    chunk->setVertexData(reinterpret_cast<const uint8_t*>(frame), kQuadFormat, sizeof(QuadVertex), 12, true);
    chunk->setIndexData(reinterpret_cast<const uint8_t*>(frameIndices), false, 24, true);
    OverlayMaterial(chunk->embeddedMaterial, colour, nullptr);
    chunk->draw(kTriangleList);

    const QuadVertex opening[4] = {
        {left, bottom, 0, 0, 1}, {left, top, 0, 0, 0}, {right, top, 0, 1, 0}, {right, bottom, 0, 1, 1}};
    static const uint16_t openingIndices[6] = {3, 0, 2, 2, 0, 1};
    chunk = queue.createChunk();
    chunk->setVertexData(reinterpret_cast<const uint8_t*>(opening), kQuadFormat, sizeof(QuadVertex), 4, true);
    chunk->setIndexData(reinterpret_cast<const uint8_t*>(openingIndices), false, 6, true);
    // The low three bytes turn the frame's black into white at the same alpha, so the texture is
    // not darkened.
    OverlayMaterial(chunk->embeddedMaterial, colour | 0xffffffu, focusTexture);
    chunk->draw(kTriangleList);

    queue.flush();
    renderer->end2D();
}

// A `pass` of 0 leaves out the location model and its emitters, and the value is also handed to
// creatures, items and buildings. With `decals` false the sweeps are skipped too, so dead entities
// stay in their lists.
void SceneGamePlay::update(int32_t pass, bool decals)
{
    const kel::FeatureConfig& features = kel::FeatureConfig::instance();
    // The names are made once: this runs every frame.
    static const std::string kTree = "GAME_PLAY_TREE", kGrass = "GAME_PLAY_GRASS", kEffect = "GAME_PLAY_EFFECT",
                             kCloud = "GAME_PLAY_CLOUD";
    const bool withTrees = features.isFeatureEnabled(kTree);
    const bool withGrass = features.isFeatureEnabled(kGrass);
    const bool withEffects = features.isFeatureEnabled(kEffect);
    const bool withClouds = features.isFeatureEnabled(kCloud);
    // The stopwatch runs on the game clock, so a frozen status stands the world still.
    const float dt = std::min(std::max(frameStopwatch.delta(), 0.0f), 0.05f);
    kel::Renderer* renderer = TheRenderer();

    if (withClouds) {
        // Divisors of dt: the first cloud layer is animated at a tenth of normal speed and the
        // second at a sixth.
        const float rates[2] = {10.0f, 6.0f};
        kel::MOModel* clouds[2] = {cloudModel1, cloudModel2};
        for (int i = 0; i < 2; ++i) {
            if (!clouds[i])
                continue;
            kel::MatrixIdentity4x4(clouds[i]->transform);
            clouds[i]->transform.m[14] = 130.0f;
            clouds[i]->Update(dt / rates[i]);
            clouds[i]->Draw();
        }
    }

    Cull(renderer, false);
    float* delays[2] = {&leafDelay1, &leafDelay2};
    kel::MOModel* leaves[2] = {leafModel1, leafModel2};
    for (int i = 0; i < 2; ++i) {
        kel::MOModel* leaf = leaves[i];
        if (!leaf)
            continue;
        // A leaf model plays one run at half speed, and its delay does not count down meanwhile.
        if (leaf->playing) {
            leaf->transform.m[13] = -500.0f;
            leaf->Update(dt * 0.5f);
            leaf->Draw();
            continue;
        }
        float& delay = *delays[i];
        // Clamping at 0 lets the countdown land exactly on the value tested next.
        delay = std::min(std::max(delay - dt, 0.0f), 100.0f);
        if (delay == 0.0f) {
            // Reloaded at the start of a run but counted only after it, so 3 seconds pass between
            // the end of one run and the next.
            delay = 3.0f;
            leaf->SetAnimation("process");
            leaf->RestartAnimation();
            leaf->playing = true;
            // Looping is off so that the run can end and the countdown can take over again.
            leaf->looping = 0;
        }
    }
    Cull(renderer, true);

    drawWalkers(dt);

    if (pass != 0 && sceneModel && showSceneModel) {
        Cull(renderer, false);
        sceneModel->Draw();
        Cull(renderer, true);
        emitters.update();
    }

    // The three models are drawn as a set; if one is missing, none appears. A missing path or tag
    // only leaves the bird where it was last placed.
    if (eagleModel && vultureModel && sandModel) {
        eagleModel->Update(dt);
        if (eaglePath) {
            eaglePath->Update(dt / 7.0f);
            if (kel::MOTag* tag = eaglePath->GetTag("tag_eagle"))
                PlaceAtTag(*eagleModel, *tag);
        }
        vultureModel->Update(dt);
        if (vulturePath) {
            vulturePath->Update(dt / 7.0f);
            static const std::string kVultureTag = "tag_vulture_bird_2"; // made once: read every frame
            if (kel::MOTag* tag = vulturePath->GetTag(kVultureTag))
                PlaceAtTag(*vultureModel, *tag);
        }
        sandModel->Update(dt * 0.25f);
        eagleModel->Draw();
        vultureModel->Draw();
        sandModel->Draw();
    }

    // Decals follow the location and precede the entities, so they lie on the ground and under
    // what stands there. While a kind is hidden its sweep does not run either.
    if (decals) {
        if (showBuildings)
            drawBuildingDecals();
        if (showCreatures)
            sweepCreatures();
        if (showItems)
            sweepItems();
    }

    if (withTrees && showTrees)
        drawTrees(dt);

    // The first model stands for the whole set: without it, the other two are not drawn.
    if (insectModels[0]) {
        if (insectPath)
            insectPath->Update(dt / 3.0f);
        const kel::Quaternion turn = kel::QuaternionFromEuler(0.0f, kel::kPi, 0.0f);
        for (int i = 0; i < 3; ++i) {
            kel::MOModel* insect = insectModels[i];
            kel::MOTag* tag = insectTags[i];
            if (!insect || !tag)
                continue;
            insect->scale = {0.3f, 0.3f, 0.3f};
            // Built by hand instead of with PlaceAtTag, because the insects need a half turn on
            // top of the tag's rotation. The product is normalised so that rounding does not
            // distort the matrix.
            kel::MatrixFromRotationTranslation(insect->transform,
                                               kel::QuaternionNormalize(Multiply(tag->rotation, turn)), tag->position);
            insect->Update(dt);
            insect->Draw();
        }
    }

    if (withGrass && grassModel) {
        grassClock += dt / 2.5f;
        // At 60 frames a second the clock gains about 0.0067 a frame, so the grass is advanced on
        // every fourth frame but drawn on each one.
        if (grassClock > 0.025f) {
            grassModel->Update(grassClock);
            grassClock = 0.0f;
        }
        grassModel->Draw();
    }

    if (vaneModel && vaneTag && showVane) {
        Cull(renderer, true);
        vaneModel->Draw();
        PlaceAtTag(*vaneModel, *vaneTag);
        vaneModel->Update(dt / 2.5f);
    }
    Cull(renderer, true);

    // The mark belongs to two tutorial moments only: step 5 of level index 0 and step 7 of level
    // index 2.
    if (tutorialActive && ((levelIndex == 0 && step == 5) || (levelIndex == 2 && step == 7)))
        drawTutorialGroundMark();

    if (showCreatures)
        updateCreatures(pass);
    if (showItems) {
        // While frozen, items are still updated, but their lifetime does not run down.
        const bool frozen = isFrozen();
        // Index loop: an item's update may drop further items.
        for (size_t i = 0; i < items.size(); ++i) {
            items[i]->update(static_cast<uint32_t>(pass));
            if (!frozen)
                items[i]->updateLifetime();
        }
    }
    if (showBuildings)
        updateBuildings(pass);
    // These get 1 whatever `pass` this frame was given.
    for (const std::unique_ptr<Entity>& entity : molesAndTargets)
        entity->update(1);

    drawTransports(dt);

    Cull(renderer, false);
    // The path's `playing` flag decides whether there is a tornado at all; once the path stops,
    // the model is neither advanced nor drawn.
    if (tornadoModel && tornadoPath && tornadoPath->playing) {
        tornadoModel->Update(dt);
        tornadoPath->Update(dt / 3.0f);
        if (kel::MOTag* tag = tornadoPath->GetTag("tag_tornado"))
            PlaceAtTag(*tornadoModel, *tag);
        tornadoModel->Draw();
    }

    // The rainbow and the light rays move on the device's frame time, so they go on during a pause.
    const float frameTime = kel::DeviceManager::instance().getFrameTime();
    if (rainbowModel && rainbowModel->playing) {
        rainbowModel->transform.m[12] = -1500.0f;
        rainbowModel->transform.m[13] = 800.0f;
        rainbowModel->scale = {4.3f, 4.3f, 4.3f};
        rainbowModel->Update(frameTime / 20.0f);
        rainbowModel->Draw();
    }
    if (godraysModel) {
        kel::MatrixIdentity4x4(godraysModel->transform);
        // The step is capped at 1/45 second, so a long frame does not make the rays jump; below 45
        // frames a second they run slower than real time.
        godraysModel->Update(std::min(std::max(frameTime, 0.0f), 1.0f / 45.0f));
        godraysModel->Draw();
    }

    if (blizzardModel && lampGlowModel) {
        blizzardModel->Update(dt * 0.5f);
        blizzardModel->Draw();
        lampGlowModel->Update(dt * 0.5f);
        lampGlowModel->Draw();
    }

    if (withEffects && renderer)
        renderer->renderParticles();

    updateHover();

    if (gameMenu) {
        // The menu is given the matrices as the world drawing left them, and must have them before
        // onDraw. Without a renderer it keeps its earlier ones.
        if (renderer) {
            kel::Matrix4f world, view, projection;
            renderer->getMatrix(kel::MATRIX_WORLD, &world);
            renderer->getMatrix(kel::MATRIX_VIEW, &view);
            renderer->getMatrix(kel::MATRIX_PROJECTION, &projection);
            gameMenu->SetHudMatrix0(world);
            gameMenu->SetHudMatrix1(view);
            gameMenu->SetHudMatrix2(projection);
        }
        gameMenu->onDraw();
    }

    if (wantsResultFireworks())
        drawResultFireworks();

    // Drawn last, so that it darkens the menu and the fireworks as well as the world.
    if (focusState != 0)
        drawFocusOverlay();
}

} // namespace vdr
