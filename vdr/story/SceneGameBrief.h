// The story scene of a hub, a cutscene or the credits, chosen by its id; the location content joins its load.
#pragma once

#include "play/SceneGame.h"
#include "profile/GameTriggers.h"

#include <initializer_list>
#include <memory>
#include <vector>

namespace kel {
class MOMaterial;
class MOModel;
class MOTag;
class Texture;
}

namespace vdr {

class AchievementsMenu;
class BriefMenu;
class IBriefScene;
struct ActorPlacement;
struct FootprintRecord;
struct HubContent;
struct HubLocationData;
struct LevelRecord;
class TrailRibbon;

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

class SceneGameBrief : public SceneGame, public ITriggerHandler {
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
    // The frame: clocks, sky, location, ribbons and prints, actors, trees, props, the screen on top.
    void update(int32_t pass, bool draw) override;
    // The hovered pick id from the pointer ray: actors, then the player farm's places; the first hit wins.
    void pickObject() override;
    // The hovered actor's first material lights up (1.5), the others not.
    void highlightHoveredNpc();
    // The givers walk their paths while they play "walk", step on their footstep sounds and idle or walk at random.
    void updateHubNpcs();
    // The four env and four planet trees, playing "process", in the hub's season.
    void loadTrees();
    // A ground shadow under the matrix: size wide at height 0, shrinking as it rises, none at size / 2.
    void drawShadow(kel::Texture* texture, const kel::Matrix4f& world, float size);
    // The player farm's help notes.
    void onTrigger(TriggerRecord& trigger) override;
    // Load, player farm: each help note not yet seen waits for its event; the first holds the pointer until it shows.
    void armFarmHelp();
    // The levels a click on the pick id offers on this hub, in the database's order; the last is chosen.
    std::vector<LevelRecord*> offeredLevels(int32_t pickId) const;
    bool isHub() const { return sceneId >= BRIEF_TOWN_HUB && sceneId <= BRIEF_VILLAGE_HUB; }
    // The hub's screen as its level question; null for none.
    IBriefScene* briefScreen() const;
    bool confirmationOpen() const;

    // A player-farm help text in the presenter; the farm screen gives it all pointer input until it is closed.
    void OpenFarmHelpText(const char16_t* key);

    // Ids 8 and above, except the credits.
    bool isCutscene() const { return sceneId >= 8 && sceneId != BRIEF_CREDITS; }

    int32_t sceneId;
    int32_t outroStep = 0;
    // The scene's menu: the hub's brief or the cutscene's presenter.
    std::unique_ptr<BriefMenu> briefMenu;
    // The player-farm hub's screen, in place of the brief menu.
    std::unique_ptr<AchievementsMenu> farmMenu;
    bool helpTextOpen = false;
    // The location's givers, props and placement; null until the load and for an id without a location.
    std::unique_ptr<HubContent> hub;
    kel::MOMaterial* treeMaterials[3] = {};
    // Owned instances, drawn at the location's "tag_env_tree_*" tags; the planet trees are loaded, not drawn.
    kel::MOModel* envTrees[4] = {};
    kel::MOModel* planetTrees[4] = {};
    // 0 nothing, 1-9 actor slot + 1, 10-14 the player farm's places; set by the last frame's pick.
    int32_t hoveredPickId = 0;
    // Set while the player farm's first help note waits to show: the scene takes no pointer input meanwhile.
    bool farmHelpPending = false;
    int32_t lastHoverX = 0, lastHoverY = 0;
    GameTriggers triggers;

    // The lid of the last open level; 0 when none is open.
    static uint32_t lastOpenLid();

    // The cutscene runner, once a frame while a cutscene plays: skip, then the branch of the id.
    void playCutscene();
    // Ids without a cutscene: the givers idle, the car stands at the location's "tag_car_2", the camera is free.
    void playDefaultBranch();
    // The cutscene's own content, after the location's: stage models, actors, props, ribbons, sounds.
    void loadCutsceneContent();
    // "store/cut_scenes/<folder>/stage_<k+1>" with its per-vertex clip into stage slot k; false when it is missing.
    bool loadStageModel(int32_t k, const char* folder);
    // Clip "process" from its start, playing, not looping; then advanced by step seconds so its tags are posed.
    void startStageModel(int32_t k, float step = 0.0f);
    // A tag of a stage model; null for an empty slot or a missing tag.
    kel::MOTag* stageTag(int32_t k, const char* name) const;
    // The model's world matrix becomes the tag's of stage model k; nothing when either is missing.
    void glueToStageTag(kel::MOModel* model, int32_t k, const char* tagName);
    // A model and the stage tag it stands on.
    struct StagePlace {
        kel::MOModel* model;
        const char* tag;
    };
    // glueToStageTag for each row on stage model k, in the rows' order.
    void glueToStageTags(int32_t k, std::initializer_list<StagePlace> rows);
    // The ending check: status 37 once the letterbox is gone.
    void endWhenLetterboxGone();

    // The cutscene branches, one per id, and their load cases.
    void cutscene1();
    void cutscene2();
    void cutscene2_5();
    void cutscene3();
    void cutscene4();
    void cutscene4_5();
    void cutscene5();
    void cutscene6();
    void cutscene7();
    void cutscene8();
    void cutscene9();
    void cutscene11();
    void cutscene12();
    void cutscene13();
    void cutscene14();
    void cutscene15();
    void cutscene16();
    void cutsceneIntro();
    void cutsceneOutro();
    void loadCutscene1();
    void loadCutscene2();
    void loadCutscene2_5();
    void loadCutscene3();
    void loadCutscene4();
    void loadCutscene4_5();
    void loadCutscene5();
    void loadCutscene6();
    void loadCutscene7();
    void loadCutscene8();
    void loadCutscene9();
    void loadCutscene11();
    void loadCutscene12();
    void loadCutscene13();
    void loadCutscene14();
    void loadCutscene15();
    void loadCutscene16();
    void loadCutsceneIntro();
    void loadCutsceneOutro();
    // The outro's five stage models and nine dancers with their moves, walk and idle clips (all shared).
    void loadOutroDance();

    // The credits' content, scroll and overlay.
    void loadCredits();
    // Update step 1 on the credits: the figures walk and the camera follows the credits model.
    void updateCreditsCamera();
    // Update step 21 on the outro and the credits: the dark overlay (credits only) and the rolling text.
    void drawCreditsText();

    // Actor helpers: an idle or a kind's variant when the actor does not play.
    void playNpcIdle(kel::MOModel* actor, int32_t kind);
    // Camera eye and target at the two tags' positions, then lights and camera to the renderer.
    void setCameraFromTags(kel::MOTag* eye, kel::MOTag* target);
    // Volume, then play, unless the sound of that name already plays.
    void playLoopSound(const char* name, float volume);
    // One print each time a foot lifts above 1.5: "tag_foot_l" with bit 1, "tag_foot_r" with bit 2.
    void placeFootprints(kel::MOModel* figure, kel::Texture* texture, int32_t* state);
    void placeFootprint(kel::MOModel* figure, const char* footTag, int32_t bit, kel::Texture* texture, int32_t* state);
    // Ages, drops and draws the prints; from the per-frame update.
    void drawFootprints();

    // Cutscene state: the runner's counters, the stage models (shared), ribbons and prints (owned).
    kel::MOModel* stageModels[5] = {};
    int32_t stageIndex = 0;
    int32_t lineIndex = 0;
    // Cutscene 2's step counter: grandma's grief started, then the light's clips in turn; set before it is read.
    int32_t cutscene2Step = 0;
    TrailRibbon* ribbons[4] = {};
    TrailRibbon* extraRibbon = nullptr;
    std::vector<FootprintRecord*> footprints;
    int32_t footprintStates[8] = {};
    // The frame step in seconds, capped at 0.05; set at the start of every update.
    float frameSeconds = 0.0f;
    // Cutscene 2_5: 0 until grandma has started grieving; cutscene 9: the confectioner's grief steps. Each is set
    // before it is read, so a second play in one run behaves as the first.
    int32_t griefStep = 0;
    int32_t griefCounter = 0;
    kel::MOModel* smokeTubeModel = nullptr;
    kel::MOModel* ufoSparksModel = nullptr; // owned
    kel::MOModel* groundUfoModel = nullptr; // owned
    kel::MOModel* ufoLightModel = nullptr;  // owned
    kel::MOModel* ufoGlowModel = nullptr;   // owned
    // The credits: the text's top in pixels, the overlay's opacity, the camera model, the text's measured box.
    float creditsScroll = 0.0f;
    float creditsFade = 120.0f;
    kel::MOModel* creditsModel = nullptr;
    float creditsTextRect[4] = {};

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

// The rotation block (upper-left 3x3) of a row-major 4x4 matrix.
void Matrix3FromMatrix4(const kel::Matrix4f& in, kel::Matrix3f& out);

} // namespace vdr
