// The middle cutscenes' shared loading of figures and props, stage clocks and dialogue rows.
#include "story/CutsceneMiddle.h"

#include "resource/ContentManager.h"
#include "resource/MOModel.h"
#include "story/CutsceneActors.h"
#include "story/CutsceneCast.h"
#include "ui/BriefMenu.h"

namespace vdr::middle {

// The figures load as the last chapter's cast does.
kel::MOModel* LoadFigure(const char* model, const char* prefix, std::initializer_list<const char*> clips)
{
    return LoadCastFigure(model, prefix, clips);
}

void LoadAvatar(kel::MOModel*& slot)
{
    LoadCastAvatar(slot);
}

// Unlike LoadFigure, each call gives a separate instance, so clip and placement can be changed
// without touching another user of the same model. A missing model returns before any clip file is
// loaded.
kel::MOModel* LoadProp(const char* model, std::initializer_list<const char*> animations)
{
    kel::ContentManager& content = kel::ContentManager::instance();
    kel::MOModel* prop = content.LoadModelInstance(model);
    if (!prop)
        return nullptr;
    for (const char* animation : animations)
        prop->AddAnimation(content.LoadAnimation(animation));
    return prop;
}

void StartClip(kel::MOModel* model, const char* clip, bool loop)
{
    if (!model)
        return;
    model->SetAnimation(clip);
    model->playing = true;
    model->looping = loop ? 1 : 0;
    // Comes after the selection so that it acts on the new clip; asking for the clip that is
    // already running starts it over.
    kel::RewindAnimation(model);
}

float FrameTime()
{
    // The vdr:: is essential: the bare name would find this very function and recurse without end.
    // The same holds for StageTime below.
    return vdr::FrameTime();
}

float StageTime(const kel::MOModel* stage)
{
    return vdr::StageTime(stage);
}

bool StagePlays(const kel::MOModel* stage)
{
    return stage && stage->playing;
}

bool RunRow(const Row* rows, int32_t count, int32_t index, kel::MOModel* const* actors, BriefMenu& menu)
{
    if (index < 0 || index >= count)
        return false;
    const Row& row = rows[index];
    // The slot test comes before the array access, as -1 means no figure. There is no upper check:
    // a row must name a slot that the caller's array really has.
    if (row.figure >= 0 && row.clip)
        PlayNpcAnimation(actors[row.figure], row.clip);
    if (row.figure2 >= 0 && row.clip2)
        PlayNpcAnimation(actors[row.figure2], row.clip2);
    if (row.speaker != 0 && row.key)
        menu.SetText(row.speaker, row.key);
    if (row.finish == 1)
        menu.Finish(true);
    if (row.finish == 2) {
        menu.Finish(false);
        menu.SetBriefMode(false);
    }
    // True even for a row whose parts were all empty; only an index outside the table gives false.
    return true;
}

} // namespace vdr::middle
