// The creature's frame and AI step: clocks, script calls, the fall, drops, the boxed bear's carry, drawing and the bear box.
#include "world/Creature.h"

#include "core/DeviceManager.h"
#include "core/Log.h"
#include "core/Timer.h"
#include "core/Utils.h"
#include "graphics/Renderer.h"
#include "play/SceneGamePlay.h"
#include "profile/ProfileManager.h"
#include "resource/MOAnimation.h"
#include "resource/MOMaterial.h"
#include "resource/MOMesh.h"
#include "resource/MOModel.h"
#include "script/Script.h"
#include "sound/Sound.h"
#include "world/Building.h"
#include "world/Item.h"

#include <algorithm>
#include <cmath>
#include <exception>

namespace vdr {

namespace {

constexpr float kPi = 3.14159265358979f;

// Milliseconds of the game clock, while animations in update() run on the interface clock.
uint32_t GameDelta() { return kel::Timer::instance().clocks[kel::Timer::CLOCK_GAME].delta; }

float FrameTime() { return kel::DeviceManager::instance().getFrameTime(); }

void PlaySound(kel::SoundBank& bank, const char* name)
{
    if (bank.has(name))
        bank[name]->Play();
}

// Plays the box's stage animation once from its start in the chosen direction.
void PlayBoxStage(kel::MOModel& box, int32_t stage, bool backwards)
{
    box.reverse = backwards;
    box.playing = true;
    box.looping = 0;
    box.SetAnimation(kel::strprintf("stage_%i", stage));
    box.RestartAnimation();
}

} // namespace

// Game logic runs before drawing, so the models appear where this frame's step has put them. The
// hearts and emitters come last and do not depend on the creature having a model.
void Creature::update(uint32_t)
{
    // 1. The goals screen hides the creatures entirely.
    if (scene && scene->getStatus() == GAME_STATUS_GOALS_SCREEN)
        return;
    kel::Timer& timer = kel::Timer::instance();
    // Seconds scaled by animSpeed: a 20 ms frame at speed 1 advances a cat by 0.03 and a dog by
    // 0.025. The game logic in process() is not scaled by this.
    float animDt = static_cast<float>(timer.clocks[kel::Timer::CLOCK_INTERFACE].delta) / 1000.0f * animSpeed;
    if (kind == kCreatureCat)
        animDt *= 1.5f;
    else if (kind == kCreatureDog)
        animDt *= 1.25f;

    if (scene && scene->isFrozen()) {
        // Drops the time gathered before the freeze, so the next script tick does not report it.
        // With animDt at zero the models are still drawn, but hold their pose.
        msSinceTick = 0;
        animDt = 0;
    } else {
        // Added before process(), so that a tick sent from there includes the current frame.
        msSinceTick += GameDelta();
        process();
        checkPath();
    }

    if (model) {
        model->Update(animDt);
        if (appearModel)
            appearModel->Update(animDt);
        if (boxModel)
            boxStep(animDt);
        if (appearModel && appearModel->playing)
            appearModel->Draw();
        drawModel();
        if (boxModel && ((boxStage > 0 && boxTimer > 0) || boxStage >= 8)) {
            // Asks for the clip only when another one or none is running, instead of on every
            // frame.
            if (!model->playing || !model->currentAnimation || model->currentAnimation->GetName() != "fear_2")
                model->PlayAnimation("fear_2");
            // The box has no position of its own; it takes over the bear's place and rotation each
            // frame before it is drawn.
            boxModel->transform = model->transform;
            boxModel->Update(animDt);
            boxModel->Draw();
        }
    }

    // 7. Hearts.
    if (heartBlowModel && heartBlowModel->playing) {
        heartBlowModel->Update(animDt);
        heartBlowModel->Draw();
    }
    if (heartSpinModel && heartSpinModel->playing) {
        const kel::Vector3f p = getPosition();
        heartSpinModel->scale = {2.5f, 2.5f, 2.5f};
        // Places the heart halfway between the creature and heartPoint, 128 units above the mean
        // height.
        heartSpinModel->transform.m[12] = (p.x + heartPoint.x) * 0.5f;
        heartSpinModel->transform.m[13] = (p.y + heartPoint.y) * 0.5f;
        heartSpinModel->transform.m[14] = (p.z + heartPoint.z) * 0.5f + 128.0f;
        heartSpinModel->Update(animDt);
        heartSpinModel->Draw();
    }
    emitters.update();
}

// Needs a model; update() checks that before calling.
void Creature::drawModel()
{
    if (kel::WrappedMesh* mesh = model->GetWrappedMeshAt(0)) {
        if (kel::MOMaterial* material = mesh->material) {
            material->state[kel::MS_DEPTH_WRITE] = 1;
            material->state[kel::MS_DEPTH_TEST] = 1;
            material->setFloatState(kel::MS_DEPTH_BIAS, 0.0f);
        }
    }
    // Two passes: not-equal draws it over what it stands in, less lets the box hide it.
    kel::Renderer* renderer = kel::DeviceManager::instance().renderer;
    IDirect3DDevice9* device = renderer ? renderer->getDevice() : nullptr;
    // Fallback value for the restore below. The depth function is device state, so leaving it
    // changed would affect whatever is drawn next.
    DWORD saved = D3DCMP_LESSEQUAL;
    if (device)
        device->GetRenderState(D3DRS_ZFUNC, &saved);
    if (device)
        device->SetRenderState(D3DRS_ZFUNC, D3DCMP_NOTEQUAL);
    model->Draw();
    // Only the second pass is dropped for a bear in a nearly closed or freshly filled box; the
    // first one is always drawn.
    const bool hidden = kind == kCreatureBear && boxStage >= 6 && boxShakes < 2;
    if (!hidden) {
        if (device)
            device->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESS);
        model->Draw();
    }
    if (device)
        device->SetRenderState(D3DRS_ZFUNC, saved);
}

// Works against boxClick(): each click raises boxStage by one, and here it drops again when clicks
// stop coming. While the box has an animation, boxTimer is held at 0.5; after that it counts down,
// and at zero the current stage is played backwards and the number lowered. Stage 3 plays stage_3
// in reverse and becomes 2. From stage 8 on the box no longer shrinks but shakes.
void Creature::boxStep(float animDt)
{
    kel::MOModel& box = *boxModel;
    // 1. Shrinking, one stage at a time once the last animation has run out.
    if (!box.currentAnimation) {
        boxTimer = std::clamp(boxTimer - animDt, 0.0f, 100.0f);
        if (boxTimer == 0.0f) {
            if (boxStage >= 1 && boxStage < 8) {
                boxTimer = 0.5f;
                PlayBoxStage(box, boxStage, true);
            }
            if (boxStage < 8)
                boxStage -= 1;
            boxStage = std::clamp(boxStage, 0, 10);
        }
    } else {
        boxTimer = 0.5f;
    }

    // 2. Events.
    if (boxStage != 0)
        eventMap["bearInBox"] = "bearInBox";
    if (boxStage >= 5 && boxStage < 8)
        eventMap["bearInBoxNoAction"] = "bearInBoxNoAction";
    if (boxStage < 8)
        return;
    if (boxShakes == 0 || boxShakes == 1)
        eventMap["bearInBoxNoMove"] = "bearInBoxNoMove";

    // 3. Shaking a full box.
    shakeTimer = std::clamp(shakeTimer - animDt, 0.0f, 100.0f);
    // A box on its way to the storage no longer shakes, so the bear cannot break out during the
    // carry.
    if (shakeTimer != 0.0f || action == kActionCarried)
        return;
    shakeTimer = 1.5f;
    // Counts 0, 1 and 2 play stage_9 backwards, count 3 plays stage_10 forwards, and at 4 the bear
    // is free again. Starting from 0 at animation speed 1, with the 5.2 s set by boxClick() and
    // 1.5 s between shakes, that is about 11.2 s after the box was filled.
    int32_t clip = boxShakes > 2 ? 10 : 9;
    if (boxShakes > 3) {
        boxStage = 0;
        boxShakes = 0;
        clip = 10;
        boxTimer = 0;
        eventMap["bearNormal"] = "bearNormal";
    }
    eventMap["bearInBox"] = "bearInBox";
    boxShakes += 1;
    boxTimer = 0.5f;
    PlayBoxStage(box, clip, clip == 9);
}

// The click event is recorded in any case. A bear in a full box does not react further while the
// storage has no free room, and its script is not called either.
void Creature::click()
{
    eventMap["click"] = "click";
    if (kind == kCreatureBear) {
        if (ProfileManager::instance().getFreeStorage() == 0 && boxStage > 7)
            return;
        boxClick();
    }
    if (!script)
        return;
    try {
        callScript("click", {ScriptBridge::LuaValue(GameDelta())});
    } catch (const std::exception& error) {
        // Unlike the handlers in process(), a failing click script is only logged and does not set
        // dead.
        kel::Log::instance().error("Creature::click() AI script throw exception: %s\n", error.what());
    }
}

// Stage 8 is the full box. The click that leads from 7 to 8 starts the wait before the first
// shake; the next one makes it 9 and sets kActionCarried, after which process() hands the bear to
// carry().
void Creature::boxClick()
{
    boxStage += 1;
    if (boxStage > 8) {
        action = kActionCarried;
        PlaySound(sounds, "sfx_click");
    }
    if (boxStage > 0 && boxStage < 10 && scene)
        scene->addCombo(1.0f);
    boxStage = std::clamp(boxStage, 0, 10);
    if (boxStage > 0 && boxStage <= 8) {
        // Fast clicks do not restart the sound while it is still playing.
        if (sounds.has("sfx_bear_box") && !sounds["sfx_bear_box"]->IsPlaying())
            sounds["sfx_bear_box"]->Play();
        if (boxStage == 8)
            shakeTimer = 5.2f;
        if (boxModel)
            PlayBoxStage(*boxModel, boxStage, false);
    }
}

void Creature::process()
{
    // 1. Busy: only the countdown.
    if (busyMs > 0) {
        // The minimum keeps the unsigned counter from wrapping: with 10 ms left and a 16 ms frame
        // it ends at 0. Script ticks pause as well, and the first one afterwards reports the whole
        // time.
        busyMs -= std::min(busyMs, GameDelta());
        return;
    }
    // A local copy, so height can force a fall for this frame without overwriting action.
    int32_t step = action;
    if (getPosition().z > 20.0f)
        step = kActionFalling;

    switch (step) {
    case kActionWalk:
    case kActionWalk2:
        if (walkStep())
            action = kActionIdle;
        break;
    case kActionAnimation:
        if (model && !model->playing)
            action = kActionIdle;
        break;
    case kActionEat:
        // Refreshed every frame, so the creature follows food that moves and gives up when it is
        // gone.
        if (Entity* food = liveTarget())
            target = food->getPosition();
        else
            action = kActionIdle;
        if (walkStep() && model) {
            model->SetAnimation("eat");
            model->playing = true;
            model->looping = 0;
        }
        break;
    case kActionBlocked:
    case kActionStanding:
        if (!model || !model->playing || !model->currentAnimation)
            action = kActionIdle;
        break;
    case kActionDying:
        dead = true;
        break;
    case kActionDropWalk:
    case kActionDropSleep:
        // Waits for the running clip to end. Both branches below then change action, which is what
        // limits this to one item.
        if (model && model->playing)
            break;
        drop(false);
        if (step == kActionDropSleep) {
            if (model)
                model->SetAnimation("sleep");
            action = kActionIdle;
        } else {
            const kel::Vector3f p = scene ? scene->getRandomFieldPoint() : kel::Vector3f{0, 0, 0};
            if (model) {
                model->SetAnimation("walk");
                model->playing = true;
                model->looping = 1;
                model->RestartAnimation();
            }
            // Set before walkTo(), which leaves action untouched when the point is already near.
            // Otherwise the state would stay kActionDropWalk and the creature would drop again.
            action = kActionWalk;
            walkTo(p);
        }
        break;
    case kActionCarried:
        carry();
        break;
    case kActionFalling:
        fall();
        break;
    case kActionIdle:
        // processTimer also runs during other actions, so after a long walk the script is called
        // on the first idle step instead of 300 ms later.
        if (!dead && script && processTimer > 300.0f) {
            processTimer = 0;
            try {
                callScript("process", ScriptBridge::LuaValueList());
                lua_gc(script->handle(), LUA_GCCOLLECT, 0);
            } catch (const std::exception& error) {
                kel::Log::instance().error("Creature::process() AI script throw exception: %s\n", error.what());
                dead = true;
            }
        }
        break;
    default:
        break;
    }

    processTimer += static_cast<float>(GameDelta());
    frameCount += 1;
    // Every sixth frame at the earliest; at 16 ms per frame the script gets 96. The test uses
    // step, not action, so any creature still above 20 units is left out.
    if (!dead && script && frameCount > 5 && step != kActionFalling) {
        try {
            callScript("tick", {ScriptBridge::LuaValue(static_cast<int32_t>(msSinceTick)),
                                ScriptBridge::LuaValue(scene ? scene->isFreePlay() : false)});
            msSinceTick = 0;
            frameCount = 0;
        } catch (const std::exception& error) {
            kel::Log::instance().error("Creature::tick() AI script throw exception: %s\n", error.what());
            dead = true;
        }
    }
}

void Creature::fall()
{
    const kel::Vector3f p = getPosition();
    // velocity.z is added to the height once per call, so it is a distance per frame. With a frame
    // time of 0.02 it grows by 0.6 downwards each frame.
    velocity.z -= FrameTime() * 30.0f;
    velocity.x = 0;
    velocity.y = 0;
    float z = p.z + velocity.z;
    if (appearModel) {
        appearModel->transform.m[12] = p.x;
        appearModel->transform.m[13] = p.y;
        appearModel->transform.m[14] = 8.0f;
    }
    z = std::max(z, 0.0f);
    // appearPlayed and landed each let their effect through once, although the height stays below
    // the limit for many frames.
    if (z < 50.0f && appearModel && !appearModel->playing && !appearPlayed) {
        appearPlayed = 1;
        appearModel->PlayAnimation("process");
    }
    setPosition(p.x, p.y, z);
    if (z < 60.0f && !landed) {
        PlaySound(sounds, "sfx_in");
        landed = true;
        if (kind == kCreatureBear)
            PlaySound(sounds, "sfx_fall");
    }
    const bool playing = model && model->playing;
    // Landing also waits for the running clip to end. Until then the action is not changed here,
    // even on the ground.
    if (z < 5.0f && !playing)
        action = kActionIdle;
    else if (!playing && kind != kCreatureBear && model)
        model->PlayAnimation("idle");
}

// Throws along the negated first axis of the model's matrix when toTheSide is set, else along its
// second axis. Without a model the item starts at height 0 with no direction.
void Creature::drop(bool toTheSide)
{
    // Only an id of the item model table makes an item; 8 and the default 518 mean none.
    if (Item::hasModel(static_cast<uint32_t>(productKind)) && scene) {
        Item* item = new Item(static_cast<uint32_t>(productKind));
        kel::Vector3f pos = getPosition();
        pos.z = model ? model->GetLength() * 0.5f : 0.0f;
        kel::Vector3f dir{0, 0, 0};
        if (model) {
            const float* m = model->transform.m;
            dir = toTheSide ? kel::Vector3f{-m[0], -m[1], -m[2]} : kel::Vector3f{m[4], m[5], m[6]};
        }
        item->throwAlong(pos.x, pos.y, pos.z, dir.x, dir.y, dir.z);
        scene->addItem(item);
    }
    // These three kinds are dropped once; after that the creature carries on with the kind
    // assigned here.
    if (productKind == 326)
        productKind = 301;
    else if (productKind == 327)
        productKind = 305;
    else if (productKind == 328)
        productKind = 303;
}

void Creature::dropProduct() { drop(true); }

void Creature::carry()
{
    Building* storage = scene ? scene->getStorage() : nullptr;
    // Without room the creature does not travel; it is marked dead once its clip has ended.
    if (!storageHasRoom()) {
        if (!model || !model->playing)
            dead = true;
        return;
    }
    if (kind != kCreatureBear || !storage)
        return;
    // The share t applies to the distance still left, not to the whole route, and grows each
    // frame, so the flight speeds up. With 100 units left, t = 0.1 moves 10 and the next frame
    // starts from 90.
    carryProgress += FrameTime() / 6.0f;
    const kel::Vector3f s = storage->getPosition();
    const kel::Vector3f p = getPosition();
    const float t = carryProgress;
    kel::Vector3f q = p;
    if (t == 1.0f)
        q = s;
    else if (t != 0.0f)
        q = {p.x + (s.x - p.x) * t, p.y + (s.y - p.y) * t, p.z + (s.z - p.z) * t};
    if (model) {
        // Five full turns as t goes from 0 to 1.
        MatrixSetRotationZ(model->transform, t * kPi * 10.0f);
        setPosition(q.x, q.y, q.z);
        if (model->scale.x > 0.2f) {
            const float shrink = FrameTime() * 5.0f;
            model->scale = {model->scale.x - shrink, model->scale.y - shrink, model->scale.z - shrink};
            // The box is reduced by the same amount as the bear, so both shrink together.
            if (boxModel)
                boxModel->scale = {boxModel->scale.x - shrink, boxModel->scale.y - shrink, boxModel->scale.z - shrink};
        }
    }
    // Within 10 units counts as arrived. The bear enters the profile's items here and the creature
    // is marked dead in the same step.
    if (kel::Vector3Distance(q, s) < 10.0f) {
        ProfileManager::instance().addItem(kCreatureBear);
        dead = true;
        if (kel::MOModel* building = storage->model) {
            building->playing = true;
            building->looping = 0;
            building->SetAnimation("process");
            building->RestartAnimation();
        }
    }
}

} // namespace vdr
