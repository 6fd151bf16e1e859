// Moles: their models and sounds, the state machine, hits, carrying the product on its paws and the drawing.
#include "world/Mole.h"

#include "core/DeviceManager.h"
#include "core/Timer.h"
#include "graphics/Renderer.h"
#include "graphics/StaticGeometry.h"
#include "resource/ContentManager.h"
#include "resource/MOModel.h"
#include "resource/MOTag.h"
#include "sound/Sound.h"
#include "world/Item.h"

#include <initializer_list>
#include <string>

namespace vdr {

namespace {

// Runs a mole from coming up to dying. think steps the states and picks the clips, update advances
// and draws the models, and onClick takes off hits. A wait state ends when the clips that update
// plays have stopped, so both must keep being called. They share state, targetItem and the
// hitsLeft entry for the mole's armour: think gives the product back once no hits are left, and
// update sends a mole without a product to kLeaving. The link to the product has two sides, which
// setTargetItem and unlink keep in step.
const char* const kAnimations = "store/models/animation/";

kel::Renderer* CurrentRenderer() { return kel::DeviceManager::instance().renderer; }

// A new instance of the model with the clips of store/models/animation/ attached.
kel::MOModel* MakeModel(const char* file, std::initializer_list<const char*> clips)
{
    kel::ContentManager& content = kel::ContentManager::instance();
    kel::MOModel* model = content.LoadModelInstance(std::string("store/models/") + file);
    if (!model)
        return nullptr;
    for (const char* clip : clips)
        if (kel::MOAnimation* animation = content.LoadAnimation(std::string(kAnimations) + clip))
            model->AddAnimation(animation);
    return model;
}

// Starts the clip by hand with looping cleared, since the wait states in think end only when
// playing has gone back to false.
void Select(kel::MOModel* model, const char* clip)
{
    if (!model)
        return;
    model->looping = 0;
    model->SetAnimation(clip);
    model->playing = true;
}

void Play(kel::MOModel* model, const char* clip)
{
    if (model)
        model->PlayAnimation(clip);
}

// A missing model counts as stopped, so it can't hold up a wait in think.
bool Playing(const kel::MOModel* model) { return model && model->playing; }

// Hamilton product a (x) b of (x, y, z, w) quaternions.
kel::Quaternion Multiply(const kel::Quaternion& a, const kel::Quaternion& b)
{
    return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
            a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

// Writes the rotation of q into the upper-left 3x3 block; s = 2 / |q|^2 takes any length of q.
void SetRotationBlock(kel::Matrix4f& m, const kel::Quaternion& q)
{
    const float n = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
    const float s = n > 0.0f ? 2.0f / n : 0.0f;
    const float x = q.x, y = q.y, z = q.z, w = q.w;
    // For q = (0, 0, -0.707, 0.707) n is 1 and s is 2, which makes the first row 0, 1, 0 and the
    // second -1, 0, 0.
    m.at(0, 0) = 1 - s * (y * y + z * z);
    m.at(0, 1) = s * (x * y - w * z);
    m.at(0, 2) = s * (x * z + w * y);
    m.at(1, 0) = s * (x * y + w * z);
    m.at(1, 1) = 1 - s * (x * x + z * z);
    m.at(1, 2) = s * (y * z - w * x);
    m.at(2, 0) = s * (x * z - w * y);
    m.at(2, 1) = s * (y * z + w * x);
    m.at(2, 2) = 1 - s * (x * x + y * y);
}

// A quarter turn by -pi/2 about z in front of the matrix's own rotation.
void QuarterTurn(kel::Matrix4f& m)
{
    const kel::Quaternion r = kel::QuaternionFromEuler(0.0f, -kel::kHalfPi, 0.0f);
    // Only the 3x3 block is rewritten: the translation stays, and any scale in the block is lost,
    // which update relies on when it hangs the product on the paws.
    SetRotationBlock(m, Multiply(r, kel::MatrixToQuaternion(m)));
}

uint32_t GameNow() { return kel::Timer::instance().clocks[kel::Timer::CLOCK_GAME].time; }

} // namespace

Mole::Mole(uint32_t kind) : Entity(kEntityMole)
{
    sounds.LoadSound("store/sounds/sfx_mole_kick.wav", "mole_hit");
    sounds.LoadSound("store/sounds/sfx_mole.wav", "mole_in");
    sounds.LoadSound("store/sounds/sfx_mole_coins.wav", "sfx_mole_coins");
    sounds.LoadSound("store/sounds/sfx_mole_laugh.wav", "sfx_mole_laugh");
    sounds.LoadSound("store/sounds/sfx_mole_still.wav", "sfx_mole_still");

    // Chosen before the models are made, since it decides which armour model is loaded; think and
    // onClick also pick the hitsLeft entry by it.
    armour = kind == kRandomArmour ? static_cast<uint32_t>(kel::RandomInt(0, 2)) : kind;

    for (kel::IContent*& effect : ownedObjects)
        effect = MakeModel("mole_hit_effect.mob", {"mole_hit_effect.mobva"});
    model = MakeModel("mole.mob", {"mole_grab.mobsa", "mole_in.mobsa", "mole_out.mobsa", "mole_hit.mobsa",
                                   "mole_idle.mobsa", "mole_hide.mobsa", "mole_shake_off.mobsa"});
    groundModel = MakeModel("mole_ground.mob", {"mole_ground_grab.mobva", "mole_ground_in.mobva",
                                                "mole_ground_out.mobva", "mole_ground_hit.mobva",
                                                "mole_ground_idle.mobva", "mole_ground_hide.mobva"});
    starsModel = MakeModel("head_stars.mob", {"head_stars"});
    if (starsModel)
        starsModel->SetAnimation("process");
    if (armour == kBucket)
        armourModel = MakeModel("mole_bucket.mob", {"mole_bucket.mobva"});
    else if (armour == kHelmet)
        armourModel = MakeModel("mole_helmet.mob", {"mole_helmet.mobva"});

    selectBoth("in");
    if (model)
        model->Update(0.1);
    if (groundModel)
        groundModel->Update(0.1);
    if (armourModel)
        armourModel->Update(0.0);
    coinModel = MakeModel("hit_coin", {"hit_coin.mobva"});
}

Mole::~Mole()
{
    // Must come first: the item may outlive the mole and would keep a holder pointer to it.
    unlink();
    delete starsModel;
    starsModel = nullptr;
    delete coinModel;
    coinModel = nullptr;
    delete armourModel;
    armourModel = nullptr;
    delete groundModel;
    groundModel = nullptr;
    delete model;
    model = nullptr;
}

// Unlike unlink, this writes nothing to the item, which is going away by itself; only the mole's
// side of the link is cleared.
void Mole::onEntityDestroyed() { targetItem = nullptr; }

void Mole::unlink()
{
    if (!targetItem)
        return;
    // Another mole may have become the holder since, and its pointer must stay.
    if (targetItem->holder == this)
        targetItem->holder = nullptr;
    targetItem->held = false;
    targetItem->detach(this);
    targetItem = nullptr;
}

// Null gives the product back, any other item replaces the current one. Only the null case moves
// the product's model back to targetPosition.
void Mole::setTargetItem(Item* item)
{
    if (item == targetItem && item)
        return;
    if (!item) {
        if (targetItem && targetItem->model) {
            float* at = &targetItem->model->transform.m[12];
            at[0] = targetPosition.x;
            at[1] = targetPosition.y;
            at[2] = targetPosition.z;
        }
        unlink();
        return;
    }
    // A mole holds one product: the one it had before is no longer tied to it.
    unlink();
    targetPosition = item->getPosition();
    targetItem = item;
    item->holder = this;
    item->emitters.stopAll();
    item->held = true;
    item->attach(this);
    waitingForLanding = false;
}

// In onClick this decides only whether the state may change. Hits on a leaving mole still count,
// so a last hit in kLeavingWait ends in kBeaten instead of kEscaped.
bool Mole::isVulnerable() const { return state != kLeavingWait && state != kLeaving && state != kEscaped; }

bool Mole::animationsStopped() const { return !Playing(model) && !Playing(groundModel); }

void Mole::selectBoth(const char* clip)
{
    Select(model, clip);
    Select(groundModel, clip);
}

// Nulling the pointer lets this run twice, in kHitWait and again in kLeavingWait, and stops update
// from drawing the armour.
void Mole::deleteArmour()
{
    delete armourModel;
    armourModel = nullptr;
}

void Mole::think()
{
    // A reference, so think sees the hits onClick takes off; an armour value of 3 or more falls
    // back to entry 0.
    uint32_t& left = hitsLeft[armour < 3 ? armour : 0];
    // The product goes back once the last hit has landed, before the leaving clip is picked. Later
    // calls find no product and change nothing.
    if (left == 0)
        setTargetItem(nullptr);
    // The states stand still while the product isn't pickable; update unlinks it once it is no
    // longer in the air.
    if (targetItem && !targetItem->pickable)
        return;

    switch (state) {
    case kCreated:
        state = kComingUp;
        break;
    case kComingUp:
        selectBoth("in");
        sounds["mole_in"]->Play();
        sounds["sfx_mole_laugh"]->Play();
        state = kComingUpWait;
        break;
    case kComingUpWait:
        if (animationsStopped()) {
            Play(model, "idle");
            Play(groundModel, "idle");
            sounds["sfx_mole_laugh"]->Play();
            state = kFirstIdle;
        }
        break;
    case kFirstIdle:
        if (animationsStopped())
            state = kAboutToIdle;
        break;
    case kAboutToIdle:
        if (animationsStopped()) {
            selectBoth("idle");
            state = kIdling;
            // An armoured mole with hits left comes through here again after a hit, so the hit
            // gives it a full escapeTime anew.
            timerStart = GameNow();
        }
        break;
    case kIdling:
        if (model && !model->playing)
            Play(model, kel::RandomInt(0, 10) > 5 ? "shake_off" : "idle");
        if (GameNow() - timerStart >= escapeTime) {
            state = kLeaving;
            sounds["sfx_mole_still"]->Play();
        }
        break;
    case kHit:
        selectBoth("hit");
        state = kHitWait;
        break;
    case kHitWait:
        if (!animationsStopped())
            break;
        if (armour == kNoArmour) {
            // Without armour the mole stays up, out of its idle, until the next hit.
            if (left == 0)
                state = kLeaving;
        } else if (left > 0) {
            state = kAboutToIdle;
        } else {
            state = kLeaving;
            deleteArmour();
        }
        break;
    case kLeaving:
        // The hits left split the two ways out: 0 plays "out" with the coins, anything more plays
        // "hide" without them.
        selectBoth(left == 0 ? "out" : "hide");
        state = kLeavingWait;
        if (left == 0 && !Playing(coinModel)) {
            kel::Sound* coins = sounds["sfx_mole_coins"];
            coins->SetVolume(2.0f);
            coins->Play();
            Play(coinModel, "process");
        }
        break;
    case kLeavingWait:
        if (animationsStopped()) {
            if (left == 0) {
                state = kBeaten;
                deleteArmour();
            } else {
                state = kEscaped;
            }
        }
        break;
    case kBeaten:
    case kEscaped:
        if (animationsStopped())
            die();
        break;
    default:
        break;
    }
}

void Mole::onClick()
{
    if (state == kEscaped)
        return;
    uint32_t& left = hitsLeft[armour < 3 ? armour : 0];
    if (isVulnerable()) {
        if (left == 0) {
            state = kLeaving;
            return;
        }
        // In these states the hit still counts below, but the state stays, so the step already
        // under way isn't started over.
        if (state != kFirstIdle && state != kHitWait && state != kComingUp && state != kBeaten && state != kHit)
            state = kHit;
    }
    // The count before this hit picks the effect: with 2 left, h is 2, slot 2 plays if there is
    // one, else slot 0, and left drops to 1. Hits in quick succession can so use different slots
    // and overlap.
    const uint32_t h = left;
    // A click on a leaving mole can get here with 0, which would wrap round to 4294967295.
    if (left > 0)
        --left;
    if (auto* effect = static_cast<kel::MOModel*>(ownedObjects[h < kOwnedObjects ? h : 0])) {
        if (!effect->playing) {
            effect->PlayAnimation("process");
            sounds["mole_hit"]->Play();
        }
    }
    if (starsModel && !starsModel->playing)
        starsModel->PlayAnimation("process");
    if (armourModel && !armourModel->currentAnimation && !armourModel->playing)
        armourModel->PlayAnimation("process");
}

void Mole::update(uint32_t)
{
    kel::Renderer* renderer = CurrentRenderer();
    if (renderer)
        renderer->pushMatrix();
    // Each return below must call this first, or the pushed matrix stays on the stack.
    auto finish = [&] {
        if (renderer)
            renderer->popMatrix();
    };

    if (targetItem) {
        Item& item = *targetItem;
        if (item.isDead()) {
            unlink();
            state = kLeaving;
        } else {
            // In the air: thrown (5) or dropping (6); the mole waits for the landing, unseen.
            if (item.state == Item::kThrown || item.state == Item::kDropping) {
                // The clips aren't advanced on this path either, so a clip that think waits for
                // doesn't run on during the flight.
                waitingForLanding = true;
                finish();
                return;
            }
            if (waitingForLanding) {
                waitingForLanding = false;
                targetPosition = item.getPosition();
            }
            if (!item.pickable) {
                // No state is set here: the next update finds no product and sends the mole off,
                // unless it is on its way out already.
                unlink();
                finish();
                return;
            }
            if (!placed) {
                // Done once only, as a second quarter turn would add to the first.
                placed = true;
                // The product may have been moved since it was linked: it comes back where it lies now.
                targetPosition = item.getPosition();
                const float width = item.model ? item.model->GetWidth() : 0.0f;
                // The mole stands one product width to the side: x 100 and width 30 give 70.
                position = {targetPosition.x - width, targetPosition.y, targetPosition.z};
                if (model)
                    QuarterTurn(model->transform);
                if (groundModel)
                    QuarterTurn(groundModel->transform);
            }
            kel::MOTag* paws = model ? model->GetTag("tag_product") : nullptr;
            if (paws && item.model) {
                // The mole is drawn through a renderer translate, so its own transform lacks
                // position; the copy gets it written in, which puts the product in field
                // coordinates.
                kel::Matrix4f scaled, placedMole = model->transform, p;
                kel::MatrixScaling(scaled, 0.6f, 0.6f, 0.6f);
                placedMole.m[12] = position.x;
                placedMole.m[13] = position.y;
                placedMole.m[14] = position.z;
                // The scale also shrinks the tag's offset, so 10 becomes 6. QuarterTurn keeps that
                // offset while it rebuilds the block without the scale.
                kel::MatrixMultiply4x4(p, paws->GetMatrix(), scaled);
                kel::MatrixMultiply4x4(p, p, placedMole);
                // The 0.6 goes out of the block again: the product keeps its own scale.
                QuarterTurn(p);
                item.model->transform = p;
            }
        }
    } else if (state != kLeavingWait && state != kLeaving && state != kBeaten && state != kEscaped) {
        // The states that already lead out are excluded above, so that leaving isn't started over
        // on each frame.
        state = kLeaving;
    }

    if (!model) {
        finish();
        return;
    }
    // Put back at the end, so no change made to the transform while drawing carries into the next
    // frame; the quarter turn above comes before the copy and stays.
    const kel::Matrix4f before = model->transform;
    kel::MOTag* head = model->GetTag("tag_mole_head");
    if (renderer)
        renderer->translate(position.x, position.y, position.z);
    // Milliseconds to seconds: a delta of 16 gives 0.016. These clips run on the interface clock,
    // the escape timer on the game clock.
    const float dt = static_cast<float>(kel::Timer::instance().clocks[kel::Timer::CLOCK_INTERFACE].delta) / 1000.0f;
    model->Update(dt);
    if (groundModel)
        groundModel->Update(dt);
    model->Draw();
    if (Playing(coinModel)) {
        coinModel->transform = model->transform;
        coinModel->scale = {2.0f, 2.0f, 2.0f};
        coinModel->Update(dt);
        coinModel->Draw();
    }
    if (groundModel)
        groundModel->Draw();
    for (kel::IContent* object : ownedObjects) {
        auto* effect = static_cast<kel::MOModel*>(object);
        if (!effect)
            continue;
        // Culling is off for the effect alone and is set back before anything else is drawn.
        if (renderer)
            renderer->setRenderState(kel::RS_CULL_NONE, 1);
        effect->Update(dt);
        effect->scale = {5.0f, 5.0f, 5.0f};
        effect->Draw();
        if (renderer)
            renderer->setRenderState(kel::RS_CULL_CW, 1);
    }
    if (Playing(starsModel)) {
        starsModel->transform = model->transform;
        starsModel->transform.m[14] -= 98.0f;
        starsModel->scale = {1.5f, 1.5f, 1.5f};
        starsModel->Update(kel::DeviceManager::instance().getFrameTime());
        if (renderer)
            renderer->setRenderState(kel::RS_CULL_NONE, 1);
        starsModel->Draw();
        if (renderer)
            renderer->setRenderState(kel::RS_CULL_CW, 1);
    }
    if (armourModel && state != kLeaving && state != kBeaten) {
        // Head tag times mole transform keeps the armour on the moving head; without the tag it
        // keeps its last transform.
        if (head)
            kel::MatrixMultiply4x4(armourModel->transform, head->GetMatrix(), model->transform);
        armourModel->Update(dt);
        armourModel->Draw();
    }
    model->transform = before;
    finish();
}

void Mole::addPickSpheres(std::vector<PickSphere>& spheres)
{
    // The state isn't tested here; onClick itself ignores an escaped mole.
    if (model)
        spheres.push_back({70.0f, position.x, position.y, position.z, pickId});
}

void Mole::drawPickVolume()
{
    kel::Renderer* renderer = CurrentRenderer();
    if (!renderer)
        return;
    renderer->pushMatrix();
    // The same centre as in addPickSpheres, so the drawn volume and the sphere stay together when
    // position changes.
    renderer->translate(position.x, position.y, position.z);
    SetPickColour(*renderer, pickId);
    DrawPickSphere(*renderer);
    renderer->popMatrix();
}

} // namespace vdr
