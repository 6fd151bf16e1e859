// Cutscene 2: the family walks out, the UFO comes over the grand farm, lowers its light, takes the cow and flies off.
#include "story/SceneGameBrief.h"

#include "core/DeviceManager.h"
#include "core/Math.h"
#include "resource/ContentManager.h"
#include "resource/MOModel.h"
#include "resource/MOTag.h"
#include "story/CutsceneActors.h"
#include "story/HubLocations.h"
#include "story/PlayerAvatar.h"
#include "ui/BriefMenu.h"

#include <string>

namespace vdr {

namespace {

struct Line {
    int32_t speaker;
    const char16_t* key;
};
// Indexed by lineIndex in the last dialogue of cutscene2(), so the size must stay equal to the 5
// tested there. The key ending in text_1 is absent because the player says that line earlier, in
// stage 1.
const Line kClosingLines[5] = {{SPEAKER_GRANDDAD, u"$cut_scene_2_text_2"}, {SPEAKER_PLAYER, u"$cut_scene_2_text_3"},
                               {SPEAKER_GRANDDAD, u"$cut_scene_2_text_4"}, {SPEAKER_GRANDMA, u"$cut_scene_2_text_5"},
                               {SPEAKER_PLAYER, u"$cut_scene_2_text_6"}};

kel::ContentManager& Content()
{
    return kel::ContentManager::instance();
}

float FrameTime()
{
    return kel::DeviceManager::instance().getFrameTime();
}

float StageTime(const kel::MOModel* stage)
{
    return stage ? stage->animationClock : 0.0f;
}

bool Plays(const kel::MOModel* model)
{
    // A missing model counts as not playing. A stage whose model failed to load is therefore
    // passed over at once instead of holding up the scene.
    return model && model->playing;
}

void Advance(kel::MOModel* model, double seconds)
{
    if (model)
        model->Update(seconds);
}

void SetScale(kel::MOModel* model, float s)
{
    if (model)
        model->scale = {s, s, s};
}

// A new instance with its clips, each "store/models/animation/<prefix><clip file>".
kel::MOModel* Instance(const char* model, const char* prefix, std::initializer_list<const char*> clipFiles)
{
    // For the cow this asks for "store/models/cow.mob"; with the prefix "cow_" and the file
    // "idle.mobsa" the loop below asks for "store/models/animation/cow_idle.mobsa". The caller
    // owns the result: loadCutscene2() deletes the old instance before it stores a new one.
    kel::MOModel* m = Content().LoadModelInstance(std::string("store/models/") + model);
    if (!m)
        return nullptr;
    for (const char* file : clipFiles)
        m->AddAnimation(Content().LoadAnimation(std::string("store/models/animation/") + prefix + file));
    return m;
}

// A figure's waiting gesture by a draw of its own: mostly idle, now and then its habit, else a word.
void Gesture(kel::MOModel* actor, const char* habit)
{
    // A running clip is left alone, so cutscene2() can call this on every frame and a talk clip
    // started for a line plays out first.
    if (!actor || actor->playing)
        return;
    // Both ends can come up: 0 to 5 gives "idle", 6 and 7 the habit, 8 to 10 "talk_2". A 7 for
    // grandma, for example, gives "glasses" if she has that clip.
    const int r = kel::RandomInt(0, 10);
    // A figure without the habit (the child has no "relief") idles instead.
    const char* clip = r < 6 ? "idle" : r < 8 ? (actor->HasAnimation(habit) ? habit : "idle") : "talk_2";
    PlayNpcAnimation(actor, clip);
}

} // namespace

void SceneGameBrief::loadCutscene2()
{
    if (!hub)
        return;
    // All four stages are loaded up front but stand still. Only stage 0 is set going here;
    // cutscene2() starts the others one after another.
    for (int32_t k = 0; k < 4; ++k)
        if (loadStageModel(k, "cut_scene_2"))
            stageModels[k]->playing = false;
    if (stageModels[0]) {
        stageModels[0]->SetAnimation("process");
        stageModels[0]->playing = true;
        stageModels[0]->looping = 0;
    }
    sounds.LoadSound("store/sounds/sfx_truck_4.wav", "sfx_truck");

    // The old prop is freed before its slot is filled. If the new one fails to load, the slot
    // becomes null rather than keeping a pointer to freed memory.
    delete hub->props[0];
    hub->props[0] = Instance("cow.mob", "cow_", {"idle.mobsa", "eat.mobsa", "fear.mobsa"});
    if (kel::MOModel* cow = hub->props[0]) {
        cow->SetAnimation("idle");
        cow->playing = true;
        // Not looping, so that playing goes false at the end of each clip; cutscene2() waits for
        // that to choose the next one.
        cow->looping = 0;
    }
    // This is the cow's place until stage 4, where cutscene2() begins to glue it on each frame.
    glueToStageTag(hub->props[0], 0, "tag_cow");

    delete hub->props[2];
    hub->props[2] = Instance("ufo.mob", "ufo_", {"idle.mobva"});
    if (kel::MOModel* ufo = hub->props[2]) {
        ufo->SetAnimation("idle");
        ufo->playing = true;
        ufo->looping = 1;
    }
    delete ufoGlowModel;
    ufoGlowModel = Instance("ufo_glow.mob", "ufo_glow_",
                            {"drop.mobva", "idle.mobva", "light_in_base.mobva", "light_out_base.mobva", "steal.mobva"});
    if (ufoGlowModel) {
        ufoGlowModel->looping = 0;
        ufoGlowModel->playing = true;
        ufoGlowModel->SetAnimation("idle");
    }
    delete ufoLightModel;
    ufoLightModel = Instance("ufo_light.mob", "ufo_light_",
                             {"drop.mobva", "in.mobva", "in_base.mobva", "out.mobva", "out_base.mobva", "steal.mobva"});
    // Each light clip must come to an end, since stage 4 takes the end of one as the signal for
    // the next.
    if (ufoLightModel)
        ufoLightModel->looping = 0;

    kel::MOModel*& avatar = hub->actors[2];
    LoadPlayerAvatar(avatar, false, false);
    // The avatar is the shared model: a scene before may have shrunk or reversed it.
    if (avatar) {
        SetScale(avatar, 1.0f);
        avatar->reverse = false;
    }
    cutscene2Step = 0;
}

void SceneGameBrief::cutscene2()
{
    if (!hub || !briefMenu)
        return;
    kel::MOModel* granddad = hub->actors[0];
    kel::MOModel* grandma = hub->actors[1];
    kel::MOModel* avatar = hub->actors[2];
    kel::MOModel* cow = hub->props[0];
    kel::MOModel* ufo = hub->props[2];
    kel::MOModel* light = ufoLightModel;
    kel::MOModel* glow = ufoGlowModel;
    kel::MOModel* car = hub->carModel;
    auto camera = [&](int32_t k) {
        kel::MOTag* eye = stageTag(k, "tag_cam_2");
        kel::MOTag* target = stageTag(k, "tag_cam_target_2");
        if (eye && target)
            setCameraFromTags(eye, target);
    };
    auto glueFamily = [&](int32_t k) {
        glueToStageTag(granddad, k, "tag_npc_grandpa");
        glueToStageTag(grandma, k, "tag_npc_grandma");
        glueToStageTag(avatar, k, "tag_npc_boy");
    };
    auto glueUfo = [&](int32_t k) {
        glueToStageTag(ufo, k, "tag_ufo");
        glueToStageTag(light, k, "tag_ufo");
        glueToStageTag(glow, k, "tag_ufo");
    };
    auto eachFamily = [&](auto&& action) {
        for (kel::MOModel* figure : {granddad, grandma, avatar})
            if (figure)
                action(figure);
    };

    if (stageIndex == 0) {
        stageIndex = 1;
        briefMenu->SetBriefMode(true);
        if (light) {
            // Posed on the first frame of "light_in", then held.
            light->SetAnimation("light_in");
            light->playing = true;
            light->RestartAnimation();
            light->Update(0.0);
            // playing has to be false again here: stage 4 starts its first light clip only when
            // the light is not playing.
            light->playing = false;
        }
        if (glow)
            glow->SetAnimation("steal_cycle");
    }

    // Every frame, every stage.
    if (car)
        car->playing = false;
    placeFootprints(avatar, hub->npcTrailTexture, &footprintStates[0]);
    placeFootprints(grandma, hub->npcTrailTexture, &footprintStates[1]);
    placeFootprints(granddad, hub->npcTrailTexture, &footprintStates[2]);
    if (glow && !glow->playing) {
        glow->SetAnimation("steal_cycle");
        glow->playing = true;
        glow->RestartAnimation();
        glow->looping = 1;
    }
    // The clip changes only when the last one has ended, so "fear" sets in with the first clip
    // that starts during stage 3 or 4. Otherwise a draw of 6 to 10 gives "eat" and 0 to 5 "idle".
    if (cow && !cow->playing) {
        const char* clip = (stageIndex == 3 || stageIndex == 4) ? "fear" : kel::RandomInt(0, 10) > 5 ? "eat" : "idle";
        cow->SetAnimation(clip);
        cow->playing = true;
    }
    Advance(ufo, FrameTime());

    if (stageIndex == 1) {
        glueFamily(0);
        camera(0);
        glueToStageTag(car, 0, "tag_car_2");
        glueUfo(0);
        SetScale(ufo, 1.0f);
        SetScale(light, 1.0f);
        SetScale(glow, 1.0f);
        if (Plays(stageModels[0])) {
            PlayNpcAnimation(granddad, "idle");
            PlayNpcAnimation(grandma, "idle");
            PlayNpcAnimation(avatar, "run");
            playLoopSound("sfx_run_earth", 0.3f);
        } else {
            PlayNpcAnimation(granddad, "idle");
            Gesture(grandma, "glasses");
            Gesture(avatar, "relief");
            // The player's line: shown at once, the next close report moves on.
            const bool closed = briefMenu->TakeClosed();
            if (lineIndex == 0) {
                // Gesture() just above may have started a clip for the avatar in this very frame;
                // it is stopped before the talking clip is asked for.
                if (avatar)
                    avatar->playing = false;
                PlayNpcAnimation(avatar, "talk_3");
                briefMenu->SetText(SPEAKER_PLAYER, u"$cut_scene_2_text_1");
                briefMenu->Finish(true);
                lineIndex = 1;
                PlayNpcAnimation(granddad, "idle");
            } else if (closed) {
                stageIndex = 2;
                briefMenu->Finish(false);
                startStageModel(1, 0.1f);
                cutscene2Step = 0;
                lineIndex = 0;
                PlayNpcAnimation(granddad, "idle");
            }
        }
    } else if (stageIndex == 2) {
        const float t = StageTime(stageModels[1]);
        glueFamily(1);
        camera(1);
        glueToStageTag(car, 1, "tag_car_2");
        glueUfo(1);
        SetScale(glow, 1.0f);
        // Times are on the stage's clock. At t = 3.0 granddad still walks while grandma and the
        // avatar already idle; at 4.0 he stops too, and from 8.0 on grandma begins to grieve.
        if (t < 8.0f) {
            if (t < 4.0f) {
                PlayNpcAnimation(granddad, "walk");
                playLoopSound("sfx_walk_earth", 0.3f);
            } else {
                PlayNpcAnimationIfIdle(granddad, "idle");
            }
            if (t < 2.5f) {
                PlayNpcAnimation(grandma, "walk");
                playLoopSound("sfx_run_earth", 0.3f);
                PlayNpcAnimation(avatar, "walk");
            } else {
                PlayNpcAnimationIfIdle(grandma, "idle");
                PlayNpcAnimationIfIdle(avatar, "idle");
            }
            playLoopSound("sfx_alien_plate_fly", 1.5f);
            eachFamily([](kel::MOModel* figure) { figure->Update(FrameTime() * 0.5f); });
        } else {
            PlayNpcAnimationIfIdle(granddad, "idle");
            // The step makes "grief_start" play once. Without it the clip would begin again each
            // time it ended.
            if (grandma && !grandma->playing && cutscene2Step == 0) {
                cutscene2Step = 1;
                PlayNpcAnimation(grandma, "grief_start");
            }
        }
        // Comes on top of the advance made above on every frame, so during this stage the UFO's
        // clip gets two frame times per frame.
        Advance(ufo, FrameTime());
        if (!Plays(stageModels[1])) {
            stageIndex = 3;
            lineIndex = 0;
            // Must be 0 again here: the stage 3 block below goes on to stage 4 only then, and the
            // light sequence of stage 4 counts up from 0.
            cutscene2Step = 0;
        }
    }

    // Stage 3 is one frame: the one in which stage 2 has ended.
    if (stageIndex == 3) {
        playLoopSound("sfx_plate_stall", 0.6f);
        PlayNpcAnimationIfIdle(grandma, "grief_circle");
        PlayNpcAnimationIfIdle(granddad, kel::RandomInt(1, 10) > 5 ? "idle" : "talk_1");
        PlayNpcAnimationIfIdle(avatar, "idle");
        if (cutscene2Step == 0) {
            cutscene2Step = 0;
            stageIndex = 4;
            startStageModel(2, 0.1f);
        }
    } else if (stageIndex == 4) {
        playLoopSound("sfx_plate_stall", 0.6f);
        // Each clip is selected before the light plays, so it starts from its beginning instead of running on
        // from the clock of the clip before (which would end "light_out" on the frame it starts).
        if (cutscene2Step == 0 && light && !light->playing) {
            light->SetAnimation("light_in");
            light->playing = true;
            playLoopSound("sfx_plate_light", 0.5f);
            cutscene2Step = 1;
        }
        // Waits for "light_in" to end: the block above has just set playing, so the two cannot
        // both run in one frame. Without a light the step stays 0, and the stage still ends with
        // its stage model.
        if (cutscene2Step == 1 && light && !light->playing) {
            light->SetAnimation("steal_cycle");
            light->playing = true;
            playLoopSound("sfx_animal_steal", 3.0f);
            cutscene2Step = 2;
        }
        // From step 2 on, "light_out" starts each time the light has stopped, and the step rises
        // by one: 3 at the first start, 4 at the second.
        if (cutscene2Step >= 2 && light && !light->playing) {
            light->SetAnimation("light_out");
            light->playing = true;
            playLoopSound("sfx_plate_light", 0.5f);
            ++cutscene2Step;
        }
        // Has to come before the shared idle below, which would otherwise fill grandma's pause
        // first. From step 4 on she is left to that idle.
        if (grandma && !grandma->playing && cutscene2Step < 4)
            PlayNpcAnimation(grandma, "grief_circle");
        camera(2);
        eachFamily([](kel::MOModel* figure) { PlayNpcAnimationIfIdle(figure, "idle"); });
        glueUfo(2);
        glueToStageTag(cow, 2, "tag_cow");
        if (kel::MOTag* tag = stageTag(2, "tag_cow"))
            if (cow)
                cow->scale = tag->scale; // the light takes it
        if (StageTime(stageModels[2]) < 1.5f)
            playLoopSound("sfx_cow_2", 1.0f);
        if (!Plays(stageModels[2])) {
            startStageModel(3, 0.1f);
            cutscene2Step = 0;
            stageIndex = 5;
        }
    } else if (stageIndex == 5) {
        camera(3);
        glueUfo(3);
        glueFamily(3);
        if (Plays(stageModels[3])) {
            const float t = StageTime(stageModels[3]);
            playLoopSound("sfx_alien_plate_fly", 1.0f);
            if (t > 1.5f && t < 2.5f)
                playLoopSound("sfx_plate_slow", 1.5f);
            eachFamily([](kel::MOModel* figure) {
                PlayNpcAnimation(figure, "idle");
                figure->Update(FrameTime() * 0.5f);
            });
        } else {
            const bool closed = briefMenu->TakeClosed();
            // The first line shows without waiting, each later one needs a close report. lineIndex
            // runs from 0 to 4 through the table and stands at 5 after the last line, so the fifth
            // close report fails this test and falls to the branch that ends the dialogue.
            if (lineIndex == 0 || (closed && lineIndex < 5)) {
                switch (lineIndex) {
                case 0: PlayNpcAnimation(granddad, "talk_3"); break;
                case 1: PlayNpcAnimation(avatar, "talk_1"); break;
                case 2:
                    PlayNpcAnimation(granddad, "talk_1");
                    PlayNpcAnimation(avatar, "talk_1");
                    break;
                case 3: PlayNpcAnimation(avatar, "talk_2"); break;
                default:
                    PlayNpcAnimation(granddad, "talk_2");
                    PlayNpcAnimation(avatar, "talk_1");
                    break;
                }
                briefMenu->SetText(kClosingLines[lineIndex].speaker, kClosingLines[lineIndex].key);
                if (lineIndex == 0)
                    briefMenu->Finish(true);
                ++lineIndex;
            } else if (closed) {
                PlayNpcAnimation(avatar, "talk_1");
                briefMenu->Finish(false);
                // No branch handles 6. From here on only the work done on every frame goes on,
                // until the bars have gone.
                stageIndex = 6;
                lineIndex = 0;
                briefMenu->SetBriefMode(false);
            }
            // Placed after the switch, so a figure that has just begun to talk is busy and only
            // those at rest get a gesture.
            Gesture(granddad, "scratch");
            Gesture(grandma, "glasses");
            Gesture(avatar, "relief");
        }
    }

    endWhenLetterboxGone();
}

} // namespace vdr
