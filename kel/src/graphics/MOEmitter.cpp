// Particle effects on model tags, and the maps that keep them by name.
#include "graphics/MOEmitter.h"

#include "core/DeviceManager.h"
#include "core/Log.h"
#include "graphics/MPEmitter.h"
#include "graphics/MPManager.h"
#include "graphics/Renderer.h"
#include "particles/kit.h"
#include "resource/MOModel.h"
#include "resource/MOTag.h"

namespace kel {

namespace {

// Ties particle effects to the tags of models and keeps the resulting objects by name. An
// MOEmitter binds its own duplicate of a named effect from MP_Manager. While the effect is not
// stopped, Update carries the tag's position through the model and world matrices, moves and
// scales the effect, and stops it once its time is over. The last position and rotation also serve
// as marks: zero and identity mean that nothing was handed over yet. An effect must be bound
// before playing or the move mode has any effect. EmitterMap owns the objects entered in it.
bool IsZero(const Vector3f& v) { return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f; }

// The comparison is exact: (0, 0, 0, -1) describes the same rotation but does not count as the
// identity.
bool IsIdentity(const Quaternion& q) { return q.x == 0.0f && q.y == 0.0f && q.z == 0.0f && q.w == 1.0f; }

} // namespace

// ---- MOEmitter ----

MOEmitter::MOEmitter(MOModel* model, const std::string& tagName) : MOObject(model, tagName) { kind = KIND_EMITTER; }

MOEmitter::~MOEmitter()
{
    if (!emitter_)
        return;
    emitter_->SetState(MP_Emitter::STATE_STOPPED);
    if (MP_Manager::instance().DeleteEmitter(emitter_->GetHandle()) != pkit::kOk)
        Log::instance().error("MOEmitter::~MOEmitter() Emitter deletion problem\n");
    emitter_ = nullptr;
}

void MOEmitter::DeleteEffect()
{
    if (emitter_)
        MP_Manager::instance().DeleteEmitter(emitter_->GetHandle());
    // Cleared so that the other methods see no effect and do not use a pointer to a deleted one.
    emitter_ = nullptr;
}

void MOEmitter::setParticlesEffectName(const std::string& effectName)
{
    // The last position and rotation are kept here, so the next Update moves the effect on from
    // where it was.
    if (emitter_ && effectName_ == effectName) {
        emitter_->SetState(MP_Emitter::STATE_INTERRUPTED);
        Restart();
        return;
    }
    // Back to the marks for nothing handed over, so the next Update places the new effect outright
    // instead of moving it by a difference that belonged to the old one.
    lastPosition_ = Vector3f{0.0f, 0.0f, 0.0f};
    lastRotation_ = Quaternion{0.0f, 0.0f, 0.0f, 1.0f};
    DeleteEffect();
    effectName_ = effectName;

    MP_Manager& manager = MP_Manager::instance();
    MP_Emitter* prototype = manager.GetEmitterByName(effectName.c_str());
    // The prototype is only copied, so emitters with the same effect name each have their own
    // time, place and state. Only a handle above 0 counts as success.
    const int32_t handle = prototype ? manager.DuplicateEmitter(prototype->GetHandle()) : 0;
    if (handle > 0)
        emitter_ = manager.GetEmitter(handle);
    // effectName_ is already set at this point, but with emitter_ null a repeated call with the
    // same name searches again instead of taking the early return.
    if (!emitter_) {
        Log::instance().error("MOTag::setParticlesEffectName() Effect '%s' did not found\n", effectName.c_str());
        return;
    }
    pkit::SetPositionJump(handle, true);
    pkit::SetDirectionJump(handle, true);
    pkit::SetTime(handle, 0.0);
    emitter_->SetState(MP_Emitter::STATE_INTERRUPTED);
}

void MOEmitter::SetPlaying(bool playing)
{
    if (!emitter_)
        return;
    // Stopping restarts the effect too, so it is left at the beginning rather than at the point
    // where it stopped.
    Restart();
    playing_ = playing;
    emitter_->SetState(playing ? MP_Emitter::STATE_PLAYING : MP_Emitter::STATE_STOPPED);
}

void MOEmitter::SetParticlesMoveMode(int32_t mode)
{
    if (!emitter_)
        return;
    // A value other than 0 or 1 is stored but leaves the kit's mode alone; EffectEnded then goes
    // by the interrupt flag only.
    moveMode_ = mode;
    if (mode == 0)
        pkit::SetMoveMode(emitter_->GetHandle(), 1);
    else if (mode == 1)
        pkit::SetMoveMode(emitter_->GetHandle(), 0);
}

void MOEmitter::Restart()
{
    if (emitter_)
        pkit::Restart(emitter_->GetHandle());
}

bool MOEmitter::EffectEnded() const
{
    // Reads emitter_ unchecked, so the caller must have made sure that an effect is bound, as
    // Update does.
    const int32_t handle = emitter_->GetHandle();
    if (pkit::GetInterrupt(handle))
        return true;
    if (moveMode_ != 1)
        return false;
    const double time = pkit::GetTime(handle);
    const double duration = pkit::GetDuration(handle);
    // The interval's end is a percentage of the duration: with a duration of 4000 and an end at 75
    // percent it lies at 3000.
    const double intervalEnd = duration * pkit::GetIntervalEndPercent(handle) / 100.0;
    return time >= intervalEnd || time >= duration || !pkit::InsideInterval(handle);
}

void MOEmitter::Update()
{
    if (!emitter_ || !tag || !model)
        return;
    // A stopped effect is not followed and lastPosition_ stays, so the first Update after it plays
    // again moves it by the whole distance covered meanwhile.
    const int32_t state = emitter_->GetState();
    if (state != MP_Emitter::STATE_PLAYING && state != MP_Emitter::STATE_INTERRUPTED)
        return;

    // The placement the model is drawn under: its transform inside the renderer's world matrix. Without a
    // renderer (or its device) the world matrix counts as the identity.
    Renderer* renderer = DeviceManager::instance().renderer;
    Matrix4f world = model->transform;
    if (renderer) {
        // Paired with the popMatrix at the end; a return between the two would leave the model's
        // transform on the renderer's stack.
        renderer->pushMatrix();
        renderer->multiplyMatrix(MATRIX_WORLD, &model->transform);
        renderer->getMatrix(MATRIX_WORLD, &world);
    }

    const Vector3f& p = tag->position;
    // Points are row vectors with the translation in row 3: a tag at (1, 0, 0) under a pure
    // translation of (10, 5, 0) comes out at (11, 5, 0).
    const Vector3f position{p.x * world.at(0, 0) + p.y * world.at(1, 0) + p.z * world.at(2, 0) + world.at(3, 0),
                            p.x * world.at(0, 1) + p.y * world.at(1, 1) + p.z * world.at(2, 1) + world.at(3, 1),
                            p.x * world.at(0, 2) + p.y * world.at(1, 2) + p.z * world.at(2, 2) + world.at(3, 2)};
    if (IsZero(lastPosition_)) {
        const float at[3] = {position.x, position.y, position.z};
        emitter_->SetPosition(at);
    } else {
        // Later updates hand over only the step: from (11, 5, 0) to (12, 5, 0) the effect moves by
        // (1, 0, 0).
        const float offset[3] = {position.x - lastPosition_.x, position.y - lastPosition_.y,
                                 position.z - lastPosition_.z};
        emitter_->Move(offset);
    }
    lastPosition_ = position;

    // Only the first rotation reaches the effect (and any while the one handed over is the identity).
    if (IsIdentity(lastRotation_)) {
        // This is the tag's own rotation; those of the model and the world matrix do not enter.
        const float direction[4] = {tag->rotation.x, tag->rotation.y, tag->rotation.z, tag->rotation.w};
        emitter_->SetDirection(direction);
        lastRotation_ = tag->rotation;
    }

    // The kit refuses a scale that is not above 0 (a tag scale of 0 leaves the effect's scale alone).
    pkit::SetScale(emitter_->GetHandle(), (tag->scale.x + tag->scale.y + tag->scale.z) * scaleFactor_ / 3.0f);

    // SetPlaying also sets the stopped state, so later updates return early until the effect is
    // played again.
    if (EffectEnded())
        SetPlaying(false);

    if (renderer)
        renderer->popMatrix();
}

// ---- EmitterMap ----

EmitterMap::~EmitterMap() { destroy(); }

void EmitterMap::add(const std::string& name, MOObject* object)
{
    auto it = objects_.find(name);
    if (it == objects_.end()) {
        objects_.emplace(name, object);
        return;
    }
    // Entering the same object again under its name must not delete it. An object may stand under
    // one name only, since clear deletes every entry.
    if (it->second != object)
        delete it->second;
    it->second = object;
}

MOObject* EmitterMap::get(const std::string& name) const
{
    auto it = objects_.find(name);
    return it == objects_.end() ? nullptr : it->second;
}

MOEmitter* EmitterMap::getEmitter(const std::string& name) const { return dynamic_cast<MOEmitter*>(get(name)); }

void EmitterMap::playAll()
{
    for (auto& entry : objects_)
        if (auto* emitter = dynamic_cast<MOEmitter*>(entry.second))
            emitter->SetPlaying(true);
}

void EmitterMap::stopAll()
{
    for (auto& entry : objects_)
        if (auto* emitter = dynamic_cast<MOEmitter*>(entry.second))
            emitter->SetPlaying(false);
}

void EmitterMap::update()
{
    for (auto& entry : objects_)
        if (entry.second)
            entry.second->update();
}

void EmitterMap::clear()
{
    // Emptied first, so an object's destructor never sees a map that still holds it.
    Map objects;
    objects.swap(objects_);
    for (auto& entry : objects)
        delete entry.second;
}

// A std::map keeps no storage beyond its entries, so emptying it gives everything back.
void EmitterMap::destroy() { clear(); }

} // namespace kel
