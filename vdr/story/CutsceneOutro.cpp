// The outro: nine characters walk in and dance in the town while the credits roll, then turn and bow.
#include "story/SceneGameBrief.h"

#include "core/DeviceManager.h"
#include "core/Math.h"
#include "resource/ContentManager.h"
#include "resource/MOAnimation.h"
#include "resource/MOModel.h"
#include "story/CutsceneActors.h"
#include "story/HubLocations.h"
#include "story/OutroDance.h"
#include "ui/BriefMenu.h"

#include <cmath>
#include <string>

namespace vdr {

// The row number is also the slot in hub->actors and the index into kOutroPlaceTags and
// kOutroJoinTimes, so reordering rows means reordering those as well. Row 0 must stay the alien,
// whose moves the others copy. The second column is a file stem that gets a move name appended, so
// it keeps its trailing underscore.
const OutroDancer kOutroDancerTable[kOutroDancers] = {
    {"store/models/dance/npc_alien_dance.mob", "npc_alien_dance_", "store/models/animation/npc_alien_walk.mobsa",
     "store/models/animation/npc_alien_idle.mobsa"},
    {"store/models/dance/npc_confect_dance.mob", "npc_confect_", "store/models/animation/npc_confect_walk.mobsa",
     "store/models/animation/npc_confect_idle.mobsa"},
    {"store/models/dance/npc_cook_dance.mob", "npc_cook_", "store/models/animation/npc_cook_walk.mobsa",
     "store/models/animation/npc_cook_idle.mobsa"},
    {"store/models/dance/npc_elder_dance.mob", "npc_elder_", "store/models/animation/npc_elder_walk.mobsa",
     "store/models/animation/npc_elder_idle.mobsa"},
    {"store/models/dance/npc_female_cowgirl_dance.mob", "npc_female_cowgirl_dance_",
     "store/models/animation/npc_female_cowgirl_walk.mobsa", "store/models/animation/npc_female_cowgirl_idle.mobsa"},
    {"store/models/dance/npc_grandma_dance.mob", "npc_grandma_", "store/models/animation/npc_grandma_walk.mobsa",
     "store/models/animation/npc_grandma_idle.mobsa"},
    {"store/models/dance/npc_grandpa_dance.mob", "npc_grandpa_", "store/models/animation/npc_grandpa_walk.mobsa",
     "store/models/animation/npc_grandpa_idle.mobsa"},
    {"store/models/dance/npc_male_cowboy_dance.mob", "npc_male_cowboy_dance_",
     "store/models/animation/npc_male_cowboy_walk.mobsa", "store/models/animation/npc_male_cowboy_idle.mobsa"},
    {"store/models/dance/npc_mayor.mob", "npc_mayor_", "store/models/animation/npc_mayor_walk.mobsa",
     "store/models/animation/npc_mayor_idle.mobsa"},
};

// Each name is loaded for each dancer, so a move used in the tables below, or "turn" and "end",
// must be listed here and have a file for all nine. The bound must match the 21 names: a spare
// entry would be null and would be appended to a path.
const char* const kOutroMoveNames[kOutroMoves] = {
    "end",      "jump_1",        "jump_2",   "jump_high",     "jump_round", "jump_small", "step_1_l",
    "step_1_l_hand", "step_1_r", "step_1_r_hand", "step_2_l", "step_2_l_hand", "step_2_r",   "step_2_r_hand",
    "step_3_l", "step_3_r",      "step_4_l", "step_4_r",      "step_side_l", "step_side_r", "turn"};

// The last entry matters: the credits loop draws with an upper bound of kOutroTableA - 2, which is
// 15 for these 17 names, so "jump_high" at index 16 can come up only in the walk-in.
const char* const kOutroMoveTableA[kOutroTableA] = {
    "step_1_l", "step_3_l", "jump_round", "step_1_r",      "step_3_r",      "jump_2", "step_2_l",      "step_4_l",
    "step_2_r", "step_4_r", "jump_small", "step_1_l_hand", "step_1_r_hand", "jump_1", "step_2_l_hand", "step_2_r_hand",
    "jump_high"};

const char* const kOutroMoveTableB[kOutroTableB] = {"step_1_l", "step_3_l", "step_1_r", "step_3_r"};

const char* const kOutroPlaceTags[kOutroDancers] = {"tag_npc_1", "tag_npc_2", "tag_npc_3", "tag_npc_4", "tag_npc_5",
                                                     "tag_npc_6", "tag_npc_7", "tag_npc_8", "tag_npc_9"};

// Measured on the clock of the first stage model, by slot. Slots 4 and 6 join first at 6.2, slots
// 2 and 7 at 10.1, and slot 1 last at 16.
const float kOutroJoinTimes[kOutroDancers] = {14.0f, 16.0f, 10.1f, 14.0f, 6.2f, 14.0f, 6.2f, 10.1f, 14.0f};

namespace {

const char* const kFolder = "cut_scene_outro";

// A missing model counts as finished, so the outro moves on instead of waiting for it.
bool Plays(const kel::MOModel* model)
{
    return model && model->playing;
}

void PlayOnAll(kel::MOModel* const* dancers, const char* clip)
{
    for (int32_t i = 0; i < kOutroDancers; ++i)
        PlayNpcAnimation(dancers[i], clip);
}

} // namespace

void SceneGameBrief::loadOutroDance()
{
    kel::ContentManager& content = kel::ContentManager::instance();
    for (int32_t k = 0; k < 5; ++k)
        loadStageModel(k, kFolder);
    startStageModel(0);
    if (!hub)
        return;
    for (int32_t slot = 0; slot < kOutroDancers; ++slot) {
        const OutroDancer& dancer = kOutroDancerTable[slot];
        kel::MOModel* model = content.LoadModel(dancer.model);
        // Stored before the null test, so a missing model empties the slot instead of leaving an
        // earlier actor in it for the outro to move.
        hub->actors[slot] = model;
        if (!model)
            continue;
        // For the alien and "turn" the path is "store/models/dance/npc_alien_dance_turn.mobsa".
        for (const char* move : kOutroMoveNames)
            model->AddAnimation(content.LoadAnimation(std::string("store/models/dance/") + dancer.stem + move + ".mobsa"));
        model->AddAnimation(content.LoadAnimation(dancer.walkClip));
        model->AddAnimation(content.LoadAnimation(dancer.idleClip));
        // The models are shared: an earlier outro may have left a clip selected, a scale or a direction.
        model->currentAnimation = nullptr;
        model->previousAnimation = nullptr;
        model->playing = false;
        model->scale = {1.0f, 1.0f, 1.0f};
        model->reverse = false;
    }
}

void SceneGameBrief::loadCutsceneOutro()
{
    loadOutroDance();
    // A screen 1000 high starts the scroll at 1100. The dance loop compares the text's extent with
    // this value, so it has to be set before the first frame of the outro.
    creditsScroll = static_cast<float>(kel::DeviceManager::instance().height) * 1.1f;
}

// Stages: 0 walk-in, 1 dancing in rotation while the credits last, 2 turn, 3 bow, 4 waiting for
// the letterbox. The move from 0 to 1 takes effect in the same frame because the second test is a
// separate if; the later ones wait for the next frame.
void SceneGameBrief::cutsceneOutro()
{
    if (!hub || !briefMenu)
        return;
    kel::MOModel* const* dancers = hub->actors;
    kel::MOModel* alien = dancers[0];

    // Has to come before the ending check at the bottom, which runs in all stages and would finish
    // the outro on a letterbox state of none.
    if (stageIndex == 0)
        briefMenu->SetBriefMode(true);
    placeFootprints(dancers[0], hub->npcTrailTexture, &footprintStates[0]);
    placeFootprints(dancers[1], hub->npcTrailTexture, &footprintStates[1]);
    const char* move = kOutroMoveTableA[kel::RandomInt(0, kOutroTableA - 1)];
    // On top of the scene's own advance, so the dancers run a sixth faster than the rest.
    const float extra = kel::DeviceManager::instance().getFrameTime() / 6.0f;
    // At a frame time of 0.03 this adds 0.005. It runs before the walk-in copies the alien's
    // clock, so the copied value already includes this frame's extra advance.
    for (int32_t i = 0; i < kOutroDancers; ++i)
        if (dancers[i])
            dancers[i]->Update(extra);

    if (stageIndex == 0) {
        if (Plays(stageModels[0])) {
            setCameraFromTags(stageTag(0, "tag_cam_outro"), stageTag(0, "tag_cam_outro_target"));
            const float t = stageModels[0]->animationClock;
            for (int32_t i = 0; i < kOutroDancers; ++i) {
                kel::MOModel* dancer = dancers[i];
                // Placement follows the stage whether or not the dancer has joined yet, so it is
                // done ahead of the choice of clip. The call itself copes with an empty slot.
                glueToStageTag(dancer, 0, kOutroPlaceTags[i]);
                if (!dancer)
                    continue;
                // At t = 10.5 slots 2, 4, 6 and 7 are dancing along and the others still walk,
                // except slot 0, which picks random moves of its own until 14.
                if (t < kOutroJoinTimes[i]) {
                    if (i == 0)
                        PlayNpcAnimationIfIdle(dancer, move);
                    else
                        PlayNpcAnimation(dancer, "walk");
                } else if (alien && alien->currentAnimation) {
                    // A joined dancer takes the alien's move in step with it; with no clip to copy it keeps its own.
                    const std::string clip = alien->currentAnimation->name;
                    // The name and clock are taken before the clip is set, because for slot 0 the
                    // dancer is the alien itself and the call could change what is being read.
                    const float clock = alien->animationClock;
                    PlayNpcAnimation(dancer, clip.c_str());
                    dancer->animationClock = clock;
                }
            }
        } else {
            stageIndex = 1;
        }
    }

    if (stageIndex == 1) {
        // outroStep 0, 1, 2 selects stage slots 2, 3, 4. Slot 3, the middle one, draws from the
        // short table of four steps.
        const int32_t k = outroStep + 2;
        const char* dance = k == 3 ? kOutroMoveTableB[kel::RandomInt(0, kOutroTableB - 1)]
                                   : kOutroMoveTableA[kel::RandomInt(0, kOutroTableA - 2)];
        if (Plays(stageModels[k])) {
            setCameraFromTags(stageTag(k, "tag_cam_outro"), stageTag(k, "tag_cam_outro_target"));
            for (int32_t i = 0; i < kOutroDancers; ++i) {
                glueToStageTag(dancers[i], k, kOutroPlaceTags[i]);
                // One move is drawn per frame and given only to idle dancers: those that finish
                // together go on together, and nobody is cut off in mid-move.
                PlayNpcAnimationIfIdle(dancers[i], dance);
            }
        } else if (creditsTextRect[3] - creditsTextRect[1] - 200.0f > std::fabs(creditsScroll)) {
            // With a text extent of 3000 the rotation goes on while the scroll is within 2800 of
            // zero. This is tested only when a stage has run out, so the dance ends on a stage
            // boundary. Entering with outroStep 0 and slot 2 not playing, the rotation opens with
            // slot 3, then 4, then 2.
            outroStep = (outroStep + 1) % 3;
            if (!Plays(stageModels[outroStep + 2]))
                startStageModel(outroStep + 2);
        } else {
            stageIndex = 2;
            PlayOnAll(dancers, "turn");
        }
    } else if (stageIndex == 2) {
        // Only the alien is watched for the end of the turn and of the bow. Without it each of
        // these stages lasts a single frame.
        if (!Plays(alien)) {
            stageIndex = 3;
            PlayOnAll(dancers, "end");
        }
    } else if (stageIndex == 3) {
        if (!Plays(alien)) {
            briefMenu->SetBriefMode(false);
            // No branch handles stage 4, so from here on just the ending check below has any
            // effect on the flow.
            stageIndex = 4;
        }
    }

    endWhenLetterboxGone();
}

} // namespace vdr
