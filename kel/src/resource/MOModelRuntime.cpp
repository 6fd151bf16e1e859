// The per-frame life of a model: animation selection and playback, skinning, tags following joints, drawing, queries.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/DeviceManager.h"
#include "core/Log.h"
#include "graphics/Renderer.h"
#include "graphics/StaticGeometry.h"
#include "resource/MOAnimation.h"
#include "resource/MOMesh.h"
#include "resource/MOModel.h"
#include "resource/MOTag.h"
#include "resource/Skeleton.h"

namespace kel {

namespace {

// Position, normal and one texture coordinate: the layout of a per-vertex frame written to the device.
constexpr uint32_t kPervertexFvf = 0x112;
constexpr float kCrossFadeRate = 4.0f; // the fade lasts 0.25 s

int32_t Wrap(int32_t frame, int32_t count) { return ((frame % count) + count) % count; }

// Frame numbers from a file's rate and times can lie beyond any int32; they are wrapped by the frame count anyway.
int32_t FrameNumber(double f)
{
    constexpr double kLimit = 1e9;
    if (!(f > -kLimit))
        return f != f ? 0 : -int32_t(kLimit);
    return f < kLimit ? static_cast<int32_t>(f) : int32_t(kLimit);
}

struct FrameChoice {
    int32_t current;
    int32_t next;
    float weight;
};

// The two frames around the clock and the weight between them; the unwrapped current frame is kept by callers.
FrameChoice SelectFrames(const MOAnimation& animation, float clock, bool backward, int32_t& unwrapped)
{
    const float f = float(double(animation.frameRate) * double(clock));
    int32_t current = FrameNumber(std::floor(f));
    int32_t next = backward ? current - 1 : FrameNumber(std::ceil(f));
    if (backward && next < 0)
        next = 0;
    unwrapped = current;
    // The fraction of f is the clock's remainder over one frame time, taken from the same f as the frames:
    // fmod(clock, 1 / F) rounds differently and could show the next frame at an exact frame time.
    const float weight = std::isfinite(f) ? f - std::floor(f) : 0.0f;
    return {Wrap(current, animation.frameCount), Wrap(next, animation.frameCount), weight};
}

// Steps of one length back into range; a clock many lengths away (a tiny length from a file) is reduced at once.
void WrapClock(float& clock, float length)
{
    if (!std::isfinite(clock)) {
        clock = 0.0f;
        return;
    }
    if (!(length > 0.0f) || !std::isfinite(length))
        return;
    constexpr int kSteps = 4;
    for (int i = 0; i < kSteps && clock > length; ++i)
        clock = float(double(clock) - double(length));
    for (int i = 0; i < kSteps && clock < 0.0f; ++i)
        clock = float(double(clock) + double(length));
    if (clock > length || clock < 0.0f) {
        clock = float(std::fmod(double(clock), double(length)));
        if (clock < 0.0f)
            clock = float(double(clock) + double(length));
    }
}

} // namespace

// --- selection ---

void MOModel::RestartAnimation()
{
    if (reverse && currentAnimation) {
        animationClock = currentAnimation->duration;
        blendFromFrame = currentFrame;
        currentFrame =
            FrameNumber(std::floor(float(double(currentAnimation->frameRate) * double(currentAnimation->duration))));
        nextFrame = currentFrame > 0 ? currentFrame - 1 : 0;
        return;
    }
    animationClock = 0;
    currentFrame = nextFrame = 0;
}

void RewindAnimation(MOModel* model)
{
    if (model)
        model->RestartAnimation();
}

bool MOModel::SetAnimation(const std::string& name)
{
    auto found = animations.find(name);
    if (found == animations.end()) {
        Log::instance().error("MOModel::SetAnimation() Animation '%s' does not exist\n", name.c_str());
        currentAnimation = nullptr;
        return false;
    }
    if (currentAnimation && currentAnimation->kind != ANIMATION_NONE && currentAnimation->name == name) {
        if (!playing)
            RestartAnimation();
        return true;
    }
    previousAnimation = currentAnimation;
    blendClock = 0;
    currentAnimation = found->second;
    if (!playing)
        RestartAnimation();
    return true;
}

void MOModel::PlayAnimation(const char* name)
{
    playing = true;
    SetAnimation(name ? name : "");
    looping = 0;
    RestartAnimation();
    Update(0.0);
}

void MOModel::SetLastFrame()
{
    if (!currentAnimation)
        return;
    currentFrame = nextFrame = currentAnimation->frameCount - 1;
    Update(0.0);
}

// --- update ---

void MOModel::Update(double dt)
{
    if (std::isnan(dt))
        dt = 0.001;
    if (!currentAnimation || currentAnimation->frameCount <= 0)
        return;
    if (currentAnimation->kind == ANIMATION_SKELETAL)
        UpdateSkeletal(*static_cast<MOSkeletalAnimation*>(currentAnimation), float(dt));
    else if (currentAnimation->kind == ANIMATION_PERVERTEX)
        UpdatePervertex(*static_cast<MOPervertexAnimation*>(currentAnimation), float(dt));
}

bool MOModel::CrossFade(const MOSkeletalAnimation& animation, float dt)
{
    if (!previousAnimation || currentFrame != 0 || reverse)
        return false;
    // Only a skeleton of the same joints can be blended into this one; anything else just ends the fade.
    const auto* previous = previousAnimation->kind == ANIMATION_SKELETAL
                               ? static_cast<const MOSkeletalAnimation*>(previousAnimation)
                               : nullptr;
    const uint32_t joints = pose->JointCount();
    if (!previous || previous->frames.empty() || animation.frames.empty() ||
        previous->frames[0]->JointCount() != joints || animation.frames[0]->JointCount() != joints) {
        previousAnimation = nullptr;
        return false;
    }
    blendClock = float(double(blendClock) + double(dt));
    float w = float(double(kCrossFadeRate) * double(blendClock));
    if (w > 1.0f)
        w = 1.0f;
    const int32_t last = std::min(previous->frameCount, static_cast<int32_t>(previous->frames.size())) - 1;
    if (blendFromFrame > last)
        blendFromFrame = last;
    if (blendFromFrame < 0)
        blendFromFrame = 0;
    const Skeleton& from = *previous->frames[size_t(blendFromFrame)];
    const Skeleton& to = *animation.frames[0];
    for (uint32_t i = 0; i < joints; ++i) {
        const Joint& a = from.joints[i];
        const Joint& b = to.joints[i];
        Joint& out = pose->joints[i];
        if (w == 0.0f)
            out.position = a.position;
        else if (w == 1.0f)
            out.position = b.position;
        else
            out.position = Vector3Lerp(a.position, b.position, w);
        out.orientation = QuaternionSlerp(a.orientation, b.orientation, w);
    }
    if (w >= 1.0f) {
        previousAnimation = nullptr;
        blendClock = 1.0f;
    }
    return true;
}

bool MOModel::AdvanceClock(const MOAnimation& animation, float dt)
{
    const float length = animation.duration;
    if (!reverse) {
        animationClock = float(double(animationClock) + double(dt));
        if (!looping && animationClock >= length - animation.frameTime) {
            currentFrame = nextFrame = animation.frameCount - 1;
            animationClock = length - animation.frameTime;
            playing = false;
            return true;
        }
    } else {
        animationClock = float(double(animationClock) - double(dt));
        if (!looping && animationClock <= 0.0f) {
            currentFrame = nextFrame = 0;
            animationClock = 0;
            playing = false;
            return true;
        }
    }
    if (looping)
        WrapClock(animationClock, length);
    return false;
}

float MOModel::ChooseFrames(const MOAnimation& animation, int32_t& unwrapped)
{
    const FrameChoice choice = SelectFrames(animation, animationClock, reverse, unwrapped);
    currentFrame = choice.current;
    nextFrame = choice.next;
    return choice.weight;
}

void MOModel::UpdateSkeletal(MOSkeletalAnimation& animation, float dt)
{
    if (!skeleton || !pose)
        return;
    // The clock stands still while a cross-fade runs.
    if (!CrossFade(animation, dt)) {
        const bool ended = AdvanceClock(animation, dt);
        // Forward, the update that reaches the end and a stopped clip keep the last pose; backward always evaluates.
        if (reverse || (playing && !ended)) {
            const float weight = ChooseFrames(animation, blendFromFrame);
            animation.Interpolate(currentFrame, nextFrame, weight, *pose);
        }
    }
    SkinAndMoveTags();
}

void MOModel::SkinAndMoveTags()
{
    for (WrappedMesh* record : meshes)
        if (record && record->mesh && record->mesh->vertexCount != 0)
            record->mesh->Skin(pose);
    const uint32_t joints = pose->JointCount();
    for (auto& entry : currentTags) {
        MOTag* tag = entry.second;
        if (!tag || (tag->parentBone & 0x80))
            continue;
        // Numbers count joints from 1; 0 or one past the pose names no joint and leaves the tag alone.
        if (tag->parentBone == 0 || tag->parentBone > joints)
            continue;
        const Joint& joint = pose->joints[tag->parentBone - 1u];
        Vector3f restPosition{0, 0, 0};
        Quaternion restRotation{0, 0, 0, 1};
        auto bind = bindTags.find(entry.first);
        if (bind != bindTags.end() && bind->second) {
            restPosition = bind->second->position;
            restRotation = bind->second->rotation;
        }
        Matrix4f jointMatrix, restMatrix, product;
        MatrixFromRotationTranslation(jointMatrix, joint.orientation, joint.position);
        tag->position = Vector3TransformCoord(restPosition, jointMatrix);
        MatrixFromRotationTranslation(jointMatrix, joint.orientation, Vector3f{0, 0, 0});
        MatrixFromRotationTranslation(restMatrix, restRotation, Vector3f{0, 0, 0});
        MatrixMultiply4x4(product, restMatrix, jointMatrix);
        tag->rotation = MatrixToQuaternion(product);
        tag->matrixDirty = true;
    }
}

void MOModel::ApplyPervertex(MOPervertexAnimation& animation, int a, int b, float t)
{
    std::vector<MORenderVertex> scratch;
    for (WrappedMesh* record : meshes) {
        MOMesh* mesh = record ? record->mesh : nullptr;
        if (!mesh || mesh->vertexCount == 0)
            continue;
        void* locked = mesh->geometry ? mesh->geometry->lockVertexData(kPervertexFvf, kPlainVertexSize, mesh->vertexCount)
                                      : nullptr;
        if (locked) {
            animation.Transform(static_cast<MORenderVertex*>(locked), mesh, a, b, t);
            mesh->geometry->unlock();
            mesh->animatedVertices = true;
        } else {
            // No device geometry (no renderer): the render vertices still follow the animation.
            scratch.resize(mesh->vertexCount);
            animation.Transform(scratch.data(), mesh, a, b, t);
        }
    }
}

void MOModel::UpdatePervertex(MOPervertexAnimation& animation, float dt)
{
    const int32_t n = animation.frameCount;
    if (!playing && !reverse) {
        ApplyPervertex(animation, currentFrame, nextFrame, 1.0f);
        for (auto& entry : currentTags)
            animation.InterpolateTag(entry.second, n - 1, n - 1, 1.0f);
        currentAnimation = nullptr;
        return;
    }
    const bool ended = AdvanceClock(animation, dt);
    float weight = 0.0f;
    if (reverse || !ended) {
        int32_t unwrapped = 0;
        weight = ChooseFrames(animation, unwrapped);
        // Forward, the step from the last frame back to the first shows the first.
        if (!reverse && nextFrame == 0 && currentFrame == n - 1)
            weight = 1.0f;
    }
    ApplyPervertex(animation, currentFrame, nextFrame, weight);
    for (auto& entry : currentTags)
        animation.InterpolateTag(entry.second, currentFrame, nextFrame, weight);
    // A backward clip that stopped has shown its first frame and is dropped.
    if (reverse && !playing)
        currentAnimation = nullptr;
}

// --- drawing ---

void MOModel::Draw()
{
    Renderer* renderer = DeviceManager::instance().renderer;
    if (!renderer)
        return;
    renderer->pushMatrix();
    Matrix4f placed = transform;
    const float factors[3] = {scale.x, scale.y, scale.z};
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 4; ++column)
            placed.m[4 * row + column] *= factors[row];
    renderer->multiplyMatrix(MATRIX_WORLD, &placed);
    for (WrappedMesh* record : meshes) {
        if (!record || !record->mesh || !record->material)
            continue;
        // A weighted mesh never animated yet is posed once, so a skinning material gets its blend data.
        MOMesh& mesh = *record->mesh;
        if (pose && mesh.weightCount != 0 && !mesh.animatedVertices)
            mesh.Skin(pose);
        record->Draw();
    }
    renderer->popMatrix();
    if (drawSkeleton && pose)
        pose->DrawBones();
}

// --- queries ---

MOTag* MOModel::GetTag(const std::string& name) const
{
    auto found = currentTags.find(name);
    return found == currentTags.end() ? nullptr : found->second;
}

std::vector<MOTag*> MOModel::GetTagsByPrefix(const std::string& prefix) const
{
    std::vector<MOTag*> found;
    for (auto it = currentTags.lower_bound(prefix); it != currentTags.end(); ++it) {
        if (it->first.compare(0, prefix.size(), prefix) != 0)
            break;
        found.push_back(it->second);
    }
    return found;
}

MOTag* MOModel::AddTag(const std::string& name)
{
    // An existing name gives its tag: a second object under one name would stand in neither map and leak.
    if (MOTag* existing = GetTag(name))
        return existing;
    MOTag* tag = new MOTag();
    tag->name = name;
    currentTags[name] = tag;
    addedTags[name] = tag;
    return tag;
}

MOMesh* MOModel::GetMesh(const std::string& name) const
{
    WrappedMesh* record = GetWrappedMesh(name);
    return record ? record->mesh : nullptr;
}

WrappedMesh* MOModel::GetWrappedMesh(const std::string& name) const
{
    for (WrappedMesh* record : meshes)
        if (record && record->mesh && record->mesh->name == name)
            return record;
    return nullptr;
}

MOMesh* MOModel::GetFirstMesh() const
{
    return meshes.empty() || !meshes[0] ? nullptr : meshes[0]->mesh;
}

WrappedMesh* MOModel::GetWrappedMeshAt(int32_t index) const
{
    if (index < 0 || index >= meshCount || size_t(index) >= meshes.size())
        return nullptr;
    return meshes[size_t(index)];
}

float MOModel::Extent(int axis) const
{
    float largest = 0.0f;
    for (const WrappedMesh* record : meshes)
        if (record && record->mesh)
            largest = std::max(largest, std::fabs(record->mesh->box[3 + axis] - record->mesh->box[axis]));
    return largest;
}

float MOModel::GetSize() const { return std::max({Extent(0), Extent(1), Extent(2)}); }
float MOModel::GetWidth() const { return std::max(Extent(0), Extent(1)); }
float MOModel::GetHeight() const { return Extent(2); }
float MOModel::GetLength() const { return Extent(1); }

} // namespace kel
