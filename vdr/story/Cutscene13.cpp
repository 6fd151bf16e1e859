// Cutscene 13: the alien asks for help while the looping second stage carries the UFO and the helper round the farm.
#include "story/SceneGameBrief.h"

#include "core/Math.h"
#include "resource/MOModel.h"
#include "resource/MOTag.h"
#include "sound/Sound.h"
#include "story/CutsceneActors.h"
#include "story/CutsceneCast.h"
#include "story/HubLocations.h"
#include "ui/BriefMenu.h"

#include <cstring>

namespace vdr {

namespace {

// Plays a scripted dialogue scene frame by frame, with stageIndex as the phase. The loader fills
// the stage, actor and prop slots; the frame method then lets stage 0 drive the camera, figures
// and car through its tags for as long as it plays. Once it stops, the line table is walked with
// lineIndex, one closed message at a time, while stage 1 carries the UFO and the helper. The enum
// values index both the local figures array and the table's first column, so their order has to
// match the slots of hub->actors.
enum Figure13 { GRANDDAD, GRANDMA, PLAYER, ALIEN };

// Lines 5, 6, 7, 9, 10 and 11 show another portrait than the gesturing figure's; the texts fit the portrait.
const CastLine kLines13[] = {
    {ALIEN, "talk_1", SPEAKER_ALIEN, u"$cut_scene_13_text_1"},     {PLAYER, "talk_1", SPEAKER_PLAYER, u"$cut_scene_13_text_2"},
    {GRANDDAD, "talk_2", SPEAKER_GRANDDAD, u"$cut_scene_13_text_3"}, {ALIEN, "talk_1", SPEAKER_ALIEN, u"$cut_scene_13_text_4"},
    {PLAYER, "talk_1", SPEAKER_PLAYER, u"$cut_scene_13_text_5"},   {GRANDDAD, "talk_1", SPEAKER_ALIEN, u"$cut_scene_13_text_6"},
    {ALIEN, "talk_2", SPEAKER_PLAYER, u"$cut_scene_13_text_7"},    {PLAYER, "talk_1", SPEAKER_GRANDDAD, u"$cut_scene_13_text_8"},
    {ALIEN, "talk_3", SPEAKER_ALIEN, u"$cut_scene_13_text_9"},     {ALIEN, "talk_3", SPEAKER_PLAYER, u"$cut_scene_13_text_10"},
    {PLAYER, "talk_3", SPEAKER_ALIEN, u"$cut_scene_13_text_11"},   {ALIEN, "talk_3", SPEAKER_PLAYER, u"$cut_scene_13_text_12"},
};

} // namespace

void SceneGameBrief::loadCutscene13()
{
    if (!hub)
        return;
    if (loadStageModel(0, "cut_scene_13"))
        startStageModel(0);
    // The second stage loops from the load to the end.
    if (loadStageModel(1, "cut_scene_13")) {
        // Started at load, not at the dialogue, because the UFO and the helper are already glued
        // to its tags while stage 0 still plays.
        startStageModel(1);
        stageModels[1]->looping = 1;
    }
    LoadCastAvatar(hub->actors[2]);
    hub->actors[3] = LoadCastFigure(kNpcAlien);
    // A prop slot is overwritten by the loaders, so the old model is deleted first; deleting a
    // null pointer does nothing.
    delete hub->props[0];
    hub->props[0] = LoadCastProp("store/models/ufo.mob", {});
    delete hub->props[1];
    hub->props[1] = LoadCastHelper("idle", true);
}

void SceneGameBrief::cutscene13()
{
    if (!hub || !briefMenu)
        return;
    kel::MOModel* figures[4] = {hub->actors[0], hub->actors[1], hub->actors[2], hub->actors[3]};
    kel::MOModel* ufo = hub->props[0];
    kel::MOModel* helper = hub->props[1];

    // No else follows, so the set-up frame goes straight on into phase 1 and already shows the
    // stage.
    if (stageIndex == 0) {
        briefMenu->SetBriefMode(true);
        stageIndex = 1;
    }
    for (int32_t slot = 0; slot < 3; ++slot)
        placeFootprints(hub->actors[slot], hub->npcTrailTexture, &footprintStates[slot]);
    playLoopSound("sfx_plate_stall", 0.2f);
    if (helper) {
        // Looping is cleared on each frame so that a clip can run out; the dropped playing flag is
        // what allows the next draw.
        helper->looping = 0;
        if (!helper->playing) {
            // A draw of 9 or 10 picks nothing: the flag alone, and a new draw once it has cleared.
            const int32_t r = kel::RandomInt(1, 10);
            // The bounds are cumulative: 1 and 2 give idle_2, 3 to 5 give idle, 6 to 8 give happy.
            if (r <= 2)
                helper->SetAnimation("idle_2");
            else if (r <= 5)
                helper->SetAnimation("idle");
            else if (r <= 8)
                helper->SetAnimation("happy");
            helper->playing = true;
        }
    }

    if (stageIndex == 1 && Plays(stageModels[0])) {
        setCameraFromTags(stageTag(0, "tag_cam_13"), stageTag(0, "tag_cam_target_13"));
        glueToStageTags(0, {{figures[GRANDDAD], "tag_npc_grandpa"},
                            {figures[GRANDMA], "tag_npc_grandma"},
                            {figures[ALIEN], "tag_npc_alien"},
                            {figures[PLAYER], "tag_npc_boy"}});
        ScaleFromTag(figures[PLAYER], stageTag(0, "tag_npc_boy"));
        glueToStageTag(hub->carModel, 0, "tag_car_3");
        glueToStageTags(1, {{ufo, "tag_ufo"}, {helper, "tag_npc_helper_1"}});
        PlayNpcAnimation(figures[GRANDDAD], "walk");
        playLoopSound("sfx_walk_earth", 1.0f);
        playLoopSound("sfx_run_earth", 1.0f);
        PlayNpcAnimation(figures[GRANDMA], "idle");
        PlayNpcAnimation(figures[PLAYER], "run");
        PlayNpcAnimation(figures[ALIEN], "idle");
    } else if (stageIndex == 1) {
        sounds["sfx_run_earth"]->Stop();
        sounds["sfx_walk_earth"]->Stop();
        // The second stage gets two thirds of the frame time here: a frame of 0.03 s moves it by
        // 0.02 s.
        if (stageModels[1])
            stageModels[1]->Update(FrameTime() / 1.5f);
        glueToStageTags(1, {{ufo, "tag_ufo"}, {helper, "tag_npc_helper_1"}});
        // The stage's walk and run give way to a gesture at once, even while they still play.
        kel::MOModel* granddad = figures[GRANDDAD];
        if (granddad && (std::strcmp(SelectedClip(granddad), "walk") == 0 || !granddad->playing)) {
            // A draw of 0 to 5 gives idle, 6 or 7 scratch, and 8 to 10 talk_2.
            const int32_t r = kel::RandomInt(0, 10);
            PlayNpcAnimation(granddad, r <= 5 ? "idle" : r <= 7 ? "scratch" : "talk_2");
        }
        kel::MOModel* player = figures[PLAYER];
        if (player && (std::strcmp(SelectedClip(player), "run") == 0 || !player->playing)) {
            const int32_t r = kel::RandomInt(0, 10);
            PlayNpcAnimation(player, r <= 5 ? "idle" : r <= 7 ? "relief" : "talk_2");
        }
        if (briefMenu->TakeClosed() || lineIndex == 0) {
            if (PlayCastLine(kLines13, lineIndex, figures, *briefMenu)) {
                ++lineIndex;
            } else {
                PlayNpcAnimation(figures[GRANDDAD], "idle");
                briefMenu->Finish(false);
                briefMenu->SetBriefMode(false);
                // Phase 2 matches neither branch above, so the figures are no longer driven by the
                // stage or the dialogue, and only the shared steps and the end check go on.
                stageIndex = 2;
            }
        }
        playNpcIdle(figures[GRANDMA], GIVER_GRANDMA);
        PlayNpcAnimationIfIdle(figures[ALIEN], "idle");
    }
    endWhenLetterboxGone();
}

} // namespace vdr
