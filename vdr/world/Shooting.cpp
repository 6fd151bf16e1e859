// Ambient shooting targets: each kind's content, its motion (paths, swimming, falling, the owl's flights), the pulse, the hit and picking.
#include "world/Shooting.h"

#include "core/DeviceManager.h"
#include "core/Log.h"
#include "core/Timer.h"
#include "graphics/Renderer.h"
#include "graphics/StaticGeometry.h"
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
#include <initializer_list>

namespace vdr {

namespace {

// Builds, moves, draws and ends the shooting targets. The constructor loads the models for one
// kind, some with a path model whose tag the target follows. think stores the frame time in
// frameSeconds; update spends it on moving and drawing by kind, then clears it. onClick sets hit,
// after which update draws just the hit effect and the next think that finds the effect stopped
// ends the target. Picking uses the same transforms and positions as the drawing, so it depends on
// the last update.
kel::Renderer* CurrentRenderer() { return kel::DeviceManager::instance().renderer; }

// Cuts the text at 127 characters. A format without a conversion is fine, as the spare argument is
// ignored; the bee's and the web's tag names rely on that.
std::string Format(const char* format, int n)
{
    char text[128];
    std::snprintf(text, sizeof text, format, n);
    return text;
}

std::string Format(const char* format, const char* name)
{
    char text[512];
    std::snprintf(text, sizeof text, format, name);
    return text;
}

// A new instance of the shared model with the animations attached; null when the model is missing.
kel::MOModel* Instance(const std::string& file, std::initializer_list<std::string> animations)
{
    kel::ContentManager& content = kel::ContentManager::instance();
    kel::MOModel* shared = content.LoadModel(file);
    kel::MOModel* model = shared ? shared->CreateInstance() : nullptr;
    if (!model)
        return nullptr;
    // An animation that fails to load is skipped and the model is still returned, so a target can
    // appear without its movement.
    for (const std::string& name : animations)
        if (kel::MOAnimation* animation = content.LoadAnimation(name))
            model->AddAnimation(animation);
    return model;
}

// Accepts a null model, which lets the constructor and onClick start clips without checking
// whether loading worked.
void Start(kel::MOModel* model, const std::string& clip, bool playing, bool looping)
{
    if (!model)
        return;
    model->SetAnimation(clip);
    model->playing = playing;
    model->looping = looping ? 1 : 0;
}

kel::Vector3f Translation(const kel::Matrix4f& m) { return {m.m[12], m.m[13], m.m[14]}; }

// Replaces just the position and leaves the rotation and scale in the matrix as they are.
void SetTranslation(kel::Matrix4f& m, const kel::Vector3f& p)
{
    m.m[12] = p.x;
    m.m[13] = p.y;
    m.m[14] = p.z;
}

// The identity with the translation p.
kel::Matrix4f Placement(const kel::Vector3f& p)
{
    kel::Matrix4f m;
    kel::MatrixIdentity4x4(m);
    SetTranslation(m, p);
    return m;
}

// The equivalent of angle nearest to from, so a turn never goes the long way round.
float NearestTurn(float angle, float from)
{
    const float twoPi = 2.0f * kel::kPi;
    // Adds whole turns until the angle lies within half a turn of from. With angle -3.0 and from
    // 3.0 it gives about 3.28, a turn of 0.28 instead of 6.
    return angle + twoPi * std::round((from - angle) / twoPi);
}

} // namespace

// Checks the kind before allocating, so an unknown one gives null and not a dead target.
Shooting* Shooting::create(int32_t kind, const std::string& pathName)
{
    if (!isKind(kind)) {
        kel::Log::instance().error("Shooting::create() Unknown target kind %d\n", kind);
        return nullptr;
    }
    return new Shooting(kind, pathName);
}

Shooting::Shooting(int32_t kind, const std::string& pathName) : Entity(kEntityShooting), kind(kind)
{
    // The owl is placed by this matrix even when it has no path tag to copy from, so it needs a
    // valid start value.
    kel::MatrixIdentity4x4(flightMatrix);
    sounds.LoadSound("store/sounds/sfx_click.wav", "sfx_hit");
    if (!isKind(kind)) {
        kel::Log::instance().error("Shooting::Shooting() Unknown target kind %d\n", kind);
        // A target constructed directly with an unknown kind gets no models and is marked dead at
        // once.
        dead = true;
        return;
    }

    const std::string m = "store/models/", a = "store/models/animation/";
    const char* tagFormat = nullptr;
    int tagNumber = 0;
    switch (kind) {
    case kShootBird:
    case kShootSmallBird: {
        const bool small = kind == kShootSmallBird;
        model = Instance(m + (small ? "bird_small.mob" : "bird.mob"), {a + (small ? "bird_small_fly.mobsa" : "bird_fly.mobsa")});
        Start(model, "fly", true, true);
        pathModel = Instance(m + (small ? "small_bird_path.mob" : "bird_path.mob"),
                             {a + (small ? "small_bird_path.moxva" : "bird_path.moxva")});
        // Runs once without looping. When it stops, flyPath hides the bird and counts down a pause
        // before the next flight.
        Start(pathModel, "process", true, false);
        tagFormat = small ? "tag_small_bird_%d" : "tag_bird_%d";
        tagNumber = kel::RandomInt(1, 3);
        break;
    }
    case kShootApple:
        model = Instance(m + "apple.mob", {a + "apple_start"});
        Start(model, "start", true, false);
        break;
    case kShootAshberry:
        model = Instance(m + "ashberry.mob", {a + "ashberry_start", a + "ashberry_decay"});
        Start(model, "start", true, false);
        break;
    case kShootButterfly: {
        // One number picks the model, the animation file and the clip, which must belong together;
        // the path tag is drawn separately.
        const int n = kel::RandomInt(1, 4);
        model = Instance(Format("store/models/butterfly_%d.mob", n), {Format("store/models/animation/butterfly_fly_%d", n)});
        Start(model, Format("fly_%d", n), true, true);
        pathModel = Instance(m + "butterfly_path.mox", {a + "butterfly_path"});
        Start(pathModel, "process", true, true);
        tagFormat = "butterfly_tag_%d";
        tagNumber = kel::RandomInt(1, 5);
        break;
    }
    case kShootCarp:
        model = Instance(m + "fish_carp.mob", {a + "fish_carp_swim"});
        Start(model, "swim", true, true);
        break;
    case kShootSmallFish:
        model = Instance(m + "fish_small.mob", {a + "fish_small_swim"});
        Start(model, "swim", true, true);
        break;
    case kShootFrog:
        model = Instance(m + "frog.mob", {a + "frog_idle", a + "frog_jump", a + "frog_look"});
        // Three animations are attached, but this code starts just the jump, and without looping.
        Start(model, "jump", true, false);
        break;
    case kShootOwl:
        model = Instance(m + "owl.mob", {a + "owl_fly.mobsa", a + "owl_fly_float.mobsa", a + "owl_idle.mobsa"});
        Start(model, "fly", true, true);
        // The owl's path model and path animation share the name passed in; the other kinds ignore
        // pathName.
        pathModel = Instance(Format("store/models/%s", pathName.c_str()),
                             {Format("store/models/animation/%s", pathName.c_str())});
        Start(pathModel, "process", true, false);
        tagFormat = "tag_owl_%d";
        tagNumber = kel::RandomInt(1, 10);
        break;
    case kShootMaple:
        model = Instance(m + "maple_1.mob", {a + "maple_1_start"});
        Start(model, "start", true, false);
        break;
    case kShootBee:
        model = Instance(m + "bee.mob", {a + "bee"});
        Start(model, "process", true, true);
        pathModel = Instance(m + "bee_path.mob", {a + "bee_path.moxva"});
        // The bee's path starts out stopped, with a wait of 20 to 59 seconds. Until flyPath has
        // counted that down, the bee is neither drawn nor pickable.
        Start(pathModel, "process", false, false);
        tagFormat = "tag_bee";
        waitTime = static_cast<float>(crt::rand() % 40 + 20);
        break;
    case kShootTumbleweed:
        model = Instance(m + "tumbleweed.mob", {a + "tumbleweed_twist"});
        Start(model, "process", true, true);
        pathModel = Instance(m + "tumbleweed_path_game_village", {a + "tumbleweed_path_game_village"});
        Start(pathModel, "process", true, true);
        tagFormat = "tag_tumbleweed_%d";
        tagNumber = kel::RandomInt(1, 6);
        break;
    case kShootWeb:
        // The web has no animation of its own; what moves it is the tag on its path model.
        model = Instance(m + "web.mob", {});
        pathModel = Instance(m + "web_path", {a + "web_path"});
        Start(pathModel, "process", true, true);
        tagFormat = "tag_web";
        break;
    default:
        break;
    }
    // Without a path model or a tag name pathTag is left alone, and flyPath, flyOwl and
    // pickPlacement check it before use.
    if (pathModel && tagFormat)
        pathTag = pathModel->GetTag(Format(tagFormat, tagNumber));

    if (model) {
        // The tag must exist before the emitter is built on it by name. The emitter is then
        // switched off, so the range effect does not show from the start.
        kel::MOTag* range = model->AddTag("shoot_range");
        range->scale = {1.0f, 1.0f, 1.0f};
        rangeEmitter = new kel::MOEmitter(model, "shoot_range");
        rangeEmitter->setParticlesEffectName("shoot_range");
        rangeEmitter->SetParticlesMoveMode(1);
        rangeEmitter->SetPlaying(false);
        rangeEmitter->SetScaleFactor(1.0f);
        emitters.add("shoot_range", rangeEmitter);
    } else {
        kel::Log::instance().error("Shooting::Shooting() Target kind %d has no model\n", kind);
    }
    hit = false;
    // Loaded now but left unstarted; onClick plays it. If it is missing, a hit target dies at the
    // next think.
    effectModel = Instance(m + "shoot_effect.mob", {a + "shoot_effect"});
}

Shooting::~Shooting()
{
    // The range effect follows a tag of the model: it goes before the model.
    emitters.clear();
    rangeEmitter = nullptr;
    // These models came from CreateInstance, so deleting them leaves the shared models in the
    // content manager alone.
    delete model;
    model = nullptr;
    delete pathModel;
    pathModel = nullptr;
    delete effectModel;
    effectModel = nullptr;
}

void Shooting::setHome(float x, float y, float z)
{
    // With position equal to target, a fish picks a new place to swim to on its first update,
    // while a maple leaf stays put until one of the two is changed.
    home = position = target = {x, y, z};
}

// The owl has a path model too but is left out, because flyOwl also handles its idling and
// landing.
bool Shooting::isPathKind() const
{
    return kind == kShootBird || kind == kShootSmallBird || kind == kShootButterfly || kind == kShootBee ||
           kind == kShootTumbleweed || kind == kShootWeb;
}

// True during the pause between flights. The owl is exempt because it stays visible when its path
// ends, and kinds without a path model are not hidden.
bool Shooting::hiddenOnPath() const { return pathModel && !pathModel->playing && kind != kShootOwl; }

void Shooting::think()
{
    // Waits for the effect to finish, so the target stays in the world long enough to show it.
    if (hit && !(effectModel && effectModel->playing))
        die();
    frameSeconds = static_cast<float>(kel::Timer::instance().clocks[kel::Timer::CLOCK_INTERFACE].delta) / 1000.0f;
}

void Shooting::update(uint32_t)
{
    // A long frame is cut to 0.06 s: after a stall of half a second the target moves on by 0.06 s
    // and does not jump ahead.
    const float dt = std::clamp(frameSeconds, 0.0f, 0.06f);
    frameSeconds = dt;
    pulsePhase += dt * 3.0f;
    kel::Renderer* renderer = CurrentRenderer();
    if (renderer)
        renderer->setRenderState(kel::RS_CULL_NONE, 1);

    // A hit target stops moving and its own model is no longer drawn, so the effect takes its
    // place.
    if (hit) {
        if (!effectModel)
            return;
        kel::Matrix4f view;
        kel::MatrixIdentity4x4(view);
        if (renderer)
            renderer->getMatrix(kel::MATRIX_VIEW, &view);
        // Facing the camera: the view's rotation undone, then stood up by a quarter turn about x.
        kel::Matrix4f facing;
        kel::MatrixIdentity4x4(facing);
        // Swapping rows and columns inverts a pure rotation, which cancels the camera's turn. The
        // view's translation is left out, since the position is set further down.
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                facing.at(r, c) = view.at(c, r);
        kel::Matrix4f upright;
        kel::MatrixFromRotationTranslation(upright, kel::QuaternionFromEuler(0.0f, 0.0f, kel::kHalfPi), {0, 0, 0});
        kel::MatrixMultiply4x4(effectModel->transform, facing, upright);
        // The effect appears where the model was last drawn, which can differ from position: a
        // fish is drawn 55 units lower.
        SetTranslation(effectModel->transform, model ? Translation(model->transform) : position);
        effectModel->scale = {2.0f, 2.0f, 2.0f};
        effectModel->Update(dt);
        effectModel->Draw();
        return;
    }

    if (model)
        if (kel::WrappedMesh* mesh = model->GetWrappedMeshAt(0))
            if (mesh->material)
                mesh->material->setHighlight((std::sin(pulsePhase) + 0.8f) / 6.5f + 1.0f);

    if (model) {
        if (isPathKind())
            flyPath(dt);
        else if (kind == kShootCarp || kind == kShootSmallFish)
            swim(dt);
        else if (kind == kShootOwl)
            flyOwl(dt);
        else
            fall(dt);
    }
    emitters.update();
    // The time is spent: a second update without a think in between moves nothing.
    frameSeconds = 0.0f;
}

void Shooting::flyPath(float dt)
{
    if (!pathModel)
        return;
    // Between flights the remaining wait is counted down and nothing is drawn. When it runs out,
    // the path restarts with a new sideways offset of 0 to 2047 on y, and the wait for the
    // following pause is drawn in advance.
    if (!pathModel->playing) {
        waitTime -= dt;
        if (waitTime < 0.0f) {
            offset = {0.0f, static_cast<float>(crt::rand() % 2048), 0.0f};
            waitTime = static_cast<float>(crt::rand() % 40 + 20);
            pathModel->SetAnimation("process");
            pathModel->playing = true;
            // The path has played to its end, so it must go back to the start before it can run
            // again.
            kel::RewindAnimation(pathModel);
            pathModel->looping = 0;
        }
        return;
    }
    // The path runs slower than real time: a 7-second clip takes 49 seconds for the web, 28 for a
    // bird and 21 for the other kinds.
    if (kind == kShootWeb)
        pathModel->Update(dt / 7.0f);
    else if (kind == kShootBird || kind == kShootSmallBird)
        pathModel->Update(dt * 0.25f);
    else
        pathModel->Update(dt / 3.0f);
    // The tag's matrix replaces the transform each frame, so the offset added below does not build
    // up.
    if (pathTag)
        model->transform = pathTag->GetMatrix();
    if (kind == kShootButterfly)
        MatrixPrependRotation(model->transform, kel::QuaternionFromEuler(kel::kHalfPi, 0.0f, -kel::kHalfPi));
    model->transform.m[12] += offset.x;
    model->transform.m[13] += offset.y;
    model->transform.m[14] += offset.z;
    if (kind == kShootTumbleweed || kind == kShootButterfly)
        model->scale = {1.5f, 1.5f, 1.5f};
    else if (kind == kShootBee)
        model->scale = {2.0f, 2.0f, 2.0f};
    model->Update(kind == kShootButterfly ? dt : dt * 2.0f);
    model->Draw();
}

void Shooting::swim(float dt)
{
    // Picks a new goal when the fish is within 10 units of the old one or the goal is the zero
    // vector, which counts as unset. Goals lie from -256 to +255 around home on x and y, at home's
    // height.
    if (kel::Vector3Distance(position, target) < 10.0f || kel::Vector3IsZero(target)) {
        const int a = crt::rand() % 512;
        const int b = crt::rand() % 512;
        target = {home.x + static_cast<float>(a - 256), home.y + static_cast<float>(b - 256), home.z};
    }
    const kel::Vector3f way = kel::Vector3Subtract(target, position);
    // Swims 60 units a second. The longest frame gives a step of 3.6, well below the 10-unit
    // arrival distance, so the fish does not shoot past its goal.
    position = kel::Vector3Add(position, kel::Vector3Scale(kel::Vector3Normalize(way), dt * 60.0f));
    // The fish's nose is its own +x: it turns toward the swimming direction.
    if (way.x != 0.0f || way.y != 0.0f) {
        // atan2 jumps by a full turn at its limits, so the angle is first brought close to the
        // heading. The fish then closes a share dt of the gap per frame: 1 radian at 0.02 s turns
        // it by 0.02.
        const float angle = NearestTurn(std::atan2(way.y, way.x), heading);
        heading += (angle - heading) * dt;
    }
    // The model is drawn 55 units below position, while the pick sphere stays at position itself.
    kel::Matrix4f placement = Placement({position.x, position.y, position.z - 55.0f});
    MatrixSetRotationZ(placement, heading);
    model->transform = placement;
    model->Update(dt);
    model->Draw();
}

void Shooting::fall(float dt)
{
    switch (kind) {
    case kShootApple:
    case kShootAshberry:
        if (kind == kShootAshberry)
            model->scale = {2.5f, 2.5f, 2.5f};
        // Drawn 50 units above position, which this code does not change for these two kinds; the
        // visible motion is left to the clip, run at double speed.
        model->transform = Placement({position.x, position.y, position.z + 50.0f});
        model->Update(dt * 2.0f);
        break;
    case kShootFrog:
        model->transform = Placement(position);
        model->Update(dt);
        break;
    case kShootMaple: {
        // Falls at 120 units a second until within 5 units. The longest step is 7.2, so an
        // overshoot is at most 2.2 and the leaf still comes to rest.
        if (kel::Vector3Distance(position, target) > 5.0f) {
            // The resting height is set here whatever the caller gave: 10 for a goal at the origin
            // of x and y, otherwise 70.
            target.z = target.x == 0.0f && target.y == 0.0f ? 10.0f : 70.0f;
            const kel::Vector3f way = kel::Vector3Normalize(kel::Vector3Subtract(target, position));
            position = kel::Vector3Add(position, kel::Vector3Scale(way, dt * 120.0f));
            position.z = std::max(std::min(position.z, 500.0f), target.z);
        }
        kel::Matrix4f placement = Placement(position);
        // A quarter turn about x: y to +z, z to -y.
        placement.at(1, 1) = 0.0f;
        placement.at(1, 2) = 1.0f;
        placement.at(2, 1) = -1.0f;
        placement.at(2, 2) = 0.0f;
        model->transform = placement;
        model->Update(dt);
        break;
    }
    default:
        // Leaves before the shared Draw below, so a kind without a case here is not drawn.
        return;
    }
    model->Draw();
}

void Shooting::flyOwl(float dt)
{
    if (!landing) {
        if (pathModel)
            pathModel->Update(dt / 3.0f);
        const bool flying = pathModel && pathModel->playing;
        // Once the path stops, flightMatrix is no longer refreshed, so the owl idles where the
        // flight ended.
        if (!flying)
            Start(model, "idle", true, true);
        else if (pathTag)
            flightMatrix = pathTag->GetMatrix();
        model->transform = flightMatrix;
        MatrixPrependRotation(model->transform, kel::QuaternionFromEuler(0.0f, kel::kPi, 0.0f));
        model->scale = {1.5f, 1.5f, 1.5f};
        model->Update(flying ? dt * 2.0f : dt * 0.25f);
    } else {
        // Landing uses the device's frame time and not the limited dt, so its clip is not held to
        // 0.06 s a frame.
        frameSeconds = kel::DeviceManager::instance().getFrameTime();
        landingRotation = kel::QuaternionFromEuler(0.0f, kel::kHalfPi, 0.0f);
        // Rebuilds the matrix with a fixed landing rotation and keeps just the translation,
        // dropping the attitude the flight left behind.
        kel::MatrixFromRotationTranslation(model->transform, landingRotation, Translation(model->transform));
        const kel::Vector3f at = Translation(model->transform);
        const float d = kel::Vector3Distance(at, landingPoint);
        // The limit of 12 is larger than the step of 9, so the owl stops short of the landing
        // point and does not swing back and forth across it.
        if (d > 12.0f) {
            // Nine units a frame, whatever the frame time.
            const kel::Vector3f way = kel::Vector3Normalize(kel::Vector3Subtract(landingPoint, at));
            SetTranslation(model->transform, kel::Vector3Add(at, kel::Vector3Scale(way, 9.0f)));
            model->scale = {1.5f, 1.5f, 1.5f};
        }
        // With looping off, the running clip ends by itself, and the distance then decides whether
        // flying goes on or idling begins.
        model->looping = 0;
        if (!model->playing)
            model->PlayAnimation(d > 12.0f ? "fly" : "idle");
        model->Update(frameSeconds);
    }
    model->Draw();
    position = Translation(model->transform);
}

void Shooting::onClick()
{
    // A second click is ignored; otherwise it would restart the effect and put off the target's
    // end.
    if (hit)
        return;
    Start(effectModel, "process", true, false);
    emitters.update();
    sounds["sfx_hit"]->Play();
    hit = true;
}

bool Shooting::pickPlacement(kel::Matrix4f& placement) const
{
    switch (kind) {
    case kShootBird:
    case kShootSmallBird:
        if (!model)
            return false;
        // Takes the position alone, so the bird's rotation and scale do not affect the volume
        // drawn for picking. The owl and bee below pass on their full transform.
        placement = Placement(Translation(model->transform));
        return true;
    case kShootOwl:
    case kShootBee:
        if (!model)
            return false;
        placement = model->transform;
        return true;
    case kShootButterfly:
    case kShootTumbleweed:
    case kShootWeb:
        if (!pathTag)
            return false;
        placement = pathTag->GetMatrix();
        return true;
    default:
        placement = Placement(position);
        return true;
    }
}

void Shooting::addPickSpheres(std::vector<PickSphere>& spheres)
{
    kel::Matrix4f placement;
    // A target hidden between flights, or one without a placement, adds no sphere and cannot be
    // hit.
    if (hiddenOnPath() || !pickPlacement(placement))
        return;
    const float radius = kind == kShootButterfly || kind == kShootBee ? 35.0f : 70.0f;
    const kel::Vector3f centre = Translation(placement);
    spheres.push_back({radius, centre.x, centre.y, centre.z, pickId});
}

void Shooting::drawPickVolume()
{
    kel::Renderer* renderer = CurrentRenderer();
    kel::Matrix4f placement;
    if (!renderer || hiddenOnPath() || !pickPlacement(placement))
        return;
    // The birds are drawn a little smaller than their ray sphere.
    float radius = 70.0f;
    // These radii must be kept in step with addPickSpheres: 35 for butterfly and bee in both, 70
    // for the rest, with the birds at 60 here.
    if (kind == kShootBird || kind == kShootSmallBird)
        radius = 60.0f;
    else if (kind == kShootButterfly || kind == kShootBee)
        radius = 35.0f;
    renderer->pushMatrix();
    renderer->multiplyMatrix(kel::MATRIX_WORLD, &placement);
    SetPickColour(*renderer, pickId);
    // The colour carries pickId, so texturing is switched off to keep a texture from altering it.
    renderer->setRenderState(kel::RS_TEXTURING, 0);
    DrawPickSphere(*renderer, radius);
    renderer->popMatrix();
}

} // namespace vdr
