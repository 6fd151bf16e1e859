// The level's truck and plane: vehicle models by level, trip reports, trip state machines, trip views and upgrades.
#include "play/SceneGamePlay.h"

#include "core/DeviceManager.h"
#include "core/Log.h"
#include "graphics/Renderer.h"
#include "graphics/Texture.h"
#include "profile/ProfileManager.h"
#include "resource/ContentManager.h"
#include "resource/MOAnimation.h"
#include "resource/MOMaterial.h"
#include "resource/MOMesh.h"
#include "resource/MOModel.h"
#include "resource/MOTag.h"
#include "sound/Sound.h"
#include "ui/GameMenu.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace vdr {

namespace {

// Loads the truck and plane, runs their trips and draws them on the field and in the trip views.
// sendTransport and onTransportReturning start a leg by setting the trip state and playing a path
// model; stepTransports then moves the states on and draws the views, and drawTransports places
// the vehicles on the field at the tags the states selected. Both places draw the same model, so
// each sets its transform first. Level 0 in transportLevel means the vehicle is not owned.
constexpr float kHalfRoot2 = 0.70710678f;
constexpr uint32_t kTruck = 1, kPlane = 2;
// StepTrip moves a trip from kDeparting to kAway and from kArriving to kAtHome. The step from
// kAway to kArriving comes from onTransportReturning, and a new trip from sendTransport.
enum TripState : int32_t { kDeparting = 0, kAway = 1, kArriving = 2, kAtHome = 3 };

// R(q) into rows 0 to 2 of a transform (row-vector rule), translation zero.
void RotationMatrix(const kel::Quaternion& q, kel::Matrix4f& out)
{
    const float x = q.x, y = q.y, z = q.z, w = q.w;
    const float norm = x * x + y * y + z * z + w * w;
    // Dividing by the squared length lets a quaternion of any length give a pure rotation, and a
    // zero one gives the identity. For (0, 0, 0.7071, 0.7071) the scale is 2, so entry (0,0) is 0
    // and entry (0,1) is -1, a quarter turn about z.
    const float s = norm != 0.0f ? 2.0f / norm : 0.0f;
    kel::MatrixIdentity4x4(out);
    out.at(0, 0) = 1.0f - s * (y * y + z * z);
    out.at(0, 1) = s * (x * y - w * z);
    out.at(0, 2) = s * (x * z + w * y);
    out.at(1, 0) = s * (x * y + w * z);
    out.at(1, 1) = 1.0f - s * (x * x + z * z);
    out.at(1, 2) = s * (y * z - w * x);
    out.at(2, 0) = s * (x * z - w * y);
    out.at(2, 1) = s * (y * z + w * x);
    out.at(2, 2) = 1.0f - s * (x * x + y * y);
}

// The product a times b, where the order matters. With b as (0, 0, 0, 1) the result is a, so an
// unturned plane keeps its base orientation.
kel::Quaternion Hamilton(const kel::Quaternion& a, const kel::Quaternion& b)
{
    return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
            a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

void PlayOnce(kel::MOModel* model, const char* animation)
{
    if (model)
        model->PlayAnimation(animation);
}

kel::MOTag* TagOf(kel::MOModel* model, const char* name) { return model ? model->GetTag(name) : nullptr; }

bool IsPlaying(const kel::MOModel* model) { return model && model->playing; }

// One vehicle's trip state machine; `shown` is set on every pass away from home.
void StepTrip(kel::MOModel* vehicle, int32_t& state, bool& shown, kel::MOTag*& worldTag, kel::MOModel* startModel,
              kel::MOModel* finishModel, kel::MOModel* landscape, const char* tagName, bool showWhileAway)
{
    if (state != kAtHome) {
        if (!vehicle->playing)
            vehicle->PlayAnimation("process");
        // Passed as true for the plane and false for the truck, whose view is switched on by the
        // trip calls instead.
        if (showWhileAway)
            shown = true;
    }
    switch (state) {
    case kDeparting:
        worldTag = TagOf(startModel, tagName);
        // The leg ends when its path animation stops. A missing path model counts as stopped, so
        // the trip goes on without it instead of hanging.
        if (!IsPlaying(startModel))
            state = kAway;
        break;
    case kArriving:
        worldTag = TagOf(finishModel, tagName);
        if (!IsPlaying(finishModel))
            state = kAtHome;
        break;
    // Runs on every pass at home: the view is off, the tag comes from the landscape and the
    // vehicle's own animation is held.
    case kAtHome:
        shown = false;
        worldTag = TagOf(landscape, tagName);
        vehicle->playing = false;
        break;
    default:
        break;
    }
}

} // namespace

// Builds both vehicles for their present levels and can be called again after an upgrade. It
// deletes the old instances, so no pointer to a vehicle model may be kept across the call. The
// world tags stay usable, since they belong to the path models and the landscape.
void SceneGamePlay::loadTransportModels()
{
    if (!profile)
        return;
    kel::ContentManager& content = kel::ContentManager::instance();
    for (uint32_t kind : {kTruck, kPlane}) {
        const int32_t level = profile->transportLevel[kind];
        if (level == 0)
            continue;
        const char* name = kind == kTruck ? "car" : "plane";
        // A reference to the member, so the delete and the new instance below reach the scene's
        // own pointer.
        kel::MOModel*& vehicle = kind == kTruck ? truckModel : planeModel;
        delete vehicle;
        vehicle = nullptr;
        char path[96];
        std::snprintf(path, sizeof path, "store/models/%s_%d.mob", name, level);
        // The loaded model is shared; the scene takes its own instance, whose scale, animation and
        // transform can change independently.
        if (kel::MOModel* shared = content.LoadModel(path))
            vehicle = shared->CreateInstance();
        if (!vehicle)
            kel::Log::instance().error("SceneGamePlay::loadTransportModels() Can't load model '%s'\n", path);
        if (vehicle) {
            if (kind == kPlane && (level == 3 || level == 4)) {
                const float factor = level == 3 ? 0.85f : 0.7f;
                vehicle->scale = {factor, factor, factor};
            }
            std::snprintf(path, sizeof path, "store/models/animation/%s_%d.mobva", name, level);
            if (kel::MOAnimation* animation = content.LoadAnimation(path))
                vehicle->AddAnimation(animation);
            vehicle->looping = 1;
            vehicle->SetAnimation("process");
            vehicle->playing = true;
        }
        const char* soundName = kind == kTruck ? "truck" : "plane";
        // The sound keeps one name for all levels, so the old one is removed before the new
        // level's file is loaded under it.
        sounds.remove(soundName);
        std::snprintf(path, sizeof path, "store/sounds/sfx_%s_%d.wav", kind == kTruck ? "truck" : "plane", level);
        sounds.LoadSound(path, soundName);
        (kind == kTruck ? truckUpgradePending : planeUpgradePending) = false;
    }
}

void SceneGamePlay::releaseTransports()
{
    delete truckModel;
    delete planeModel;
    truckModel = planeModel = nullptr;
    // The tags belong to the route models, so they are cleared and not deleted.
    truckRouteTag = planeRouteTag = nullptr;
    truckUpgradePending = planeUpgradePending = false;
}

// Starts the effect and marks the vehicle for a reload. The new model appears later, when
// drawTransports sees the effect pass frame 30. A vehicle at level 0 is ignored, so the level must
// be raised before this call.
void SceneGamePlay::playTransportUpgradeEffect(int32_t kind)
{
    if (!profile)
        return;
    if (kind == static_cast<int32_t>(kTruck) && profile->transportLevel[kTruck] != 0) {
        truckUpgradePending = true;
        PlayOnce(truckUpgradeEffect, "process");
    } else if (kind == static_cast<int32_t>(kPlane) && profile->transportLevel[kPlane] != 0) {
        planeUpgradePending = true;
        PlayOnce(planeUpgradeEffect, "process");
    }
}

void SceneGamePlay::upgradeTransport(int32_t kind, int32_t uid)
{
    // An unknown kind or a uid of another vehicle is refused before anything is charged.
    const int32_t base = kind == static_cast<int32_t>(kTruck) ? 200 : kind == static_cast<int32_t>(kPlane) ? 205 : -1;
    // Truck uids run from 201 to 204 and plane uids from 206 to 209; 205 fits neither. The level
    // is the distance from the base, so uid 207 is plane level 2.
    if (!profile || base < 0 || uid <= base || uid > base + 4) {
        kel::Log::instance().error("SceneGamePlay::upgradeTransport() No level %d of transport %d\n", uid, kind);
        return;
    }
    // The charge comes first: if it is refused, the level, model and sound stay as they were.
    if (!profile->addMoney(-profile->getPrice(static_cast<uint32_t>(uid)), 2, uid)) {
        if (!profile->tutorialRunning)
            notify(0);
        return;
    }
    profile->transportLevel[kind] = static_cast<uint8_t>(uid - base);
    sounds["sfx_building_ok"]->Play();
    playTransportUpgradeEffect(kind);
    // A vehicle the level began without has no model for the effect to reload: it gets one now.
    if ((kind == static_cast<int32_t>(kTruck) ? truckModel : planeModel) == nullptr)
        loadTransportModels();
    fire(15, 0, kel::Variable(0));
    refreshBoards();
}

// Starts the outward leg: path animation, route view, sound and trip state together. An unknown
// kind returns before transportSent is set.
void SceneGamePlay::sendTransport(uint32_t kind)
{
    if (kind == kTruck) {
        PlayOnce(truckStartModel, "process");
        if (gameMenu)
            gameMenu->SetTransportPathState(1);
        truckRouteTag = TagOf(truckRouteModel, "tag_car");
        truckTripShown = true;
        kel::RewindAnimation(truckModel);
        PlayOnce(truckRouteModel, "transport");
        // The route clip starts again from its beginning, and BeginTripView advances it by the
        // difference from this time. A value left from the last trip would make the first step run
        // backwards.
        truckRouteTime = 0.0f;
        if (sounds.has("truck"))
            sounds["truck"]->Play();
        // Chosen here as well as in StepTrip, so the vehicle has its departure tag before the next
        // step.
        truckTag = TagOf(truckStartModel, "tag_car");
        truckTripState = kDeparting;
    } else if (kind == kPlane) {
        PlayOnce(planeStartModel, "process");
        planeRouteTag = TagOf(planeRouteModel, "tag_plane");
        planeTripShown = true;
        kel::RewindAnimation(planeModel);
        PlayOnce(planeRouteModel, "transport");
        planeRouteTime = 0.0f;
        if (sounds.has("plane"))
            sounds["plane"]->Play();
        planeTag = TagOf(planeStartModel, "tag_plane");
        planeTripState = kDeparting;
        // A turn of -90 degrees about x for the way out; BeginTripView changes it to +90 when the
        // route clip reverses.
        planeHeading = {-kHalfRoot2, 0.0f, 0.0f, kHalfRoot2};
    } else {
        return;
    }
    transportSent = true;
}

void SceneGamePlay::onTransportReturning(uint32_t kind)
{
    if (kind == kTruck) {
        // StepTrip has no way out of kAway, so the return leg begins here.
        truckTripState = kArriving;
        PlayOnce(truckFinishModel, "process");
        if (gameMenu)
            gameMenu->SetTransportPathState(-1);
        truckTag = TagOf(truckStartModel, "tag_car");
        truckTripShown = true;
    } else if (kind == kPlane) {
        planeTripState = kArriving;
        PlayOnce(planeFinishModel, "process");
        planeTag = TagOf(planeStartModel, "tag_plane");
        planeTripShown = true;
    } else {
        return;
    }
    fire(8, 6, kel::Variable(0));
}

// Event 8 carries the trip reports: 6 for either vehicle returning, 8 for a truck delivery and 9
// for a plane delivery.
void SceneGamePlay::onTransportDelivered(uint32_t kind)
{
    if (kind == kTruck)
        fire(8, 8, kel::Variable(0));
    else if (kind == kPlane)
        fire(8, 9, kel::Variable(0));
}

// The states are stepped before the path models are updated, so a path animation that ends in this
// pass changes the state in the next one.
void SceneGamePlay::stepTransports()
{
    if (isTripStillStatus(getStatus()))
        return;
    // Read once for both views, so that truck and plane advance by the same time in a pass.
    if (truckTripShown || planeTripShown)
        tripFrameSeconds = tripStopwatch.delta();
    if (truckModel)
        StepTrip(truckModel, truckTripState, truckTripShown, truckTag, truckStartModel, truckFinishModel, sceneModel,
                 "tag_car", false);
    if (planeModel)
        StepTrip(planeModel, planeTripState, planeTripShown, planeTag, planeStartModel, planeFinishModel, sceneModel,
                 "tag_plane", true);
    // The views move the money counter along their route; with both off it goes back to its place.
    if (gameMenu && !truckTripShown && !planeTripShown)
        gameMenu->RestoreMoneyCounter();
    kel::Renderer* renderer = kel::DeviceManager::instance().renderer;
    if (renderer)
        renderer->setRenderState(kel::RS_CULL_CW, 0);
    const float frameTime = kel::DeviceManager::instance().getFrameTime();
    for (kel::MOModel* path : {truckStartModel, truckFinishModel, planeStartModel, planeFinishModel})
        if (path)
            path->Update(frameTime);
    // The truck must come first: the plane's view reads the route position stored here to turn
    // away when the two are close.
    drawTruckTrip();
    drawPlaneTrip();
    if (renderer)
        renderer->setRenderState(kel::RS_CULL_CW, 0);
}

namespace {

// What the two trip views share, in their order; `plane` picks the plane's variant of each step.
struct TripView {
    kel::MOModel* route;
    // Refers to the scene's own field, so the time reached is still there on the next pass.
    float& routeTime;
    uint32_t kind;
    bool plane;
};

// Steps 1 to 8: viewport, 2-D space, route by progress, money counter, weather sprites. True when the
// viewport was changed (saved in `saved`).
bool BeginTripView(const TripView& view, ProfileManager& profile, GameMenu* menu, kel::Texture* sprite,
                   uint32_t saved[4], kel::Quaternion* heading)
{
    kel::DeviceManager& device = kel::DeviceManager::instance();
    kel::Renderer* renderer = device.renderer;
    bool special = false;
    // These two screen sizes get a viewport of their own. The old one is saved, and the caller
    // puts it back when this returns true.
    if (renderer && ((device.width == 1280 && device.height == 1024) || (device.width == 1024 && device.height == 768))) {
        renderer->getViewport(saved);
        renderer->setViewport(device.height == 768 ? 22u : 55u, 0u, static_cast<uint32_t>(device.width), 600u);
        special = true;
    }
    if (renderer)
        renderer->begin2D(1280, 720, view.plane ? -280.0f : -100.0f, view.plane ? 900.0f : 700.0f);
    kel::MOModel* route = view.route;
    if (route) {
        route->looping = 0;
        if (!route->playing) {
            // A stopped route clip means a leg has ended: after the way out the reverse clip
            // starts, otherwise the way out does. Looping is off so that the stop can be seen. The
            // heading flips only for the plane, as the truck passes null.
            const bool out = route->currentAnimation && route->currentAnimation->GetName() == "transport";
            route->PlayAnimation(out ? "transport_reverse" : "transport");
            if (out && heading)
                *heading = {kHalfRoot2, 0.0f, 0.0f, kHalfRoot2};
        }
    }
    // Comes before the renderer test, so the profile's transport is updated even when nothing can
    // be drawn.
    const float progress = profile.updateTransport(view.kind);
    if (route) {
        const kel::MOAnimation* clip = route->currentAnimation;
        // Progress covers both legs, so 0.5 is one full clip. With 101 frames of 0.04 s, a clip
        // lasts 4 s and progress 0.25 gives 2 s; 0.75 gives 6 s, which is 2 s into a reverse clip
        // of equal length. The route is moved by the difference from the last pass, so it follows
        // the profile and not the frame rate.
        const float target =
            clip ? progress * 2.0f * static_cast<float>(clip->frameCount - 1) * clip->frameTime : 0.0f;
        route->Update(target - view.routeTime);
        view.routeTime = target;
        if (menu)
            if (kel::MOTag* money = route->GetTag("tag_icon_money"))
                menu->PlaceMoneyCounter(money->position.x / 1280.0f);
    }
    if (!renderer)
        return special;
    renderer->setRenderState(kel::RS_LIGHTING, 0);
    renderer->setRenderState(kel::RS_TEXTURING, 1);
    renderer->setRenderState(kel::RS_ALPHA_BLEND, 1);
    renderer->setRenderState(kel::RS_LIT_MATERIAL_COLOURS, 1);
    renderer->setRenderState(kel::RS_TEXTURE_STAGE0, 1);
    kel::Matrix4f orientation;
    if (view.plane) {
        renderer->setRenderState(kel::RS_DEPTH_WRITE, 0);
        kel::MatrixIdentity4x4(orientation);
    } else {
        kel::Matrix4f world, eye;
        renderer->getMatrix(kel::MATRIX_WORLD, &world);
        renderer->getMatrix(kel::MATRIX_VIEW, &eye);
        kel::MatrixMultiply4x4(orientation, world, eye);
        renderer->setRenderState(kel::RS_DEPTH_WRITE, 0);
    }
    if (route) {
        char name[32];
        // A route may have fewer than 35 effect tags, and the numbers may have gaps, since a
        // missing tag is skipped and does not end the loop.
        for (int i = 1; i <= 35; ++i) {
            std::snprintf(name, sizeof name, "tag_effect_%d", i);
            const kel::MOTag* tag = route->GetTag(name);
            if (!tag)
                continue;
            if (sprite)
                sprite->bind(0); // the stage form: the plain bind() of a device texture sets nothing
            const kel::Vector3f centre{tag->position.x, tag->position.y - 10.0f, 0.0f};
            // The size is the mean of the three scales times 10, so scales of 1, 2 and 3 give 20.
            renderer->drawBillboard(&centre, &orientation, (tag->scale.x + tag->scale.y + tag->scale.z) / 3.0f * 10.0f);
            if (sprite)
                sprite->unbind();
        }
    }
    // Depth writing was off for the sprites and has to be on again for the vehicle drawn next.
    renderer->setRenderState(kel::RS_DEPTH_WRITE, 1);
    return special;
}

// The alpha goes in the top byte over white. Visibility 0.5 gives 127, or 0x7fffffff. Clamping
// keeps the value within one byte, and a missing tag gives full transparency.
uint32_t WhiteWithAlpha(const kel::MOTag* tag)
{
    const float visibility = tag ? tag->visibility : 0.0f;
    const float alpha = std::clamp(visibility, 0.0f, 1.0f) * 255.0f;
    return (static_cast<uint32_t>(alpha) << 24) | 0x00ffffffu;
}

} // namespace

void SceneGamePlay::drawTruckTrip()
{
    if (!truckTripShown || !profile)
        return;
    uint32_t saved[4] = {0, 0, 0, 0};
    const TripView view{truckRouteModel, truckRouteTime, kTruck, false};
    const bool special = BeginTripView(view, *profile, gameMenu, tripEffectTexture, saved, nullptr);
    kel::Renderer* renderer = kel::DeviceManager::instance().renderer;
    // Tested after BeginTripView, which has already moved the route and the counter.
    if (!renderer)
        return;
    if (truckModel && !truckModel->meshes.empty() && truckModel->meshes[0] && truckModel->meshes[0]->material) {
        // The route tag's visibility fades the truck through the material of its first mesh; the
        // plane gets its colour from the renderer instead.
        kel::MOMaterial& material = *truckModel->meshes[0]->material;
        material.state[kel::MS_ALPHA_BLEND] = 1;
        material.state[kel::MS_TEXTURING] = 1;
        material.state[kel::MS_LIT_MATERIAL_COLOURS] = 1;
        material.state[kel::MS_TEXTURE_STAGE0] = 1;
        material.state[kel::MS_MATERIAL_COLOUR] = WhiteWithAlpha(truckRouteTag);
    }
    renderer->pushMatrix();
    if (truckRouteTag) {
        const kel::Quaternion r = truckRouteTag->rotation;
        RotationMatrix({-r.x, -r.y, r.z, r.w}, tripMatrix);
        tripMatrix.at(3, 0) = truckRouteTag->position.x;
        tripMatrix.at(3, 1) = truckRouteTag->position.y;
        tripMatrix.at(3, 2) = -80.0f;
        // Keeps the tag's own z, not the fixed -80 used for drawing, because the plane measures
        // its distance from this point.
        truckRoutePosition[0] = truckRouteTag->position.x;
        truckRoutePosition[1] = truckRouteTag->position.y;
        truckRoutePosition[2] = truckRouteTag->position.z;
        renderer->setMatrix(kel::MATRIX_WORLD, &tripMatrix);
        // Level 4 is drawn smaller: 0.6 here and 0.5 below give 0.3 of the tag's scale.
        const float factor = (profile->transportLevel[kTruck] == 4 ? 0.6f : 1.0f);
        renderer->scale(truckRouteTag->scale.x * factor, truckRouteTag->scale.y * factor,
                        truckRouteTag->scale.z * factor);
        renderer->scale(0.5f, 0.5f, 0.5f);
        if (truckModel) {
            RotationMatrix({-kHalfRoot2, kHalfRoot2, 0.0f, 0.0f}, truckModel->transform);
            // The vehicle's animation advances here; drawTransports draws the same model without
            // updating it.
            truckModel->Update(tripFrameSeconds);
            truckModel->Draw();
        }
    }
    renderer->popMatrix();
    // The saved values are filled only when the viewport was changed; otherwise they are zeros and
    // must not be applied.
    if (special)
        renderer->setViewport(saved[1], saved[0], saved[2], saved[3]);
}

void SceneGamePlay::drawPlaneTrip()
{
    if (!planeTripShown || !profile)
        return;
    uint32_t saved[4] = {0, 0, 0, 0};
    const TripView view{planeRouteModel, planeRouteTime, kPlane, true};
    const bool special = BeginTripView(view, *profile, gameMenu, tripEffectTexture, saved, &planeHeading);
    kel::Renderer* renderer = kel::DeviceManager::instance().renderer;
    if (!renderer)
        return;
    renderer->setMaterialColor(WhiteWithAlpha(planeRouteTag));
    renderer->pushMatrix();
    if (planeRouteTag) {
        kel::Quaternion turn{0.0f, 0.0f, 0.0f, 1.0f};
        // Needs the truck's position from this same pass, which drawTruckTrip has just stored.
        if (truckTripShown) {
            const float dx = truckRoutePosition[0] - planeRouteTag->position.x;
            const float dy = truckRoutePosition[1] - planeRouteTag->position.y;
            const float dz = truckRoutePosition[2] - planeRouteTag->position.z;
            const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
            if (d < 128.0f) {
                // Rises from 0 at distance 128 to 1 at 12 and nearer. At 70 it is 58 / 116 = 0.5,
                // halfway between no turn and planeHeading. That blend is shorter than a unit
                // quaternion, about 0.92 long, hence the normalising.
                const float t = std::clamp((128.0f - d) / 116.0f, 0.0f, 1.0f);
                turn = kel::QuaternionNormalize({t * planeHeading.x, t * planeHeading.y, t * planeHeading.z,
                                                 (1.0f - t) + t * planeHeading.w});
            }
        }
        const kel::Quaternion r = planeRouteTag->rotation;
        RotationMatrix({-r.x, -r.y, r.z, r.w}, tripMatrix);
        tripMatrix.at(3, 0) = planeRouteTag->position.x;
        tripMatrix.at(3, 1) = planeRouteTag->position.y;
        tripMatrix.at(3, 2) = 150.0f;
        renderer->setMatrix(kel::MATRIX_WORLD, &tripMatrix);
        renderer->scale(planeRouteTag->scale.x, planeRouteTag->scale.y, planeRouteTag->scale.z);
        renderer->scale(0.5f, 0.5f, 0.5f);
        // On the arriving leg the plane is left out of the view, though the route and the money
        // counter still move.
        if (planeModel && planeTripState != kArriving) {
            // The base orientation is the left factor and the avoiding turn the right one;
            // swapping them would turn the plane about a different axis.
            RotationMatrix(Hamilton({kHalfRoot2, -kHalfRoot2, 0.0f, 0.0f}, turn), planeModel->transform);
            planeModel->Update(tripFrameSeconds);
            planeModel->Draw();
        }
    }
    renderer->popMatrix();
    if (special)
        renderer->setViewport(saved[1], saved[0], saved[2], saved[3]);
}

void SceneGamePlay::drawTransports(float dt)
{
    if (kel::Renderer* renderer = kel::DeviceManager::instance().renderer)
        renderer->setRenderState(kel::RS_CULL_CW, 1);
    struct Vehicle {
        kel::MOModel* model;
        kel::MOTag* tag;
        kel::MOModel* effect;
        bool pending;
    };
    const Vehicle vehicles[2] = {{truckModel, truckTag, truckUpgradeEffect, truckUpgradePending},
                                 {planeModel, planeTag, planeUpgradeEffect, planeUpgradePending}};
    // The reload replaces both models, so it waits until both have been drawn.
    bool reload = false;
    for (const Vehicle& v : vehicles) {
        // A vehicle without a tag has no place on the field and is passed over, together with its
        // effect.
        if (!v.model || !v.tag)
            continue;
        v.model->transform = v.tag->GetMatrix();
        v.model->Draw();
        if (!v.effect || !v.effect->playing)
            continue;
        // The effect borrows the vehicle's transform on each pass, so it stays with a vehicle that
        // moves.
        v.effect->transform = v.model->transform;
        v.effect->scale = {2.5f, 2.5f, 2.5f};
        v.effect->Update(dt);
        v.effect->Draw();
        // Waits until the effect is past frame 30 before changing the model. loadTransportModels
        // clears the pending mark, so the remaining frames do not cause another reload.
        if (v.pending && v.effect->currentFrame > 30)
            reload = true;
    }
    if (reload)
        loadTransportModels();
}

} // namespace vdr
