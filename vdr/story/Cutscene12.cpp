// Cutscene 12: the alien and the sorrowing helper beside the landed UFO on the grand farm.
#include "story/SceneGameBrief.h"

#include "resource/MOModel.h"
#include "resource/MOTag.h"
#include "story/CutsceneActors.h"
#include "story/CutsceneCast.h"
#include "story/HubLocations.h"
#include "ui/BriefMenu.h"

namespace vdr {

namespace {

// Runs a short opening clip and then seven dialogue lines, with the cast placed on the tags of a
// single stage model. stageIndex 1 covers both: while the stage plays the figures are glued and
// idle, and once it stops lineIndex steps through the table and the closing. The enum gives the
// positions in the figures array that cutscene12 builds from the hub's actor slots, and the table
// names its gesturing figures by them.
enum Figure12 { GRANDDAD, GRANDMA, PLAYER, ALIEN };

// Line 6 keeps the player's portrait while the alien gestures.
const CastLine kLines12[] = {
    {GRANDDAD, "talk_1", SPEAKER_GRANDDAD, u"$cut_scene_12_text_1"}, {PLAYER, "talk_1", SPEAKER_PLAYER, u"$cut_scene_12_text_2"},
    {ALIEN, "talk_2", SPEAKER_ALIEN, u"$cut_scene_12_text_3"},       {GRANDDAD, "talk_1", SPEAKER_GRANDDAD, u"$cut_scene_12_text_4"},
    {PLAYER, "talk_1", SPEAKER_PLAYER, u"$cut_scene_12_text_5"},     {ALIEN, "talk_2", SPEAKER_ALIEN, u"$cut_scene_12_text_6"},
    {ALIEN, "talk_2", SPEAKER_PLAYER, u"$cut_scene_12_text_7"},
};

} // namespace

void SceneGameBrief::loadCutscene12()
{
    if (!hub)
        return;
    if (loadStageModel(0, "cut_scene_12"))
        startStageModel(0);
    LoadCastAvatar(hub->actors[2]);
    // The alien takes actor slot 3, which cutscene12 reads as figures[ALIEN].
    hub->actors[3] = LoadCastFigure(kNpcAlien);
    delete hub->props[0];
    hub->props[0] = LoadCastProp("store/models/ufo.mob", {});
    delete hub->props[1];
    hub->props[1] = LoadCastHelper("sorrow", true);
    delete groundUfoModel;
    groundUfoModel = LoadCastProp("store/models/ground_ufo.mob", {"store/models/animation/ground_ufo.mobva"});
    // The clip is selected here first, so that SetLastFrame has one to pose from.
    PlayProp(groundUfoModel, "process", false);
    // Landed before the scene begins: the last frame of its descent.
    if (groundUfoModel)
        groundUfoModel->SetLastFrame();
}

void SceneGameBrief::cutscene12()
{
    if (!hub || !briefMenu)
        return;
    kel::MOModel* figures[4] = {hub->actors[0], hub->actors[1], hub->actors[2], hub->actors[3]};
    kel::MOModel* ufo = hub->props[0];
    kel::MOModel* helper = hub->props[1];

    if (stageIndex == 0) {
        briefMenu->SetBriefMode(true);
        stageIndex = 1;
    }
    for (int32_t slot = 0; slot < 3; ++slot)
        placeFootprints(hub->actors[slot], hub->npcTrailTexture, &footprintStates[slot]);
    // "sorrow" again each time it ends, for the whole scene.
    if (helper) {
        // With looping at 0 the playing flag drops at the end of the clip, and the test below
        // relies on that.
        helper->looping = 0;
        if (!helper->playing) {
            helper->SetAnimation("sorrow");
            helper->playing = true;
        }
    }

    if (stageIndex == 1 && Plays(stageModels[0])) {
        setCameraFromTags(stageTag(0, "tag_cam_12"), stageTag(0, "tag_cam_target_12"));
        glueToStageTags(0, {{figures[GRANDDAD], "tag_npc_grandpa"},
                            {figures[GRANDMA], "tag_npc_grandma"},
                            {figures[PLAYER], "tag_npc_boy"},
                            {figures[ALIEN], "tag_npc_alien"}});
        ShowFigure(figures[PLAYER]);
        glueToStageTags(0, {{hub->carModel, "tag_car_3"}, {helper, "tag_npc_helper_1"}, {ufo, "tag_ufo"}});
        // Sized at 0.6 of the tag: a tag scale of 1.5 gives 0.9. It is worked out from the tag
        // each frame, so the factor does not build up.
        if (kel::MOTag* tag = stageTag(0, "tag_ufo"); tag && ufo)
            ufo->scale = {tag->scale.x * 0.6f, tag->scale.y * 0.6f, tag->scale.z * 0.6f};
        for (kel::MOModel* figure : figures)
            PlayNpcAnimation(figure, "idle");
    } else if (stageIndex == 1) {
        // Seven lines take lineIndex from 0 to 7. The close of the seventh runs the closing once
        // and leaves 8, so another close falls to the last branch instead of closing again.
        if (briefMenu->TakeClosed() || lineIndex == 0) {
            if (PlayCastLine(kLines12, lineIndex, figures, *briefMenu)) {
                ++lineIndex;
            } else if (lineIndex == 7) {
                PlayNpcAnimation(figures[GRANDDAD], "idle");
                briefMenu->Finish(false);
                briefMenu->SetBriefMode(false);
                ++lineIndex;
            } else {
                // A close report while the bars slide out ends the phase's steps.
                ++stageIndex;
                // Back at 0 the line test above would fire again; stageIndex, now 2, keeps this
                // block from being entered.
                lineIndex = 0;
            }
        }
        PlayWaitingGesture(figures[GRANDDAD], "idle", 5, "scratch", 7, "talk_2");
        PlayWaitingGesture(figures[GRANDMA], "idle", 5, "glasses", 7, "talk_2");
        PlayWaitingGesture(figures[PLAYER], "idle", 5, "relief", 7, "hand");
        PlayWaitingGesture(figures[ALIEN], "idle", 6, "tilt", 8, "fly");
    }
    endWhenLetterboxGone();
}

} // namespace vdr
