// Cutscenes 4 and 4_5: the player brings the trader his order, then tells the grandparents at the grand farm.
#include "story/SceneGameBrief.h"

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

constexpr float kTenthTurn = 0.31415927f; // pi / 10

kel::ContentManager& Content()
{
    return kel::ContentManager::instance();
}

float StageTime(const kel::MOModel* stage)
{
    return stage ? stage->animationClock : 0.0f;
}

bool Plays(const kel::MOModel* model)
{
    // A missing model counts as not playing, so without the stage model the dialogue begins at
    // once.
    return model && model->playing;
}

void SetScale(kel::MOModel* model, float s)
{
    if (model)
        model->scale = {s, s, s};
}

// The avatar into its slot: the shared model, whole and facing forwards whatever a scene before did with it.
void LoadAvatarInto(kel::MOModel*& slot)
{
    // Kept so that a different model put into the slot by the load can take over the old one's
    // transform.
    kel::MOModel* before = slot;
    LoadPlayerAvatar(slot, false, false);
    if (!slot)
        return;
    SetScale(slot, 1.0f);
    slot->reverse = false;
    // If the slot still holds the same model, its transform is already in place; if it was empty
    // before, there is nothing to copy.
    if (before && before != slot)
        kel::MatrixCopy4x4(slot->transform, before->transform);
}

// A figure's waiting gesture by a draw of its own: mostly idle, now and then its habit, else a word.
void Gesture(kel::MOModel* actor, const char* habit)
{
    if (!actor || actor->playing)
        return;
    const int r = kel::RandomInt(0, 10);
    // A figure without the habit (the child has no "relief") idles instead.
    const char* clip = r < 6 ? "idle" : r < 8 ? (actor->HasAnimation(habit) ? habit : "idle") : "talk_2";
    PlayNpcAnimation(actor, clip);
}

} // namespace

void SceneGameBrief::loadCutscene4()
{
    if (loadStageModel(0, "cut_scene_4"))
        startStageModel(0);
    // In this scene the player is in slot 1 and the trader in slot 0, whereas cutscene 4_5 keeps
    // the player in slot 2.
    if (hub)
        LoadAvatarInto(hub->actors[1]);
}

void SceneGameBrief::cutscene4()
{
    if (!hub || !briefMenu)
        return;
    kel::MOModel* trader = hub->actors[0];
    kel::MOModel* player = hub->actors[1];

    if (stageIndex == 0)
        briefMenu->SetBriefMode(true);
    placeFootprints(trader, hub->npcTrailTexture, &footprintStates[0]);
    placeFootprints(player, hub->npcTrailTexture, &footprintStates[1]);
    if (stageIndex != 0 && stageIndex != 1)
        return;

    if (Plays(stageModels[0])) {
        const float t = StageTime(stageModels[0]);
        kel::MOTag* eye = stageTag(0, "tag_cam_4");
        kel::MOTag* target = stageTag(0, "tag_cam_target_4");
        if (eye && target)
            setCameraFromTags(eye, target);
        glueToStageTag(trader, 0, "tag_npc_trader");
        glueToStageTag(player, 0, "tag_npc_boy");
        // "gape" is asked for only in this window; afterwards the idle call at the end of the
        // method takes over once the clip has ended.
        if (t > 6.0f && t < 7.5f)
            PlayNpcAnimation(trader, "gape");
        PlayNpcAnimation(player, t < 13.0f ? "walk" : "idle");
    } else {
        if (player)
            TurnNpcTowards(trader, GetMatrixPosition(player->transform), false, kTenthTurn, 1.5f);
        // A close report waits in the presenter until the player's clip has ended.
        if (lineIndex == 0 || (!Plays(player) && briefMenu->TakeClosed())) {
            // The player's line shows at lineIndex 0, the trader's answer at 1, and 2 closes the
            // dialogue and leaves lineIndex at 3. The test for the player's ended clip works only
            // ahead of the idle calls at the end of the method, which set him playing again.
            switch (lineIndex) {
            case 0:
                PlayNpcAnimation(player, "talk_1");
                briefMenu->SetText(SPEAKER_PLAYER, u"$cut_scene_4_text_1");
                briefMenu->Finish(true);
                break;
            case 1:
                PlayNpcAnimation(trader, "talk_1");
                briefMenu->SetText(SPEAKER_TRADER, u"$cut_scene_4_text_2");
                break;
            case 2:
                PlayNpcAnimation(player, "idle");
                briefMenu->Finish(false);
                briefMenu->SetBriefMode(false);
                stageIndex = 1;
                break;
            default:
                // Reached when one more close report comes after the closing row, at lineIndex 3.
                // It lifts stageIndex from 1 to 2, so the test below ends the scene in this same
                // frame.
                ++stageIndex;
                lineIndex = 0;
                break;
            }
            ++lineIndex;
        }
    }

    // It ends once the player's last idle is over, without waiting for the bars.
    if ((lineIndex >= 3 && !Plays(player)) || stageIndex >= 2) {
        setStatus(GAME_STATUS_START_GAME_AFTER_CUT_SCENE);
        return;
    }
    PlayNpcAnimationIfIdle(trader, "idle");
    // Has to stay after the end test: an idle started before it would keep the player playing, and
    // the scene would not end.
    PlayNpcAnimationIfIdle(player, "idle");
}

void SceneGameBrief::loadCutscene4_5()
{
    if (!hub)
        return;
    if (loadStageModel(0, "cut_scene_4_5"))
        startStageModel(0);

    // The old cow is freed before the slot is filled; a failed load leaves the slot null, which
    // the code below allows for.
    delete hub->props[0];
    hub->props[0] = Content().LoadModelInstance("store/models/cow.mob");
    if (kel::MOModel* cow = hub->props[0]) {
        for (const char* clip : {"idle", "eat", "fear"})
            cow->AddAnimation(Content().LoadAnimation(std::string("store/models/animation/cow_") + clip + ".mobsa"));
        cow->SetAnimation("idle");
        cow->playing = true;
        // Not looping, so that cutscene4_5() sees each clip end and can draw the next one.
        cow->looping = 0;
    }
    glueToStageTag(hub->props[0], 0, "tag_cow");

    LoadAvatarInto(hub->actors[2]);

    smokeTubeModel = Content().LoadModel("store/models/smoke_tube");
    if (smokeTubeModel) {
        smokeTubeModel->AddAnimation(Content().LoadAnimation("store/models/animation/smoke_tube"));
        smokeTubeModel->SetAnimation("process");
        smokeTubeModel->playing = true;
        // Looping, as cutscene4_5() does not touch the smoke again; it also keeps the place given
        // to it here.
        smokeTubeModel->looping = 1;
        glueToStageTag(smokeTubeModel, 0, "tag_tube_smoke");
    }
}

void SceneGameBrief::cutscene4_5()
{
    if (!hub || !briefMenu)
        return;
    kel::MOModel* granddad = hub->actors[0];
    kel::MOModel* grandma = hub->actors[1];
    kel::MOModel* player = hub->actors[2];
    kel::MOModel* cow = hub->props[0];

    if (stageIndex == 0) {
        briefMenu->SetBriefMode(true);
        stageIndex = 1;
        // The stage steps from key frame to key frame.
        if (stageModels[0] && stageModels[0]->currentAnimation)
            stageModels[0]->currentAnimation->interpolate = false;
    }

    if (cow && !cow->playing) {
        cow->SetAnimation(kel::RandomInt(0, 10) > 5 ? "eat" : "idle");
        cow->playing = true;
    }
    placeFootprints(player, hub->npcTrailTexture, &footprintStates[0]);

    if (Plays(stageModels[0])) {
        kel::MOTag* eye = stageTag(0, "tag_cam_4_5");
        kel::MOTag* target = stageTag(0, "tag_cam_target_4_5");
        if (eye && target)
            setCameraFromTags(eye, target);
        SetScale(granddad, 1.0f);
        SetScale(grandma, 1.0f);
        SetScale(player, 1.0f);
        glueToStageTag(granddad, 0, "tag_npc_grandpa");
        glueToStageTag(grandma, 0, "tag_npc_grandma");
        glueToStageTag(player, 0, "tag_npc_boy");
        glueToStageTag(hub->carModel, 0, "tag_car_2");
        glueToStageTag(cow, 0, "tag_cow");
        // Has to come before the idle calls, which would fill grandma's pause and leave this draw
        // no chance. A 2 out of 1 to 3 gives "glasses"; with a 1 or 3 she goes on to "idle".
        if (grandma && !grandma->playing && kel::RandomInt(1, 3) == 2)
            PlayNpcAnimation(grandma, "glasses");
        PlayNpcAnimationIfIdle(granddad, "idle");
        PlayNpcAnimationIfIdle(grandma, "idle");
        if (StageTime(stageModels[0]) < 7.5f) {
            PlayNpcAnimation(player, "walk");
            playLoopSound("sfx_walk_earth", 0.3f);
        } else {
            PlayNpcAnimation(player, "idle");
        }
        // While the stage plays nothing below runs: no close report is taken, no line is shown and
        // the end is not tested.
        return;
    }

    // After the closing row no close report is taken, so line 0 cannot come back while the bars slide out.
    if (stageIndex < 3 && (briefMenu->TakeClosed() || lineIndex == 0)) {
        // The rows hold the actors' pointers, which are known only at run time, so the table is
        // built here and not as a file constant.
        struct Line {
            kel::MOModel* actor;
            int32_t speaker;
            const char16_t* key;
        };
        // The size must match both tests below: lineIndex 0 to 4 shows a row, and 5 closes the
        // dialogue.
        const Line lines[5] = {{player, SPEAKER_PLAYER, u"$cut_scene_4_5_text_1"},
                               {grandma, SPEAKER_GRANDMA, u"$cut_scene_4_5_text_2"},
                               {player, SPEAKER_PLAYER, u"$cut_scene_4_5_text_3"},
                               {granddad, SPEAKER_GRANDDAD, u"$cut_scene_4_5_text_4"},
                               {grandma, SPEAKER_GRANDMA, u"$cut_scene_4_5_text_5"}};
        if (lineIndex < 5) {
            PlayNpcAnimation(lines[lineIndex].actor, "talk_1");
            briefMenu->SetText(lines[lineIndex].speaker, lines[lineIndex].key);
            if (lineIndex == 0)
                briefMenu->Finish(true);
        } else if (lineIndex == 5) {
            PlayNpcAnimation(grandma, "idle");
            briefMenu->Finish(false);
            briefMenu->SetBriefMode(false);
            stageIndex = 2;
        } else {
            // After the closing row lineIndex is 6, so a further close report ends up here.
            // stageIndex goes to 3, which shuts the outer test for good, and lineIndex is left at
            // 1 by the increment below.
            ++stageIndex;
            lineIndex = 0;
        }
        ++lineIndex;
    }
    // The bars still slide out after the closing row. The status changes only when they have gone;
    // until then the figures go on with their gestures.
    if (briefMenu->letterboxState == LETTERBOX_NONE) {
        setStatus(GAME_STATUS_START_GAME_AFTER_CUT_SCENE);
        return;
    }
    // Only a figure at rest gets a new clip, so the "talk_1" started for a line runs to its end.
    Gesture(granddad, "scratch");
    Gesture(grandma, "glasses");
    Gesture(player, "relief");
}

} // namespace vdr
