// The last chapter's cutscene cast: loading figures and props, hiding and sizing them, null-safe clip reads.
#include "story/CutsceneCast.h"

#include "core/DeviceManager.h"
#include "core/Math.h"
#include "resource/ContentManager.h"
#include "resource/MOAnimation.h"
#include "resource/MOModel.h"
#include "resource/MOTag.h"
#include "story/CutsceneActors.h"
#include "story/HubLocations.h"
#include "story/PlayerAvatar.h"
#include "ui/BriefMenu.h"

#include <string>

namespace vdr {

namespace {

// Undoes what an earlier scene may have left on the model, such as the 0.001 scale from
// HideFigure(). The model must not be null.
void Forwards(kel::MOModel* model)
{
    model->scale = {1.0f, 1.0f, 1.0f};
    model->reverse = false;
}

} // namespace

// Returns null when the model cannot be loaded, before any clip is read. No clip is started, so
// the caller has to choose the first one.
kel::MOModel* LoadCastFigure(const char* model, const char* prefix, std::initializer_list<const char*> clips)
{
    kel::ContentManager& content = kel::ContentManager::instance();
    kel::MOModel* figure = content.LoadModel(model);
    if (!figure)
        return nullptr;
    // Clip files are found by name alone: the prefix "npc_cook" and the clip "walk" give
    // "store/models/animation/npc_cook_walk.mobsa".
    for (const char* clip : clips)
        figure->AddAnimation(content.LoadAnimation(std::string("store/models/animation/") + prefix + "_" + clip + ".mobsa"));
    Forwards(figure);
    return figure;
}

// Builds the same file names from an NpcModel record, so a change to the naming scheme has to be
// made in both overloads.
kel::MOModel* LoadCastFigure(const NpcModel& npc)
{
    kel::ContentManager& content = kel::ContentManager::instance();
    kel::MOModel* figure = content.LoadModel(npc.model);
    if (!figure)
        return nullptr;
    for (const char* clip : npc.clips)
        figure->AddAnimation(
            content.LoadAnimation(std::string("store/models/animation/") + npc.prefix + "_" + clip + ".mobsa"));
    Forwards(figure);
    return figure;
}

void LoadCastAvatar(kel::MOModel*& slot)
{
    LoadPlayerAvatar(slot, false, false);
    // The avatar may be missing after the load, and Forwards() does not check for that.
    if (slot)
        Forwards(slot);
}

// Works on an instance of the loaded model, so clips and scale are set on the prop and not on its
// source. Unlike LoadCastFigure(), it takes full clip paths and no prefix.
kel::MOModel* LoadCastProp(const char* model, std::initializer_list<const char*> clips)
{
    kel::ContentManager& content = kel::ContentManager::instance();
    kel::MOModel* source = content.LoadModel(model);
    if (!source)
        return nullptr;
    kel::MOModel* prop = source->CreateInstance();
    if (!prop)
        return nullptr;
    for (const char* clip : clips)
        prop->AddAnimation(content.LoadAnimation(clip));
    return prop;
}

// Hands the clip name on as it is, without the change to "idle" that PlayNpcAnimation() makes for
// a clip the actor lacks.
void PlayProp(kel::MOModel* model, const char* clip, bool loop)
{
    if (!model)
        return;
    model->SetAnimation(clip);
    model->playing = true;
    model->looping = loop ? 1 : 0;
}

kel::MOModel* LoadCastHelper(const char* clip, bool loop)
{
    kel::MOModel* helper = LoadCastProp("store/models/npc_helper_1.mob",
                                        {"store/models/animation/npc_helper_1_sorrow.mobsa",
                                         "store/models/animation/npc_helper_1_walk.mobsa",
                                         "store/models/animation/npc_helper_1_idle_2.mobsa",
                                         "store/models/animation/npc_helper_1_idle.mobsa",
                                         "store/models/animation/npc_helper_1_happy.mobsa"});
    // A helper that failed to load passes through here as null and is returned as null.
    PlayProp(helper, clip, loop);
    return helper;
}

kel::MOModel* LoadCastUfo()
{
    kel::MOModel* ufo = LoadCastProp("store/models/ufo.mob", {"store/models/animation/ufo_idle.mobva"});
    PlayProp(ufo, "idle", true);
    return ufo;
}

kel::MOModel* LoadCastUfoGlow()
{
    kel::MOModel* glow = LoadCastProp("store/models/ufo_glow.mob", {"store/models/animation/ufo_glow_idle.mobva"});
    PlayProp(glow, "idle", true);
    return glow;
}

kel::MOModel* LoadCastUfoLight()
{
    kel::MOModel* light =
        LoadCastProp("store/models/ufo_light.mob",
                     {"store/models/animation/ufo_light_drop.mobva", "store/models/animation/ufo_light_in.mobva",
                      "store/models/animation/ufo_light_in_base.mobva", "store/models/animation/ufo_light_out.mobva",
                      "store/models/animation/ufo_light_out_base.mobva",
                      "store/models/animation/ufo_light_steal.mobva"});
    // The light is returned without a clip started, unlike the ufo and its glow; the caller picks
    // one of the six with PlayProp().
    if (light)
        light->looping = 0;
    return light;
}

// Returns false for an index outside the table, so a caller can count up until the lines run out:
// with a count of 3, index 2 still plays and index 3 ends the talk.
bool PlayCastLine(const CastLine* lines, int32_t count, int32_t index, kel::MOModel* const* figures, BriefMenu& menu)
{
    if (index < 0 || index >= count)
        return false;
    const CastLine& line = lines[index];
    // line.figure must be a valid index into figures, as it is not checked. The entry itself may
    // be null; the text is then still shown.
    PlayNpcAnimation(figures[line.figure], line.clip);
    menu.SetText(line.speaker, line.key);
    if (index == 0)
        menu.Finish(true);
    return true;
}

// Hides by shrinking to a thousandth, so the model keeps its transform and its clip while it is
// out of sight.
void HideFigure(kel::MOModel* model)
{
    if (model)
        model->scale = {0.001f, 0.001f, 0.001f};
}

// Goes back to full size and not to the size before hiding, so a scale taken from a tag has to be
// applied again.
void ShowFigure(kel::MOModel* model)
{
    if (model)
        model->scale = {1.0f, 1.0f, 1.0f};
}

void ScaleFromTag(kel::MOModel* model, const kel::MOTag* tag)
{
    if (model && tag)
        model->scale = tag->scale;
}

// A missing tag counts as switched off.
bool TagEnabled(const kel::MOTag* tag)
{
    return tag && tag->enabled;
}

// A missing model counts as not playing, so a scene waiting for a clip to end moves on instead of
// waiting forever.
bool Plays(const kel::MOModel* model)
{
    return model && model->playing;
}

// A missing stage stays at 0, so a step waiting for a later time is not reached through it.
float StageTime(const kel::MOModel* stage)
{
    return stage ? stage->animationClock : 0.0f;
}

// The text belongs to the animation, so it should be compared at once and not kept. With no model
// or no clip it is empty, never null.
const char* SelectedClip(const kel::MOModel* model)
{
    return model && model->currentAnimation ? model->currentAnimation->name.c_str() : "";
}

// A result of 0 can mean no clip as well as frame 0; SelectedClip() tells the two apart.
int32_t ClipFrame(const kel::MOModel* model)
{
    return model && model->currentAnimation ? model->currentFrame : 0;
}

float FrameTime()
{
    return kel::DeviceManager::instance().getFrameTime();
}

// Both limits are inclusive and count on a draw from 0 to 10. With 5 and 7, 0 to 5 gives the first
// clip, 6 and 7 the second, and 8 to 10 the third. A second limit not above the first shuts the
// second clip out.
void PlayWaitingGesture(kel::MOModel* figure, const char* first, int32_t firstUpTo, const char* second,
                        int32_t secondUpTo, const char* third)
{
    if (!figure || figure->playing)
        return;
    const int32_t r = kel::RandomInt(0, 10);
    PlayNpcAnimation(figure, r <= firstUpTo ? first : r <= secondUpTo ? second : third);
}

// Copies the transform as it is now and leaves scale and clip alone, so a model meant to follow
// another needs this call every frame.
void CopyPlacement(kel::MOModel* model, const kel::MOModel* from)
{
    if (model && from)
        kel::MatrixCopy4x4(model->transform, from->transform);
}

} // namespace vdr
