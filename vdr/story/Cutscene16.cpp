// Cutscene 16 (the trader digs in grandma's place while granddad looks on) and the intro (the adult with the photo).
#include "story/SceneGameBrief.h"

#include "core/Math.h"
#include "resource/ContentManager.h"
#include "resource/MOModel.h"
#include "resource/MOTag.h"
#include "story/CutsceneActors.h"
#include "story/HubLocations.h"
#include "ui/BriefMenu.h"

#include <string>

namespace vdr {

namespace {

constexpr float kHalfTurn = 3.1415927f;

kel::ContentManager& Content()
{
    return kel::ContentManager::instance();
}

bool Plays(const kel::MOModel* model)
{
    return model && model->playing;
}

void SetScale(kel::MOModel* model, float s)
{
    if (model)
        model->scale = {s, s, s};
}

// The prop's world matrix becomes the holder's tag times the holder's world matrix.
void HoldOnTag(kel::MOModel* prop, kel::MOModel* holder, const char* tagName, const kel::Matrix4f* turn = nullptr)
{
    if (!prop || !holder)
        return;
    kel::MOTag* tag = holder->GetTag(tagName);
    if (!tag)
        return;
    kel::Matrix4f local;
    if (turn)
        kel::MatrixMultiply4x4(local, *turn, tag->GetMatrix());
    else
        kel::MatrixCopy4x4(local, tag->GetMatrix());
    kel::MatrixMultiply4x4(prop->transform, local, holder->transform);
}

} // namespace

void SceneGameBrief::loadCutscene16()
{
    if (!hub)
        return;
    if (loadStageModel(0, "cut_scene_16"))
        startStageModel(0);
    // The trader takes grandma's slot, so she is not shown.
    kel::MOModel* trader = Content().LoadModel("store/models/npc_trader.mob");
    if (trader) {
        for (const char* clip : {"idle", "work_in", "work_1", "work_2", "dig"})
            trader->AddAnimation(
                Content().LoadAnimation(std::string("store/models/animation/npc_trader_") + clip + ".mobsa"));
        SetScale(trader, 1.0f);
        trader->reverse = false;
    }
    hub->actors[1] = trader;
    hub->shovelModel = Content().LoadModel("store/models/shovel.mob");
}

void SceneGameBrief::cutscene16()
{
    if (!hub || !briefMenu)
        return;
    kel::MOModel* granddad = hub->actors[0];
    kel::MOModel* trader = hub->actors[1];

    if (stageIndex == 0) {
        briefMenu->SetBriefMode(true);
        stageIndex = 1;
        PlayNpcAnimation(trader, "dig");
    }

    placeFootprints(granddad, hub->npcTrailTexture, &footprintStates[0]);
    placeFootprints(trader, hub->npcTrailTexture, &footprintStates[1]);
    SetScale(granddad, 1.0f);
    SetScale(trader, 1.0f);
    HoldOnTag(hub->shovelModel, trader, "tag_shovel");
    if (stageIndex != 1) {
        endWhenLetterboxGone();
        return;
    }

    if (Plays(stageModels[0])) {
        const float t = stageModels[0]->animationClock;
        kel::MOTag* eye = stageTag(0, "tag_cam_16");
        kel::MOTag* target = stageTag(0, "tag_cam_target_16");
        if (eye && target)
            setCameraFromTags(eye, target);
        glueToStageTag(granddad, 0, "tag_npc_grandpa");
        glueToStageTag(trader, 0, "tag_npc_trader");
        PlayNpcAnimationIfIdle(granddad, "idle");
        if (t > 1.2f && t < 1.45f)
            PlayNpcAnimation(granddad, "scratch");
        PlayNpcAnimationIfIdle(trader, "dig");
        // Again after the glue, so the shovel stands in the hands where the trader is drawn this frame.
        HoldOnTag(hub->shovelModel, trader, "tag_shovel");
        endWhenLetterboxGone();
        return;
    }
    PlayNpcAnimation(granddad, "idle");
    briefMenu->SetBriefMode(false);
    stageIndex = 2;
    endWhenLetterboxGone();
}

void SceneGameBrief::loadCutsceneIntro()
{
    if (loadStageModel(0, "cut_scene_intro"))
        startStageModel(0);
}

void SceneGameBrief::cutsceneIntro()
{
    if (!hub || !briefMenu)
        return;
    kel::MOModel* avatar = hub->actors[0];

    if (stageIndex == 0) {
        briefMenu->SetBriefMode(true);
        stageIndex = 1;
    }

    // The photo lies in the avatar's hand, turned by half a turn.
    kel::Matrix4f halfTurn;
    kel::MatrixRotationZ(halfTurn, kHalfTurn);
    HoldOnTag(hub->photoModel, avatar, "tag_photo", &halfTurn);

    if (Plays(stageModels[0])) {
        kel::MOTag* eye = stageTag(0, "tag_cam_intro");
        kel::MOTag* target = stageTag(0, "tag_cam_target_intro");
        if (eye && target)
            setCameraFromTags(eye, target);
        glueToStageTag(avatar, 0, "tag_npc");
        PlayNpcAnimation(avatar, "sit");
        HoldOnTag(hub->photoModel, avatar, "tag_photo", &halfTurn);
        endWhenLetterboxGone();
        return;
    }

    // After the closing row no close report is taken, so line 0 cannot come back while the bars slide out.
    if (lineIndex < 3 && (lineIndex == 0 || briefMenu->TakeClosed())) {
        switch (lineIndex) {
        case 0:
            briefMenu->SetText(SPEAKER_PLAYER, u"$cutscene_intro_text_1");
            briefMenu->Finish(true);
            break;
        case 1: briefMenu->SetText(SPEAKER_PLAYER, u"$cutscene_intro_text_2"); break;
        default:
            briefMenu->Finish(false);
            briefMenu->SetBriefMode(false);
            break;
        }
        ++lineIndex;
    }
    PlayNpcAnimationIfIdle(avatar, "sit");
    endWhenLetterboxGone();
}

} // namespace vdr
