// Creature locomotion: walking at a limited turn rate, pushing apart, the field border and finding a free spot.
#include "world/Creature.h"

#include "core/DeviceManager.h"
#include "core/Math.h"
#include "core/Timer.h"
#include "play/SceneGamePlay.h"
#include "resource/MOModel.h"

#include <algorithm>
#include <cmath>

namespace vdr {

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kTwoPi = 6.28318530717959f;

// A zero vector comes back as zero instead of dividing by zero, and a NaN length fails the test
// too. A caller that adds the result to a position then stays where it is.
kel::Vector3f Unit(const kel::Vector3f& v)
{
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    if (!(length > 0.0f))
        return {0, 0, 0};
    return {v.x / length, v.y / length, v.z / length};
}

// Height is dropped before normalising, so a difference in z does not shorten the planar result.
kel::Vector3f UnitInPlane(const kel::Vector3f& v) { return Unit({v.x, v.y, 0.0f}); }

kel::Vector3f Sub(const kel::Vector3f& a, const kel::Vector3f& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }

// Heading of (dx, dy): 0 towards -y, pi/2 towards +x.
float HeadingOf(const kel::Vector3f& v) { return kel::VectorAngle(kel::Vector2f{v.x, v.y}, kel::Vector2f{0, 0}); }

void TurnModel(kel::MOModel* model, float heading)
{
    if (model)
        MatrixSetRotationZ(model->transform, heading);
}

// Leaves action alone; callers that want the creature to stand set kActionBlocked themselves.
// playing must be set, because process() turns a blocked creature back to idle once its model is
// not playing.
void StopIdle(kel::MOModel* model)
{
    if (!model)
        return;
    model->SetAnimation("idle");
    model->playing = true;
    model->looping = 0;
}

bool HasBear(const std::vector<std::unique_ptr<Creature>>& list)
{
    for (const auto& c : list)
        if (c->kind == kCreatureBear)
            return true;
    return false;
}

} // namespace

// A point exactly on an edge counts as outside. The corners must be given in ascending order, or
// every point is outside.
bool IsOutsideRect(float x0, float y0, float x1, float y1, float x, float y)
{
    return !(x0 < x && x < x1 && y0 < y && y < y1);
}

// Solves where p-q meets each edge: t is the share of the way along p-q, s the share along the
// edge, and both must lie in 0..1. In the rectangle 0,0 to 10,10, going from (8,5) to (12,5) gives
// t = 0.5 and s = 0.5 on the right edge, hence the point (10,5). Without a crossing, point and
// normal are not written.
bool SegmentCrossesRect(float x0, float y0, float x1, float y1, const kel::Vector3f& p, const kel::Vector3f& q,
                        kel::Vector3f* point, kel::Vector3f* normal)
{
    const float edges[4][4] = {{x0, y1, x0, y0}, {x1, y1, x1, y0}, {x0, y0, x1, y0}, {x0, y1, x1, y1}};
    const float mx = q.x - p.x, my = q.y - p.y;
    bool crossed = false;
    for (const float* edge : edges) {
        const float ex = edge[2] - edge[0], ey = edge[3] - edge[1];
        const float den = ey * mx - ex * my;
        // Parallel to this edge, or p and q coincide in the plane; a zero-length segment therefore
        // crosses nothing.
        if (den == 0.0f)
            continue;
        const float t = (ex * (p.y - edge[1]) - ey * (p.x - edge[0])) / den;
        const float s = (mx * (p.y - edge[1]) - my * (p.x - edge[0])) / den;
        if (t < 0.0f || t > 1.0f || s < 0.0f || s > 1.0f)
            continue;
        crossed = true;
        if (point)
            *point = {p.x + t * mx, p.y + t * my, 0.0f};
        if (normal) {
            // The normal is not turned outwards: the left and right edges both give (-1, 0). The
            // mirroring in checkPath() works with either sign.
            const kel::Vector3f n = Unit({ex, ey, 0.0f});
            *normal = {n.y, -n.x, 0.0f};
        }
    }
    return crossed;
}

kel::Vector3f RotateAboutZ(const kel::Vector3f& v, float angle)
{
    const kel::Vector3f n = Unit(v);
    const float c = std::cos(angle), s = std::sin(angle);
    return {c * n.x - s * n.y, s * n.x + c * n.y, 0.0f};
}

// Returns false when already near, and then leaves both action and target as they were. On success
// nothing moves yet; process() does the walking through walkStep().
bool Creature::walkTo(const kel::Vector3f& point)
{
    if (isNear(point.x, point.y))
        return false;
    action = kActionWalk;
    target = point;
    return true;
}

// Takes the entity's position once, so a moving entity is not followed.
bool Creature::walkToEntity(Entity* entity)
{
    if (!entity)
        return false;
    return walkTo(entity->getPosition());
}

// The segment has length lookAhead even when the target is closer. A blocked creature gets a
// zero-length one, which gives a zero direction once normalised.
void Creature::getLookAheadSegment(kel::Vector3f& start, kel::Vector3f& end) const
{
    start = getPosition();
    if (action == kActionBlocked) {
        end = start;
        return;
    }
    const kel::Vector3f u = Unit(Sub(target, start));
    end = {start.x + u.x * lookAhead, start.y + u.y * lookAhead, start.z + u.z * lookAhead};
}

// Steers by replacing target, or stops the creature through action. walkStep() and update() ignore
// the return value, so a change has to land in those two fields to have an effect.
bool Creature::checkPath()
{
    if (!scene)
        return true;
    const kel::Rect rect = scene->getFieldRect();
    kel::Vector3f start, end;
    getLookAheadSegment(start, end);
    const float hw = halfWidth();
    const bool outside = IsOutsideRect(rect.left, rect.top, rect.right, rect.bottom, start.x, start.y);
    const kel::Vector3f dir = Unit(Sub(end, start));
    steerTimer += kel::DeviceManager::instance().getFrameTime();
    const std::vector<std::unique_ptr<Creature>>& list = sceneCreatures();
    const size_t n = list.size();
    const bool chicken = kind == kCreatureChicken, farm = kind >= 2 && kind <= 7;
    // Reaches are in half widths. With hw = 20 the border probe looks 40 ahead for a chicken, 22
    // for kinds 2 to 7 and 30 for the rest.
    const float k = chicken ? 2.0f : farm ? 1.1f : 1.5f;
    const float s = farm ? hw * 3.7f : hw;
    const kel::Vector3f probe{start.x + dir.x * hw * k, start.y + dir.y * hw * k, start.z + dir.z * hw * k};

    // Mirrors the walking direction at the crossed edge and puts the target two half widths from
    // the hit point. At the right edge (0.6, 0.8) becomes (-0.6, 0.8). Call it only after
    // crossesBorder() returned true, since hit and normal are zero otherwise.
    const auto reflect = [&]() {
        kel::Vector3f hit{0, 0, 0}, normal{0, 0, 0};
        SegmentCrossesRect(rect.left, rect.top, rect.right, rect.bottom, start, probe, &hit, &normal);
        const kel::Vector3f d = Unit(Sub(probe, start));
        const float dn = d.x * normal.x + d.y * normal.y + d.z * normal.z;
        const kel::Vector3f r{d.x - 2 * dn * normal.x, d.y - 2 * dn * normal.y, d.z - 2 * dn * normal.z};
        target = {hit.x + r.x * hw * 2, hit.y + r.y * hw * 2, hit.z + r.z * hw * 2};
    };
    // A creature that starts outside is never turned back here, so it can walk in over the border.
    const auto crossesBorder = [&]() {
        return !outside && SegmentCrossesRect(rect.left, rect.top, rect.right, rect.bottom, start, probe, nullptr, nullptr);
    };

    // 1. A bear on a crowded field: the others only keep to the border.
    const Creature* bear = nullptr;
    for (const auto& c : list)
        if (c->kind == kCreatureBear) {
            bear = c.get();
            break;
        }
    // 0 means no bear. The bear measured against itself also gives 0, so the 200 limit below does
    // not switch off its own steering.
    const float bearDistance = bear ? kel::Vector3Distance(start, bear->getPosition()) : 0.0f;
    if (bear && n > 4) {
        if (crossesBorder()) {
            reflect();
            return false;
        }
        return true;
    }

    // 2. Gates.
    if (dead || n > 12 || steerTimer <= 0.2f || action == kActionBlocked || (bearDistance > 0.0f && bearDistance <= 200.0f))
        return true;

    // 3. The border.
    steerTimer = 0;
    if (crossesBorder()) {
        reflect();
        return false;
    }

    // 5. Crowding.
    Creature* c = findCollision(list, start.x, start.y, start.z, hw, nullptr);
    if (!c || c->kind == kCreatureBear)
        return true;

    // 6. A free spot nearby.
    Creature* lastBlocker = nullptr;
    for (int i = 0; i < 13; ++i) {
        // Only the direction of the random point as seen from the origin is used; reach sets the
        // distance.
        const kel::Vector3f u = Unit(scene->getRandomFieldPoint());
        const float reach = chicken ? hw * 8.0f : s;
        const kel::Vector3f candidate{start.x + u.x * reach, start.y + u.y * reach, start.z + u.z * reach};
        // Holds the result of the latest try only. If the last spot was unoccupied but refused
        // because of the border, this is null and the creature is not stopped below.
        lastBlocker = findCollision(list, candidate.x, candidate.y, candidate.z, hw, nullptr);
        if (!lastBlocker &&
            !SegmentCrossesRect(rect.left, rect.top, rect.right, rect.bottom, start, candidate, nullptr, nullptr) &&
            !outside) {
            target = candidate;
            return true;
        }
    }

    // 7. Nowhere to go: stand still.
    if (action != kActionBlocked && !asleep && lastBlocker && lastBlocker->kind != kCreatureBear &&
        kind != kCreatureBear) {
        target = start;
        StopIdle(model);
        action = kActionBlocked;
        return false;
    }
    return true;
}

// Returns true once the target is reached; process() then ends the walk or starts eating.
// checkPath() comes first because it may replace the target this step turns to.
bool Creature::walkStep()
{
    checkPath();
    const float dt = static_cast<float>(kel::Timer::instance().clocks[kel::Timer::CLOCK_GAME].delta) / 1000.0f;
    turnTimer += dt;
    const kel::Vector3f position = getPosition();
    const float desired = HeadingOf(Sub(target, position));
    const float diff = desired - heading;
    float allowance = 1.8f * dt;

    // A turn of more than 150 degrees: at once when the last one is a second ago, else stop.
    if (std::fabs(diff * 57.29577791868205f) > 150.0f && kind != kCreatureBear) {
        if (turnTimer > 1.0f) {
            turnTimer = 0;
            allowance = diff;
        } else {
            StopIdle(model);
            action = kActionBlocked;
        }
    }

    // Turns the shorter way round. From heading 0.2 to 6.0 the difference is 5.8 but the other way
    // is only 0.48, so heading decreases and wraps below zero. Taking the minimum keeps the turn
    // from overshooting.
    const float other = kTwoPi - std::fabs(diff);
    if (std::fabs(diff) > other) {
        const float step = std::min(allowance, other);
        heading += diff > 0 ? -step : step;
    } else {
        const float step = std::min(allowance, std::fabs(diff));
        heading += diff > 0 ? step : -step;
    }

    // Heading 0 faces -y while the rotated vector starts at +x, hence the quarter turn: heading 0
    // gives (0, -1), pi/2 gives (1, 0).
    const kel::Vector3f facing = RotateAboutZ({1, 0, 0}, heading - kPi / 2);
    facingPoint = {position.x + facing.x, position.y + facing.y, position.z + facing.z};
    if (heading < 0)
        heading += kTwoPi;
    else if (heading > kTwoPi)
        heading -= kTwoPi;
    TurnModel(model, heading);

    if (isNear(target.x, target.y))
        return true;

    // Along the facing direction, not straight at the target, so a turn makes an arc.
    const kel::Vector3f f{facingPoint.x - position.x, facingPoint.y - position.y, 0.0f};
    const kel::Vector3f move{f.x * speed * dt, f.y * speed * dt, 0.0f};
    const std::vector<std::unique_ptr<Creature>>& list = sceneCreatures();
    const size_t n = list.size();
    // Five or more creatures with a bear among them, or twelve or more of any kind, walk through
    // each other. At exactly twelve the steering in checkPath() still runs, as its limit is above
    // twelve.
    const bool bearFlag = HasBear(list) && n > 4;
    const bool crowded = n >= 12;
    const kel::Vector3f candidate{position.x + move.x, position.y + move.y, 0.0f};
    float overlap = 0;
    Creature* c = findCollision(list, candidate.x, candidate.y, candidate.z, halfWidth(), &overlap);

    if (c && !bearFlag && !crowded) {
        const kel::Vector3f away = Unit(Sub(position, c->getPosition()));
        // Only this creature is moved, by half of the overlap plus 10: an overlap of 6 pushes it 8
        // units.
        const float push = (overlap + 10.0f) * 0.5f;
        setPosition(position.x + move.x + away.x * push, position.y + move.y + away.y * push, position.z);
        // Ends the walk, and has to precede getLookAheadSegment(), which returns a zero-length
        // segment while the action is kActionBlocked.
        action = kActionIdle;
        kel::Vector3f cStart, cEnd, ownStart, ownEnd;
        c->getLookAheadSegment(cStart, cEnd);
        getLookAheadSegment(ownStart, ownEnd);
        const kel::Vector3f u = UnitInPlane(Sub(cStart, cEnd));
        const kel::Vector3f v = UnitInPlane(Sub(candidate, ownEnd));
        // Head on: both look the same way down the line between them.
        if (HeadingOf(Sub(u, v)) * 57.29577791868205f < 30.0f && kind != kCreatureBear) {
            StopIdle(model);
            action = kActionBlocked;
        }
    } else {
        setPosition(position.x + move.x, position.y + move.y, position.z);
    }
    return false;
}

} // namespace vdr
