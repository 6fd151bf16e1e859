// Cutscene 3: the trader walks up to the grand farm, the family comes to meet him, and they strike a deal.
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

// Actor slots: granddad 0, grandma 1, the player 2, the trader 3.
const middle::Row kRows[] = {
    {3, "talk_1", -1, nullptr, SPEAKER_TRADER, u"$cut_scene_3_text_1", 1},
    {0, "talk_1", -1, nullptr, SPEAKER_GRANDDAD, u"$cut_scene_3_text_2", 0},
    {3, "talk_2", -1, nullptr, SPEAKER_TRADER, u"$cut_scene_3_text_3", 0},
    {0, "talk_1", -1, nullptr, SPEAKER_GRANDDAD, u"$cut_scene_3_text_4", 0},
    {3, "talk_3", -1, nullptr, SPEAKER_TRADER, u"$cut_scene_3_text_5", 0},
    {2, "talk_2", -1, nullptr, SPEAKER_PLAYER, u"$cut_scene_3_text_6", 0},
    {3, "talk_2", -1, nullptr, SPEAKER_TRADER, u"$cut_scene_3_text_7", 0},
    {2, "talk_2", -1, nullptr, SPEAKER_NONE, nullptr, 2},
};

// A waiting figure's gesture by r from 0 to 10: 0-5 idle, 6-7 the second, 8-10 the third.
void Gesture(kel::MOModel* figure, const char* six, const char* eight)
{
    // A figure with a clip still running is left alone, so a talk clip started by a dialogue row
    // plays to its end.
    if (!figure || figure->playing)
        return;
    const int32_t r = kel::RandomInt(0, 10);
    PlayNpcAnimation(figure, r <= 5 ? "idle" : r <= 7 ? six : eight);
}

} // namespace

void SceneGameBrief::loadCutscene3()
{
    if (!hub)
        return;
    loadStageModel(0, "cut_scene_3");
    // Started first, because the cow and the chickens below are placed by its tags.
    startStageModel(0);
    kel::MOModel* cow = middle::LoadProp("store/models/cow.mob", {"store/models/animation/cow_idle.mobsa",
                                                              "store/models/animation/cow_eat.mobsa"});
    middle::StartClip(cow, "idle", false);
    glueToStageTag(cow, 0, "tag_cow");
    hub->props[0] = cow;
    const char* const chickenTags[3] = {"tag_chicken_1", "tag_chicken_2", "tag_chicken_3"};
    for (int32_t i = 0; i < 3; ++i) {
        kel::MOModel* chicken = middle::LoadProp("store/models/chicken.mob", {"store/models/animation/chicken_idle.mobsa",
                                                                          "store/models/animation/chicken_eat.mobsa"});
        middle::StartClip(chicken, "idle", false);
        glueToStageTag(chicken, 0, chickenTags[i]);
        // Slot 0 holds the cow and 1 to 3 the chickens; cutscene3() runs over all four. The
        // chickens keep the place given here, while the cow is glued again on each frame the stage
        // plays.
        hub->props[1 + i] = chicken;
    }
    middle::LoadAvatar(hub->actors[2]);
    // kRows names its actors by slot number, so the trader's 3 there and the slot here must agree.
    hub->actors[3] = middle::LoadFigure("store/models/npc_trader.mob", "npc_trader",
                                    {"walk", "talk_1", "talk_2", "talk_3", "idle"});
}

void SceneGameBrief::cutscene3()
{
    if (!hub || !briefMenu)
        return;
    BriefMenu& menu = *briefMenu;
    kel::MOModel* const granddad = hub->actors[0];
    kel::MOModel* const grandma = hub->actors[1];
    kel::MOModel* const player = hub->actors[2];
    kel::MOModel* const trader = hub->actors[3];
    kel::MOModel* const stage = stageModels[0];
    const float dt = middle::FrameTime();

    if (stageIndex == 0) {
        menu.SetBriefMode(true);
        // The stage's tags, and the camera and figures glued to them, step from key frame to key frame.
        if (stage && stage->currentAnimation)
            stage->currentAnimation->interpolate = false;
        stageIndex = 1;
        if (stage) {
            // The stage was already started in loadCutscene3(). It is wound back so that the walk
            // begins at its start, and the zero-second update poses it before the tags are read
            // below.
            kel::RewindAnimation(stage);
            stage->Update(0.0);
        }
    }

    if (hub->carModel)
        hub->carModel->playing = false;
    placeFootprints(trader, hub->npcTrailTexture, &footprintStates[2]);
    for (int32_t i = 0; i < 4; ++i) {
        kel::MOModel* animal = hub->props[i];
        if (!animal)
            continue;
        // 0 to 3 gives "eat", 4 to 10 "idle". The draw is made on every frame but counts only once
        // the animal's clip has ended.
        const int32_t r = kel::RandomInt(0, 10);
        PlayNpcAnimationIfIdle(animal, r <= 3 ? "eat" : "idle");
    }

    if (stageIndex == 1) {
        // Adds a seventh of the frame time to the stage before t is read: a frame of 0.07 s gives
        // 0.01 s here. If this ends the clip, the dialogue branch already runs in the same frame.
        if (stage)
            stage->Update(dt / 7.0f);
        if (middle::StagePlays(stage)) {
            const float t = middle::StageTime(stage);
            setCameraFromTags(stageTag(0, "tag_cam_3"), stageTag(0, "tag_cam_target_3"));
            glueToStageTag(granddad, 0, "tag_npc_grandpa");
            glueToStageTag(grandma, 0, "tag_npc_grandma");
            glueToStageTag(player, 0, "tag_npc_boy");
            glueToStageTag(trader, 0, "tag_npc_trader");
            glueToStageTag(hub->props[0], 0, "tag_cow");
            PlayNpcAnimation(trader, t < 6.9f ? "walk" : "idle");
            // At t = 3.0 only the trader walks; at 5.0 the grandparents walk too and the player
            // runs; from 6.9 on all four stand idle. The trader's test above uses the same 6.9, so
            // they stop together.
            if (t > 3.3f && t < 6.9f) {
                PlayNpcAnimation(granddad, "walk");
                PlayNpcAnimation(grandma, "walk");
                PlayNpcAnimation(player, "run");
                playLoopSound("sfx_run_earth", 0.15f);
            } else {
                PlayNpcAnimation(granddad, "idle");
                PlayNpcAnimation(grandma, "idle");
                PlayNpcAnimation(player, "idle");
            }
            if (grandma)
                grandma->Update(dt / 2.0f);
            playLoopSound("sfx_walk_earth", 0.5f);
        } else {
            if (trader)
                TurnNpcTowards(grandma, GetMatrixPosition(trader->transform), false, 0.0001f, 1.5f);
            if (menu.TakeClosed() || lineIndex == 0) {
                const int32_t row = lineIndex++;
                // lineIndex has already moved on by one, so each close report runs exactly one
                // row. The 8 is the size of kRows and must change with it. A false result ends the
                // dialogue, and the reset to 0 cannot bring row 0 back, because no branch handles
                // stage 2.
                if (!middle::RunRow(kRows, 8, row, hub->actors, menu)) {
                    stageIndex = 2;
                    lineIndex = 0;
                }
            }
            // Placed after the rows, so a figure that has just begun to talk is busy and gets no
            // gesture.
            Gesture(granddad, "scratch", "talk_2");
            Gesture(grandma, "glasses", "talk_2");
            Gesture(player, "relief", "talk_2");
            Gesture(trader, "talk_1", "talk_2");
        }
    }

    endWhenLetterboxGone();
}

} // namespace vdr
