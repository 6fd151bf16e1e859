// The cutscene figures' small moves: clip starters, turning towards a point, positions out of matrices, footprints.
#pragma once

#include "core/Math.h"

#include <cstdint>

namespace kel {
class MOModel;
class Texture;
}

namespace vdr {

// One print on the ground; the scene owns the records.
struct FootprintRecord {
    kel::Texture* texture = nullptr; // not owned
    // Grows by the frame time / 3 each frame: fully visible to 2, gone after 3.
    float age = 0.0f;
    kel::Matrix4f matrix{};
};

// The clip once from its start (or on, when it already plays): loop off, playing on. An actor without the clip
// plays "idle" in its place (the child avatars have no "relief", "hand", "sit", "turn" or "tilt").
void PlayNpcAnimation(kel::MOModel* actor, const char* clip);
// The same, only while the actor does not play.
void PlayNpcAnimationIfIdle(kel::MOModel* actor, const char* clip);
// The clip looping.
void PlayNpcAnimationLooped(kel::MOModel* actor, const char* clip);
// Turns the actor about its own up axis towards the point while the cosine to its X axis exceeds the threshold,
// by frame time x cosine x speed radians (by the cosine at once when forced), playing "round" on every turn.
void TurnNpcTowards(kel::MOModel* actor, const kel::Vector3f& point, bool force, float threshold, float speed);
// The translation row of a world matrix.
kel::Vector3f GetMatrixPosition(const kel::Matrix4f& matrix);
// A print's alpha by its age: 150 up to 2, down to 0 at 3.
uint32_t StoryFootprintAlpha(float age);

} // namespace vdr
