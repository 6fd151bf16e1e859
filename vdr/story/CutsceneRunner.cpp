// The cutscene runner: the skip, the branch by scene id, the default branch and the stage-model vocabulary.
#include "story/SceneGameBrief.h"

#include "core/Log.h"
#include "resource/ContentManager.h"
#include "resource/MOModel.h"
#include "resource/MOTag.h"
#include "story/CutsceneActors.h"
#include "story/HubLocations.h"
#include "ui/BriefMenu.h"

#include <set>
#include <string>

namespace vdr {

namespace {

// A name the content lacks is told once per run: the scripts ask for it every frame.
void LogMissingOnce(const std::string& what)
{
    // Lives until the program ends. The whole text is the key, so a tag missing from two stages is
    // reported once for each.
    static std::set<std::string> told;
    if (told.insert(what).second)
        kel::Log::instance().error("SceneGameBrief: %s does not exist\n", what.c_str());
}

} // namespace

// Runs once per frame. The camera is locked first because the scripts place it themselves; only
// the default branch unlocks it again. A skip returns before the script, so no stage advances in
// the frame that ends the scene.
void SceneGameBrief::playCutscene()
{
    cameraLocked = true;
    if (briefMenu && briefMenu->TakeSkipped()) {
        setStatus(GAME_STATUS_START_GAME_AFTER_CUT_SCENE);
        return;
    }
    // Must stay in step with the switch in loadCutsceneContent: a script whose loader is not
    // called there finds its stage slots unfilled. Ids 10 and 13 are in-between scenes, which is
    // why 11 is cutscene 3 and 14 is cutscene 5.
    switch (sceneId) {
    case 8: cutscene1(); break;
    case 9: cutscene2(); break;
    case 10: cutscene2_5(); break;
    case 11: cutscene3(); break;
    case 12: cutscene4(); break;
    case 13: cutscene4_5(); break;
    case 14: cutscene5(); break;
    case 15: cutscene6(); break;
    case 16: cutscene7(); break;
    case 17: cutscene8(); break;
    case 18: cutscene9(); break;
    case 20: cutscene11(); break;
    case 21: cutscene12(); break;
    case 22: cutscene13(); break;
    case 23: cutscene14(); break;
    case 24: cutscene15(); break;
    case 25: cutscene16(); break;
    case 26: cutsceneIntro(); break;
    case 27: cutsceneOutro(); break;
    default: playDefaultBranch(); break;
    }
}

void SceneGameBrief::playDefaultBranch()
{
    if (hub) {
        // Actor and kind share the slot number, and empty slots are passed over.
        for (int32_t slot = 0; slot < 3; ++slot)
            if (hub->actors[slot])
                playNpcIdle(hub->actors[slot], hub->giverKinds[slot]);
        if (hub->carModel && sceneModel) {
            // The matrix is copied, not linked, so this is repeated on each call to keep the car
            // on its tag.
            if (kel::MOTag* tag = sceneModel->GetTag("tag_car_2"))
                kel::MatrixCopy4x4(hub->carModel->transform, tag->GetMatrix());
        }
    }
    cameraLocked = false;
}

void SceneGameBrief::loadCutsceneContent()
{
    switch (sceneId) {
    case 8: loadCutscene1(); break;
    case 9: loadCutscene2(); break;
    case 10: loadCutscene2_5(); break;
    case 11: loadCutscene3(); break;
    case 12: loadCutscene4(); break;
    case 13: loadCutscene4_5(); break;
    case 14: loadCutscene5(); break;
    case 15: loadCutscene6(); break;
    case 16: loadCutscene7(); break;
    case 17: loadCutscene8(); break;
    case 18: loadCutscene9(); break;
    case 20: loadCutscene11(); break;
    case 21: loadCutscene12(); break;
    case 22: loadCutscene13(); break;
    case 23: loadCutscene14(); break;
    case 24: loadCutscene15(); break;
    case 25: loadCutscene16(); break;
    case 26: loadCutsceneIntro(); break;
    case 27: loadCutsceneOutro(); break;
    // Has a loader but no case in playCutscene, where this id takes the default branch.
    case BRIEF_CREDITS: loadCredits(); break;
    default: break;
    }
}

// Slots count from 0 and files from 1: k = 0 with "cut_scene_outro" reads
// "store/cut_scenes/cut_scene_outro/stage_1" and the clip file of the same name ending in
// ".mobva". The slot is written only on success.
bool SceneGameBrief::loadStageModel(int32_t k, const char* folder)
{
    if (k < 0 || k >= 5)
        return false;
    const std::string path = std::string("store/cut_scenes/") + folder + "/stage_" + std::to_string(k + 1);
    kel::ContentManager& content = kel::ContentManager::instance();
    kel::MOModel* stage = content.LoadModel(path);
    if (!stage)
        return false;
    // A model from the cache may already carry the clip from an earlier play, and this test avoids
    // loading and attaching it again.
    if (!stage->HasAnimation("process"))
        stage->AddAnimation(content.LoadAnimation(path + ".mobva"));
    // Without its clip a stage would never finish: the slot stays empty and the script passes over the stage.
    if (!stage->HasAnimation("process")) {
        LogMissingOnce("stage model '" + path + "' with its clip \"process\"");
        return false;
    }
    kel::MatrixIdentity4x4(stage->transform);
    stage->scale = {1.0f, 1.0f, 1.0f};
    stageModels[k] = stage;
    return true;
}

void SceneGameBrief::startStageModel(int32_t k, float step)
{
    if (k < 0 || k >= 5 || !stageModels[k])
        return;
    kel::MOModel* stage = stageModels[k];
    // A stage model shared with an earlier play of the cutscene starts again from its first frame.
    stage->playing = false;
    // On failure the stage is left not playing, so a script waiting for it sees it as finished.
    if (!stage->SetAnimation("process"))
        return;
    stage->playing = true;
    // Scripts recognise the end of a stage by playing turning false, which a looping clip would
    // not give them.
    stage->looping = 0;
    // A positive step moves the stage on at once, so 0.5 starts it half a unit of its clock in;
    // zero leaves it at the start.
    if (step > 0.0f)
        stage->Update(step);
}

// An empty slot or a null name gives null silently; only a loaded stage that lacks the tag is
// logged.
kel::MOTag* SceneGameBrief::stageTag(int32_t k, const char* name) const
{
    if (k < 0 || k >= 5 || !stageModels[k] || !name)
        return nullptr;
    kel::MOTag* tag = stageModels[k]->GetTag(name);
    if (!tag)
        LogMissingOnce("tag '" + std::string(name) + "' of stage " + std::to_string(k + 1) + " of scene " +
                       std::to_string(sceneId));
    return tag;
}

void SceneGameBrief::glueToStageTag(kel::MOModel* model, int32_t k, const char* tagName)
{
    kel::MOTag* tag = stageTag(k, tagName);
    // Without the tag the model keeps its last placement. The matrix is a snapshot, so a model
    // that should follow a moving tag has to be glued again every frame.
    if (model && tag)
        kel::MatrixCopy4x4(model->transform, tag->GetMatrix());
}

void SceneGameBrief::glueToStageTags(int32_t k, std::initializer_list<StagePlace> rows)
{
    // Rows apply in order, so a model listed twice ends up at the later tag.
    for (const StagePlace& row : rows)
        glueToStageTag(row.model, k, row.tag);
}

void SceneGameBrief::endWhenLetterboxGone()
{
    // Does not look at the script's stage, so a script calling this every frame must have the
    // letterbox showing from its first frame on.
    if (briefMenu && briefMenu->letterboxState == LETTERBOX_NONE)
        setStatus(GAME_STATUS_START_GAME_AFTER_CUT_SCENE);
}

} // namespace vdr
