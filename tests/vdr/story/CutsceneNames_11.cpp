// The names cutscene 11 (the car's arrival and the landing UFO) asks the store for.
#include "CutsceneNames.h"

namespace {

using namespace cutscene_names;

// Registers the names for scene id 20, whose two stages are read for the same tags. The shared
// list must stay above the entry, because globals in one source file are built from top to bottom
// and the entry copies it.
const std::vector<std::string> kTags11 = {"tag_npc_grandpa", "tag_npc_grandma", "tag_npc_boy", "tag_cam_11",
                                          "tag_cam_target_11", "tag_car_2", "tag_ufo"};

// Both stages get the full tag list, so a tag present in only one of them fails. Clip names are
// those stored in the files: ufo_idle.mobva holds "idle", ufo_sparks.mobva "process".
const Register cutscene11({20, "cut_scene_11",
    {{1, 3.9f, kTags11}, {2, 7.9f, kTags11}},
    {Person("npc_grandpa", {"idle", "scratch", "talk_1", "talk_2", "talk_3", "walk", "round"}),
     Person("npc_grandma", {"idle", "glasses", "talk_1", "talk_2", "talk_3", "walk", "round"}),
     Person("npc_boy", {"idle", "run", "talk_1", "talk_2", "walk"}),
     Person("npc_male", {"idle", "hand", "relief", "run", "talk_1", "talk_2", "walk"}),
     {"store/models/car_3.mob", {{"store/models/animation/car_3.mobva", "process"}},
      {"tag_wheel_front_left", "tag_wheel_front_right", "tag_wheel_back_left", "tag_wheel_back_right"}},
     {"store/models/ufo.mob", {{"store/models/animation/ufo_idle.mobva", "idle"}}, {}},
     {"store/models/ufo_sparks.mob", {{"store/models/animation/ufo_sparks.mobva", "process"}}, {}},
     {"store/models/ground_ufo.mob", {{"store/models/animation/ground_ufo.mobva", "process"}}, {}}},
    {"sfx_truck_4", "sfx_car_door", "sfx_run_earth", "sfx_walk_earth", "sfx_plate_sparks", "sfx_plate_down",
     "sfx_plate_land", "sfx_grond_rub", "sfx_plate_broken"},
    {"store/textures/car_trail.png", "store/textures/footprint/npc_trail.png"}});

} // namespace
