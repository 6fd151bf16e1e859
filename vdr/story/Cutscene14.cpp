// Cutscene 14: the trader taken up in the UFO's light over the player's farm, and the player's relief.
#include "story/SceneGameBrief.h"

#include "core/Math.h"
#include "resource/MOModel.h"
#include "resource/MOTag.h"
#include "sound/Sound.h"
#include "story/CutsceneActors.h"
#include "story/CutsceneCast.h"
#include "story/HubLocations.h"
#include "ui/BriefMenu.h"

namespace vdr {

namespace {

// Runs a scene over five stage models, with stageIndex as the phase. Phases 0 to 2 play stages 0
// to 2, phase 3 waits for the light's own clip instead of a stage, and phases 4 and 5 play stages
// 3 and 4 before the single line of text. The UFO is placed from stage tags, and the light and
// glow mostly copy its placement, so the UFO has to be placed first. Phase 6 is the rest state in
// which only the shared steps and the end check remain.
constexpr float kTurnThreshold14 = 0.392699093f; // pi / 8
constexpr float kLightScale14 = 1.14f;

} // namespace

void SceneGameBrief::loadCutscene14()
{
    if (!hub)
        return;
    // All five stages are loaded up front, but only the first is started; the start helper in
    // cutscene14 begins the others as their phases come.
    for (int32_t k = 0; k < 5; ++k)
        loadStageModel(k, "cut_scene_14");
    startStageModel(0);
    LoadCastAvatar(hub->actors[1]);
    delete hub->props[3];
    hub->props[3] = LoadCastUfo();
    // The light and the glow belong to the scene object and not to the hub, and cutscene 15 fills
    // the same two members, so what an earlier load left there is deleted first.
    delete ufoLightModel;
    ufoLightModel = LoadCastUfoLight();
    delete ufoGlowModel;
    ufoGlowModel = LoadCastUfoGlow();
}

void SceneGameBrief::cutscene14()
{
    if (!hub || !briefMenu)
        return;
    kel::MOModel* trader = hub->actors[0];
    kel::MOModel* player = hub->actors[1];
    kel::MOModel* ufo = hub->props[3];
    kel::MOModel* light = ufoLightModel;
    kel::MOModel* glow = ufoGlowModel;
    const float frame = FrameTime();

    // Rewound and posed at once.
    auto start = [this](int32_t k) {
        // A new phase can read this stage's tags in the same frame, as when phase 0 ends and phase
        // 1 runs at once. The zero-length update poses the stage before that without using up any
        // time.
        startStageModel(k);
        if (stageModels[k])
            stageModels[k]->Update(0.0);
    };
    // From the swoon on the trader keeps his ground place and heading; only height and size follow the tag.
    auto traderHeight = [&](int32_t k) {
        kel::MOTag* tag = stageTag(k, "tag_npc_trader");
        if (!trader || !tag)
            return;
        // Element (3, 2) is the z of the translation row, used as height here; x, y and the
        // rotation are left as they are.
        trader->transform.at(3, 2) = GetMatrixPosition(tag->GetMatrix()).z;
        ScaleFromTag(trader, tag);
    };
    auto lightOnUfo = [&](int32_t k, bool scaled) {
        // The UFO goes first because the other two copy from it. The scale is written last, so
        // that copying the placement cannot replace it.
        glueToStageTag(ufo, k, "tag_ufo");
        CopyPlacement(glow, ufo);
        CopyPlacement(light, ufo);
        if (scaled && light)
            light->scale = {kLightScale14, kLightScale14, kLightScale14};
    };

    for (int32_t slot = 0; slot < 2; ++slot)
        placeFootprints(hub->actors[slot], hub->npcTrailTexture, &footprintStates[slot]);
    // The saucer's hum dies away during the last stage.
    if (stageIndex != 5)
        playLoopSound("sfx_alien_plate_fly", 1.0f);
    if (ufo)
        ufo->Update(frame);
    if (glow)
        glow->Update(frame);

    if (stageIndex == 0) {
        // This branch has no set-up frame: the bars are asked for on every frame of its first, played stage.
        briefMenu->SetBriefMode(true);
        if (Plays(stageModels[0])) {
            setCameraFromTags(stageTag(0, "tag_cam_14"), stageTag(0, "tag_cam_target_14"));
            glueToStageTag(trader, 0, "tag_npc_trader");
            ScaleFromTag(trader, stageTag(0, "tag_npc_trader"));
            PlayNpcAnimation(trader, "walk");
            if (!sounds["sfx_walk_earth"]->IsPlaying())
                sounds["sfx_walk_earth"]->Play();
            glueToStageTag(glow, 0, "tag_ufo");
            glueToStageTag(light, 0, "tag_ufo");
            if (light) {
                // Set to the last frame of light_out, the light holds the end of its going out
                // while the first stage plays.
                light->SetAnimation("light_out");
                light->SetLastFrame();
            }
            // The tag's enabled state decides whether the model is seen, so the stage animation
            // itself times when the UFO and the player appear.
            if (TagEnabled(stageTag(0, "tag_ufo"))) {
                ShowFigure(ufo);
                glueToStageTag(ufo, 0, "tag_ufo");
            } else {
                HideFigure(ufo);
            }
            if (TagEnabled(stageTag(0, "tag_npc_boy"))) {
                ShowFigure(player);
                glueToStageTag(player, 0, "tag_npc_boy");
            } else {
                HideFigure(player);
            }
        } else {
            stageIndex = 1;
            start(1);
        }
    }

    // Phases 0, 1 and 2 are tested by separate ifs, so a change from 0 to 1 or from 1 to 2 takes
    // effect in the same frame. Phases 3 to 5 hang on else branches and begin one frame after the
    // change.
    if (stageIndex == 1) {
        if (Plays(stageModels[1])) {
            setCameraFromTags(stageTag(1, "tag_cam_14"), stageTag(1, "tag_cam_target_14"));
            glueToStageTag(ufo, 1, "tag_ufo");
            CopyPlacement(glow, ufo);
            // Up to 1.5 s the trader follows his tag. After that he is no longer glued, stays
            // where the last glued frame put him and only turns towards the UFO.
            if (StageTime(stageModels[1]) > 1.5f) {
                if (ufo)
                    TurnNpcTowards(trader, GetMatrixPosition(ufo->transform), false, kTurnThreshold14, 3.0f);
            } else {
                glueToStageTag(trader, 1, "tag_npc_trader");
                ScaleFromTag(trader, stageTag(1, "tag_npc_trader"));
            }
            glueToStageTag(light, 1, "tag_ufo");
            if (TagEnabled(stageTag(1, "tag_ufo"))) {
                ShowFigure(ufo);
                glueToStageTag(ufo, 1, "tag_ufo");
                // The UFO has already had a full frame above, so it runs at one and a half times
                // speed here: a frame of 0.02 s adds up to 0.03 s.
                if (ufo)
                    ufo->Update(frame / 2.0f);
            } else {
                HideFigure(ufo);
            }
            if (TagEnabled(stageTag(1, "tag_npc_boy"))) {
                ShowFigure(player);
                glueToStageTag(player, 1, "tag_npc_boy");
            } else {
                HideFigure(player);
            }
            PlayNpcAnimationIfIdle(trader, "idle");
        } else {
            stageIndex = 2;
            start(2);
            PlayNpcAnimation(trader, "swoon");
        }
    }

    if (stageIndex == 2) {
        if (Plays(stageModels[2])) {
            setCameraFromTags(stageTag(2, "tag_cam_14"), stageTag(2, "tag_cam_target_14"));
            traderHeight(2);
            lightOnUfo(2, true);
        } else {
            stageIndex = 3;
            // Phase 3 reads no tags, so the UFO and the light take their place from the ended
            // stage 2 now and keep it until phase 4.
            glueToStageTag(ufo, 2, "tag_ufo");
            CopyPlacement(light, ufo);
            if (light) {
                // Phase 3 lasts as long as the light plays, so the clip is set running and rewound
                // before that phase first tests it.
                light->playing = true;
                light->SetAnimation("light_in");
                light->RestartAnimation();
                light->Update(0.0);
            }
            playLoopSound("sfx_plate_light", 1.0f);
        }
    } else if (stageIndex == 3) {
        // The swoon's own frame count, read safely: a trader without a clip stands at frame 0.
        if (ClipFrame(trader) > 50)
            playLoopSound("sfx_trader_fallout", 2.0f);
        if (!Plays(light)) {
            stageIndex = 4;
            start(3);
            if (light) {
                light->SetAnimation("steal_cycle");
                light->playing = true;
                light->looping = 1;
            }
        }
    } else if (stageIndex == 4) {
        // Camera and figures are placed before the end test, so the frame on which stage 3 stops
        // still shows its final pose.
        setCameraFromTags(stageTag(3, "tag_cam_14"), stageTag(3, "tag_cam_target_14"));
        traderHeight(3);
        lightOnUfo(3, true);
        if (!Plays(stageModels[3])) {
            stageIndex = 5;
            start(4);
            if (light) {
                light->SetAnimation("drop_cycle");
                light->playing = true;
                light->RestartAnimation();
                light->looping = 1;
            }
        }
    } else if (stageIndex == 5) {
        if (Plays(stageModels[4])) {
            const float t = StageTime(stageModels[4]);
            setCameraFromTags(stageTag(4, "tag_cam_14"), stageTag(4, "tag_cam_target_14"));
            traderHeight(4);
            lightOnUfo(4, false);
            glueToStageTag(player, 4, "tag_npc_boy");
            ScaleFromTag(player, stageTag(4, "tag_npc_boy"));
            PlayNpcAnimationIfIdle(player, "idle");
            // A window is used because no frame need fall on an exact time. At 0.1 s a frame it is
            // met about four times, and the repeated settings leave the same state.
            if (t > 1.5f && t < 2.0f) {
                if (light) {
                    light->SetAnimation("light_out");
                    light->playing = true;
                    light->looping = 0;
                }
                playLoopSound("sfx_plate_light", 1.0f);
                playLoopSound("sfx_trader_fallout", 1.0f);
            }
            if (t > 2.4f && t < 3.0f)
                PlayNpcAnimation(player, "relief");
        } else {
            if (lineIndex == 0) {
                PlayNpcAnimationIfIdle(player, "talk_1");
                briefMenu->SetText(SPEAKER_PLAYER, u"$cut_scene_14_text_1");
                briefMenu->Finish(true);
                // The order of the test matters: TakeClosed is not called while the player's clip
                // runs, so the scene cannot close in the middle of a gesture.
                lineIndex = 1;
            } else if (!Plays(player) && briefMenu->TakeClosed()) {
                PlayNpcAnimationIfIdle(player, "idle");
                briefMenu->Finish(false);
                briefMenu->SetBriefMode(false);
                stageIndex = 6;
                lineIndex = 2;
            }
            if (!Plays(player)) {
                // Of the draws, 0 to 5 give idle, 6 and 7 relief, and 8 to 10 hand.
                const int32_t r = kel::RandomInt(0, 10);
                PlayNpcAnimation(player, r <= 5 ? "idle" : r <= 7 ? "relief" : "hand");
            }
        }
    }
    endWhenLetterboxGone();
}

} // namespace vdr
