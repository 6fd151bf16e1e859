// The names cutscene 1 (the car's arrival with the child, the hens, the robot and the departure) asks the store for.
#include "CutsceneNames.h"

namespace {

using namespace cutscene_names;

// Adds the entry for scene id 8 to the registry at program start, where CutsceneNamesTest picks it
// up. Stage 1 has to last 13.6 s, while the other two need far less, and each stage lists only the
// tags read from it. The car is written out by hand because Person builds only .mobsa clip names,
// and its clip is a .mobva called "process".
const Register cutscene1({8, "cut_scene_1",
    {{1, 13.6f, {"tag_animal_1", "tag_chicken_1", "tag_chicken_2", "tag_chicken_3", "tag_npc_1", "tag_npc_2",
                 "tag_car_2", "tag_car_npc", "tag_cam_1", "tag_cam_target_1"}},
     {2, 0.1f, {"tag_cam_1", "tag_cam_target_1", "tag_helper_2"}},
     {3, 2.0f, {"tag_car_npc", "tag_helper_2"}}},
    {Person("npc_grandpa", {"idle", "back", "scratch", "talk_1", "talk_2", "talk_3", "walk", "round"}),
     Person("npc_grandma", {"idle", "basket", "glasses", "talk_1", "talk_2", "talk_3", "walk", "round"}),
     Person("npc_boy", {"idle", "run", "talk_1", "talk_2", "talk_3", "round"}, {"tag_foot_l", "tag_foot_r"}),
     Person("npc_helper_2", {"walk", "sorrow", "round", "idle", "happy"}),
     Person("cow", {"idle", "eat"}),
     Person("chicken", {"idle", "eat", "walk", "run", "fear"}, {"tag_foot_l", "tag_foot_r"}),
     {"store/models/car_2.mob", {{"store/models/animation/car_2.mobva", "process"}},
      {"tag_wheel_front_left", "tag_wheel_front_right", "tag_wheel_back_left", "tag_wheel_back_right"}}},
    {"sfx_truck_4", "sfx_chicken_2", "sfx_car_door", "sfx_kolesic", "sfx_run_earth"},
    {"store/textures/car_trail.png", "store/textures/footprint/npc_trail.png",
     "store/textures/footprint/chicken_trail.png"}});

} // namespace
