// Cutscene 1: the car brings the child to the grand farm, the chickens scatter, the robot rolls in, the two set off.
#include "story/SceneGameBrief.h"

#include "core/DeviceManager.h"
#include "core/Math.h"
#include "resource/ContentManager.h"
#include "resource/MOModel.h"
#include "resource/MOTag.h"
#include "sound/Sound.h"
#include "story/CutsceneActors.h"
#include "story/HubLocations.h"
#include "story/PlayerAvatar.h"
#include "story/TrailRibbon.h"
#include "ui/BriefMenu.h"

#include <string>

namespace vdr {

namespace {

// Loads and steps the farm arrival scene. cutscene1 moves it on through stageIndex: 0 sets up, 1
// covers the arrival and the eight lines, 2 the departure. Three stage models supply the timing
// and the tags to which the car, people and animals are glued. loadCutscene1 has to fill the hub's
// actor and prop slots first, because the frame step reads them back by fixed index. Within stage
// 1 the first stage model's clock picks sounds and clips, while lineIndex counts the dialogue.
constexpr float kEighthTurn = 0.392699093f; // pi / 8
constexpr float kTenthTurn = 0.314159274f;  // pi / 10
constexpr float kTurnSpeed = 1.5f;

// Index w picks both the tag and ribbons[w], so each wheel keeps drawing into its own track.
const char* const kWheelTags[4] = {"tag_wheel_front_left", "tag_wheel_front_right", "tag_wheel_back_left",
                                   "tag_wheel_back_right"};
// Entry i belongs to hub->props[i + 1], as prop 0 is the cow.
const char* const kChickenTags[3] = {"tag_chicken_1", "tag_chicken_2", "tag_chicken_3"};

struct Line {
    int32_t speaker;
    const char16_t* key;
};
// Spoken in array order by lineIndex. The switch in cutscene1 ties gestures and stage starts to
// these positions, and the tests there use 8 as the length, so a line added or moved here has to
// be matched there.
const Line kLines[8] = {{SPEAKER_PLAYER, u"$cut_scene_1_text_1"}, {SPEAKER_GRANDDAD, u"$cut_scene_1_text_2"},
                        {SPEAKER_GRANDMA, u"$cut_scene_1_text_3"}, {SPEAKER_PLAYER, u"$cut_scene_1_text_4"},
                        {SPEAKER_GRANDMA, u"$cut_scene_1_text_5"}, {SPEAKER_GRANDMA, u"$cut_scene_1_text_6"},
                        {SPEAKER_ROBOT, u"$cut_scene_1_text_7"},   {SPEAKER_PLAYER, u"$cut_scene_1_text_8"}};

kel::ContentManager& Content()
{
    return kel::ContentManager::instance();
}

float FrameTime()
{
    return kel::DeviceManager::instance().getFrameTime();
}

// A missing stage reads as 0, the same as a clock that has not moved, so the car's clip is not
// started for it.
float StageTime(const kel::MOModel* stage)
{
    return stage ? stage->animationClock : 0.0f;
}

bool Plays(const kel::MOModel* model)
{
    return model && model->playing;
}

kel::Vector3f PositionOf(const kel::MOModel* model)
{
    return model ? GetMatrixPosition(model->transform) : kel::Vector3f{0.0f, 0.0f, 0.0f};
}

void SetScale(kel::MOModel* model, float s)
{
    if (model)
        model->scale = {s, s, s};
}

void Advance(kel::MOModel* model, double seconds)
{
    if (model)
        model->Update(seconds);
}

// A new instance of an animal with its clips, "idle" selected and playing once.
kel::MOModel* Animal(const char* name, std::initializer_list<const char*> clips)
{
    kel::MOModel* m = Content().LoadModelInstance(std::string("store/models/") + name + ".mob");
    if (!m)
        return nullptr;
    for (const char* clip : clips)
        m->AddAnimation(Content().LoadAnimation(std::string("store/models/animation/") + name + "_" + clip + ".mobsa"));
    m->SetAnimation("idle");
    m->playing = true;
    m->looping = 0;
    return m;
}

// The caller owns the result; loadCutscene1 deletes the old ribbon in a slot before storing a new
// one.
TrailRibbon* Ribbon(float halfWidth)
{
    auto* ribbon = new TrailRibbon();
    ribbon->color = 0xc8ffffffu;
    ribbon->halfWidth = halfWidth;
    ribbon->upVector = {0.0f, 0.0f, 1.0f};
    ribbon->loadTexture();
    return ribbon;
}

// Lifts the point 10 units along z, the ribbons' up axis, so a track runs just above the position
// it follows.
void AddRibbonPoint(TrailRibbon* ribbon, const kel::Vector3f& at)
{
    if (ribbon)
        ribbon->addPoint({at.x, at.y, at.z + 10.0f});
}

} // namespace

// Puts the cow in prop 0, the chickens in props 1 to 3, the avatar in actor 2 and the robot in
// actor 3; the grandparents in actors 0 and 1 are used as they are. Old ribbons and props are
// deleted before their slots are refilled.
void SceneGameBrief::loadCutscene1()
{
    if (!hub)
        return;
    for (TrailRibbon*& ribbon : ribbons) {
        delete ribbon;
        ribbon = Ribbon(12.0f);
    }
    delete extraRibbon;
    extraRibbon = Ribbon(8.0f);
    for (int32_t k = 0; k < 3; ++k)
        if (loadStageModel(k, "cut_scene_1"))
            stageModels[k]->playing = false;
    if (stageModels[0]) {
        stageModels[0]->SetAnimation("process");
        stageModels[0]->playing = true;
        stageModels[0]->looping = 0;
    }
    sounds.LoadSound("store/sounds/sfx_truck_4.wav", "sfx_truck");

    delete hub->props[0];
    hub->props[0] = Animal("cow", {"idle", "eat"});
    // Starts the cow 0.3 seconds into its idle clip instead of at the first frame.
    Advance(hub->props[0], 0.3);
    glueToStageTag(hub->props[0], 0, "tag_animal_1");
    for (int32_t i = 0; i < 3; ++i) {
        delete hub->props[i + 1];
        hub->props[i + 1] = Animal("chicken", {"idle", "eat", "walk", "run", "fear"});
        glueToStageTag(hub->props[i + 1], 0, kChickenTags[i]);
    }

    kel::MOModel*& avatar = hub->actors[2];
    LoadPlayerAvatar(avatar, true, false);
    // The avatar is the shared model: a scene before may have shrunk or reversed it.
    if (avatar) {
        SetScale(avatar, 1.0f);
        avatar->reverse = false;
    }
    kel::MOModel* granddad = hub->actors[0];
    kel::MOModel* grandma = hub->actors[1];
    glueToStageTag(granddad, 0, "tag_npc_1");
    glueToStageTag(grandma, 0, "tag_npc_2");
    if (avatar) {
        TurnNpcTowards(granddad, PositionOf(avatar), false, kTenthTurn, kTurnSpeed);
        TurnNpcTowards(grandma, PositionOf(avatar), false, kTenthTurn, kTurnSpeed);
    }

    kel::MOModel* robot = Content().LoadModel("store/models/npc_helper_2.mob");
    if (robot) {
        for (const char* clip : {"walk", "sorrow", "round", "idle", "happy"})
            robot->AddAnimation(
                Content().LoadAnimation(std::string("store/models/animation/npc_helper_2_") + clip + ".mobsa"));
        SetScale(robot, 1.0f);
        robot->reverse = false;
        robot->SetAnimation("idle");
        robot->playing = true;
        robot->looping = 0;
    }
    hub->actors[3] = robot;
    if (briefMenu)
        briefMenu->SetBriefMode(true);
}

// Advances the scene by one frame. The stage blocks are separate ifs, so a stage change made in
// one is acted on by the next in the same call: setup runs straight into stage 1, and the end of
// the dialogue straight into stage 2.
void SceneGameBrief::cutscene1()
{
    if (!hub || !briefMenu)
        return;
    kel::MOModel* granddad = hub->actors[0];
    kel::MOModel* grandma = hub->actors[1];
    kel::MOModel* avatar = hub->actors[2];
    kel::MOModel* robot = hub->actors[3];
    kel::MOModel* cow = hub->props[0];
    kel::MOModel* car = hub->carModel;
    kel::MOModel* const chickens[3] = {hub->props[1], hub->props[2], hub->props[3]};
    kel::Sound* truck = sounds.has("sfx_truck") ? sounds["sfx_truck"] : nullptr;
    auto turnGrandparents = [&](const kel::Vector3f& at, bool force, float threshold) {
        TurnNpcTowards(granddad, at, force, threshold, kTurnSpeed);
        TurnNpcTowards(grandma, at, force, threshold, kTurnSpeed);
    };
    auto camera = [&](int32_t k) {
        kel::MOTag* eye = stageTag(k, "tag_cam_1");
        kel::MOTag* target = stageTag(k, "tag_cam_target_1");
        if (eye && target)
            setCameraFromTags(eye, target);
    };

    if (stageIndex == 0) {
        stageIndex = 1;
        briefMenu->SetBriefMode(true);
        glueToStageTag(car, 0, "tag_car_2");
        if (car)
            turnGrandparents(PositionOf(car), true, kEighthTurn);
    }

    // Every frame, every stage.
    placeFootprints(avatar, hub->npcTrailTexture, &footprintStates[0]);
    playNpcIdle(granddad, hub->giverKinds[0]);
    playNpcIdle(grandma, hub->giverKinds[1]);
    // The clip does not loop, so playing drops when it ends and a new draw is made: 3 gives idle,
    // 8 gives eat.
    if (cow && !cow->playing) {
        cow->SetAnimation(kel::RandomInt(0, 10) > 5 ? "eat" : "idle");
        cow->playing = true;
    }
    camera(0);
    // Glued before the wheel loop, which turns the wheel tags into world positions through
    // car->transform; otherwise the tracks would trail the car by a frame.
    glueToStageTag(car, 0, "tag_car_2");
    if (car)
        for (int32_t w = 0; w < 4; ++w) {
            kel::MOTag* wheel = car->GetTag(kWheelTags[w]);
            if (!wheel)
                continue;
            kel::Matrix4f at;
            kel::MatrixMultiply4x4(at, wheel->GetMatrix(), car->transform);
            kel::Vector3f p = GetMatrixPosition(at);
            // Moves the point 100 units against the car's own y axis, row 1 of its matrix. For an
            // unrotated, unscaled car that row is (0, 1, 0), so a wheel at (50, 300, 0) gives (50,
            // 200, 0), and AddRibbonPoint raises it to z 10.
            p.x -= 100.0f * car->transform.at(1, 0);
            p.y -= 100.0f * car->transform.at(1, 1);
            p.z -= 100.0f * car->transform.at(1, 2);
            AddRibbonPoint(ribbons[w], p);
        }

    if (stageIndex == 1) {
        const float t = StageTime(stageModels[0]);
        if (car && !car->playing && t != 0.0f) {
            // The car's clip repeats while it drives.
            car->SetAnimation("process");
            car->playing = true;
            car->looping = 0;
            car->reverse = false;
            car->RestartAnimation();
        }
        // Row 3 holds the position, so this lifts the robot to height 1000 each frame. The glue
        // calls in the dialogue part below bring it down to its tag once its entrance is due.
        if (robot)
            robot->transform.at(3, 2) = 1000.0f;
        briefMenu->SetBriefMode(true);
        if (t < 8.9f) {
            if (truck && Plays(car) && !truck->IsPlaying())
                truck->PlayLooped();
            if (car)
                turnGrandparents(PositionOf(car), false, kEighthTurn);
        } else {
            if (truck)
                truck->Stop();
            if (avatar)
                turnGrandparents(PositionOf(avatar), false, kEighthTurn);
        }
        glueToStageTag(avatar, 0, "tag_car_npc");
        // Full size is the default for the frame; the riding branch below shrinks the avatar again
        // until 8.9 seconds, so no flag is needed to mark the moment of stepping out.
        SetScale(avatar, 1.0f);
        if (t > 3.3f && t < 5.0f) {
            for (int32_t i = 0; i < 3; ++i) {
                placeFootprints(chickens[i], hub->chickenTrailTexture, &footprintStates[i + 1]);
                if (chickens[i]) {
                    PlayNpcAnimationLooped(chickens[i], "walk");
                    chickens[i]->Update(FrameTime() * 0.5f);
                }
            }
        } else {
            // Slightly different rates, 1/20, 1/22 and 1/19 of the frame time, keep the three
            // birds from moving in step.
            Advance(chickens[0], FrameTime() / 20.0f);
            Advance(chickens[1], FrameTime() / 22.0f);
            Advance(chickens[2], FrameTime() / 19.0f);
            PlayNpcAnimationLooped(chickens[0], "idle");
            PlayNpcAnimationLooped(chickens[1], "idle");
            if (t > 5.0f && t < 8.0f) {
                PlayNpcAnimationLooped(chickens[2], "fear");
                if (sounds.has("chicken") && !sounds["chicken"]->IsPlaying())
                    sounds["chicken"]->Play();
            } else {
                PlayNpcAnimationLooped(chickens[2], "idle");
            }
        }
        for (int32_t i = 0; i < 3; ++i)
            glueToStageTag(chickens[i], 0, kChickenTags[i]);
        if (t > 8.0f && t < 8.5f && sounds.has("sfx_car_door")) {
            kel::Sound* door = sounds["sfx_car_door"];
            if (!door->IsPlaying()) {
                door->SetVolume(0.4f);
                door->Play();
            }
        }
        // Has to come after the restart block above: that block starts a stopped car again
        // whenever the clock is nonzero, and this stop, repeated each frame, is what keeps it
        // parked.
        if (t > 8.9f) {
            if (car)
                car->playing = false;
        } else {
            // It rides in the car.
            SetScale(avatar, 0.001f);
        }
        if (t > 8.9f && t < 13.5f) {
            if (car)
                car->playing = false;
            if (truck)
                truck->Stop();
            PlayNpcAnimationLooped(avatar, "run");
            playLoopSound("sfx_run_earth", 0.3f);
        } else {
            if (avatar && !avatar->playing) {
                // Draws 0 to 2 give talk_3, 4 and 5 give talk_2, and 3 goes to idle with the rest.
                const int r = kel::RandomInt(0, 10);
                PlayNpcAnimationLooped(avatar, r < 3 ? "talk_3" : (r == 4 || r == 5) ? "talk_2" : "idle");
            }
            if (robot && !robot->playing)
                PlayNpcAnimationLooped(robot, kel::RandomInt(0, 10) < 5 ? "round" : "idle");
        }
        // Replaces the view that camera(0) set earlier in this call; if the second stage lacks its
        // camera tags, the first view stands.
        if (lineIndex >= 4)
            camera(1);

        // The dialogue: line 0 comes by itself once the car has arrived, or at once on an early close.
        const bool ask = Plays(stageModels[0]) || lineIndex != 0 || Plays(stageModels[1]);
        const bool due = ask ? briefMenu->TakeClosed() : true;
        if (due) {
            if (lineIndex < 8) {
                const Line& line = kLines[lineIndex];
                if (lineIndex == 0)
                    PlayNpcAnimation(avatar, "talk_3");
                briefMenu->SetText(line.speaker, line.key);
                switch (lineIndex) {
                case 0: briefMenu->Finish(true); break;
                case 1:
                    PlayNpcAnimation(avatar, "talk_2");
                    PlayNpcAnimation(granddad, "talk_3");
                    break;
                case 2: PlayNpcAnimation(avatar, "talk_1"); break;
                case 3: PlayNpcAnimation(avatar, "talk_3"); break;
                case 4:
                    PlayNpcAnimation(grandma, "talk_1");
                    startStageModel(1);
                    playLoopSound("sfx_kolesic", 0.3f);
                    break;
                case 5: PlayNpcAnimation(grandma, "talk_3"); break;
                case 6:
                    PlayNpcAnimation(grandma, "talk_2");
                    PlayNpcAnimation(robot, "happy");
                    playLoopSound("sfx_kolesic", 0.3f);
                    break;
                default: PlayNpcAnimation(grandma, "talk_1"); break;
                }
            } else if (lineIndex == 8) {
                briefMenu->Finish(false);
                // Started before stageIndex becomes 2, since the block for that stage runs later
                // in this call and would take a stopped third stage for the end of the departure.
                startStageModel(2, 0.1f);
                PlayNpcAnimationLooped(avatar, "run");
                PlayNpcAnimationLooped(robot, "walk");
                stageIndex = 2;
            }
            ++lineIndex;
            if (lineIndex >= 4)
                glueToStageTag(robot, 1, "tag_helper_2");
        } else {
            if (Plays(stageModels[1])) {
                glueToStageTag(robot, 1, "tag_helper_2");
                PlayNpcAnimationIfIdle(robot, "walk");
                if (kel::MOTag* helper = stageTag(1, "tag_helper_2"))
                    AddRibbonPoint(extraRibbon, helper->position);
            } else {
                // At 4 the second stage has not been started and the robot waits at its raised
                // height; from 5 on it has run, so the robot is held where its tag stopped.
                if (lineIndex > 4)
                    glueToStageTag(robot, 1, "tag_helper_2");
                PlayNpcAnimationIfIdle(robot, "idle");
            }
        }
    }

    if (stageIndex == 2) {
        glueToStageTag(avatar, 2, "tag_car_npc");
        glueToStageTag(robot, 2, "tag_helper_2");
        playLoopSound("sfx_run_earth", 0.3f);
        if (robot)
            AddRibbonPoint(extraRibbon, PositionOf(robot));
        if (StageTime(stageModels[2]) < 2.0f && avatar)
            turnGrandparents(PositionOf(avatar), false, kTenthTurn);
        // The ending takes two steps: the finished clip turns brief mode off, repeated each frame,
        // and the game status changes only when the letterbox state has reached none.
        if (briefMenu->letterboxState == LETTERBOX_NONE)
            setStatus(GAME_STATUS_START_GAME_AFTER_CUT_SCENE);
        else if (!Plays(stageModels[2]))
            briefMenu->SetBriefMode(false);
    }
}

} // namespace vdr
