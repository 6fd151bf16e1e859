// Items on the field: construction by id, the arc and the drop, aging, blink, expiry, the leave and the decals.
#include "world/Item.h"

#include "core/DeviceManager.h"
#include "core/Log.h"
#include "core/Timer.h"
#include "graphics/Renderer.h"
#include "graphics/StaticGeometry.h"
#include "profile/ProfileManager.h"
#include "resource/ContentManager.h"
#include "resource/MOMaterial.h"
#include "resource/MOMesh.h"
#include "resource/MOModel.h"
#include "resource/MOTag.h"
#include "sound/Sound.h"
#include "win32/crt.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace vdr {

namespace {

// Runs one field item from its creation to its removal. Throwing or dropping sets a flight state,
// updateLifetime advances the flight, ages the item and moves it through lying to expiring or
// leaving, and update animates and draws it according to that state. State changes pass through
// setState, which also decides whether the item can be picked. Grass takes a different way out: it
// plays its start clip backwards and dies when the clip stops. The end of an item is signalled by
// the dead flag, and lifetime changes its meaning on the way, from a duration to the clock time at
// which the exit began.
constexpr uint32_t kGrass = 401;
constexpr uint32_t kBlinkCollection = 13; // nothing expires and nothing blinks while it is active
constexpr float kPi = 3.1415927f;

// Stems of "store/models/item_<stem>.mob" for 301 to 325; 306 has none.
const char* const kProductStems[25] = {
    "chicken", "mixer",  "cow",    "separator", "sheep",  nullptr, "bakery", "sugar",  "pig",
    "butcher", "spinner", "confect", "ferment", "dryer", "butter", "sausage", "smoker", "coal",
    "weaver",  "color",  "paint",  "chalk",     "studio", "cheese", "grill"};
const char* const kBonusModels[3] = {"store/models/egg_interaction.mob", "store/models/sweter_interaction.mob",
                                     "store/models/paste_interaction.mob"};

uint32_t GameNow() { return kel::Timer::instance().clocks[kel::Timer::CLOCK_GAME].time; }
uint32_t GameDelta() { return kel::Timer::instance().clocks[kel::Timer::CLOCK_GAME].delta; }
kel::Renderer* CurrentRenderer() { return kel::DeviceManager::instance().renderer; }
bool BlinkCollectionActive() { return ProfileManager::instance().isCollectionActive(kBlinkCollection); }

// The unit vector; the zero vector stays zero.
kel::Vector3f Unit(float x, float y, float z)
{
    const float length = std::sqrt(x * x + y * y + z * z);
    if (!(length > 0.0f))
        return {0, 0, 0};
    return {x / length, y / length, z / length};
}

// A missing model, mesh or material is passed over, so callers need not check.
void SetHighlight(kel::MOModel* model, float value)
{
    kel::WrappedMesh* mesh = model ? model->GetWrappedMeshAt(0) : nullptr;
    if (mesh && mesh->material)
        mesh->material->setHighlight(value);
}

std::string GrassName(const char* format, int n)
{
    char name[96];
    std::snprintf(name, sizeof name, format, n);
    return name;
}

} // namespace

// Item 303 takes stem 2 and gives store/models/item_cow.mob. Item 306 has a null stem and falls
// through to the empty string. For grass the result is still a format, whose number the
// constructor fills in.
std::string Item::modelName(uint32_t itemId)
{
    if (itemId >= 301 && itemId <= 325 && kProductStems[itemId - 301])
        return std::string("store/models/item_") + kProductStems[itemId - 301] + ".mob";
    if (isBonus(itemId))
        return kBonusModels[itemId - 326];
    if (itemId == kGrass)
        return "store/models/grass_%d.mob";
    return std::string();
}

bool Item::isGrass() const { return itemId == kGrass; }

// An id without a model leaves the item dead with a null model, and the rest of the setup is
// skipped; the methods below therefore test the model before using it. A lifetime of 0 means the
// item never expires.
Item::Item(uint32_t itemId) : Entity(kEntityItem), itemId(itemId)
{
    pickable = true;
    scale = 0.0f;
    stopwatch = new kel::Stopwatch;
    stopwatch->start(1.0f / 30.0f);
    if (sounds.LoadSound("store/sounds/sfx_product_off", "sfx_product_off"))
        sounds["sfx_product_off"]->SetVolume(0.6f);
    // Read once: an item made while a tutorial runs never expires, also after the tutorial has ended.
    if (ProfileManager::instance().tutorialRunning)
        lifetime = 0;

    kel::ContentManager& content = kel::ContentManager::instance();
    if (!hasModel(itemId)) {
        kel::Log::instance().error("Item::Item() Item %u has no model\n", itemId);
        dead = true;
        return;
    }
    if (isGrass()) {
        sounds.LoadSound("store/sounds/sfx_plant_grass", "sfx_in");
        lifetime = 0;
        // One number picks the model and both clips, so that the animations belong to the loaded
        // variant.
        const int n = kel::RandomInt(1, 4);
        model = content.LoadModelInstance(GrassName("store/models/grass_%d.mob", n));
        if (model) {
            for (const char* clip : {"store/models/animation/grass_%d_start", "store/models/animation/grass_%d_wiggle"})
                if (kel::MOAnimation* animation = content.LoadAnimation(GrassName(clip, n)))
                    model->AddAnimation(animation);
            model->looping = 0;
            model->SetAnimation("start");
            model->playing = true;
        }
        // Of the 100 remainders, 21 give full size, 30 give half and 49 give three quarters.
        const int r = crt::rand() % 100;
        itemScale = r <= 20 ? 1.0f : (r <= 50 ? 0.5f : 0.75f);
    } else {
        model = content.LoadModelInstance(modelName(itemId));
    }

    if (model)
        decalSize = model->GetSize() + (isGrass() ? 0.0f : 40.0f);
    shadowTexture = content.LoadTexture2D("store/textures/shadow.png", true);
    auraTexture = content.LoadTexture2D("store/textures/aura_item.png", true);
    shadowOn = true;

    // The burst is made stopped and waits under the name "alert" until updateLifetime starts it on
    // leaving or expiry. Grass has none, so lookups must accept null.
    if (model && !isGrass()) {
        kel::MOTag* root = model->AddTag("root");
        root->scale = {1.0f, 1.0f, 1.0f};
        auto* burst = new kel::MOEmitter(model, "root");
        burst->setParticlesEffectName("item_death");
        burst->SetPlaying(false);
        emitters.add("alert", burst);
    }
    if (sounds.has("sfx_in"))
        sounds["sfx_in"]->Play();
}

// Flying away and vanishing are final: once either has begun, later requests are ignored, so an
// item cannot expire a second time or be thrown again. Pickability follows from the state and is
// overwritten at each accepted change.
void Item::setState(uint32_t next)
{
    if (state == kFlyingAway || state == kVanishing)
        return;
    pickable = next == kLying || next == kExpiring;
    state = next;
}

void Item::placeModel(float x, float y, float z)
{
    if (!model)
        return;
    model->transform.m[12] = x;
    model->transform.m[13] = y;
    model->transform.m[14] = z;
}

// Starts the removal of an item. Grass is marked held, which stops its decals, picking and expiry,
// and updateLifetime ends it once the reversed clip stops. Other items enter kLeaving, which the
// next updateLifetime turns into the flight to the target.
void Item::place(uint32_t reason, bool quietly)
{
    endReason = reason;
    quiet = quietly;
    if (isGrass()) {
        shrinking = true;
        held = true;
        if (model) {
            model->looping = 0;
            model->SetAnimation("start");
            model->reverse = true;
            kel::RewindAnimation(model); // to its end, the model playing backwards
            model->playing = true;
        }
        return;
    }
    pickable = false;
    setState(kLeaving);
}

// The vertical part takes its share of the unit vector before it is dropped, so a higher start
// gives a shorter sideways step. From z 100 towards a point 220 away the horizontal share is about
// 0.91; at 1.5 units sideways per unit fallen, the item travels about 137 units.
void Item::startThrow(float x, float y, float z, float landingX, float landingY)
{
    setState(kThrown);
    placeModel(x, y, z);
    fallSpeed = 0;
    direction = Unit(landingX - x, landingY - y, -z);
    direction.z = 0;
    fallPosition = {x, y, z};
}

// Aims 220 units towards the world origin, with a random scatter of up to 50. At the origin itself
// Unit gives zero and only the scatter remains.
void Item::throwFrom(float x, float y, float z)
{
    const kel::Vector3f u = Unit(-x, -y, -z);
    const kel::Vector2f landing = randomPointInCircle(x + u.x * 220.0f, y + u.y * 220.0f, 50.0f);
    startThrow(x, y, z, landing.x, landing.y);
}

void Item::throwAlong(float x, float y, float z, float dx, float dy, float dz)
{
    const kel::Vector3f u = Unit(dx, dy, dz);
    startThrow(x, y, z, x + u.x * 220.0f, y + u.y * 220.0f);
}

// The drop starts at height 100 whatever height is passed in.
void Item::placeAt(float x, float y, float)
{
    setState(kDropping);
    fallPosition = {x, y, 100.0f};
    placeModel(x, y, 100.0f);
}

// Updates and draws in one call. The highlight from updateGlow is set first because the blink and
// the exit below replace it.
void Item::update(uint32_t)
{
    if (isGrass()) {
        // Grass grows or shrinks fully in a tenth of a second. This scale feeds the shadow's size;
        // the drawn model takes its size from itemScale below.
        const float t = std::clamp(kel::DeviceManager::instance().getFrameTime() * 10.0f, 0.0f, 1.0f);
        scale = std::clamp(shrinking ? scale - t : scale + t, 0.0f, 1.0f);
    } else {
        scale = 1.0f;
    }
    updateGlow();
    if (!model)
        return;
    // The start clip has run out, so the looping wiggle takes over. Shrinking grass is left alone,
    // since its death waits for the clip to stop.
    if (isGrass() && !model->playing && !shrinking) {
        model->looping = 1;
        kel::RewindAnimation(model);
        model->SetAnimation("wiggle");
        model->playing = true;
    }
    model->Update(stopwatch->delta());
    const float size = itemScale * (isBonus(itemId) ? 1.7f : 1.1f);
    model->scale = {size, size, size};

    if (isGrass()) {
        if (kel::Renderer* renderer = CurrentRenderer())
            renderer->setRenderState(kel::RS_CULL_CW, 0);
        model->Draw();
    } else if (state == kLying) {
        // The last three seconds: a flicker that quickens towards the end.
        const int64_t blinkStart = int64_t(lifetime) - 3000;
        if (lifetime > 0 && int64_t(age) > blinkStart && !BlinkCollectionActive()) {
            const float v = static_cast<float>(int64_t(age) - blinkStart);
            // The phase grows with the square of the time: it reaches 5 pi after 1500 ms and 20 pi
            // after 3000, so 2.5 of the ten flickers fall in the first half. The highlight swings
            // between 0.9 and 1.1.
            const float w = v * (v * 0.0066667f * kPi / 3000.0f);
            SetHighlight(model, std::cos(w) * 0.1f + 1.0f);
        }
        model->Draw();
        SetHighlight(model, 1.0f);
    } else if (state == kFlyingAway || state == kVanishing) {
        // In these states lifetime is the clock time at which the exit began. After 200 ms 300 are
        // left, f is 0.4 and the highlight about 1.13; from 250 ms on the model is no longer
        // drawn, while the emitters are still updated.
        const int64_t left = std::max<int64_t>(0, int64_t(lifetime) + 500 - int64_t(GameNow()));
        const float f = static_cast<float>(500 - left) / 500.0f;
        if (!BlinkCollectionActive())
            SetHighlight(model, 1.0f + f / 3.0f);
        if (f < 0.5f)
            model->Draw();
    } else {
        model->Draw();
    }
    emitters.update();
}

// Moves the item by one frame and lets it lie once it reaches the ground. The step down grows with
// the square of fallSpeed in both kinds of fall.
void Item::stepFlight()
{
    if (state == kThrown) {
        // Frames longer than 100 ms count as 100. A 16 ms frame adds 64 to the speed, so the first
        // step falls about 0.26 and the second, at 128, about 1.04.
        const float dt = std::clamp(static_cast<float>(GameDelta()) / 200.0f, 0.0f, 0.5f);
        fallSpeed += dt * 800.0f;
        const float g = fallSpeed * fallSpeed * 81.0f / 1280000.0f;
        fallPosition.x += direction.x * g * 1.5f;
        fallPosition.y += direction.y * g * 1.5f;
        fallPosition.z -= g;
    } else {
        fallSpeed += 2.0f * static_cast<float>(GameDelta()) / 1000.0f;
        fallPosition.z -= fallSpeed * fallSpeed * 81.0f * 0.125f;
    }
    // The model is never shown below the ground, while the landing test uses the unclamped height.
    placeModel(fallPosition.x, fallPosition.y, std::max(fallPosition.z, 0.0f));
    if (fallPosition.z <= 0.0f)
        setState(kLying);
}

// Ages the item and advances its state by one step. Expiry is decided before the switch, so an
// item that expires now starts vanishing in the same call.
void Item::updateLifetime()
{
    if (shrinking && (!model || !model->playing))
        dead = true;
    if (!isBonus(itemId) && !holder) {
        // The whole frame counts: the fraction of a millisecond is carried to the next frame.
        const double total = ageFraction + double(kel::DeviceManager::instance().getFrameTime()) * 1000.0;
        // Two frames of 16.7 ms add 16 and then 17, with 0.4 carried on. The cap keeps the sum
        // within 32 bits.
        const double whole = std::floor(total);
        ageFraction = total - whole;
        age = static_cast<uint32_t>(std::min(double(age) + whole, 4294967295.0));
    }
    // Held items, items with a holder and those with lifetime 0 are spared. After an exit has
    // begun lifetime is a clock time, but setState then refuses the change.
    if (lifetime != 0 && !held && age >= lifetime && !holder && !BlinkCollectionActive())
        setState(kExpiring);

    const uint32_t now = GameNow();
    switch (state) {
    case kThrown:
    case kDropping:
        stepFlight();
        break;
    case kLeaving:
        if (!quiet && !vanishInPlace)
            if (kel::MOEmitter* burst = emitters.getEmitter("alert"))
                burst->SetPlaying(true);
        setState(kFlyingAway);
        // From here lifetime marks the start of the exit; update and the kFlyingAway case measure
        // from it.
        lifetime = now;
        break;
    case kExpiring: {
        if (!quiet && !vanishInPlace) {
            if (kel::MOEmitter* burst = emitters.getEmitter("alert"))
                burst->SetPlaying(true);
            kel::Sound* off = sounds["sfx_product_off"];
            if (!off->IsPlaying())
                off->PlayFadeOut();
        }
        setState(kVanishing);
        lifetime = now;
        break;
    }
    case kVanishing:
        // Waits for the half second and for the sound to finish, whichever is later. The 64-bit
        // sum cannot wrap.
        if (uint64_t(now) >= uint64_t(lifetime) + 500 && !sounds["sfx_product_off"]->IsPlaying()) {
            endReason = kExpired;
            dead = true;
        }
        break;
    case kFlyingAway: {
        // d runs from 1000 down to 0, so p below runs from 0 to 2, with the swirl in its first
        // half.
        const int64_t d = std::max<int64_t>(0, int64_t(lifetime) + 1000 - int64_t(now));
        shadowOn = false;
        if (model && !vanishInPlace) {
            // Swirls, rises and homes in on the target, reaching it at the end.
            const float p = static_cast<float>(1000 - d) / 1000.0f * 2.0f;
            float* at = &model->transform.m[12];
            if (p <= 1.0f) {
                // Two full turns while p goes from 0 to 1.
                const float a = p * 12.566371f;
                at[0] += std::sin(a) * 80.0f;
                at[1] += std::cos(a) * 80.0f;
            } else {
                at[0] += p * 30.0f;
                at[1] += p * 30.0f;
            }
            at[2] += p * 7.5f;
            // The offsets build on the position of the previous call, and the pull towards the
            // target grows with p. At 250 ms its weight is 0.25; at p 2 it is 1, which cancels all
            // offsets and leaves the item exactly on the target.
            at[0] = kel::LerpClamped(p * 0.5f, at[0], target.x);
            at[1] = kel::LerpClamped(p * 0.5f, at[1], target.y);
            at[2] = kel::LerpClamped(p * 0.5f, at[2], target.z);
        }
        if (d == 0)
            dead = true;
        break;
    }
    default:
        break;
    }
}

// Decals belong to lying items only, and grass gets the shadow without the aura.
void Item::drawGroundDecals()
{
    if (held || state != kLying)
        return;
    if (shadowOn)
        drawShadow(shadowTexture, decalSize);
    if (isGrass())
        return;
    kel::Renderer* renderer = CurrentRenderer();
    if (!renderer)
        return;
    renderer->pushMatrix();
    const float now = static_cast<float>(GameNow());
    // The aura grows in over the first half second.
    const float grow = age < 500 ? static_cast<float>(age) / 500.0f : 1.0f;
    renderer->setMaterialColor(kel::ColorLerp(0xff00ffffu, 0xffffffffu, std::sin(now * 0.001f) / kPi));
    // The size pulses by 2 units either way. At age 0 grow is 0, and drawAura draws nothing for a
    // zero size.
    drawAura(auraTexture, 1.0f, (2.0f * std::sin(now * 0.01f) + decalSize) * grow);
    renderer->setMaterialColor(0xffffffffu);
    renderer->popMatrix();
}

// The flag goes to the mesh and not to pickable, which setState governs. Grass keeps pick id 0,
// and the two pick methods below skip it for that.
void Item::setPickId(bool on, uint32_t id)
{
    if (isGrass() || !model)
        return;
    kel::MOMesh* mesh = model->GetFirstMesh();
    if (!mesh)
        return;
    mesh->hasPickColour = on;
    mesh->pickColour = id;
    pickId = id;
}

void Item::addPickSpheres(std::vector<PickSphere>& spheres)
{
    if (held || !pickable || pickId == 0 || !model)
        return;
    const float* at = &model->transform.m[12];
    // The ray test uses a fixed radius of 100, wider than the default 70 of the sphere drawn in
    // drawPickVolume.
    spheres.push_back({100.0f, at[0], at[1], at[2], pickId});
}

void Item::drawPickVolume()
{
    kel::Renderer* renderer = CurrentRenderer();
    if (!renderer || held || !pickable || pickId == 0 || !model)
        return;
    renderer->pushMatrix();
    renderer->multiplyMatrix(kel::MATRIX_WORLD, &model->transform);
    SetPickColour(*renderer, pickId);
    DrawPickSphere(*renderer);
    renderer->popMatrix();
}

} // namespace vdr
