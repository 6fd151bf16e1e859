// The results screen's fireworks: bursts with their salutes, gold confetti and the last level's fade to black and exit.
#include "play/SceneGamePlay.h"

#include "core/DeviceManager.h"
#include "core/Math.h"
#include "graphics/GeometryQueue.h"
#include "graphics/Renderer.h"
#include "profile/ProfileManager.h"
#include "resource/ContentManager.h"
#include "resource/MOAnimation.h"
#include "resource/MOMaterial.h"
#include "resource/MOModel.h"
#include "sound/Sound.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace vdr {

namespace {

constexpr uint32_t kTriangleList = 2;
constexpr uint32_t kQuadFormat = 0x102; // position and one texture coordinate pair
// Compared with levelIndex; this level gets the finale whatever the medal.
constexpr int32_t kFinaleLevel = 89;

kel::Renderer* TheRenderer() { return kel::DeviceManager::instance().renderer; }

// One group of a fill table: the burst and the tails it may carry.
struct ShellGroup {
    const char* head;
    std::vector<const char*> tails;
};

const std::vector<const char*> kPlainTails = {"firework_stars", "firework_summer", "firework_autumn", "firework_candy",
                                              "firework_plumage"};
const std::vector<const char*> kMixedTails = {"firework_stars",  "firework_summer",  "firework_autumn",
                                              "firework_candy",  "firework_plumage", "firework_plumage_8"};
const std::vector<const char*> kTails6 = {"firework_stars_6", "firework_summer_6",  "firework_autumn_6",
                                          "firework_candy_6", "firework_plumage_6", "firework_plumage_8"};
const std::vector<const char*> kTails8 = {"firework_stars_8", "firework_summer_8", "firework_autumn_8",
                                          "firework_candy_8", "firework_plumage_8"};
const std::vector<const char*> kRingTails = {"firework_2", "firework_3", "firework_4", "firework_5"};

// Both group tables copy the tail lists at start-up. Globals of one file are initialised in order
// of definition, so the lists must stay above them.
const std::vector<ShellGroup> kGoldGroups = {
    {"firework_1", kRingTails}, {"firework_8", kTails8}, {"firework_9", kPlainTails}, {"firework_5", kMixedTails}};

const std::vector<ShellGroup> kFinaleGroups = {
    {"firework_1", kRingTails},  {"firework_2", kMixedTails}, {"firework_3", kMixedTails},
    {"firework_4", kMixedTails}, {"firework_5", kMixedTails}, {"firework_6", kTails6},
    {"firework_7", kTails6},     {"firework_8", kTails8},     {"firework_9", kPlainTails}};

// Returns null when the model fails to load; a missing clip still gives a model, only without its
// animation. The shell that receives it deletes it.
kel::MOModel* ShellModel(const std::string& name)
{
    kel::ContentManager& content = kel::ContentManager::instance();
    kel::MOModel* model = content.LoadModelInstance("store/models/" + name);
    if (model)
        if (kel::MOAnimation* clip = content.LoadAnimation("store/models/animation/" + name))
            model->AddAnimation(clip);
    return model;
}

// Starts the clip from its beginning without looping. The frame pass reads playing to decide
// whether a shell may be launched again.
void PlayOnce(kel::MOModel& model)
{
    model.SetAnimation("process");
    model.RestartAnimation();
    model.playing = true;
    model.looping = 0;
}

// Five packed floats; their size is the stride given to the chunk, so the layout must match
// kQuadFormat.
struct QuadVertex {
    float x, y, z, u, v;
};

// Queues a triangle list, so count is in vertices, six to a quad. The colour carries its alpha in
// the top byte, and a null texture switches texturing off.
void DrawQuads(kel::GeometryQueue& queue, const float* vertices, uint32_t count, uint32_t colour, kel::Texture* texture,
               bool alphaTest)
{
    kel::DirectXGeometryChunk* chunk = queue.createChunk();
    chunk->setVertexData(reinterpret_cast<const uint8_t*>(vertices), kQuadFormat, sizeof(QuadVertex), count, true);
    kel::MOMaterial& m = chunk->embeddedMaterial;
    m.state[kel::MS_ALPHA_BLEND] = 1;
    m.state[kel::MS_ALPHA_TEST] = alphaTest ? 1 : 0;
    m.state[kel::MS_ALPHA_REF] = 40;
    // Depth is neither tested nor written, so what is drawn later covers what came before.
    m.state[kel::MS_DEPTH_TEST] = 0;
    m.state[kel::MS_DEPTH_WRITE] = 0;
    m.state[kel::MS_LIGHTING] = 0;
    m.state[kel::MS_LIT_MATERIAL_COLOURS] = 1;
    m.state[kel::MS_TEXTURE_STAGE0] = 1;
    m.state[kel::MS_TEXTURING] = texture ? 1 : 0;
    m.state[kel::MS_MATERIAL_COLOUR] = colour;
    m.SetDiffuseTexture(texture);
    chunk->draw(kTriangleList);
}

// count shells, each of a group drawn over all groups with one of its tails.
void FillFromGroups(SceneGamePlay& scene, const std::vector<ShellGroup>& groups, int count)
{
    for (int i = 0; i < count; ++i) {
        // The group is drawn first and the tail within it, so a group with few tails comes up as
        // often as one with many.
        const ShellGroup& group = groups[kel::RandomInt(0, static_cast<int>(groups.size()) - 1)];
        scene.addFirework(group.head, group.tails[kel::RandomInt(0, static_cast<int>(group.tails.size()) - 1)], true);
    }
}

} // namespace

void SceneGamePlay::addFirework(const char* name, const char* second, bool scattered)
{
    auto shell = std::make_unique<FireworkShell>();
    shell->main = ShellModel(name);
    if (second)
        shell->second = ShellModel(second);
    shell->scattered = scattered;
    fireworkShells.push_back(std::move(shell));
    // The clock restarts with each added shell, so the display times count from the end of a fill.
    fireworkTimer = 0.0f;
}

void SceneGamePlay::fillFireworksSilver()
{
    // The fill is requested every frame; this test makes it build the shells once, until they are
    // cleared.
    if (!fireworkShells.empty())
        return;
    static const char* const kSecond[] = {"firework_2", "firework_4", "firework_5", "firework_3"};
    for (int i = 0; i < 4; ++i)
        addFirework("firework_1", kSecond[kel::RandomInt(0, 3)], true);
}

void SceneGamePlay::fillFireworksGold()
{
    if (fireworkShells.empty())
        FillFromGroups(*this, kGoldGroups, 6);
}

void SceneGamePlay::fillFireworksFinale()
{
    if (!fireworkShells.empty())
        return;
    // The single unscattered shell starts from the bottom centre; with the 16 random ones the
    // finale has 17.
    addFirework("rocket_spray", nullptr, false);
    FillFromGroups(*this, kFinaleGroups, 16);
}

// The shell owns both models; either may be null, which delete accepts.
SceneGamePlay::FireworkShell::~FireworkShell()
{
    delete main;
    delete second;
}

// Emptying the list also lets the next fill build a fresh set.
void SceneGamePlay::clearFireworks() { fireworkShells.clear(); }

void SceneGamePlay::clearConfetti() { confettiPieces.clear(); }

// The last level qualifies without a medal; other levels need the gold or silver flag in their
// record. Without a profile the answer is no.
bool SceneGamePlay::wantsResultFireworks() const
{
    if (getStatus() != GAME_STATUS_RESULTS_SCREEN || !profile)
        return false;
    if (levelIndex == kFinaleLevel)
        return true;
    const LevelRecord* record = profile->getCurrentLevel();
    return record && (record->flags & (LevelRecord::FLAG_GOLD | LevelRecord::FLAG_SILVER)) != 0;
}

// Draws one frame in layers: the finale's black fade first, confetti over it, the bursts last.
// Time and random launches advance here too, so it must run once per frame.
void SceneGamePlay::drawResultFireworks()
{
    kel::Renderer* renderer = TheRenderer();
    const kel::DeviceManager& device = kel::DeviceManager::instance();
    const int w = device.width, h = device.height;
    const float dt = device.getFrameTime();
    kel::GeometryQueue* queue = renderer ? &renderer->geometryQueue() : nullptr;

    // Geometry queued earlier is drawn before the projection changes, or it would appear under the
    // 2D one.
    if (queue)
        queue->flush();
    if (renderer) {
        renderer->begin2D(w, h, 0.0f, 1024.0f);
        renderer->setRenderState(kel::RS_CULL_CW, 0);
    }
    fireworkTimer += dt;

    const uint32_t medal = profile ? profile->lastMedal : 0;
    // done stops new launches and new confetti only; bursts and pieces already under way play out.
    bool finale = false, done = false;
    if (levelIndex == kFinaleLevel) {
        fillFireworksFinale();
        finale = true;
        done = fireworkTimer > 15.0f;
    } else if (medal == 2) {
        fillFireworksGold();
        done = fireworkTimer > 5.0f;
    }
    // Not an else: on the last level with medal 1 the silver fill finds the shells already
    // present, but its limit of 3 seconds still applies.
    if (medal == 1) {
        fillFireworksSilver();
        done = done || fireworkTimer > 3.0f;
    }
    if (medal == 0)
        done = true;

    if (finale) {
        // The value from the previous step is drawn, then advanced below.
        const uint32_t alpha = static_cast<uint32_t>(finaleFade);
        if (queue) {
            const float fw = static_cast<float>(w), half = static_cast<float>(h) / 2.0f, fh = static_cast<float>(h);
            // Two stacked rectangles of six vertices cover the screen; the texture coordinates
            // stay 0 because no texture is used.
            const QuadVertex black[12] = {{0, 0, 0, 0, 0},     {0, half, 0, 0, 0}, {fw, 0, 0, 0, 0},
                                          {fw, 0, 0, 0, 0},    {0, half, 0, 0, 0}, {fw, half, 0, 0, 0},
                                          {0, half, 0, 0, 0},  {0, fh, 0, 0, 0},   {fw, half, 0, 0, 0},
                                          {fw, half, 0, 0, 0}, {0, fh, 0, 0, 0},   {fw, fh, 0, 0, 0}};
            // The fade becomes the alpha of black: 128 gives 0x80000000, about half covered.
            DrawQuads(*queue, &black[0].x, 12, alpha << 24, nullptr, false);
        }
        const float before = finaleFade;
        // At 15 a second a fade from 0 passes 210 after 14 seconds, which ends the launches, and
        // reaches 255 after 17.
        finaleFade = std::min(std::max(finaleFade + 15.0f * dt, 0.0f), 255.0f);
        if (finaleFade > 210.0f)
            done = true;
        // Once, on the frame the fade reaches 255.
        if (finaleFade >= 255.0f && before < 255.0f)
            exitLevel();
    }

    if (queue)
        queue->flush();
    if (renderer) {
        renderer->end2D();
        // The depth range now takes in negative z, which the confetti at -64 and the bursts at
        // -128 need.
        renderer->begin2D(w, h, -1024.0f, 1024.0f);
        renderer->setRenderState(kel::RS_CULL_CW, 0);
    }

    if (medal != 0 && medal != 1) {
        // The first piece comes at once, later ones on about one frame in three, so their number
        // depends on the frame rate.
        if (!done && (confettiPieces.empty() || kel::RandomInt(1, 3) == 2)) {
            static const char* const kTextures[] = {
                "store/textures/firework/serpentine_4.png", "store/textures/firework/serpentine_3.png",
                "store/textures/firework/serpentine_2.png", "store/textures/firework/serpentine_1.png"};
            auto piece = std::make_unique<ConfettiPiece>();
            piece->texture = kel::ContentManager::instance().LoadTexture2D(kTextures[kel::RandomInt(0, 3)]);
            piece->size = static_cast<float>(kel::RandomInt(4, 16));
            piece->spin = kel::RandomInt(1, 9);
            piece->speed = static_cast<float>(kel::RandomInt(100, 200));
            kel::MatrixRotationX(piece->matrix, kel::kPi / static_cast<float>(kel::RandomInt(1, 10)));
            // The piece starts at the top edge with x from 20 to the full width: the draw gives 10
            // to w - 10, then 10 is added.
            piece->matrix.m[12] = static_cast<float>(kel::RandomInt(10, w - 10) + 10);
            piece->matrix.m[13] = 0.0f;
            piece->matrix.m[14] = 0.0f;
            confettiPieces.push_back(std::move(piece));
        }
        if (renderer) {
            renderer->setRenderState(kel::RS_TEXTURE_STAGE0, 1);
            renderer->setRenderState(kel::RS_LIT_MATERIAL_COLOURS, 0);
            renderer->setRenderState(kel::RS_ALPHA_BLEND, 1);
            renderer->setRenderState(kel::RS_ALPHA_TEST, 1);
            renderer->setRenderState(kel::RS_ALPHA_REF, 40);
            renderer->setRenderState(kel::RS_TEXTURING, 1);
            renderer->setRenderState(kel::RS_CULL_CCW, 0);
            renderer->setRenderState(kel::RS_ADD_TEXTURE_FACTOR, 1);
        }
        // One full turn a second: a frame of 0.02 s turns a piece by about 0.126 radians.
        const float a = 2.0f * kel::kPi * dt;
        for (size_t i = 0; i < confettiPieces.size();) {
            ConfettiPiece& piece = *confettiPieces[i];
            // The position is kept aside because spinConfetti multiplies the whole matrix,
            // translation included; it is written back after the turn.
            const float x = piece.matrix.m[12];
            const float y = piece.matrix.m[13] + piece.speed * dt;
            spinConfetti(piece, a);
            piece.matrix.m[12] = x;
            piece.matrix.m[13] = y;
            piece.matrix.m[14] = -64.0f;
            if (queue) {
                VertexArray quad;
                AddBillboardQuad({x, y, -64.0f}, piece.matrix.m, piece.size, quad);
                DrawQuads(*queue, quad.data.data(), quad.count, 0xffffffffu, piece.texture, true);
            }
            // y grows downwards, so this removes a piece that has left the bottom. The index stays
            // put after an erase, since the next piece has moved into its place.
            if (y > static_cast<float>(h))
                confettiPieces.erase(confettiPieces.begin() + static_cast<std::ptrdiff_t>(i));
            else
                ++i;
        }
    }

    for (size_t i = 0; i < fireworkShells.size(); ++i) {
        FireworkShell& shell = *fireworkShells[i];
        if (!shell.main)
            continue;
        // An idle shell starts with a chance of about 1 in 60 per frame, so the bursts do not go
        // off together.
        if (!shell.main->playing && kel::RandomInt(1, 60) == 2 && !done) {
            // The central rocket drops a third of its chances; being idle, it loses nothing
            // visible by skipping this frame's update.
            if (!shell.scattered && kel::RandomInt(1, 3) == 2)
                continue;
            kel::MatrixRotationZ(shell.main->transform, kel::kPi);
            if (shell.scattered) {
                shell.main->transform.m[12] = static_cast<float>(kel::RandomInt(0, w));
                shell.main->transform.m[13] = static_cast<float>(kel::RandomInt(0, h));
            } else {
                shell.main->transform.m[12] = static_cast<float>(w / 2);
                shell.main->transform.m[13] = static_cast<float>(h);
            }
            shell.main->transform.m[14] = -128.0f;
            // The scale lies between 78 / 150 = 0.52 and 78 / 130 = 0.6.
            const float s = 78.0f / static_cast<float>(kel::RandomInt(130, 150));
            shell.main->scale = {s, s, s};
            PlayOnce(*shell.main);
            // The salutes are matched by shell index and may be fewer than the shells; the rest
            // start silently.
            if (i < salutes.size() && salutes[i])
                salutes[i]->Play();
            if (shell.second) {
                PlayOnce(*shell.second);
                // Copied only once the main burst is fully placed, so that both share position and
                // size.
                shell.second->transform = shell.main->transform;
                shell.second->scale = shell.main->scale;
            }
        }
        shell.main->Update(dt);
        if (shell.second)
            shell.second->Update(dt);
        if (shell.main->playing) {
            if (shell.second)
                shell.second->Draw();
            shell.main->Draw();
        }
    }

    if (queue)
        queue->flush();
    if (renderer) {
        // Culling was switched off for the 2D passes and is restored before leaving.
        renderer->setRenderState(kel::RS_CULL_CW, 1);
        renderer->end2D();
    }
}

// Turns the piece by angle a in the way its spin number, 1 to 9, selects; the caller restores the
// position afterwards.
void SceneGamePlay::spinConfetti(ConfettiPiece& piece, float a)
{
    auto turn = [&piece](int axis, float angle) {
        kel::Matrix4f r, out;
        if (axis == 0)
            kel::MatrixRotationX(r, angle);
        else if (axis == 1)
            kel::MatrixRotationY(r, angle);
        else
            kel::MatrixRotationZ(r, angle);
        // The product goes to a separate matrix because the piece's own is still being read as an
        // operand.
        kel::MatrixMultiply4x4(out, r, piece.matrix);
        piece.matrix = out;
    };
    switch (piece.spin) {
    case 1: turn(0, a); break;
    case 2: turn(1, a); break;
    case 3: turn(2, a); break;
    // The comma keeps both turns in this case. Cases 4 and 6 use the same axes in opposite order,
    // which gives different motions, as rotations do not commute.
    case 4: turn(0, a), turn(1, a); break;
    case 5: turn(1, a), turn(2, a); break;
    case 6: turn(1, a), turn(0, a); break;
    case 7: turn(0, -a), turn(1, -a); break;
    case 8: turn(1, -a), turn(2, -a); break;
    case 9: turn(2, -a), turn(0, -a); break;
    default: break;
    }
}

} // namespace vdr
