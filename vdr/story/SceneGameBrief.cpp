// The story scene: its resource group, the load's progress and the status steps from opening to exit.
#include "story/SceneGameBrief.h"

#include "play/SceneMessage.h"
#include "resource/ContentManager.h"

namespace vdr {

namespace {

const char* const kResourceGroup = "SceneGameBrief";
constexpr int32_t kEscape = 27;

} // namespace

SceneGameBrief::SceneGameBrief(ISceneMessage* sceneOwner, int32_t id) : SceneGame(sceneOwner), sceneId(id)
{
    sceneKind = static_cast<uint32_t>(id);
    kel::ContentManager::instance().PushResourceGroup(kResourceGroup);
    ownsResourceGroup = true;
}

SceneGameBrief::~SceneGameBrief()
{
    // The base's models and emitters still use the group's content until they are gone.
    resetScene(owner);
    if (ownsResourceGroup)
        kel::ContentManager::instance().PopResourceGroup();
}

void SceneGameBrief::load()
{
    outroStep = 0;
    SceneGame::load();
    if (owner)
        owner->UpdateLoadingProgress(2);
    if (owner)
        owner->UpdateLoadingProgress(10);
    if (owner)
        owner->UpdateLoadingProgress(80);
    if (owner)
        owner->UpdateLoadingProgress(90);
    if (owner)
        owner->UpdateLoadingProgress(100);
}

void SceneGameBrief::process()
{
    switch (getStatus()) {
    case GAME_STATUS_TO_OPEN:
        setStatus(GAME_STATUS_PLAY);
        break;
    case GAME_STATUS_TO_EXIT:
        statusStack.back() = GAME_STATUS_EXIT;
        break;
    default:
        break;
    }
}

void SceneGameBrief::onKeyDown(kel::GUI::KeyData key)
{
    // Cutscenes ask to skip through their brief screen, and the player farm closes its sub-screen first:
    // both come with those screens.
    if (key.virtualKey == kEscape && !isCutscene())
        statusStack.back() = GAME_STATUS_EXIT;
    SceneGame::onKeyDown(key);
}

void SceneGameBrief::onKeyUp(kel::GUI::KeyData key)
{
    if (sceneId == BRIEF_CREDITS && key.virtualKey == kEscape)
        statusStack.back() = GAME_STATUS_EXIT;
}

void SceneGameBrief::onPointerUp(int32_t x, int32_t y, int32_t button)
{
    if (sceneId == BRIEF_CREDITS && (button == 1 || button == 3)) {
        statusStack.back() = GAME_STATUS_EXIT;
        return;
    }
    SceneGame::onPointerUp(x, y, button);
}

} // namespace vdr
