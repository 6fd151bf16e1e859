// The cutscene figures' clip starters, turns, idles, camera from tags, looping sounds and footprints.
#include "story/CutsceneActors.h"

#include "core/DeviceManager.h"
#include "graphics/Camera.h"
#include "graphics/Renderer.h"
#include "resource/MOModel.h"
#include "resource/MOTag.h"
#include "sound/Sound.h"
#include "story/SceneGameBrief.h"

#include <cmath>

namespace vdr {

namespace {

// The clip, or "idle" when the actor lacks it and has an idle; a name neither has goes on to be logged.
const char* ClipOrIdle(const kel::MOModel* actor, const char* clip)
{
    return actor->HasAnimation(clip) || !actor->HasAnimation("idle") ? clip : "idle";
}

} // namespace

void PlayNpcAnimation(kel::MOModel* actor, const char* clip)
{
    if (!actor || !clip)
        return;
    actor->SetAnimation(ClipOrIdle(actor, clip));
    // Both flags are set on each call: the last clip may have been started by
    // PlayNpcAnimationLooped(), or may have ended and left playing off.
    actor->looping = 0;
    actor->playing = true;
}

void PlayNpcAnimationIfIdle(kel::MOModel* actor, const char* clip)
{
    if (actor && !actor->playing)
        PlayNpcAnimation(actor, clip);
}

void PlayNpcAnimationLooped(kel::MOModel* actor, const char* clip)
{
    if (!actor || !clip)
        return;
    actor->SetAnimation(ClipOrIdle(actor, clip));
    actor->playing = true;
    actor->looping = 1;
}

kel::Vector3f GetMatrixPosition(const kel::Matrix4f& matrix)
{
    // Row 3 holds the translation and rows 0 to 2 the axes; TurnNpcTowards() reads the X axis from
    // row 0 in the same way.
    return {matrix.at(3, 0), matrix.at(3, 1), matrix.at(3, 2)};
}

void TurnNpcTowards(kel::MOModel* actor, const kel::Vector3f& point, bool force, float threshold, float speed)
{
    if (!actor)
        return;
    const kel::Vector3f at = GetMatrixPosition(actor->transform);
    kel::Vector3f d{point.x - at.x, point.y - at.y, point.z - at.z};
    kel::Vector3f a{actor->transform.at(0, 0), actor->transform.at(0, 1), actor->transform.at(0, 2)};
    const float dl = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    const float al = std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z);
    // A point on the actor or a degenerate matrix gives no direction to turn to.
    if (dl <= 0.0f || al <= 0.0f)
        return;
    // Dividing by both lengths leaves a pure cosine, free of distance and scale. It is 0 when the
    // point lies square to the X axis, so the actor comes to rest with that axis across the
    // direction to the point.
    const float c = (d.x * a.x + d.y * a.y + d.z * a.z) / (dl * al);
    // Written as a negated comparison so that a cosine that is not a number also ends here, unless
    // the turn is forced.
    if (!(std::fabs(c) > threshold) && !force)
        return;
    // With a frame time of 0.02, a cosine of 0.5 and a speed of 2.5, the step is 0.025 radians.
    // Steps shrink as the cosine does, so the turn slows towards its end.
    const float angle = force ? c : kel::DeviceManager::instance().getFrameTime() * c * speed;
    PlayNpcAnimation(actor, "round");
    kel::Matrix4f turn;
    kel::MatrixRotationZ(turn, angle);
    kel::Matrix4f turned;
    // The turn is the first factor, which makes it act in the actor's own axes and leaves its
    // position alone. The product goes to a separate matrix because the transform is still being
    // read.
    kel::MatrixMultiply4x4(turned, turn, actor->transform);
    actor->transform = turned;
}

// Picks the next waiting clip by the kind of figure, once the last has ended. Kinds without a
// case, such as 2 and 6, get "idle".
void SceneGameBrief::playNpcIdle(kel::MOModel* actor, int32_t kind)
{
    if (!actor || actor->playing)
        return;
    const char* clip = "idle";
    switch (kind) {
    case 0:
        // Either of two draws is enough, so "back" comes up in about 36 of 100 picks, against
        // about 20 for the kinds with one draw.
        if (kel::RandomInt(0, 100) > 80 || kel::RandomInt(0, 100) > 80)
            clip = "back";
        break;
    case 1:
        if (kel::RandomInt(0, 100) > 80)
            clip = "glasses";
        break;
    case 3:
        if (kel::RandomInt(0, 10) > 6) {
            static const char* const kElder[] = {"pipe", "smoke", "stick"};
            // The upper bound 2 is the last index of kElder and has to grow with the list.
            clip = kElder[kel::RandomInt(0, 2)];
        }
        break;
    case 4:
        if (kel::RandomInt(0, 100) > 80)
            clip = "stomp";
        break;
    case 5:
        if (kel::RandomInt(0, 100) > 80)
            clip = "look";
        break;
    case 7:
        if (kel::RandomInt(0, 100) > 80)
            clip = "gape";
        break;
    case 8:
        if (kel::RandomInt(0, 100) > 80)
            clip = "tilt";
        break;
    default:
        break;
    }
    PlayNpcAnimation(actor, clip);
}

void SceneGameBrief::setCameraFromTags(kel::MOTag* eye, kel::MOTag* target)
{
    // If either tag is missing the camera keeps its last view, rather than taking only half of a
    // new one.
    if (!eye || !target || !camera)
        return;
    camera->setPosition(eye->position);
    camera->setTarget(target->position);
    if (kel::Renderer* renderer = kel::DeviceManager::instance().renderer) {
        renderer->setLights(lights);
        renderer->setCamera(camera);
        renderer->applyCamera(camera);
    }
}

// Made to be called every frame: the sound is started again whenever it has run out. The volume is
// set only at a start, so a new value waits for the next one.
void SceneGameBrief::playLoopSound(const char* name, float volume)
{
    if (!sounds.has(name))
        return;
    kel::Sound* sound = sounds[name];
    if (sound->IsPlaying())
        return;
    sound->SetVolume(volume);
    sound->Play();
}

void SceneGameBrief::placeFootprints(kel::MOModel* figure, kel::Texture* texture, int32_t* state)
{
    // Both feet share the figure's one state; the numbers 1 and 2 tell them apart.
    placeFootprint(figure, "tag_foot_l", 1, texture, state);
    placeFootprint(figure, "tag_foot_r", 2, texture, state);
}

} // namespace vdr
