// One particle-kit emitter with the adapter's play state: update, state changes, drawing, position and direction.
#include "graphics/MPEmitter.h"

#include "particles/kit.h"

#include <cmath>

namespace kel {

// Wraps one kit emitter handle and gates it with a play state. Update advances the kit emitter and
// Render passes its vertices to an atlas looked up through the manager; the first Update after
// creation goes through Prepare, which applies a particle copy or restarts the emitter. The object
// owns its kit handle, while a copy belongs to the manager and is released here by leaving its
// user count. Position and direction are kept in the kit, so the movement methods read them back
// before changing them.
MP_Emitter::MP_Emitter(int32_t handle, MP_Manager* manager) : manager_(manager), handle_(handle) {}

MP_Emitter::~MP_Emitter()
{
    ReleaseCopy();
    // A handle of 0 marks an emitter without a kit object, as DuplicateEmitter makes one before
    // CopyFrom fills it.
    if (handle_ > 0)
        pkit::UnloadEmitter(handle_);
}

void MP_Emitter::ReleaseCopy()
{
    // RemoveEmitter may delete the copy when its last user leaves, so the pointer must be cleared
    // right after and not used again.
    if (copy_)
        copy_->RemoveEmitter();
    copy_ = nullptr;
}

// firstUpdatePending_ is not taken over: a new duplicate still has it set, so its first Update
// runs Prepare even when the source is long under way.
bool MP_Emitter::CopyFrom(const MP_Emitter& source)
{
    ReleaseCopy();
    state_ = source.state_;
    inAtlas = source.inAtlas;
    copy_ = source.copy_;
    if (copy_)
        copy_->AddEmitter(this);
    fileText = source.fileText;
    if (handle_ > 0)
        pkit::UnloadEmitter(handle_);
    handle_ = pkit::DuplicateEmitter(source.handle_);
    return handle_ > 0;
}

void MP_Emitter::Prepare()
{
    if (pkit::UsesCopy(handle_)) {
        if (!copy_) {
            // With sharing off FindCopy returns null and the emitter gets a copy of its own.
            // AddCopy counts the emitter in the copy's constructor, so AddEmitter is called here
            // just for a copy that was found; calling it in both cases would count one user twice.
            copy_ = manager_->FindCopy(pkit::CopyId(handle_));
            if (copy_)
                copy_->AddEmitter(this);
            else
                copy_ = manager_->AddCopy(this);
        }
        copy_->Apply(this);
    } else {
        pkit::Restart(handle_);
    }
    firstUpdatePending_ = false;
}

void MP_Emitter::Update(double stepMs)
{
    if (state_ != STATE_PLAYING && state_ != STATE_INTERRUPTED)
        return;
    if (firstUpdatePending_)
        Prepare();
    // Without real time the caller's step is replaced by the kit's own interval, so frames of 16
    // ms and 33 ms pass the same value.
    if (!pkit::GetRealTime(handle_))
        stepMs = pkit::OwnInterval(handle_);
    // The kit has ended the effect by itself, so the state is set directly and pkit::Stop is not
    // called.
    if (!pkit::Update(handle_, stepMs))
        state_ = STATE_STOPPED;
}

void MP_Emitter::SetState(int32_t state)
{
    if (state == state_)
        return;
    if (state == STATE_STOPPED) {
        // An interrupted emitter lets its live particles finish; stopping it would remove them.
        if (state_ != STATE_INTERRUPTED)
            pkit::Stop(handle_);
        state_ = STATE_STOPPED;
        return;
    }
    if (state != STATE_PLAYING && state != STATE_INTERRUPTED) {
        state_ = state;
        return;
    }
    if (state == STATE_PLAYING && pkit::GetInterrupt(handle_))
        pkit::SetInterrupt(handle_, false);
    // Starting from stopped, or from outside the interval, needs the copy's state again. Before
    // the first update this is skipped, because Prepare will apply the copy anyway.
    if (!firstUpdatePending_ && copy_ && (state_ == STATE_STOPPED || !pkit::InsideInterval(handle_)))
        copy_->Apply(this);
    if (state == STATE_INTERRUPTED)
        pkit::SetInterrupt(handle_, true);
    state_ = state;
}

int32_t MP_Emitter::Render()
{
    if (state_ == STATE_STOPPED || !pkit::InsideInterval(handle_))
        return 0;
    pkit::RenderRecord record;
    int32_t count = pkit::PrepareRender(handle_, &record);
    if (count <= 0)
        return 0;
    MP_Atlas* atlas = manager_->GetAtlas(record.atlas);
    if (!atlas)
        return 0;
    int32_t total = 0;
    atlas->BeginEmitter(this);
    pkit::VertexRecord vertex;
    // Just the sign of count matters: PrepareRender opens the first group, NextGroup the following
    // ones, and zero or less ends the loop. Two groups of 3 and 2 vertices return a total of 5.
    while (count > 0) {
        atlas->BeginGroup();
        atlas->SetIntense(record.intense != 0);
        while (pkit::NextVertex(&record, &vertex) == pkit::kOk) {
            atlas->DrawParticle(vertex);
            ++total;
        }
        atlas->EndGroup();
        count = pkit::NextGroup(&record);
    }
    atlas->EndEmitter(this);
    return total;
}

void MP_Emitter::GetPosition(float position[3]) const
{
    pkit::Vec3 p{0.0f, 0.0f, 0.0f};
    pkit::GetPosition(handle_, &p);
    position[0] = p.x;
    position[1] = p.y;
    position[2] = p.z;
}

void MP_Emitter::SetPositionPlain(const float position[3])
{
    pkit::SetPosition(handle_, pkit::Vec3{position[0], position[1], position[2]});
}

void MP_Emitter::SetPosition(const float position[3])
{
    // The jump option is forced on for this one call and put back if it was off, so later plain
    // moves behave as before.
    const bool jump = pkit::GetPositionJump(handle_);
    if (!jump)
        pkit::SetPositionJump(handle_, true);
    SetPositionPlain(position);
    if (!jump)
        pkit::SetPositionJump(handle_, false);
}

void MP_Emitter::Move(const float offset[3])
{
    float p[3];
    GetPosition(p);
    const float moved[3] = {p[0] + offset[0], p[1] + offset[1], p[2] + offset[2]};
    SetPositionPlain(moved);
}

void MP_Emitter::GetDirection(float quaternion[4]) const
{
    pkit::Quat q{0.0f, 0.0f, 0.0f, 1.0f};
    if (pkit::GetDirection(handle_, &q) != pkit::kOk)
        q = pkit::Quat{0.0f, 0.0f, 0.0f, 1.0f};
    quaternion[0] = q.x;
    quaternion[1] = q.y;
    quaternion[2] = q.z;
    quaternion[3] = q.w;
}

void MP_Emitter::SetDirectionPlain(const float quaternion[4])
{
    // The kit gets a unit quaternion: (0, 0, 2, 0) has length 2 and becomes (0, 0, 1, 0). The
    // negated test below also turns away a NaN length, which a test for length <= 0 would let
    // through.
    const float length = std::sqrt(quaternion[0] * quaternion[0] + quaternion[1] * quaternion[1] +
                                   quaternion[2] * quaternion[2] + quaternion[3] * quaternion[3]);
    // A zero quaternion has no direction; the kit refuses it and keeps the current one.
    if (!(length > 0.0f))
        return;
    pkit::SetDirection(handle_, pkit::Quat{quaternion[0] / length, quaternion[1] / length, quaternion[2] / length,
                                           quaternion[3] / length});
}

void MP_Emitter::SetDirection(const float quaternion[4])
{
    const bool jump = pkit::GetDirectionJump(handle_);
    if (!jump)
        pkit::SetDirectionJump(handle_, true);
    SetDirectionPlain(quaternion);
    if (!jump)
        pkit::SetDirectionJump(handle_, false);
}

void MP_Emitter::RotateRelative(const float r[4])
{
    float q[4];
    GetDirection(q);
    // A quarter turn about z, (0, 0, 0.707, 0.707), followed by r as a quarter turn about x,
    // (0.707, 0, 0, 0.707), gives (0.5, 0.5, 0.5, 0.5). Swapping the operands would turn about the
    // outer axes instead.
    const float turned[4] = {q[3] * r[0] + q[0] * r[3] + q[1] * r[2] - q[2] * r[1],
                             q[3] * r[1] - q[0] * r[2] + q[1] * r[3] + q[2] * r[0],
                             q[3] * r[2] + q[0] * r[1] - q[1] * r[0] + q[2] * r[3],
                             q[3] * r[3] - q[0] * r[0] - q[1] * r[1] - q[2] * r[2]};
    SetDirectionPlain(turned);
}

} // namespace kel
