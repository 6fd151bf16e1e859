// The hub locations' tables and the rule that places the quest givers by the player's progress.
#include "story/HubLocations.h"

#include "resource/MOModel.h"
#include "world/Entity.h"

namespace vdr {

namespace {

// Indexed by HubLocation, so the rows must stay in enum order: town, grand farm, player farm,
// village. A location with fewer than three givers fills the rest of its list with kNoGiverKind.
const HubLocationData kLocations[4] = {
    {4, "store/models/qs_town.mob", {GIVER_CHEF, GIVER_MAYOR, kNoGiverKind}, "store/models/qs_town_anim_npc",
     "store/models/animation/qs_town_anim_npc.mobva", "store/textures/skybox/skybox_city.dds", "store/music/music_town",
     "store/models/anim_grass_qs_town.mob", "store/models/animation/anim_grass_qs_town"},
    {5, "store/models/qs_grand_farm.mob", {GIVER_GRANDDAD, GIVER_GRANDMA, GIVER_ALIEN},
     "store/models/qs_grand_farm_anim_npc", "store/models/animation/qs_grand_farm_anim_npc.mobva",
     "store/textures/skybox/skybox_grand_farm.dds", "store/music/music_gramps",
     "store/models/anim_grass_qs_grand_farm.mob", "store/models/animation/anim_grass_qs_grand_farm"},
    {6, "store/models/qs_player_farm.mob", {GIVER_TRADER, kNoGiverKind, kNoGiverKind},
     "store/models/qs_player_farm_anim_npc", "store/models/animation/qs_player_farm_anim_npc.mobva",
     "store/textures/skybox/skybox_player_farm.dds", "store/music/music_home",
     "store/models/anim_grass_qs_player_farm.mob", "store/models/animation/anim_grass_qs_player_farm"},
    {7, "store/models/qs_village.mob", {GIVER_CONFECT, GIVER_HEAD, kNoGiverKind}, "store/models/qs_village_anim_npc",
     "store/models/animation/qs_village_anim_npc.mobva", "store/textures/skybox/skybox_village.dds",
     "store/music/music_village", "store/models/anim_grass_qs_village.mob",
     "store/models/animation/anim_grass_qs_village"},
};

// Both pose tables are indexed by HubLocation like kLocations, so a new location needs a row in
// all three.
const CameraPose kPose1[4] = {
    {{-7.645f, -1276.997f, 1276.155f}, {22.306f, 202.518f, -370.389f}},
    {{-49.446f, -982.82f, 777.789f}, {-55.563f, 594.168f, -347.161f}},
    {{250.56f, -1027.122f, 1443.032f}, {235.079f, 95.18f, 214.626f}},
    {{123.047f, -1797.324f, 1293.441f}, {-55.519f, 45.94f, -408.618f}},
};
const CameraPose kPose0[4] = {
    {{-33.167f, -1675.25f, 406.317f}, {51.618f, 520.044f, 83.554f}},
    {{7.248f, -1098.754f, 297.617f}, {-29.035f, 522.792f, 55.198f}},
    {{286.741f, -1656.607f, 390.612f}, {260.443f, 380.548f, -7.904f}},
    {{-35.276f, -1721.583f, 369.681f}, {-48.678f, 51.021f, -209.223f}},
};

// There is no upper bound here: the callers sort ids through HubLocationOf, and an id without a
// location places nobody whatever this returns. Scene 30 shares the town with the cutscenes but
// does not count as one.
bool isCutsceneId(int32_t id)
{
    return id >= 8 && id != 30;
}

} // namespace

// Each clip name is joined to the prefix, so "npc_cook" and "scarf" give
// "store/models/animation/npc_cook_scarf.mobsa". These constants hold vectors and are therefore
// built during program start, so a static initialiser in another source file must not rely on
// them.
const NpcModel kNpcChef = {"store/models/npc_cook.mob", "npc_cook",
                           {"idle", "scarf", "stomp", "talk_1", "talk_2", "talk_3", "walk"}};
const NpcModel kNpcMayor = {"store/models/npc_mayor.mob", "npc_mayor", {"idle", "look", "talk_1", "talk_2", "walk"}};
const NpcModel kNpcGranddad = {"store/models/npc_grandpa.mob", "npc_grandpa",
                               {"idle", "back", "scratch", "talk_1", "talk_2", "talk_3", "walk", "round"}};
const NpcModel kNpcGrandma = {"store/models/npc_grandma.mob", "npc_grandma",
                              {"idle", "basket", "glasses", "talk_1", "talk_2", "talk_3", "walk", "round", "grief_start",
                               "grief_circle", "grief_finish"}};
const NpcModel kNpcAlien = {"store/models/npc_alien.mob", "npc_alien",
                            {"idle", "fly", "talk_1", "talk_2", "talk_3", "tilt", "walk"}};
// The two traders share model and prefix and differ only in the last clip, "swoon" here and "dig"
// below. The digging one needs its own list because its placement starts with "dig".
const NpcModel kNpcFarmTrader = {"store/models/npc_trader.mob", "npc_trader",
                                 {"idle", "gape", "talk_1", "talk_2", "talk_3", "walk", "round", "swoon"}};
const NpcModel kNpcDiggingTrader = {"store/models/npc_trader.mob", "npc_trader",
                                    {"idle", "gape", "talk_1", "talk_2", "talk_3", "walk", "round", "dig"}};
const NpcModel kNpcConfect = {"store/models/npc_confect.mob", "npc_confect",
                              {"idle", "stomp", "talk_1", "talk_2", "walk", "grief_start", "grief_finish", "grief_circle"}};
const NpcModel kNpcElder = {"store/models/npc_elder.mob", "npc_elder",
                            {"idle", "pipe", "smoke", "stick", "talk_1", "talk_2", "talk_3", "walk"}};

HubLocation HubLocationOf(int32_t id)
{
    // Several scene ids share one location, so the result picks the place and its tables, while
    // rules for a single scene must test the id itself.
    switch (id) {
    case 4: case 14: case 15: case 16: case 24: case 27: case 30:
        return HUB_TOWN;
    case 5: case 8: case 9: case 10: case 11: case 13: case 20: case 21: case 22: case 25:
        return HUB_GRAND_FARM;
    case 6: case 12: case 23: case 26:
        return HUB_PLAYER_FARM;
    case 7: case 17: case 18:
        return HUB_VILLAGE;
    default:
        return HUB_NO_LOCATION;
    }
}

const HubLocationData* HubLocationDataOf(int32_t id)
{
    const HubLocation location = HubLocationOf(id);
    // HUB_NO_LOCATION is -1 and has to be caught before the table is indexed. The pointer leads
    // into the static table, so the caller must not free it.
    return location == HUB_NO_LOCATION ? nullptr : &kLocations[location];
}

const char* HubMusicOf(int32_t id)
{
    // Tested before the lookup, because 27 belongs to the town and would otherwise get the town's
    // music.
    if (id == 27)
        return "store/sounds/ogg_vdr_irishdance";
    const HubLocationData* data = HubLocationDataOf(id);
    return data ? data->music : nullptr;
}

bool HubCameraPoses(int32_t id, int32_t width, int32_t height, CameraPose& pose1, CameraPose& pose0)
{
    const HubLocation location = HubLocationOf(id);
    // On false neither pose has been written, so the caller's values stay as they were.
    if (location == HUB_NO_LOCATION)
        return false;
    pose1 = kPose1[location];
    pose0 = kPose0[location];
    const bool squareWindow = (width == 1024 && height == 768) || (width == 1280 && height == 1024);
    // Only these two exact sizes count; another window of the same proportions keeps the table
    // poses.
    if (location == HUB_PLAYER_FARM && squareWindow) {
        // Works on the caller's copies, so the tables stay unchanged. Eye and target move apart
        // along Y: pose 1 goes from eye -1027.122 and target 95.18 to -1227.122 and 295.18, which
        // adds 400 to their distance.
        for (CameraPose* pose : {&pose1, &pose0}) {
            pose->eye.y -= 200.0f;
            pose->target.y += 200.0f;
        }
    }
    return true;
}

// Walks the location's rules and appends one entry per actor. The level thresholds decide in
// ordinary scenes, while a cutscene id may bring in an actor whatever L is.
std::vector<ActorPlacement> HubActorPlacements(int32_t id, uint32_t L)
{
    std::vector<ActorPlacement> out;
    const bool cutscene = isCutsceneId(id);
    // Covers the usual case: an NPC at a tag, with a path, starting on "idle" without looping. The
    // entry stores the model's address, which stays valid after the return because the models are
    // namespace constants.
    auto npc = [&](int32_t slot, const NpcModel& model, const char* tag) {
        out.push_back({slot, &model, false, tag, true, "idle", false});
    };
    switch (HubLocationOf(id)) {
    case HUB_TOWN:
        // The town's givers appear only in scene 4: L = 20 places nobody, 21 the chef, 36 both.
        // The other town ids get an empty list.
        if (id == 4 && L >= 21)
            npc(0, kNpcChef, "tag_npc_1");
        if (id == 4 && L >= 36)
            npc(1, kNpcMayor, "tag_npc_2");
        break;
    case HUB_GRAND_FARM:
        // The grandmother stands here in every scene of this farm, the grandfather from L = 8 or
        // in any cutscene. In scene 5 with L = 90 all four slots are filled.
        if (L >= 8 || cutscene)
            npc(0, kNpcGranddad, "tag_npc_1");
        npc(1, kNpcGrandma, "tag_npc_2");
        if (id == 5 && L >= 81)
            npc(2, kNpcAlien, "tag_npc_3");
        // Uses the same tag as slot 1, and is the one placement with loop set.
        if (id == 5 && L >= 90)
            out.push_back({3, &kNpcDiggingTrader, false, "tag_npc_2", true, "dig", true});
        break;
    case HUB_PLAYER_FARM:
        // The player's avatar, forced adult, takes slot 0 on the trader's tag without a path. The
        // break skips both the trader and the walking avatar below.
        if (id == 26) {
            out.push_back({0, nullptr, true, "tag_npc_2", false, "idle", false});
            break;
        }
        // Outside cutscenes the trader is here for L from 20 to 89. At 90 he turns up digging in
        // scene 5 instead, so the two limits must change together.
        if ((L >= 20 && L < 90) || cutscene)
            out.push_back({0, &kNpcFarmTrader, false, "tag_npc_2", true, "idle", false});
        out.push_back({1, nullptr, false, nullptr, true, nullptr, false});
        break;
    case HUB_VILLAGE:
        if (id == 7 && L >= 51)
            npc(0, kNpcConfect, "tag_npc_1");
        if (id == 7 && L >= 66)
            npc(1, kNpcElder, "tag_npc_2");
        break;
    default:
        break;
    }
    return out;
}

// Frees only the members marked as owned; the other pointers are left alone, since deleting a
// shared cached model here would break its other users. Slots never filled are null, and delete
// ignores null. The model and entity headers are included so that delete sees complete types and
// runs their destructors.
HubContent::~HubContent()
{
    for (kel::MOModel*& model : pathModels)
        delete model;
    for (kel::MOModel*& model : props)
        delete model;
    delete kiteTagModel;
    delete kiteModel;
    delete wharfModel;
    for (Entity*& butterfly : butterflies)
        delete butterfly;
}

} // namespace vdr
