// World items: model by uid, the thrown and dropping flights on the game clock, and drawing.
#include "world/Item.h"

#include "core/Timer.h"
#include "resource/ContentManager.h"
#include "resource/MOModel.h"
#include "world/ProductionTable.h"

#include <algorithm>
#include <cmath>

namespace vdr {

namespace {

kel::Vector3f Unit(kel::Vector3f v)
{
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    if (length <= 0.0f)
        return {0, 0, 0};
    return {v.x / length, v.y / length, v.z / length};
}

void PlaceModel(kel::MOModel* model, float x, float y, float z)
{
    if (!model)
        return;
    model->transform.m[12] = x;
    model->transform.m[13] = y;
    model->transform.m[14] = z;
}

} // namespace

Item::Item(uint32_t uid) : Entity(kEntityItem), itemId(uid)
{
    pickable = true;
    stopwatch = new kel::Stopwatch;
    stopwatch->start(1.0f / 30.0f);
    const std::string name = productBoxModelName(static_cast<int32_t>(uid));
    if (!name.empty())
        model = kel::ContentManager::instance().LoadModelInstance(name);
}

void Item::setState(uint32_t next)
{
    if (state == kFlyingAway || state == kVanishing)
        return;
    pickable = next == kLying || next == kExpiring;
    state = next;
}

void Item::throwFrom(float x, float y, float z)
{
    const kel::Vector3f u = Unit({-x, -y, -z});
    // A uniform point of the circle of radius 50 around the inward point.
    const float angle = kel::RandomFloat(6.2831855f, 0.0f);
    const float radius = 50.0f * std::sqrt(kel::RandomFloat(1.0f, 0.0f));
    landing = {x + u.x * 220.0f + std::cos(angle) * radius, y + u.y * 220.0f + std::sin(angle) * radius, 0.0f};
    setState(kThrown);
    PlaceModel(model, x, y, z);
    fallSpeed = 0;
    direction = Unit({landing.x - x, landing.y - y, -z});
    direction.z = 0;
    fallPosition = {x, y, z};
}

void Item::drop(Item& item, const kel::Vector3f& position, const kel::Vector3f& dir)
{
    const kel::Vector3f u = Unit(dir);
    item.landing = {position.x + u.x * 220.0f, position.y + u.y * 220.0f, 0.0f};
    item.setState(kDropping);
    PlaceModel(item.model, position.x, position.y, position.z);
    item.fallSpeed = 0;
    item.direction = Unit({item.landing.x - position.x, item.landing.y - position.y, -position.z});
    item.direction.z = 0;
    item.fallPosition = position;
}

void Item::place(Item& item, uint32_t source, bool flag)
{
    item.source = source;
    item.quiet = flag;
    if (item.itemId == static_cast<uint32_t>(kItemGrass)) {
        item.taken = true;
        item.shrinking = true;
        if (kel::MOModel* model = item.model) {
            model->looping = 0;
            model->SetAnimation("start");
            model->reverse = true;
            model->SetLastFrame();
            model->playing = true;
        }
        return;
    }
    item.pickable = false;
    item.setState(kLeaving);
}

void Item::stepFlight(uint32_t deltaMs)
{
    // An arc whose horizontal and vertical steps both grow with the fall speed; it lands where z reaches 0.
    const float dt = std::clamp(static_cast<float>(deltaMs) / 200.0f, 0.0f, 0.5f);
    fallSpeed += dt * 800.0f;
    const float g = fallSpeed * fallSpeed * 81.0f / 1280000.0f;
    fallPosition.x += direction.x * g * 1.5f;
    fallPosition.y += direction.y * g * 1.5f;
    fallPosition.z -= g;
    PlaceModel(model, fallPosition.x, fallPosition.y, std::max(fallPosition.z, 0.0f));
    if (fallPosition.z <= 0.0f)
        setState(kLying);
}

void Item::update(uint32_t)
{
    if (state == kThrown || state == kDropping)
        stepFlight(kel::Timer::instance().clocks[kel::Timer::CLOCK_GAME].delta);
    // Grass without a model has nothing to play backwards: it goes at once.
    if (shrinking && (!model || !model->playing))
        dead = true;
    updateGlow();
    if (!model)
        return;
    model->Update(stopwatch->delta());
    model->scale = {1.1f, 1.1f, 1.1f};
    model->Draw();
    emitters.update();
}

} // namespace vdr
