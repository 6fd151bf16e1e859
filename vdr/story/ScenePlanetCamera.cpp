// The planet scene's camera: the arcball's drag and fling, the idle spin, the zoom, the flight to a location and the icon picking.
#include "story/ScenePlanet.h"

#include "core/DeviceManager.h"
#include "core/Timer.h"
#include "graphics/Camera.h"
#include "graphics/Renderer.h"
#include "play/SceneMessage.h"

#include <cmath>

namespace vdr {
namespace {

// An orientation element has to change by more than this between two frames for a drag to count as
// moving.
constexpr float kEpsilon = 1.1920929e-7f;

// The rotation block of q (not necessarily of unit length); (0, 0, 0, 0) gives the identity.
kel::Matrix3f RotationOf(const kel::Quaternion& q)
{
    // Dividing by the squared length makes a quaternion of another length work too. For (0, 0, 1,
    // 1) n is 2 and s is 1, so zz and wz are 1 and the result is a quarter turn about z.
    // updateCamera relies on this when it stretches w to shrink a turn.
    const float n = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
    const float s = n != 0.0f ? 2.0f / n : 0.0f;
    const float xx = q.x * q.x * s, yy = q.y * q.y * s, zz = q.z * q.z * s;
    const float xy = q.x * q.y * s, xz = q.x * q.z * s, yz = q.y * q.z * s;
    const float wx = q.w * q.x * s, wy = q.w * q.y * s, wz = q.w * q.z * s;
    return kel::Matrix3f{{1.0f - (yy + zz), xy - wz, xz + wy, xy + wz, 1.0f - (xx + zz), yz - wx, xz - wy, yz + wx,
                          1.0f - (xx + yy)}};
}

float RealMs() { return static_cast<float>(kel::Timer::instance().elapsedMs()); }

// The base rotation is fed back every frame, so a single NaN let through would stay in it for
// good.
bool Finite(const kel::Matrix3f& m)
{
    for (float v : m.m) {
        if (!std::isfinite(v))
            return false;
    }
    return true;
}

} // namespace

// Only sets the flight up: stepFlight then turns the globe frame by frame while updateZoom brings
// the camera to 600. An index outside 0 to 3 changes nothing, so a running flight goes on.
void ScenePlanet::startFlight(int32_t index)
{
    // Flights 0 and 1 use each other's orientation slot; 2 and 3 use their own.
    static const int kOrientationOfFlight[4] = {1, 0, 2, 3};
    if (index < 0 || index > 3)
        return;
    flying = true;
    flyDurationMs = 10000;
    flyStartMs = flyClockMs = kel::Timer::instance().clocks[kel::Timer::CLOCK_GAME].time;
    flyTargetIndex = index;
    flyTarget = locationOrientations[kOrientationOfFlight[index]];
    targetDistance = 600.0f;
}

// Each call slerps from the current orientation, not from the one at the start, so t is the share
// of the remaining way: after 1000 of 10000 ms a step covers a tenth of what is left.
void ScenePlanet::stepFlight()
{
    flyClockMs += kel::Timer::instance().clocks[kel::Timer::CLOCK_GAME].delta;
    const float t = static_cast<float>(flyClockMs - flyStartMs) / static_cast<float>(flyDurationMs);
    const kel::Quaternion q0 = kel::MatrixToQuaternion(orientation);
    const kel::Quaternion q = kel::QuaternionSlerp(q0, flyTarget, t);
    currentRotation = RotationOf(q);
    kel::Matrix3ToPadded(orientation, currentRotation);
    // The base follows the flight, so that updateCamera, later in the same frame, goes on from
    // here.
    baseRotation = currentRotation;
    // The flight ends on arrival, not by its clock. The exact comparison with 600 can succeed
    // because updateZoom sets z to the target distance itself once it is close.
    if (!camera || camera->getPosition().z != 600.0f || !kel::QuaternionNearlyEqual(q, flyTarget))
        return;
    flying = false;
    static const int32_t kMessageOfFlight[4] = {13, 10, 11, 12};
    if (owner)
        owner->OnSceneMessage(kMessageOfFlight[flyTargetIndex & 3], 0);
}

// zoomStep is in units per call. After an arrival it starts again from 10 and grows to at most 30.
void ScenePlanet::updateZoom()
{
    if (!camera)
        return;
    kel::Vector3f position = camera->getPosition();
    float z = position.z;
    if (std::fabs(targetDistance - z) > 10.0f) {
        zoomStep = std::fmin(zoomStep + kel::DeviceManager::instance().getFrameTime() * 10.0f, 30.0f);
        // Only the way in is clamped. Going out from 1885 to 1900 with a step of 30 gives 1915,
        // and the next call, now going in, clamps that to 1900.
        if (targetDistance > z) {
            z += zoomStep;
        } else {
            z -= zoomStep;
            if (z < targetDistance)
                z = targetDistance;
        }
    } else {
        z = targetDistance;
        zoomStep = 10.0f;
    }
    camera->setPositionZ(z);
    // Close up, the camera sinks and looks past the centre: at z 600 its y is -400 and the
    // target's z is 350.
    if (z > 1000.0f) {
        camera->setTargetZ(0.0f);
    } else {
        camera->setPositionY(z - 1000.0f);
        camera->setTargetZ(950.0f - z);
    }
}

// The new rotation is the base times one step. A drag leaves the base alone and applies its whole
// turn to it anew each frame; without a drag each step is folded into the base. update calls this
// after drawing, so the result shows in the next frame.
void ScenePlanet::updateCamera()
{
    // 1. A drag that leaves the window ends there, as a release at its press point: with an icon lit, a click on it.
    if (dragging && !kel::DeviceManager::instance().isCursorInsideWindow())
        onPointerUp(static_cast<int32_t>(pressPosition[0]), static_cast<int32_t>(pressPosition[1]), 1);
    // 2. The drag turns the sky with the pointer.
    if (dragging) {
        if (arcball)
            kel::ArcballDrag(*arcball, kel::Vector2f{pointerPosition[0], pointerPosition[1]}, &dragQuaternion);
        const kel::Quaternion inverse{-dragQuaternion.x, -dragQuaternion.y, -dragQuaternion.z, dragQuaternion.w};
        kel::Matrix3Multiply(currentRotation, baseRotation, RotationOf(inverse));
        kel::Matrix3ToPadded(orientation, currentRotation);
        const float now = RealMs();
        for (int i = 0; i < 16; ++i) {
            if (std::fabs(orientation.m[i] - lastOrientation.m[i]) > kEpsilon) {
                lastMotionMs = now;
                break;
            }
        }
        lastOrientation = orientation;
        // A pointer held still for more than 10 ms drops the turn to the exact identity, which is
        // what noFling tests for below.
        if (now - lastMotionMs > 10.0f)
            dragQuaternion = {0.0f, 0.0f, 0.0f, 1.0f};
        dragIdleMs = 0.0f;
        return;
    }
    // 3. Without a drag: the fling goes on, or the idle spin turns the sky slowly.
    const uint32_t deltaMs = kel::Timer::instance().clocks[kel::Timer::CLOCK_GAME].delta;
    const float dt = static_cast<float>(deltaMs) / 1000.0f;
    if (spinSpeed > 0.1f)
        spinSpeed = 0.1f;
    // The speed falls by 0.1 a second, so from 0.1 it reaches its floor after 0.95 seconds. The
    // floor is not zero, so a fling slows down but goes on turning.
    if (spinSpeed > 0.005f)
        spinSpeed = std::fmax(spinSpeed - dt * 0.1f, 0.005f);
    const bool noFling = dragQuaternion.x == 0.0f && dragQuaternion.y == 0.0f && dragQuaternion.z == 0.0f &&
                         dragQuaternion.w == 1.0f;
    if (noFling) {
        // The idle spin waits for ten seconds without a drag or a fling. It then holds its old
        // rate for 0.6 seconds, or drops to none after a slow release, and gains 0.01 a second up
        // to 0.03.
        if (dragIdleMs >= 10000.0f) {
            dragIdleMs = 10000.0f;
            if (secondsSinceRelease < 0.6f) {
                if (slowRelease)
                    autoSpinRate = 0.0f;
            } else if (autoSpinRate < 0.03f) {
                autoSpinRate += static_cast<float>(deltaMs) * 0.00001f;
            } else {
                autoSpinRate = 0.03f;
            }
            secondsSinceRelease += dt;
            stepQuaternion = {-autoSpinRate * dt, -autoSpinRate * dt, 0.0f, 1.0f};
        } else {
            dragIdleMs += static_cast<float>(deltaMs);
            // The zero quaternion stands for no turn, since RotationOf makes the identity of it.
            stepQuaternion = {0.0f, 0.0f, 0.0f, 0.0f};
        }
    } else {
        stepQuaternion = kel::QuaternionNormalize(
            kel::Quaternion{-dragQuaternion.x, -dragQuaternion.y, -dragQuaternion.z, dragQuaternion.w});
        kel::Vector3f axis{0.0f, 0.0f, 0.0f};
        float angle = 0.0f;
        kel::QuaternionToAxisAngle(stepQuaternion, axis, angle);
        const float m = std::fmax(std::fabs(axis.x * angle), std::fmax(std::fabs(axis.y * angle), std::fabs(axis.z * angle)));
        if (m > 0.1f)
            stepQuaternion.w = m / 0.1745329201221466f;
        // A larger w means a smaller angle. At speed 0.1 w is multiplied by 20, at 0.005 by 400,
        // so the turn shrinks as the speed decays.
        stepQuaternion.w = stepQuaternion.w / (spinSpeed * 0.5f);
    }
    const kel::Matrix3f base = baseRotation;
    kel::Matrix3Multiply(currentRotation, base, RotationOf(stepQuaternion));
    // A poisoned step (a fling of no finite size) leaves the sky where it is.
    if (!Finite(currentRotation))
        currentRotation = base;
    kel::Matrix3ToPadded(orientation, currentRotation);
    baseRotation = currentRotation;
    lastOrientation = orientation;
}

// Returns the icon number, or 0 for none. The first icon hit in list order wins; distances between
// icons are not compared.
int32_t ScenePlanet::pickIcon()
{
    if (owner && owner->GetState() == 8)
        return 0;
    kel::Renderer* renderer = kel::DeviceManager::instance().renderer;
    if (!renderer)
        return 0;
    kel::Matrix4f identity;
    kel::MatrixIdentity4x4(identity);
    // With an identity world matrix the two points come out in world space, where the icon
    // positions are.
    renderer->setMatrix(kel::MATRIX_WORLD, &identity);
    const kel::Vector3f nearScreen{static_cast<float>(pointerX), static_cast<float>(pointerY), 0.0f};
    const kel::Vector3f farScreen{static_cast<float>(pointerX), static_cast<float>(pointerY), 1.0f};
    kel::Vector3f nearPoint{0.0f, 0.0f, 0.0f}, farPoint{0.0f, 0.0f, 0.0f};
    renderer->unproject(&nearScreen, &nearPoint);
    renderer->unproject(&farScreen, &farPoint);
    const kel::Vector3f direction = kel::Vector3Normalize(kel::Vector3Subtract(farPoint, nearPoint));
    for (const PlanetIcon& icon : icons) {
        // With the view along (0, 0, -1), an icon at z 500 gives -1 and stays, one at z -500 gives
        // 1 and is skipped.
        if (kel::Vector3Dot(kel::Vector3Normalize(icon.position), direction) > 0.0f)
            continue; // on the far side
        if (!IconOpened(icon.index))
            continue;
        // The ray from the near point against the icon's sphere.
        const kel::Vector3f oc = kel::Vector3Subtract(nearPoint, icon.position);
        // The direction has length 1, so the quadratic's first factor is 1 and left out. For oc
        // (0, 0, 300), direction (0, 0, -1) and radius 100, b is -600, c is 80000 and disc 40000,
        // which puts the hits at 200 and 400.
        const float b = 2.0f * kel::Vector3Dot(direction, oc);
        const float c = kel::Vector3Dot(oc, oc) - icon.radius * icon.radius;
        const float disc = b * b - 4.0f * c;
        if (disc < 0.0f)
            continue;
        const float s = std::sqrt(disc);
        const float t1 = (-b - s) / 2.0f, t2 = (s - b) / 2.0f;
        if ((t1 > 0.0f && t1 < t2 ? t1 : t2) != 0.0f)
            return icon.index;
    }
    return 0;
}

} // namespace vdr
