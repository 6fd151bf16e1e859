// The cutscenes' stage descriptions (STAGES.md): timed tag keys, parsed and sampled into a per-vertex clip.
#pragma once

#include "model.h"

#include <string>
#include <vector>

namespace mdl {

// One key of a tag: the values it gives at its time; each value runs linearly to that value's next key.
struct StageKey {
    double time = 0;
    bool hasPosition = false, hasHeading = false, hasRotation = false, hasScale = false, hasEnabled = false;
    Vec3 position;
    double heading = 0; // degrees about z, 0 facing +x
    Quat rotation;
    Vec3 scale{1, 1, 1};
    bool enabled = true;
};

struct StageTag {
    std::string name;
    std::vector<StageKey> keys; // by time; the first at 0 gives every value (defaults where the line is silent)
    bool defaultTurn = false;   // the first key's heading 0 is a default, not the author's
};

struct Stage {
    double length = -1;
    int fps = 10;
    std::vector<StageTag> tags;
};

constexpr int kMaxStages = 5; // the scene holds five stage models

// Throws Error with "source:line: message" for the first fault.
Stage ParseStage(const std::string& text, const std::string& source);
// The tag's pose at time t (seconds).
Tag PoseStageTag(const StageTag& tag, double t);
// The clip "process": one frame per 1/fps from 0 to the length, the last frame at the length itself.
VertexAnimation BakeStage(const Stage& stage);
// The model: no joints and no meshes, only the tags as frame 0 poses them.
Model StageModel(const Stage& stage);

} // namespace mdl
