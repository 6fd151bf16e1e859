// The story scene: its resource group, the load's progress and the status steps from opening to exit.
#include "story/SceneGameBrief.h"

#include "play/SceneMessage.h"
#include "resource/ContentManager.h"
#include "resource/MOModel.h"
#include "story/CutsceneActors.h"
#include "story/HubLocations.h"
#include "story/TrailRibbon.h"
#include "ui/AchievementsMenu.h"
#include "ui/BriefMenu.h"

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
    // Sounds stop and the location's instances go before the screen, the base's content and the group.
    releaseContent();
    delete extraRibbon;
    for (TrailRibbon*& ribbon : ribbons) {
        delete ribbon;
        ribbon = nullptr;
    }
    for (kel::MOModel** model : {&ufoLightModel, &ufoGlowModel, &ufoSparksModel, &groundUfoModel}) {
        delete *model;
        *model = nullptr;
    }
    for (FootprintRecord* print : footprints)
        delete print;
    footprints.clear();
    briefMenu.reset();
    farmMenu.reset();
    // The base's models and emitters still use the group's content until they are gone.
    resetScene(owner);
    if (ownsResourceGroup)
        kel::ContentManager::instance().PopResourceGroup();
}

void SceneGameBrief::load()
{
    outroStep = 0;
    helpTextOpen = false;
    SceneGame::load();
    report(2);
    loadCommonContent();
    report(10);
    loadLocation();
    const bool located = HubLocationDataOf(sceneId) != nullptr;
    if (located && sceneId == BRIEF_PLAYER_FARM_HUB) {
        farmMenu = std::make_unique<AchievementsMenu>(this);
        farmMenu->load();
    } else if (located) {
        briefMenu = std::make_unique<BriefMenu>(this);
        briefMenu->load();
    }
    if (farmMenu)
        armFarmHelp();
    if (briefMenu && (sceneId == BRIEF_TOWN_HUB || sceneId == BRIEF_GRAND_FARM_HUB || sceneId == BRIEF_VILLAGE_HUB))
        briefMenu->ShowBrief();
    loadCutsceneContent();
    loadTail();
    report(100);
}

void SceneGameBrief::OpenFarmHelpText(const char16_t* key)
{
    if (!farmMenu)
        return;
    farmMenu->Activate(true);
    farmMenu->ShowText(key, true);
    farmMenu->HideCloseButton(true);
    farmMenu->presenterActive = true;
    helpTextOpen = true;
}

void SceneGameBrief::process()
{
    if (helpTextOpen && farmMenu && farmMenu->TakeClosed()) {
        farmMenu->Activate(false);
        helpTextOpen = false;
        farmMenu->presenterActive = false;
    }
    if (sceneId >= BRIEF_TOWN_HUB && sceneId <= BRIEF_VILLAGE_HUB)
        cameraLocked = false;
    // The story camera never follows the pointer to the edge.
    panEnabled = false;
    // The timer triggers: the player farm's first help note waits for the game clock.
    if (sceneId >= BRIEF_TOWN_HUB && sceneId <= BRIEF_VILLAGE_HUB)
        triggers.fire(0, 0, kel::Variable(0));
    switch (getStatus()) {
    case GAME_STATUS_TO_OPEN:
        setStatus(GAME_STATUS_PLAY);
        break;
    case GAME_STATUS_TO_EXIT:
        statusStack.back() = GAME_STATUS_EXIT;
        break;
    case GAME_STATUS_PLAY:
        // Cutscenes run their script until its ending sets status 37; on a hub the givers walk.
        if (isCutscene())
            playCutscene();
        else if (sceneId != BRIEF_CREDITS)
            updateHubNpcs();
        break;
    default:
        break;
    }
}

void SceneGameBrief::onResize(int32_t width, int32_t height)
{
    if (briefMenu)
        briefMenu->onResize(width, height);
    if (farmMenu)
        farmMenu->onResize(width, height);
}

void SceneGameBrief::onKeyDown(kel::GUI::KeyData key)
{
    // A cutscene asks to skip through its brief menu; the player farm closes its open sub-screen first.
    if (key.virtualKey == kEscape && farmMenu) {
        // The farm stays while a sub-screen was open.
        if (farmMenu->CloseSubScreen())
            statusStack.back() = GAME_STATUS_EXIT;
    } else if (key.virtualKey == kEscape && (!isCutscene() || !briefMenu))
        statusStack.back() = GAME_STATUS_EXIT;
    else if (key.virtualKey == kEscape && briefMenu)
        briefMenu->AskSkipCutscene();
    SceneGame::onKeyDown(key);
}

void SceneGameBrief::onKeyUp(kel::GUI::KeyData key)
{
    if (sceneId == BRIEF_CREDITS && key.virtualKey == kEscape)
        statusStack.back() = GAME_STATUS_EXIT;
}

} // namespace vdr
