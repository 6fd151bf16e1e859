// What the middle cutscenes (2_5 to 9) share: loading their figures and props, stage clocks and dialogue rows.
#pragma once

#include <cstdint>
#include <initializer_list>

namespace kel {
class MOModel;
}

namespace vdr {

class BriefMenu;

namespace middle {

// The shared cached figure with its clips ("store/models/animation/<prefix>_<clip>.mobsa") attached, at full size
// and forwards again: a shared model may come back from a scene that shrank or reversed it.
kel::MOModel* LoadFigure(const char* model, const char* prefix, std::initializer_list<const char*> clips);
// The profile's avatar into slot, at full size and forwards.
void LoadAvatar(kel::MOModel*& slot);
// A new instance owned by the caller, with the named animation files attached; null when the model is missing.
kel::MOModel* LoadProp(const char* model, std::initializer_list<const char*> animations);
// The clip from its start: selected, playing, rewound; looping as asked.
void StartClip(kel::MOModel* model, const char* clip, bool loop);

// Seconds per frame, as the figures' and props' own extra advances count them.
float FrameTime();
// The clip time of a stage model; 0 for an empty slot.
float StageTime(const kel::MOModel* stage);
// An empty slot counts as finished, so a cutscene with missing content still reaches its end.
bool StagePlays(const kel::MOModel* stage);

// One dialogue row: a clip on up to two figures (slot -1: none), a line (speaker 0: none) and the presenter's calls.
struct Row {
    int32_t figure;
    const char* clip;
    int32_t figure2;
    const char* clip2;
    int32_t speaker;
    const char16_t* key;
    // 1: Finish(true) after the line; 2: Finish(false), then the letterbox slides out.
    int32_t finish;
};

// Runs row `index` of the table on the actor slots; false when index is past the table.
bool RunRow(const Row* rows, int32_t count, int32_t index, kel::MOModel* const* actors, BriefMenu& menu);

} // namespace middle
} // namespace vdr
