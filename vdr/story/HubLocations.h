// The four quest locations of the story scenes: per location its model, givers, paths, sky, music, grass, props and camera.
#pragma once

#include "core/Math.h"
#include "profile/LevelsDatabase.h"

#include <cstdint>
#include <vector>

namespace kel {
class MOModel;
class MOTag;
class Texture;
}

namespace vdr {

class Entity;

enum HubLocation : int32_t { HUB_NO_LOCATION = -1, HUB_TOWN = 0, HUB_GRAND_FARM = 1, HUB_PLAYER_FARM = 2, HUB_VILLAGE = 3 };

// The giver code of an actor slot that holds no quest giver (the levels' giver codes are 0-8).
constexpr int32_t kNoGiverKind = 9;

struct CameraPose {
    kel::Vector3f eye, target;
};

struct HubLocationData {
    int32_t hubId;
    const char* model;
    int32_t giverKinds[3];
    const char* pathModel;
    const char* pathClip;
    const char* skyBox;
    const char* music;
    const char* grassModel;
    const char* grassClip;
};

// A quest giver's model and its clips ("store/models/animation/<prefix>_<clip>.mobsa"), attached in order.
struct NpcModel {
    const char* model;
    const char* prefix;
    std::vector<const char*> clips;
};

extern const NpcModel kNpcChef, kNpcMayor, kNpcGranddad, kNpcGrandma, kNpcAlien, kNpcFarmTrader, kNpcDiggingTrader,
    kNpcConfect, kNpcElder;

// Who stands in an actor slot: an NPC, or the player's avatar when npc is null.
struct ActorPlacement {
    int32_t slot;
    const NpcModel* npc;
    bool forceAdult;
    // Null: the actor keeps its matrix (the avatar walks its path).
    const char* tag;
    bool withPath;
    // Null: no clip is selected.
    const char* firstClip;
    bool loop;
};

HubLocation HubLocationOf(int32_t sceneId);
// Null for an id without a location (19, 28, 29 and anything outside 4-30).
const HubLocationData* HubLocationDataOf(int32_t sceneId);
// "theme1": the location's music; the outro dances to its own tune.
const char* HubMusicOf(int32_t sceneId);
// Pose 1 (zoom factor 1) and pose 0; the player's farm sits 200 units further back on 1024x768 and 1280x1024.
bool HubCameraPoses(int32_t sceneId, int32_t width, int32_t height, CameraPose& pose1, CameraPose& pose0);
// The actors a location places for the id, L being the lid of the last open level, in placing order.
std::vector<ActorPlacement> HubActorPlacements(int32_t sceneId, uint32_t lastOpenLid);

// What a location loads beyond the base's location model; the scene owns the instances.
struct HubContent {
    HubContent() = default;
    ~HubContent();
    HubContent(const HubContent&) = delete;
    HubContent& operator=(const HubContent&) = delete;

    int32_t giverKinds[3] = {kNoGiverKind, kNoGiverKind, kNoGiverKind};
    // Ten slots, as the cutscene runner counts them; 0-8 are used. Shared cached models.
    kel::MOModel* actors[10] = {};
    kel::MOModel* pathModels[4] = {};   // owned
    kel::MOModel* props[4] = {};        // owned
    kel::MOModel* wharfModel = nullptr; // owned
    kel::MOModel* kiteModel = nullptr;  // owned
    kel::MOModel* kiteTagModel = nullptr; // owned
    Entity* butterflies[4] = {};        // owned
    kel::MOModel* bugModels[3] = {};
    kel::MOModel* bugPathModel = nullptr;
    kel::MOTag* bugTags[3] = {};
    kel::MOModel* fountainModels[5] = {};
    kel::MOModel* snowmanModel = nullptr;
    kel::MOModel* lampGlowModel = nullptr;
    std::vector<kel::MOTag*> snowmanTags;
    kel::MOModel* grassModel = nullptr;
    kel::MOModel* weatherModel = nullptr;
    kel::MOModel* shovelModel = nullptr;
    kel::MOModel* photoModel = nullptr;
    kel::MOTag* farmPlaceTags[5] = {};
    kel::MOModel* tornadoModel = nullptr;
    kel::MOModel* sandModel = nullptr;
    kel::MOModel* tornadoPathModel = nullptr;
    kel::MOModel* carModel = nullptr;
    kel::MOModel* cloudModels[2] = {};
    kel::MOModel* godraysModel = nullptr;
    kel::Texture* shadowTexture = nullptr;
    kel::Texture* npcTrailTexture = nullptr;
    kel::Texture* chickenTrailTexture = nullptr;
    std::vector<kel::MOTag*> envTreeTags, planetTreeTags;
    CameraPose pose1{}, pose0{};
};

} // namespace vdr
