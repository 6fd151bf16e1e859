// Cutscene 15: the town gathers while the UFO drops the travellers home, then the mayor's farewell.
#include "story/SceneGameBrief.h"

#include "core/Math.h"
#include "resource/MOModel.h"
#include "resource/MOTag.h"
#include "sound/Sound.h"
#include "story/CutsceneActors.h"
#include "story/CutsceneCast.h"
#include "story/HubLocations.h"
#include "ui/BriefMenu.h"

#include <algorithm>

namespace vdr {

namespace {

// Plays a gathering in two parts, each tied to its own stage model. While stage 0 plays, its clock
// is the timetable: time windows choose the clips, sounds and light states, and tags move the
// arriving figures. When it stops, stage 1 carries the UFO and the line table is stepped through
// with lineIndex, while figures at rest draw random gestures. The enum values are slots of
// hub->actors and are shared by the loader, the line table and the frame method, so reordering
// them affects all three.
enum Figure15 { CHEF, MAYOR, CONFECT, ELDER, ALIEN, GRANDMA, GRANDDAD, TRADER, PLAYER };

constexpr float kTurnThreshold15 = 0.314159274f; // pi / 10
constexpr float kTurnSpeed15 = 1.5f;

const CastLine kLines15[] = {
    {MAYOR, "talk_1", SPEAKER_MAYOR, u"$cut_scene_15_text_1"},    {ALIEN, "talk_1", SPEAKER_ALIEN, u"$cut_scene_15_text_2"},
    {MAYOR, "talk_2", SPEAKER_MAYOR, u"$cut_scene_15_text_3"},    {GRANDDAD, "talk_1", SPEAKER_GRANDDAD, u"$cut_scene_15_text_4"},
    {TRADER, "talk_2", SPEAKER_TRADER, u"$cut_scene_15_text_5"},  {MAYOR, "talk_1", SPEAKER_MAYOR, u"$cut_scene_15_text_6"},
    {TRADER, "talk_2", SPEAKER_TRADER, u"$cut_scene_15_text_7"},  {MAYOR, "talk_2", SPEAKER_MAYOR, u"$cut_scene_15_text_8"},
    {MAYOR, "talk_2", SPEAKER_MAYOR, u"$cut_scene_15_text_9"},
};

// Both ends are excluded: with 4.5 and 5.3, a time of 4.6 is inside, while 4.5 and 5.3 themselves
// are not.
bool Inside(float t, float from, float to)
{
    return t > from && t < to;
}

// r = RandomInt(1, 5) when the figure does not play; a 2 starts the clip.
void GestureOnTwo(kel::MOModel* figure, const char* clip)
{
    // The tests run from left to right, so no number is drawn for a null figure or for one whose
    // clip is still running.
    if (figure && !figure->playing && kel::RandomInt(1, 5) == 2)
        PlayNpcAnimation(figure, clip);
}

} // namespace

void SceneGameBrief::loadCutscene15()
{
    if (!hub)
        return;
    if (loadStageModel(0, "cut_scene_15"))
        startStageModel(0);
    // Loaded but not started: the dialogue part starts it when it finds the model not playing.
    loadStageModel(1, "cut_scene_15");
    kel::MOModel** actors = hub->actors;
    // Clips are asked for by name later on, such as the elder's smoke and grandma's glasses, so a
    // new gesture or line clip for these figures also needs an entry in its list here.
    actors[CHEF] = LoadCastFigure("store/models/npc_cook.mob", "npc_cook", {"idle", "round"});
    actors[MAYOR] = LoadCastFigure("store/models/npc_mayor.mob", "npc_mayor", {"idle", "look", "talk_1", "talk_2", "walk"});
    actors[CONFECT] = LoadCastFigure("store/models/npc_confect.mob", "npc_confect", {"idle", "round"});
    actors[ELDER] = LoadCastFigure("store/models/npc_elder.mob", "npc_elder", {"idle", "smoke", "round"});
    actors[ALIEN] = LoadCastFigure(kNpcAlien);
    actors[GRANDMA] = LoadCastFigure("store/models/npc_grandma.mob", "npc_grandma", {"idle", "basket", "glasses", "round"});
    actors[GRANDDAD] = LoadCastFigure("store/models/npc_grandpa.mob", "npc_grandpa", {"idle", "walk", "talk_1", "round"});
    actors[TRADER] = LoadCastFigure(kNpcFarmTrader);
    LoadCastAvatar(actors[PLAYER]);
    // Prop slots have a meaning per scene: the UFO is in slot 0 here but in slot 3 in cutscene 14.
    delete hub->props[0];
    hub->props[0] = LoadCastUfo();
    delete hub->props[1];
    hub->props[1] = LoadCastHelper("idle", false);
    delete ufoGlowModel;
    ufoGlowModel = LoadCastUfoGlow();
    delete ufoLightModel;
    ufoLightModel = LoadCastUfoLight();
}

void SceneGameBrief::cutscene15()
{
    if (!hub || !briefMenu)
        return;
    kel::MOModel** a = hub->actors;
    kel::MOModel* ufo = hub->props[0];
    kel::MOModel* helper = hub->props[1];
    kel::MOModel* light = ufoLightModel;
    kel::MOModel* glow = ufoGlowModel;
    kel::MOModel* stage = stageModels[0];
    auto position = [](const kel::MOModel* m) { return GetMatrixPosition(m->transform); };
    // Both pointers are tested because position reads the other figure's transform directly; if
    // either is null, the turn is skipped.
    auto turnTowards = [&](kel::MOModel* figure, kel::MOModel* other, bool force) {
        if (figure && other)
            TurnNpcTowards(figure, position(other), force, kTurnThreshold15, kTurnSpeed15);
    };
    // A figure on its tag at the tag's size: drawn only while the tag's x scale is 0.2 or more.
    auto onTag = [&](kel::MOModel* figure, const char* tag) {
        glueToStageTag(figure, 0, tag);
        ScaleFromTag(figure, stageTag(0, tag));
    };

    if (stageIndex == 0) {
        briefMenu->SetBriefMode(true);
        // These five keep the places they take now for the whole scene; only their heading changes.
        glueToStageTags(0, {{a[CHEF], "tag_npc_cook"},
                            {a[MAYOR], "tag_npc_mayor"},
                            {a[CONFECT], "tag_npc_confect"},
                            {a[ELDER], "tag_npc_elder"},
                            {a[GRANDMA], "tag_npc_grandma"}});
        // The two are turned only after the glue, since the direction comes from the positions it
        // has just set. They begin the scene facing each other and turn to the alien later.
        turnTowards(a[CONFECT], a[GRANDMA], true);
        turnTowards(a[GRANDMA], a[CONFECT], true);
        if (light) {
            // Resting in the first pose of its coming down.
            light->playing = true;
            light->SetAnimation("light_in");
            light->looping = 0;
            // The flag has to end up false, because the window at 4.5 s starts the light only if
            // it is not playing.
            light->playing = false;
        }
        stageIndex = 1;
        for (kel::MOModel* figure : {helper, a[GRANDDAD], a[ALIEN], a[TRADER], a[PLAYER]})
            PlayNpcAnimation(figure, "idle");
    }

    // The step is capped so that a long frame does not make the UFO and glow animations jump: a
    // frame of 0.2 s counts as 0.05 s. Stage 1 below uses the uncapped time.
    const float step = std::min(FrameTime(), 0.05f);
    if (ufo)
        ufo->Update(step);
    if (glow)
        glow->Update(step);
    placeFootprints(a[0], hub->npcTrailTexture, &footprintStates[0]);
    placeFootprints(a[1], hub->npcTrailTexture, &footprintStates[1]);
    // This covers the dialogue and also the time after it, while the bars go. It stands before the
    // idle calls at the end of the dialogue branch, so a resting figure gets its chance of a
    // gesture before it is sent back to idle.
    if (!Plays(stage)) {
        GestureOnTwo(a[ELDER], "smoke");
        GestureOnTwo(a[GRANDMA], "glasses");
        // Two draws are made: the first must be a 2 out of 1 to 5, then a 2 out of 1 to 3 picks
        // talk_1, while 1 and 3 pick talk_2.
        if (a[MAYOR] && !a[MAYOR]->playing && kel::RandomInt(1, 5) == 2)
            PlayNpcAnimation(a[MAYOR], kel::RandomInt(1, 3) == 2 ? "talk_1" : "talk_2");
        GestureOnTwo(a[GRANDDAD], "talk_1");
        GestureOnTwo(a[TRADER], "talk_1");
        GestureOnTwo(a[PLAYER], "hand");
        if (helper && !helper->playing) {
            const int32_t q = kel::RandomInt(1, 10);
            // 1 and 2 give idle_2, 3 to 5 idle, 6 to 8 happy; 9 and 10 leave the selected clip as
            // it is and only set the flag.
            if (q <= 2)
                helper->SetAnimation("idle_2");
            else if (q <= 5)
                helper->SetAnimation("idle");
            else if (q <= 8)
                helper->SetAnimation("happy");
            helper->playing = true;
        }
    }

    if (stageIndex == 1 && Plays(stage)) {
        const float t = StageTime(stage);
        setCameraFromTags(stageTag(0, "tag_cam_15"), stageTag(0, "tag_cam_target_15"));
        for (Figure15 figure : {CHEF, MAYOR, CONFECT, ELDER, GRANDMA})
            PlayNpcAnimationIfIdle(a[figure], "idle");
        // The test of the playing flag keeps light_in from being set again on each frame of the
        // window. Looping was cleared at set-up, so the clip can end and leave the flag down for
        // the next window.
        if (light && !light->playing && Inside(t, 4.5f, 5.3f)) {
            light->playing = true;
            light->SetAnimation("light_in");
            playLoopSound("sfx_plate_light", 1.0f);
        }
        // The cycle begins only if light_in has ended before 7 s. It loops, so the light stays on
        // while the figures arrive.
        if (light && !light->playing && Inside(t, 6.0f, 7.0f)) {
            light->playing = true;
            light->SetAnimation("drop_cycle");
            light->looping = 1;
        }
        // No test of the playing flag here: the looping cycle keeps it set, so such a test would
        // hold light_out back.
        if (Inside(t, 12.5f, 13.5f)) {
            if (light) {
                light->playing = true;
                light->SetAnimation("light_out");
                light->looping = 0;
            }
            playLoopSound("sfx_plate_light", 1.0f);
        }
        if (t > 8.0f) {
            turnTowards(a[CONFECT], a[ALIEN], false);
            turnTowards(a[GRANDMA], a[ALIEN], false);
        }
        glueToStageTag(helper, 0, "tag_npc_helper_1");
        ScaleFromTag(helper, stageTag(0, "tag_npc_helper_1"));
        // Before 11.6 s the helper's clip is left alone; at 12 s it walks, and from 13.4 s it
        // stands idle.
        if (t > 11.6f)
            PlayNpcAnimation(helper, t < 13.4f ? "walk" : "idle");
        if (t < 13.4f) {
            playLoopSound("sfx_alien_plate_fly", 1.0f);
        } else {
            // The flying sound is a loop, so it has to be stopped when the hovering one takes over
            // at 13.4 s, or both would be heard.
            sounds["sfx_alien_plate_fly"]->Stop();
            playLoopSound("sfx_plate_stall", 1.0f);
        }
        // The four arriving figures share one pattern: their tags place them on each frame, and
        // the clock only picks the clip. The walks run from 6.3 to 9.0 s for the trader, 7.4 to
        // 10.4 for the player, 8.8 to 12.4 for granddad and 10.2 to 12.5 for the alien. If the
        // stage animation is retimed, these bounds have to move with it.
        onTag(a[GRANDDAD], "tag_npc_grandpa");
        if (t > 8.8f) {
            if (t < 12.4f) {
                PlayNpcAnimation(a[GRANDDAD], "walk");
                playLoopSound("sfx_stone_walk", 0.3f);
            } else {
                PlayNpcAnimation(a[GRANDDAD], "idle");
            }
        }
        if (Inside(t, 8.6f, 9.0f))
            playLoopSound("sfx_plate_desant", 1.0f);
        if (Inside(t, 10.0f, 10.3f))
            playLoopSound("sfx_plate_desant", 1.0f);
        if (Inside(t, 11.1f, 11.4f))
            playLoopSound("sfx_plate_desant", 1.0f);
        onTag(a[ALIEN], "tag_npc_alien");
        if (t > 10.2f) {
            if (t < 12.5f) {
                PlayNpcAnimation(a[ALIEN], "walk");
                playLoopSound("sfx_stone_walk", 0.3f);
            } else {
                PlayNpcAnimation(a[ALIEN], "idle");
            }
        }
        onTag(a[TRADER], "tag_trader");
        if (t > 6.3f) {
            // Together with the outer test this is a window of only 0.1 s, from 6.3 to 6.4.
            if (t < 6.4f)
                playLoopSound("sfx_plate_desant", 1.0f);
            if (t < 9.0f) {
                PlayNpcAnimation(a[TRADER], "walk");
                playLoopSound("sfx_stone_walk", 0.3f);
            } else {
                PlayNpcAnimation(a[TRADER], "idle");
            }
        }
        onTag(a[PLAYER], "tag_npc_boy");
        if (t > 7.4f) {
            if (t < 7.8f)
                playLoopSound("sfx_plate_desant", 1.0f);
            if (t < 10.4f) {
                playLoopSound("sfx_stone_walk", 0.3f);
                PlayNpcAnimation(a[PLAYER], "walk");
            } else {
                PlayNpcAnimation(a[PLAYER], "idle");
            }
        }
        // The UFO is placed before the light and the glow, which copy its new placement; the other
        // way round they would trail it by a frame.
        glueToStageTag(ufo, 0, "tag_ufo");
        CopyPlacement(light, ufo);
        CopyPlacement(glow, ufo);
    } else if (stageIndex == 1) {
        playLoopSound("sfx_plate_stall", 0.3f);
        if (kel::MOModel* carrier = stageModels[1]) {
            carrier->Update(FrameTime() / 1.5f);
            // Replays for as long as the dialogue lasts.
            if (!carrier->playing) {
                carrier->SetAnimation("process");
                carrier->playing = true;
                carrier->looping = 0;
            }
        }
        glueToStageTag(ufo, 1, "tag_ufo");
        CopyPlacement(glow, ufo);
        CopyPlacement(light, ufo);
        turnTowards(a[CONFECT], a[ALIEN], false);
        turnTowards(a[GRANDMA], a[ALIEN], false);
        turnTowards(a[GRANDDAD], a[ALIEN], false);
        if (briefMenu->TakeClosed() || lineIndex == 0) {
            if (PlayCastLine(kLines15, lineIndex, a, *briefMenu)) {
                ++lineIndex;
            } else {
                // The mayor speaks the last line of the table, so he is the one taken out of a
                // talking clip.
                PlayNpcAnimation(a[MAYOR], "idle");
                briefMenu->Finish(false);
                briefMenu->SetBriefMode(false);
                stageIndex = 2;
                ++lineIndex;
            }
        }
        PlayNpcAnimationIfIdle(helper, "idle");
        // Nine is the number of slots in the enum, from CHEF at 0 to PLAYER at 8. The loop comes
        // after PlayCastLine, so a speaker's new clip is already set when the resting figures are
        // given idle.
        for (int32_t slot = 0; slot < 9; ++slot)
            PlayNpcAnimationIfIdle(a[slot], "idle");
    }
    endWhenLetterboxGone();
}

} // namespace vdr
