// What the last chapter's cutscenes share: their cast and props loaded, figures hidden, shown and sized by stage tags.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>

namespace kel {
class MOModel;
class MOTag;
}

namespace vdr {

class BriefMenu;
struct NpcModel;

// The shared cached figure with the clips "store/models/animation/<prefix>_<clip>.mobsa"; null when it is missing.
// A shared model may come back shrunk or reversed from another scene, so it starts at scale 1, forwards.
kel::MOModel* LoadCastFigure(const char* model, const char* prefix, std::initializer_list<const char*> clips);
kel::MOModel* LoadCastFigure(const NpcModel& npc);
// The current profile's avatar into slot, at scale 1, forwards.
void LoadCastAvatar(kel::MOModel*& slot);
// A new instance, owned by the caller, with each clip file attached; null when the model is missing.
kel::MOModel* LoadCastProp(const char* model, std::initializer_list<const char*> clips);
// The clip selected and playing, looping as asked; nothing without the model.
void PlayProp(kel::MOModel* model, const char* clip, bool loop);
// The UFO's helper ("npc_helper_1" with its five clips) as a prop owned by the caller, playing the clip.
kel::MOModel* LoadCastHelper(const char* clip, bool loop);
// Props owned by the caller: the flying UFO playing "idle" looped, its glow the same, and its light with its six
// clips, not looping.
kel::MOModel* LoadCastUfo();
kel::MOModel* LoadCastUfoGlow();
kel::MOModel* LoadCastUfoLight();

// One dialogue line: the clip on a figure slot, then the speaker's portrait and the text.
struct CastLine {
    int32_t figure;
    const char* clip;
    int32_t speaker;
    const char16_t* key;
};

// Line `index` of the table on the figure slots, the presenter finishing after the first line; false past the table.
bool PlayCastLine(const CastLine* lines, int32_t count, int32_t index, kel::MOModel* const* figures, BriefMenu& menu);
template <std::size_t N>
bool PlayCastLine(const CastLine (&lines)[N], int32_t index, kel::MOModel* const* figures, BriefMenu& menu)
{
    return PlayCastLine(lines, static_cast<int32_t>(N), index, figures, menu);
}

// Scale 0.001 on all three axes (the update then neither advances nor draws an actor) and back to 1.
void HideFigure(kel::MOModel* model);
void ShowFigure(kel::MOModel* model);
// The tag's three scale values.
void ScaleFromTag(kel::MOModel* model, const kel::MOTag* tag);
bool TagEnabled(const kel::MOTag* tag);
bool Plays(const kel::MOModel* model);
// The animation clock of a stage model, 0 without one.
float StageTime(const kel::MOModel* stage);
// The selected clip's name, "" without one.
const char* SelectedClip(const kel::MOModel* model);
// The current frame of the selected clip, 0 without one.
int32_t ClipFrame(const kel::MOModel* model);
// Seconds per frame of the device.
float FrameTime();
// A waiting gesture when the figure does not play: r = RandomInt(0, 10) picks the first clip up to firstUpTo, the
// second up to secondUpTo, else the third.
void PlayWaitingGesture(kel::MOModel* figure, const char* first, int32_t firstUpTo, const char* second,
                        int32_t secondUpTo, const char* third);
// The model's matrix becomes a copy of another's; nothing when either is missing.
void CopyPlacement(kel::MOModel* model, const kel::MOModel* from);

} // namespace vdr
