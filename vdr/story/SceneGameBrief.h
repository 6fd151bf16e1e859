// The story scene of a hub, a cutscene or the credits, chosen by its id; the location content joins its load.
#pragma once

#include "play/SceneGame.h"

#include <memory>

namespace kel {
class MOMaterial;
}

namespace vdr {

class AchievementsMenu;
class BriefMenu;
class CutsceneDialogue;
struct ActorPlacement;
struct HubContent;
struct HubLocationData;

// What a SceneGameBrief shows: 4-7 the hubs, 8-27 the cutscenes (25 cutscene 16, 26 intro, 27 outro), 30 credits.
enum BriefSceneId : int32_t {
    BRIEF_TOWN_HUB = 4,
    BRIEF_GRAND_FARM_HUB = 5,
    BRIEF_PLAYER_FARM_HUB = 6,
    BRIEF_VILLAGE_HUB = 7,
    BRIEF_CUTSCENE_1 = 8,
    BRIEF_CUTSCENE_16 = 25,
    BRIEF_INTRO = 26,
    BRIEF_OUTRO = 27,
    BRIEF_CREDITS = 30,
};

class SceneGameBrief : public SceneGame {
public:
    // Pushes the resource group "SceneGameBrief"; the id is the scene's kind.
    SceneGameBrief(ISceneMessage* owner, int32_t id);
    // Pops the scene's resource group: what it loaded goes with it.
    ~SceneGameBrief() override;

    // The base's camera and light, with its progress reports to the owner.
    void load() override;
    // TO_OPEN becomes PLAY; TO_EXIT becomes EXIT in place.
    void process() override;
    // Escape leaves a hub or the credits; in a cutscene it asks to skip.
    void onKeyDown(kel::GUI::KeyData key) override;
    // Escape on the credits leaves them too.
    void onKeyUp(kel::GUI::KeyData key) override;
    // A left or right release ends the credits; the brief menu takes the pointer first.
    void onPointerUp(int32_t x, int32_t y, int32_t button) override;
    void onPointerMove(int32_t x, int32_t y) override;
    void onPointerDown(int32_t x, int32_t y, int32_t button) override;
    // The hub's screen follows the new size.
    void onResize(int32_t width, int32_t height) override;
    // Draws the brief menu over the scene.
    void update(int32_t pass, bool withEffects) override;

    // A player-farm help text in the presenter; the farm screen gives it all pointer input until it is closed.
    void OpenFarmHelpText(const char16_t* key);

    // Ids 8 and above, except the credits.
    bool isCutscene() const { return sceneId >= 8 && sceneId != BRIEF_CREDITS; }

    int32_t sceneId;
    int32_t outroStep = 0;
    // The scene's menu: the hub's brief or the cutscene's presenter.
    std::unique_ptr<BriefMenu> briefMenu;
    std::unique_ptr<CutsceneDialogue> dialogue;
    // The player-farm hub's screen, in place of the brief menu.
    std::unique_ptr<AchievementsMenu> farmMenu;
    bool helpTextOpen = false;
    // The location's givers, props and placement; null until the load and for an id without a location.
    std::unique_ptr<HubContent> hub;
    kel::MOMaterial* treeMaterials[3] = {};

    // The lid of the last open level; 0 when none is open.
    static uint32_t lastOpenLid();

private:
    void report(int32_t percent);
    void loadCommonContent();
    void loadLocation();
    void placeActor(const ActorPlacement& placement, const HubLocationData& location);
    // The avatar's slots follow the profile's current code, keeping where each figure stands.
    void reloadAvatar();
    void loadTail();
    void releaseContent();

    bool ownsResourceGroup = false;
    // The cached location model standing in the base's slot until the tail replaces it by an instance.
    kel::MOModel* borrowedLocation = nullptr;
};

} // namespace vdr
