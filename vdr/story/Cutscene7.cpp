// Cutscenes 7 and 8: the mayor and the chef thank the player in the town; the elder greets the player in the village.
#include "story/SceneGameBrief.h"

#include "core/Math.h"
#include "resource/MOAnimation.h"
#include "resource/MOModel.h"
#include "story/CutsceneActors.h"
#include "story/CutsceneMiddle.h"
#include "story/HubLocations.h"
#include "ui/BriefMenu.h"

namespace vdr {

namespace {

// Cutscene 7's actor slots: the player 0, the chef 1, the mayor 2.
const middle::Row kRows7[] = {
    {2, "talk_1", -1, nullptr, SPEAKER_MAYOR, u"$cut_scene_7_text_1", 1},
    {1, "talk_1", -1, nullptr, SPEAKER_CHEF, u"$cut_scene_7_text_2", 0},
    {0, "idle", -1, nullptr, SPEAKER_NONE, nullptr, 2},
};
// Cutscene 8's actor slots: the player 0, the elder 1.
const middle::Row kRows8[] = {
    {1, "talk_1", -1, nullptr, SPEAKER_ELDER, u"$cut_scene_8_text_1", 1},
    {0, "talk_1", -1, nullptr, SPEAKER_PLAYER, u"$cut_scene_8_text_2", 0},
    {1, "talk_2", -1, nullptr, SPEAKER_ELDER, u"$cut_scene_8_text_3", 0},
    {0, "talk_1", -1, nullptr, SPEAKER_PLAYER, u"$cut_scene_8_text_4", 0},
    {0, "idle", -1, nullptr, SPEAKER_NONE, nullptr, 2},
};

// The figure's gesture by r from 0 to 10: 0-5 idle, 6-7 the second, 8-10 the third.
const char* Pick(const char* six, const char* eight)
{
    // Each call draws anew and knows nothing of the figure, so callers must first check that a new
    // clip is wanted; called unguarded every frame, it would keep changing the gesture.
    const int32_t r = kel::RandomInt(0, 10);
    return r <= 5 ? "idle" : r <= 7 ? six : eight;
}

// Compares the clip's name, whether or not the clip is still playing. The figure must not be null,
// so callers test it first; a figure with no clip selected gives false.
bool Selected(const kel::MOModel* figure, const char* clip)
{
    return figure->currentAnimation && figure->currentAnimation->name == clip;
}

} // namespace

// Only stage model 0 starts here; cutscene7() starts model 1 when the first camera move is over.
// The chef goes into slot 1 and the mayor into slot 2, the reverse of what their order on screen
// might suggest, and kRows7 depends on it.
void SceneGameBrief::loadCutscene7()
{
    if (!hub)
        return;
    loadStageModel(0, "cut_scene_7");
    loadStageModel(1, "cut_scene_7");
    startStageModel(0);
    middle::LoadAvatar(hub->actors[0]);
    hub->actors[1] =
        middle::LoadFigure("store/models/npc_cook.mob", "npc_cook", {"idle", "talk_1", "talk_2", "talk_3", "walk"});
    hub->actors[2] =
        middle::LoadFigure("store/models/npc_mayor.mob", "npc_mayor", {"idle", "look", "talk_1", "talk_2", "walk"});
}

// A state machine run once per frame. From stage 1 on, stageIndex is one ahead of the stage model
// it uses: 1 follows model 0, 2 follows model 1 along with the dialogue, and 3 matches no block.
void SceneGameBrief::cutscene7()
{
    if (!hub || !briefMenu)
        return;
    BriefMenu& menu = *briefMenu;
    kel::MOModel* const player = hub->actors[0];
    kel::MOModel* const chef = hub->actors[1];
    kel::MOModel* const mayor = hub->actors[2];

    // Leaves stage 0 at once, so brief mode is switched on a single time and the first camera move
    // is handled in the same frame.
    if (stageIndex == 0) {
        stageIndex = 1;
        menu.SetBriefMode(true);
    }
    placeFootprints(player, hub->npcTrailTexture, &footprintStates[0]);
    placeFootprints(chef, hub->npcTrailTexture, &footprintStates[1]);
    placeFootprints(mayor, hub->npcTrailTexture, &footprintStates[2]);

    auto follow = [&](int32_t k) {
        setCameraFromTags(stageTag(k, "tag_cam_7"), stageTag(k, "tag_cam_target_7"));
        glueToStageTag(player, k, "tag_npc_boy");
        glueToStageTag(chef, k, "tag_npc_cook");
        glueToStageTag(mayor, k, "tag_npc_mayor");
    };

    if (stageIndex == 1) {
        if (middle::StagePlays(stageModels[0])) {
            follow(0);
            PlayNpcAnimation(player, "idle");
            PlayNpcAnimation(chef, "idle");
            PlayNpcAnimation(mayor, "idle");
        } else {
            // The model has to be started before the block below runs, since that block follows
            // its tags in this same frame.
            startStageModel(1);
            stageIndex = 2;
        }
    }

    // The dialogue starts with the second camera move; the figures rest at its last pose once it has finished.
    if (stageIndex == 2) {
        follow(1);
        // Row 0 passes without a close report because no text has been shown yet. After it
        // lineIndex is at least 1, so each further row needs a report from the menu.
        if (menu.TakeClosed() || lineIndex == 0) {
            const int32_t row = lineIndex++;
            if (!middle::RunRow(kRows7, 3, row, hub->actors, menu)) {
                stageIndex = 3;
                lineIndex = 0;
            }
        }
        // The guard stands outside Pick(), so a gesture is drawn only when the player's last clip
        // has ended, and a talk clip is not cut short.
        if (player && !player->playing)
            PlayNpcAnimation(player, Pick("relief", "talk_2"));
        // The chef and the mayor get no random gestures. They fall back to "idle" only after the
        // talk clip of their row has run out.
        PlayNpcAnimationIfIdle(chef, "idle");
        PlayNpcAnimationIfIdle(mayor, "idle");
    }

    endWhenLetterboxGone();
}

// Two stage models are loaded and the first is started; cutscene8() starts the second. The elder
// must be in slot 1, where kRows8 and cutscene8() look for him.
void SceneGameBrief::loadCutscene8()
{
    if (!hub)
        return;
    loadStageModel(0, "cut_scene_8");
    loadStageModel(1, "cut_scene_8");
    startStageModel(0);
    middle::LoadAvatar(hub->actors[0]);
    hub->actors[1] =
        middle::LoadFigure("store/models/npc_elder.mob", "npc_elder", {"idle", "talk_1", "talk_2", "talk_3", "walk"});
}

// Run once per frame: stageIndex 0 follows the first stage model, 1 follows the second and then
// holds the dialogue, and 2 matches no block, so only the footprints and the closing check go on.
void SceneGameBrief::cutscene8()
{
    if (!hub || !briefMenu)
        return;
    BriefMenu& menu = *briefMenu;
    kel::MOModel* const player = hub->actors[0];
    kel::MOModel* const elder = hub->actors[1];
    const float dt = middle::FrameTime();

    if (stageIndex == 0)
        menu.SetBriefMode(true);
    placeFootprints(player, hub->npcTrailTexture, &footprintStates[0]);
    placeFootprints(elder, hub->npcTrailTexture, &footprintStates[1]);

    // Both stages: the player runs and the elder walks, each half a frame ahead of the scene's own advance.
    auto walkOn = [&](int32_t k) {
        setCameraFromTags(stageTag(k, "tag_cam_8"), stageTag(k, "tag_cam_target_8"));
        glueToStageTag(player, k, "tag_npc_boy");
        glueToStageTag(elder, k, "tag_npc_elder");
        if (player)
            player->Update(dt / 2.0f);
        if (elder)
            elder->Update(dt / 2.0f);
        // These clips are started with looping off, and the call on every frame is what keeps them
        // going: it sets playing again even if the update just above reached the clip's end.
        PlayNpcAnimation(player, "run");
        PlayNpcAnimation(elder, "walk");
        playLoopSound("sfx_walk_earth", 0.5f);
    };

    if (stageIndex == 0) {
        if (middle::StagePlays(stageModels[0])) {
            walkOn(0);
        } else {
            // Stage 1 is tested right after this, so the second walk begins in the same frame and
            // no frame passes without a stage.
            stageIndex = 1;
            startStageModel(1);
        }
    }

    if (stageIndex == 1) {
        if (middle::StagePlays(stageModels[1])) {
            walkOn(1);
            playLoopSound("sfx_run_earth", 0.5f);
        } else {
            // The stages' run and walk give way at once, even before they end.
            if (player && (Selected(player, "run") || !player->playing))
                PlayNpcAnimation(player, Pick("hand", "talk_2"));
            // On the first dialogue frame "walk" is still selected and is replaced though it
            // plays. From then on a gesture or talk clip is selected, so a new one is picked only
            // once that has ended.
            if (elder && (Selected(elder, "walk") || !elder->playing))
                PlayNpcAnimation(elder, Pick("talk_1", "talk_2"));
            if (menu.TakeClosed() || lineIndex == 0) {
                // Rows run after the gestures above, so a row that starts a talk clip has the last
                // word in its frame.
                const int32_t row = lineIndex++;
                if (!middle::RunRow(kRows8, 5, row, hub->actors, menu)) {
                    // Leaving stage 1 ends both the dialogue and the random gestures; the reset of
                    // lineIndex therefore cannot bring row 0 back.
                    stageIndex = 2;
                    lineIndex = 0;
                }
            }
        }
    }

    endWhenLetterboxGone();
}

} // namespace vdr
