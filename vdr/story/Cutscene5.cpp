// Cutscenes 5 and 6: the player meets the mayor, then the chef, in the town.
#include "story/SceneGameBrief.h"

#include "core/Math.h"
#include "resource/MOModel.h"
#include "sound/Sound.h"
#include "story/CutsceneActors.h"
#include "story/CutsceneMiddle.h"
#include "story/HubLocations.h"
#include "ui/BriefMenu.h"

namespace vdr {

namespace {

// Actor slots: the player 0, the mayor (5) or the chef (6) 1.
const middle::Row kRows5[] = {
    {1, "talk_1", -1, nullptr, SPEAKER_MAYOR, u"$cut_scene_5_text_1", 1},
    {0, "talk_1", -1, nullptr, SPEAKER_PLAYER, u"$cut_scene_5_text_2", 0},
    {1, "talk_2", -1, nullptr, SPEAKER_MAYOR, u"$cut_scene_5_text_3", 0},
    {0, "idle", -1, nullptr, SPEAKER_NONE, nullptr, 2},
};
// cutscene6() passes the number of these rows to RunRow() as a plain 3, so a row added or removed
// here needs that number changed with it.
const middle::Row kRows6[] = {
    {1, "talk_1", -1, nullptr, SPEAKER_CHEF, u"$cut_scene_6_text_1", 1},
    {0, "talk_1", -1, nullptr, SPEAKER_PLAYER, u"$cut_scene_6_text_2", 0},
    {0, "idle", -1, nullptr, SPEAKER_NONE, nullptr, 2},
};

// Starts a new gesture only once the figure's last clip has ended, so it can be called every frame
// without cutting off a talk clip or an earlier gesture. A missing figure is skipped.
void Gesture(kel::MOModel* figure, const char* six, const char* eight)
{
    if (!figure || figure->playing)
        return;
    // One draw decides between three clips: 3 gives "idle", 7 gives the clip passed as six, and 9
    // gives the one passed as eight.
    const int32_t r = kel::RandomInt(0, 10);
    PlayNpcAnimation(figure, r <= 5 ? "idle" : r <= 7 ? six : eight);
}

// The list has to hold every clip that cutscene5() asks of the mayor, because PlayNpcAnimation()
// plays "idle" in place of one the figure lacks.
void LoadMayor(kel::MOModel*& slot)
{
    slot = middle::LoadFigure("store/models/npc_mayor.mob", "npc_mayor", {"idle", "look", "talk_1", "talk_2", "walk"});
}

void LoadChef(kel::MOModel*& slot)
{
    slot = middle::LoadFigure("store/models/npc_cook.mob", "npc_cook", {"idle", "talk_1", "talk_2", "talk_3", "walk"});
}

} // namespace

// Both stage models are loaded here but only the first is started; cutscene5() starts the second
// when the first has stopped playing. Slot 0 must be the player and slot 1 the mayor, as kRows5
// and cutscene5() address them by these numbers.
void SceneGameBrief::loadCutscene5()
{
    if (!hub)
        return;
    loadStageModel(0, "cut_scene_5");
    loadStageModel(1, "cut_scene_5");
    startStageModel(0);
    middle::LoadAvatar(hub->actors[0]);
    LoadMayor(hub->actors[1]);
}

// Runs once per frame as a small state machine on stageIndex: 0 follows the first stage model, 1
// follows the second and then runs the dialogue, and 2 matches no block, which leaves only the
// footprints and the closing check.
void SceneGameBrief::cutscene5()
{
    if (!hub || !briefMenu)
        return;
    BriefMenu& menu = *briefMenu;
    kel::MOModel* const player = hub->actors[0];
    kel::MOModel* const mayor = hub->actors[1];

    if (stageIndex == 0)
        menu.SetBriefMode(true);
    placeFootprints(player, hub->npcTrailTexture, &footprintStates[0]);
    placeFootprints(mayor, hub->npcTrailTexture, &footprintStates[1]);

    // The camera and both figures take their places from the same stage model k, so they stay in
    // step with each other.
    auto follow = [&](int32_t k) {
        setCameraFromTags(stageTag(k, "tag_cam_5"), stageTag(k, "tag_cam_target_5"));
        glueToStageTag(player, k, "tag_npc_boy");
        glueToStageTag(mayor, k, "tag_npc_mayor");
    };

    if (stageIndex == 0) {
        if (middle::StagePlays(stageModels[0])) {
            follow(0);
            playLoopSound("sfx_stone_walk", 0.5f);
            PlayNpcAnimation(player, "walk");
            PlayNpcAnimation(mayor, "idle");
        } else {
            // The test for stage 1 below is a separate if, not an else, so the second stage is
            // already handled in this same frame.
            stageIndex = 1;
            startStageModel(1);
        }
    }

    if (stageIndex == 1) {
        if (middle::StagePlays(stageModels[1])) {
            // The two figures stop at different times on this clock. At t = 2.0 the player already
            // stands idle, while the mayor walks on until 3.2.
            const float t = middle::StageTime(stageModels[1]);
            follow(1);
            // The steps stop with the figures, however long their files are.
            if (t < 1.5f) {
                playLoopSound("sfx_stone_run", 0.5f);
                PlayNpcAnimation(player, "run");
            } else {
                PlayNpcAnimation(player, "idle");
                sounds["sfx_stone_run"]->Stop();
            }
            if (t < 3.2f) {
                PlayNpcAnimation(mayor, "walk");
                playLoopSound("sfx_stone_run2", 0.5f);
            } else {
                sounds["sfx_stone_run2"]->Stop();
                PlayNpcAnimation(mayor, "idle");
            }
            // Gives the mayor half a frame time of extra animation during this stage, for example
            // 0.01 on a frame of 0.02.
            if (mayor)
                mayor->Update(middle::FrameTime() / 2.0f);
        } else {
            // The first row has no earlier text to wait for, so lineIndex 0 lets it through; each
            // later row waits until the menu reports a close.
            if (menu.TakeClosed() || lineIndex == 0) {
                // The index moves on before the row runs, so the lineIndex == 0 case opens the
                // dialogue only once.
                const int32_t row = lineIndex++;
                if (!middle::RunRow(kRows5, 4, row, hub->actors, menu)) {
                    stageIndex = 2;
                    // Going back to 0 does not replay the first row, because stageIndex has left 1
                    // in the same step.
                    lineIndex = 0;
                }
            }
            Gesture(player, "relief", "talk_2");
            Gesture(mayor, "look", "talk_2");
        }
    }

    endWhenLetterboxGone();
}

void SceneGameBrief::loadCutscene6()
{
    if (!hub)
        return;
    loadStageModel(0, "cut_scene_6");
    startStageModel(0);
    middle::LoadAvatar(hub->actors[0]);
    LoadChef(hub->actors[1]);
}

void SceneGameBrief::cutscene6()
{
    if (!hub || !briefMenu)
        return;
    BriefMenu& menu = *briefMenu;
    kel::MOModel* const player = hub->actors[0];
    kel::MOModel* const chef = hub->actors[1];

    // Stage 0 lasts no frame of its own: it switches brief mode on once and falls through to the
    // block for stage 1.
    if (stageIndex == 0) {
        stageIndex = 1;
        menu.SetBriefMode(true);
    }
    placeFootprints(player, hub->npcTrailTexture, &footprintStates[0]);
    placeFootprints(chef, hub->npcTrailTexture, &footprintStates[1]);

    if (stageIndex == 1) {
        if (middle::StagePlays(stageModels[0])) {
            const float t = middle::StageTime(stageModels[0]);
            setCameraFromTags(stageTag(0, "tag_cam_6"), stageTag(0, "tag_cam_target_6"));
            glueToStageTag(player, 0, "tag_npc_boy");
            glueToStageTag(chef, 0, "tag_npc_cook");
            // The player stops at 2.95 and the chef at 4.4, so at t = 3.5 only the chef still
            // walks. Past its limit a step sound is no longer started again.
            if (t < 2.95f) {
                playLoopSound("sfx_stone_run2", 0.5f);
                PlayNpcAnimation(player, "run");
            } else {
                PlayNpcAnimation(player, "idle");
            }
            if (t < 4.4f) {
                PlayNpcAnimation(chef, "walk");
                playLoopSound("sfx_stone_walk", 0.5f);
            } else {
                PlayNpcAnimation(chef, "idle");
            }
        } else {
            if (menu.TakeClosed() || lineIndex == 0) {
                const int32_t row = lineIndex++;
                if (!middle::RunRow(kRows6, 3, row, hub->actors, menu)) {
                    menu.SetBriefMode(false);
                    stageIndex = 2;
                    lineIndex = 0;
                }
            }
            // Drawn every frame, used only by a figure that does not play.
            const int32_t r1 = kel::RandomInt(1, 10);
            // The second draw matters only when the first is 5 or less. For example, r1 = 3 with
            // r2 = 7 gives "hand", r1 = 3 with r2 = 2 gives "round", and r1 = 8 gives "idle"
            // whatever r2 is.
            const int32_t r2 = r1 <= 5 ? kel::RandomInt(1, 10) : 0;
            const int32_t r3 = kel::RandomInt(1, 10);
            if (player && !player->playing)
                PlayNpcAnimation(player, r1 > 5 ? "idle" : r2 > 5 ? "hand" : "round");
            if (chef && !chef->playing)
                PlayNpcAnimation(chef, r3 > 5 ? "idle" : "talk_1");
        }
    }

    endWhenLetterboxGone();
}

} // namespace vdr
