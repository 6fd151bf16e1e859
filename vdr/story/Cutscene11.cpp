// Cutscene 11: the car's arrival on the grand farm with its wheel tracks, then the UFO coming down and breaking.
#include "story/SceneGameBrief.h"

#include "core/Math.h"
#include "resource/MOModel.h"
#include "resource/MOTag.h"
#include "sound/Sound.h"
#include "story/CutsceneActors.h"
#include "story/CutsceneCast.h"
#include "story/HubLocations.h"
#include "story/TrailRibbon.h"
#include "ui/BriefMenu.h"

namespace vdr {

namespace {

// Plays the car's arrival and then the UFO's landing, each as a stage clip followed by its own
// dialogue. stageIndex separates them: 1 is the arrival, 2 the landing and 3 the wait for the
// letterbox to go. Inside 1 and 2 the playing flag of stageModels[0] or stageModels[1] decides
// between clip and dialogue. lineIndex counts within one table and returns to 0 between the two.
// The loader fills the ribbons, the avatar and the UFO models that the frame step then reads.
enum Figure11 { GRANDDAD, GRANDMA, PLAYER };

constexpr float kTurnThreshold11 = 0.314159274f; // pi / 10
constexpr float kTurnSpeed11 = 1.5f;

// The first field indexes the figures array in cutscene11, so Figure11 and that array must keep
// the same order.
const CastLine kArrivalLines[] = {
    {PLAYER, "talk_1", SPEAKER_PLAYER, u"$cut_scene_11_text_1"},
    {GRANDMA, "talk_1", SPEAKER_GRANDMA, u"$cut_scene_11_text_2"},
    {GRANDDAD, "talk_2", SPEAKER_GRANDDAD, u"$cut_scene_11_text_3"},
    {PLAYER, "talk_1", SPEAKER_PLAYER, u"$cut_scene_11_text_4"},
};
const CastLine kLandingLines[] = {
    {GRANDMA, "talk_3", SPEAKER_GRANDMA, u"$cut_scene_11_text_5"},
    {GRANDDAD, "talk_1", SPEAKER_GRANDDAD, u"$cut_scene_11_text_6"},
    {PLAYER, "talk_2", SPEAKER_PLAYER, u"$cut_scene_11_text_7"},
    {GRANDDAD, "talk_3", SPEAKER_GRANDDAD, u"$cut_scene_11_text_8"},
    {GRANDMA, "talk_2", SPEAKER_GRANDMA, u"$cut_scene_11_text_9"},
};

const char* const kWheelTags[4] = {"tag_wheel_front_left", "tag_wheel_front_right", "tag_wheel_back_left",
                                   "tag_wheel_back_right"};

// Both ends are excluded: at exactly 3.85 the door window below is already over.
bool Inside(float t, float from, float to)
{
    return t > from && t < to;
}

} // namespace

void SceneGameBrief::loadCutscene11()
{
    if (!hub)
        return;
    for (TrailRibbon*& ribbon : ribbons) {
        delete ribbon;
        ribbon = new TrailRibbon();
        ribbon->setColor(0xffffffffu);
        ribbon->halfWidth = 12.0f;
        ribbon->setUpVector(0.0f, 0.0f, 1.0f);
        ribbon->loadTexture();
    }
    // The arrival stage starts with the load; the landing stage is only loaded here and is started
    // when the arrival lines run out.
    if (loadStageModel(0, "cut_scene_11"))
        startStageModel(0);
    loadStageModel(1, "cut_scene_11");
    LoadCastAvatar(hub->actors[2]);
    delete hub->props[0];
    hub->props[0] = LoadCastUfo();
    sounds.LoadSound("store/sounds/sfx_truck_4.wav", "sfx_truck");
    delete ufoSparksModel;
    ufoSparksModel = LoadCastProp("store/models/ufo_sparks.mob", {"store/models/animation/ufo_sparks.mobva"});
    PlayProp(ufoSparksModel, "process", true);
    delete groundUfoModel;
    groundUfoModel = LoadCastProp("store/models/ground_ufo.mob", {"store/models/animation/ground_ufo.mobva"});
}

// Steps one frame. The blocks for stages 0, 1 and 2 follow one another as separate tests, so a
// change of stageIndex can take effect within the same call.
void SceneGameBrief::cutscene11()
{
    if (!hub || !briefMenu)
        return;
    kel::MOModel* figures[3] = {hub->actors[0], hub->actors[1], hub->actors[2]};
    kel::MOModel* player = figures[PLAYER];
    kel::MOModel* car = hub->carModel;
    kel::MOModel* ufo = hub->props[0];
    kel::MOModel* sparks = ufoSparksModel;
    kel::MOModel* ground = groundUfoModel;
    const float frame = FrameTime();
    auto gestures = [&] {
        PlayWaitingGesture(figures[GRANDDAD], "idle", 5, "scratch", 7, "talk_2");
        PlayWaitingGesture(figures[GRANDMA], "idle", 5, "glasses", 7, "talk_2");
        PlayWaitingGesture(player, "idle", 5, "hand", 7, "relief");
    };

    if (stageIndex == 0) {
        briefMenu->SetBriefMode(true);
        stageIndex = 1;
        glueToStageTags(0, {{figures[GRANDDAD], "tag_npc_grandpa"}, {figures[GRANDMA], "tag_npc_grandma"}});
        // The player is not glued to this tag yet, so the grandparents are aimed at the tag's own
        // position.
        if (kel::MOTag* boy = stageTag(0, "tag_npc_boy")) {
            const kel::Vector3f at = GetMatrixPosition(boy->GetMatrix());
            TurnNpcTowards(figures[GRANDDAD], at, true, kTurnThreshold11, kTurnSpeed11);
            TurnNpcTowards(figures[GRANDMA], at, true, kTurnThreshold11, kTurnSpeed11);
        }
        if (ufo) {
            ufo->playing = true;
            ufo->SetAnimation("idle");
        }
        if (ground) {
            // Posed at its first frame, then standing still until it lands.
            ground->playing = true;
            ground->SetAnimation("process");
            ground->looping = 0;
            ground->Update(0.0);
            ground->playing = false;
        }
    }

    for (int32_t slot = 0; slot < 3; ++slot)
        placeFootprints(hub->actors[slot], hub->npcTrailTexture, &footprintStates[slot]);
    // The UFO's clip is stepped by twice the frame time here: a 0.02 second frame moves it on by
    // 0.04.
    if (Plays(ufo))
        ufo->Update(2.0f * frame);

    if (stageIndex == 1 && Plays(stageModels[0])) {
        const float t = StageTime(stageModels[0]);
        setCameraFromTags(stageTag(0, "tag_cam_11"), stageTag(0, "tag_cam_target_11"));
        kel::MOTag* boy = stageTag(0, "tag_npc_boy");
        const bool boyOut = TagEnabled(boy);
        // The grandparents watch the player once out, the car before.
        if (boyOut || car) {
            const kel::Vector3f look = boyOut ? GetMatrixPosition(boy->GetMatrix()) : GetMatrixPosition(car->transform);
            TurnNpcTowards(figures[GRANDDAD], look, false, kTurnThreshold11, kTurnSpeed11);
            TurnNpcTowards(figures[GRANDMA], look, false, kTurnThreshold11, kTurnSpeed11);
        }
        HideFigure(sparks);
        // The car is glued below, so its matrix here is still the previous frame's.
        if (car) {
            for (int32_t w = 0; w < 4; ++w) {
                kel::MOTag* wheel = car->GetTag(kWheelTags[w]);
                if (!wheel || !ribbons[w])
                    continue;
                kel::Matrix4f placed;
                kel::MatrixMultiply4x4(placed, wheel->GetMatrix(), car->transform);
                const kel::Vector3f p = GetMatrixPosition(placed);
                // Shifts the track point 100 units against the car's y axis (matrix row 1) and
                // lifts it by 10. With that row at (1, 0, 0), a wheel at (400, 50, 0) leaves its
                // mark at (300, 50, 10).
                ribbons[w]->addPoint(p.x - 100.0f * car->transform.at(1, 0), p.y - 100.0f * car->transform.at(1, 1),
                                     p.z + 10.0f - 100.0f * car->transform.at(1, 2));
            }
        }
        // Until the tag is enabled the player is hidden, and the car's clip, which does not loop,
        // is started again when it has ended.
        if (!boyOut) {
            HideFigure(player);
            if (car && !car->playing) {
                car->SetAnimation("process");
                car->playing = true;
                car->looping = 0;
            }
            if (t < 3.85f)
                playLoopSound("sfx_truck", 1.0f);
        }
        // 3.85 seconds is the hand-over: the engine sound is kept going before it, and past it the
        // engine is stopped and the player shown. The door window below closes at the same value,
        // so the three times belong together.
        if (t > 3.85f) {
            sounds["sfx_truck"]->Stop();
            ShowFigure(player);
        }
        kel::Sound* door = sounds["sfx_car_door"];
        if (!door->IsPlaying() && Inside(t, 3.0f, 3.85f)) {
            door->SetVolume(0.5f);
            door->Play();
            if (car)
                car->playing = false;
        }
        glueToStageTag(player, 0, "tag_npc_boy");
        playLoopSound("sfx_run_earth", 0.3f);
        glueToStageTag(car, 0, "tag_car_2");
        glueToStageTag(ufo, 0, "tag_ufo");
        HideFigure(ufo);
        PlayNpcAnimationIfIdle(figures[GRANDDAD], "idle");
        PlayNpcAnimationIfIdle(figures[GRANDMA], "idle");
        PlayNpcAnimation(player, "run");
    } else if (stageIndex == 1) {
        if (briefMenu->TakeClosed() || lineIndex == 0) {
            if (PlayCastLine(kArrivalLines, lineIndex, figures, *briefMenu)) {
                ++lineIndex;
            } else {
                PlayNpcAnimation(player, "idle");
                briefMenu->Finish(false);
                stageIndex = 2;
                // The second phase starts at its own line 0.
                lineIndex = 0;
                // Has to start here: the stage 2 block below runs in this same call and, finding
                // the stage stopped, would go straight to the landing lines.
                if (stageModels[1])
                    stageModels[1]->PlayAnimation("process");
                if (sparks) {
                    sparks->SetAnimation("process");
                    sparks->playing = true;
                    sparks->looping = 1;
                }
            }
        }
        gestures();
    }

    if (stageIndex == 2) {
        playLoopSound("sfx_plate_sparks", 0.3f);
        if (Plays(stageModels[1])) {
            const float t = StageTime(stageModels[1]);
            setCameraFromTags(stageTag(1, "tag_cam_11"), stageTag(1, "tag_cam_target_11"));
            glueToStageTags(1, {{figures[GRANDDAD], "tag_npc_grandpa"},
                                {figures[GRANDMA], "tag_npc_grandma"},
                                {player, "tag_npc_boy"},
                                {car, "tag_car_2"}});
            playLoopSound("sfx_plate_down", 3.0f);
            // The UFO is shown only while its tag is enabled; the sparks are glued to the same tag
            // and so travel with it.
            if (TagEnabled(stageTag(1, "tag_ufo"))) {
                ShowFigure(ufo);
                glueToStageTag(ufo, 1, "tag_ufo");
                glueToStageTag(sparks, 1, "tag_ufo");
                ShowFigure(sparks);
            } else {
                HideFigure(ufo);
            }
            // A window, since t moves in frame steps and would hardly ever equal one chosen value.
            // At 60 frames a second some 12 frames fall inside the 0.2 seconds, and the block runs
            // in each.
            if (Inside(t, 7.65f, 7.85f)) {
                // With looping off the UFO's clip ends by itself, and the double-speed step above
                // ends with it.
                if (ufo)
                    ufo->looping = 0;
                if (ground) {
                    // Touch-down: the ground UFO's clip once from its first frame.
                    ground->playing = true;
                    ground->SetAnimation("process");
                    ground->looping = 0;
                    ground->Update(0.0);
                }
                playLoopSound("sfx_plate_land", 1.0f);
                playLoopSound("sfx_grond_rub", 1.0f);
            }
            if (t < 6.4f) {
                for (kel::MOModel* figure : figures)
                    PlayNpcAnimation(figure, "idle");
            } else {
                // The grandparents' walk is stepped by half the frame time here; the player's run
                // is not.
                for (kel::MOModel* figure : {figures[GRANDDAD], figures[GRANDMA]}) {
                    PlayNpcAnimation(figure, "walk");
                    if (figure)
                        figure->Update(frame / 2.0f);
                }
                PlayNpcAnimation(player, "run");
                playLoopSound("sfx_run_earth", 1.0f);
                playLoopSound("sfx_walk_earth", 1.0f);
            }
        } else {
            playLoopSound("sfx_plate_broken", 0.3f);
            gestures();
            if (ufo)
                ufo->playing = false;
            // Five lines this time, so the close of the fifth, with lineIndex at 5, reaches the
            // else part. Stage 3 has no block of its own: only the common steps and the letterbox
            // check go on.
            if (briefMenu->TakeClosed() || lineIndex == 0) {
                if (PlayCastLine(kLandingLines, lineIndex, figures, *briefMenu)) {
                    ++lineIndex;
                } else {
                    PlayNpcAnimation(player, "idle");
                    briefMenu->Finish(false);
                    stageIndex = 3;
                    briefMenu->SetBriefMode(false);
                }
            }
        }
    }
    // Called in every stage. Brief mode is switched on in stage 0, ahead of the first call, and
    // switched off after the last landing line, so the bars stay for the whole scene.
    endWhenLetterboxGone();
}

} // namespace vdr
