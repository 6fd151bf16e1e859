// Cutscene 9: the confectioner runs about the village in grief until the player comes to help.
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

constexpr float kTurnThreshold = 0.314159274f;

// Actor slots: the player 0, the confectioner 1.
const middle::Row kRows[] = {
    {0, "talk_1", -1, nullptr, SPEAKER_PLAYER, u"$cut_scene_9_text_1", 1},
    {1, "talk_1", -1, nullptr, SPEAKER_CONFECTIONER, u"$cut_scene_9_text_2", 0},
    {0, "talk_2", -1, nullptr, SPEAKER_PLAYER, u"$cut_scene_9_text_3", 0},
    {1, "talk_1", -1, nullptr, SPEAKER_CONFECTIONER, u"$cut_scene_9_text_4", 0},
    {0, "idle", -1, nullptr, SPEAKER_NONE, nullptr, 2},
};

} // namespace

void SceneGameBrief::loadCutscene9()
{
    if (!hub)
        return;
    for (int32_t k = 0; k < 4; ++k)
        loadStageModel(k, "cut_scene_9");
    startStageModel(0);
    middle::LoadAvatar(hub->actors[0]);
    hub->actors[1] = middle::LoadFigure("store/models/npc_confect.mob", "npc_confect",
                                    {"idle", "stomp", "talk_1", "talk_2", "walk", "run", "round", "grief_start",
                                     "grief_finish", "grief_circle"});
}

void SceneGameBrief::cutscene9()
{
    if (!hub || !briefMenu)
        return;
    BriefMenu& menu = *briefMenu;
    kel::MOModel* const player = hub->actors[0];
    kel::MOModel* const confect = hub->actors[1];
    const float dt = middle::FrameTime();

    if (stageIndex == 0)
        menu.SetBriefMode(true);
    placeFootprints(player, hub->npcTrailTexture, &footprintStates[0]);
    placeFootprints(confect, hub->npcTrailTexture, &footprintStates[1]);

    // A run along stage model k; false once it has finished (the run's sound stopped).
    auto run = [&](int32_t k) {
        if (!middle::StagePlays(stageModels[k])) {
            sounds["sfx_run_earth"]->Stop();
            return false;
        }
        setCameraFromTags(stageTag(k, "tag_cam_9"), stageTag(k, "tag_cam_target_9"));
        glueToStageTag(player, k, "tag_npc_boy");
        glueToStageTag(confect, k, "tag_npc_confect");
        PlayNpcAnimation(confect, "run");
        playLoopSound("sfx_run_earth", 0.5f);
        return true;
    };
    // Grief, sped up: "grief_start" (started by the caller), then "grief_circle" and "grief_finish", once each.
    // True once the last has ended; the counter is set to 1 again for the next grief.
    auto grieve = [&] {
        if (confect)
            confect->Update(dt / 2.0f);
        if (confect && confect->playing)
            return false;
        if (griefCounter == 1) {
            PlayNpcAnimation(confect, "grief_circle");
            ++griefCounter;
            return false;
        }
        if (griefCounter == 2) {
            PlayNpcAnimation(confect, "grief_finish");
            ++griefCounter;
            return false;
        }
        griefCounter = 1;
        return true;
    };
    auto startGrief = [&] {
        griefCounter = 1;
        PlayNpcAnimation(confect, "grief_start");
    };

    if (stageIndex == 0 && !run(0)) {
        startGrief();
        stageIndex = 1;
    }
    if (stageIndex == 1 && grieve()) {
        stageIndex = 2;
        startStageModel(1, 0.001f);
    }
    if (stageIndex == 2 && !run(1)) {
        stageIndex = 3;
        PlayNpcAnimation(confect, "stomp");
    }
    if (stageIndex == 3) {
        if (confect)
            confect->Update(dt / 2.0f);
        if (!confect || !confect->playing) {
            stageIndex = 4;
            startStageModel(2, 0.001f);
        }
    }
    if (stageIndex == 4 && !run(2)) {
        startGrief();
        stageIndex = 5;
    }
    if (stageIndex == 5 && grieve()) {
        stageIndex = 6;
        startStageModel(3, 0.001f);
    }
    if (stageIndex == 6) {
        auto playerAt = [&] { return player ? GetMatrixPosition(player->transform) : kel::Vector3f{}; };
        if (middle::StagePlays(stageModels[3])) {
            // The player runs up; the confectioner stays where the last run left it and turns.
            setCameraFromTags(stageTag(3, "tag_cam_9"), stageTag(3, "tag_cam_target_9"));
            glueToStageTag(player, 3, "tag_npc_boy");
            PlayNpcAnimation(player, "run");
            TurnNpcTowards(confect, playerAt(), false, kTurnThreshold, 1.0f);
            playLoopSound("sfx_run_earth", 0.5f);
        } else {
            sounds["sfx_run_earth"]->Stop();
            TurnNpcTowards(confect, playerAt(), false, kTurnThreshold, 2.5f);
            if (menu.TakeClosed() || lineIndex == 0) {
                const int32_t row = lineIndex++;
                // A close report after the last line only ends these rows.
                if (!middle::RunRow(kRows, 5, row, hub->actors, menu)) {
                    ++stageIndex;
                    lineIndex = 0;
                }
            }
            if (player && !player->playing) {
                const int32_t r = kel::RandomInt(0, 10);
                PlayNpcAnimation(player, r <= 4 ? "idle" : r <= 6 ? "relief" : "talk_2");
            }
            PlayNpcAnimationIfIdle(confect, "idle");
        }
    }

    endWhenLetterboxGone();
}

} // namespace vdr
