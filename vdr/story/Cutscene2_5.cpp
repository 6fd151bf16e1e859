// Cutscene 2_5: the UFO arrives at the grand farm, its light drops a bear that runs off, and grandma grieves.
#include "story/SceneGameBrief.h"

#include "core/Math.h"
#include "resource/MOModel.h"
#include "resource/MOTag.h"
#include "sound/Sound.h"
#include "story/CutsceneActors.h"
#include "story/CutsceneMiddle.h"
#include "story/HubLocations.h"
#include "ui/BriefMenu.h"

namespace vdr {

namespace {

const char* const kFolder = "cut_scene_2_5";
constexpr float kTurnThreshold = 0.31415927f;

// Actor slots: granddad 0, grandma 1, the player 2.
const middle::Row kRows[] = {
    {0, "talk_3", -1, nullptr, SPEAKER_PLAYER, u"$cut_scene_2a_text_1", 1},
    {0, "talk_1", 2, "talk_1", SPEAKER_GRANDDAD, u"$cut_scene_2a_text_2", 0},
    {2, "talk_2", -1, nullptr, SPEAKER_NONE, nullptr, 2},
};

// Glued to the tag with the tag's own size: the bear grows out of the light.
void GlueWithScale(SceneGameBrief& scene, kel::MOModel* model, int32_t stage, const char* tagName)
{
    scene.glueToStageTag(model, stage, tagName);
    if (kel::MOTag* tag = scene.stageTag(stage, tagName); tag && model)
        model->scale = tag->scale;
}

// Copies the transform only; scale is a separate field and stays as it is.
void CopyMatrix(kel::MOModel* to, const kel::MOModel* from)
{
    if (to && from)
        kel::MatrixCopy4x4(to->transform, from->transform);
}

} // namespace

void SceneGameBrief::loadCutscene2_5()
{
    if (!hub)
        return;
    for (int32_t k = 0; k < 3; ++k)
        loadStageModel(k, kFolder);
    // Started before the props are loaded, because the bear and the pig are glued to this stage's
    // tags below.
    startStageModel(0);
    kel::MOModel* bear = middle::LoadProp("store/models/bear.mob", {"store/models/animation/bear_walk.mobsa",
                                                                "store/models/animation/bear_run.mobsa",
                                                                "store/models/animation/bear_appearance.mobsa"});
    middle::StartClip(bear, "run", false);
    glueToStageTag(bear, 0, "tag_bear");
    hub->props[0] = bear;
    kel::MOModel* ufo = middle::LoadProp("store/models/ufo.mob", {"store/models/animation/ufo_idle.mobva"});
    middle::StartClip(ufo, "idle", true);
    hub->props[1] = ufo;
    kel::MOModel* pig = middle::LoadProp("store/models/pig.mob", {"store/models/animation/pig_idle.mobsa",
                                                              "store/models/animation/pig_eat.mobsa"});
    middle::StartClip(pig, "idle", false);
    // The pig stands on a tag named for a chicken. It is placed only here; cutscene2_5() does not
    // glue it again.
    glueToStageTag(pig, 0, "tag_chicken_1");
    hub->props[2] = pig;
    delete ufoGlowModel;
    ufoGlowModel = middle::LoadProp("store/models/ufo_glow.mob",
                                {"store/models/animation/ufo_glow_drop.mobva", "store/models/animation/ufo_glow_idle.mobva",
                                 "store/models/animation/ufo_glow_light_in_base.mobva",
                                 "store/models/animation/ufo_glow_light_out_base.mobva",
                                 "store/models/animation/ufo_glow_steal.mobva"});
    middle::StartClip(ufoGlowModel, "idle", true);
    delete ufoLightModel;
    ufoLightModel = middle::LoadProp("store/models/ufo_light.mob",
                                 {"store/models/animation/ufo_light_drop.mobva", "store/models/animation/ufo_light_in.mobva",
                                  "store/models/animation/ufo_light_in_base.mobva",
                                  "store/models/animation/ufo_light_out.mobva",
                                  "store/models/animation/ufo_light_out_base.mobva",
                                  "store/models/animation/ufo_light_steal.mobva"});
    // cutscene2_5() chooses the next light clip when the last one has stopped, which a looping
    // clip would not do.
    if (ufoLightModel)
        ufoLightModel->looping = 0;
    middle::LoadAvatar(hub->actors[2]);
}

void SceneGameBrief::cutscene2_5()
{
    if (!hub || !briefMenu)
        return;
    BriefMenu& menu = *briefMenu;
    kel::MOModel* const granddad = hub->actors[0];
    kel::MOModel* const grandma = hub->actors[1];
    kel::MOModel* const player = hub->actors[2];
    kel::MOModel* const family[3] = {granddad, grandma, player};
    kel::MOModel* const bear = hub->props[0];
    kel::MOModel* const ufo = hub->props[1];
    kel::MOModel* const pig = hub->props[2];
    kel::MOModel* const light = ufoLightModel;
    const float dt = middle::FrameTime();

    // Repeated on every frame until stage model 0 has stopped, since stageIndex stays 0 that long.
    if (stageIndex == 0)
        menu.SetBriefMode(true);
    if (hub->carModel)
        hub->carModel->playing = false;
    placeFootprints(player, hub->npcTrailTexture, &footprintStates[0]);
    placeFootprints(grandma, hub->npcTrailTexture, &footprintStates[1]);
    placeFootprints(granddad, hub->npcTrailTexture, &footprintStates[2]);
    if (pig) {
        // Drawn on every frame but used only when the pig's clip has ended: 7 to 10 gives "idle",
        // 1 to 6 "eat".
        const int32_t r = kel::RandomInt(1, 10);
        PlayNpcAnimationIfIdle(pig, r > 6 ? "idle" : "eat");
    }
    if (ufo)
        ufo->Update(dt);

    auto glueFamily = [&](int32_t k) {
        glueToStageTag(granddad, k, "tag_npc_grandpa");
        glueToStageTag(grandma, k, "tag_npc_grandma");
        glueToStageTag(player, k, "tag_npc_boy");
    };
    // The family keeps facing the bear and idles whenever a turn or a clip has ended.
    auto watchBear = [&] {
        if (!bear)
            return;
        const kel::Vector3f at = GetMatrixPosition(bear->transform);
        for (kel::MOModel* figure : family)
            TurnNpcTowards(figure, at, false, kTurnThreshold, 1.5f);
        // Comes after the turns, so that the idle clip goes only to figures without a turning clip
        // running.
        for (kel::MOModel* figure : family)
            PlayNpcAnimationIfIdle(figure, "idle");
    };

    // The stages are separate ifs, not an else chain: when one ends, the next already runs in the
    // same frame, and its camera and tags apply at once.
    if (stageIndex == 0) {
        if (middle::StagePlays(stageModels[0])) {
            const float t = middle::StageTime(stageModels[0]);
            if (t > 1.0f && t < 2.0f)
                playLoopSound("sfx_plate_slow", 1.0f);
            setCameraFromTags(stageTag(0, "tag_cam_2_5"), stageTag(0, "tag_cam_target_2_5"));
            glueFamily(0);
            glueToStageTag(ufo, 0, "tag_ufo");
            GlueWithScale(*this, bear, 0, "tag_bear");
            // At a thousandth of its size the light is practically invisible until stage 1 sets
            // the scale back to 1.
            if (light)
                light->scale = {0.001f, 0.001f, 0.001f};
            // Done after the UFO has been glued, or the glow would lag one frame behind it.
            CopyMatrix(ufoGlowModel, ufo);
            for (kel::MOModel* figure : family)
                PlayNpcAnimation(figure, "idle");
            playLoopSound("sfx_alien_plate_fly", 1.0f);
        } else {
            stageIndex = 1;
            startStageModel(1);
            // Zero seconds move no time; this brings the new stage to its first pose before the
            // block below reads its tags in this same frame.
            if (stageModels[1])
                stageModels[1]->Update(0.0);
            PlayNpcAnimation(bear, "appearance");
        }
    }

    if (stageIndex == 1) {
        if (middle::StagePlays(stageModels[1])) {
            setCameraFromTags(stageTag(1, "tag_cam_2_5"), stageTag(1, "tag_cam_target_2_5"));
            glueFamily(1);
            glueToStageTag(ufo, 1, "tag_ufo");
            GlueWithScale(*this, bear, 1, "tag_bear");
            CopyMatrix(ufoGlowModel, ufo);
            glueToStageTag(light, 1, "tag_ufo");
            if (light)
                light->scale = {1.0f, 1.0f, 1.0f};
            playLoopSound("sfx_plate_stall", 1.0f);
            // Adds only a thirtieth of the frame time to the bear's clip: 0.03 s becomes 0.001 s.
            if (bear)
                bear->Update(dt / 30.0f);
            // Each light clip plays once; the stage time at which it ends picks the next one.
            if (light && !light->playing) {
                // A clip that ends at t = 1.2 is followed by "steal_cycle", one that ends at 2.0
                // by "light_out", and one that ends after 2.5 by nothing, so the light stays
                // stopped. The bounds are strict: at exactly 1.0 or 1.9 no clip is chosen and the
                // next frame tries again.
                const float t = middle::StageTime(stageModels[1]);
                const char* clip = nullptr;
                if (t < 1.0f) {
                    playLoopSound("sfx_plate_light", 1.0f);
                    clip = "light_in";
                } else if (t > 1.0f && t < 1.9f) {
                    playLoopSound("sfx_animal_steal", 1.0f);
                    playLoopSound("sfx_plate_desant", 1.0f);
                    clip = "steal_cycle";
                } else if (t > 1.9f && t < 2.5f) {
                    playLoopSound("sfx_bear_fall", 1.0f);
                    playLoopSound("sfx_plate_light", 1.0f);
                    clip = "light_out";
                }
                if (clip) {
                    light->SetAnimation(clip);
                    light->playing = true;
                    // The clock may still stand where the last clip ended, so the new clip is
                    // wound back to its start.
                    kel::RewindAnimation(light);
                }
                light->looping = 0;
            }
            watchBear();
        } else {
            stageIndex = 2;
            startStageModel(2, 0.1f);
            // The only time the family is placed on stage 2's tags. The stage 2 block does not
            // glue them again, so from here on watchBear alone turns them.
            glueFamily(2);
            griefStep = 0;
            playLoopSound("sfx_run_earth", 0.3f);
            PlayNpcAnimation(bear, "run");
        }
    }

    if (stageIndex == 2) {
        if (middle::StagePlays(stageModels[2])) {
            const float t = middle::StageTime(stageModels[2]);
            playLoopSound("sfx_alien_plate_fly", 1.0f);
            if (t < 3.0f)
                playLoopSound("sfx_plate_slow", 1.0f);
            setCameraFromTags(stageTag(2, "tag_cam_2_5"), stageTag(2, "tag_cam_target_2_5"));
            glueToStageTag(light, 2, "tag_ufo");
            glueToStageTag(ufo, 2, "tag_ufo");
            CopyMatrix(ufoGlowModel, ufo);
            GlueWithScale(*this, bear, 2, "tag_bear");
            if (t > 0.0f && bear) {
                // The end of each run cycle is the moment when the bear may roar, the clip is
                // started again and the running sound is asked for.
                if (!bear->playing) {
                    kel::Sound* roar = sounds["sfx_bear_1"];
                    // Never over itself: always early in the run, later with even chance.
                    if (!roar->IsPlaying() && (kel::RandomInt(1, 10) > 5 || t < 2.0f))
                        roar->Play();
                    PlayNpcAnimation(bear, "run");
                    playLoopSound("sfx_run_earth", 0.3f);
                }
                // State 3 is the bear's own; 0 to 2 belong to the family, and sharing one would
                // mix two trails.
                placeFootprints(bear, hub->npcTrailTexture, &footprintStates[3]);
            }
            watchBear();
        } else {
            stageIndex = 3;
        }
    }

    if (stageIndex == 3) {
        // Row 0 runs at once, in the frame in which stage 2 ends; later rows wait for a close
        // report. TakeClosed() stands first, so it is asked on the frame of row 0 too, and an old
        // report cannot skip ahead to row 1.
        if (menu.TakeClosed() || lineIndex == 0) {
            const int32_t row = lineIndex++;
            // The 3 is the number of rows in kRows and must change with it.
            if (!middle::RunRow(kRows, 3, row, hub->actors, menu)) {
                stageIndex = 4;
                // Going back to 0 does not restart the dialogue, because no branch handles stage
                // 4.
                lineIndex = 0;
            }
        }
        if (grandma && !grandma->playing) {
            // "grief_start" plays once and leads into "grief_circle", which is started again each
            // time it ends, also while the others talk.
            if (griefStep == 0) {
                PlayNpcAnimation(grandma, "grief_start");
                griefStep = 1;
            } else if (griefStep == 1) {
                PlayNpcAnimation(grandma, "grief_circle");
            }
        }
        if (granddad && !granddad->playing) {
            // 0 to 5 gives "idle", 6 and 7 "scratch", 8 to 10 "talk_2". The player below makes a
            // draw of his own, so the two do not move in step.
            const int32_t r = kel::RandomInt(0, 10);
            PlayNpcAnimation(granddad, r <= 5 ? "idle" : r <= 7 ? "scratch" : "talk_2");
        }
        if (player && !player->playing) {
            const int32_t r = kel::RandomInt(0, 10);
            PlayNpcAnimation(player, r <= 5 ? "idle" : r <= 7 ? "relief" : "talk_2");
        }
    }

    endWhenLetterboxGone();
}

} // namespace vdr
