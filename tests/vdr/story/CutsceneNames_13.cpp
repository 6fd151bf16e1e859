// The names cutscene 13 (the alien's request while the second stage carries the UFO and the helper) asks the store for.
#include "CutsceneNames.h"

namespace {

using namespace cutscene_names;

const Register cutscene13({22, "cut_scene_13",
    {{1, 0.1f, {"tag_cam_13", "tag_cam_target_13", "tag_npc_grandpa", "tag_npc_grandma", "tag_npc_alien",
                "tag_npc_boy", "tag_car_3"}},
     {2, 0.1f, {"tag_ufo", "tag_npc_helper_1"}}},
    {Person("npc_grandpa", {"idle", "walk", "scratch", "talk_1", "talk_2"}),
     Person("npc_grandma", {"idle", "glasses"}),
     Person("npc_boy", {"idle", "run", "talk_1", "talk_2", "talk_3"}),
     Person("npc_male", {"idle", "run", "relief", "talk_1", "talk_2", "talk_3"}),
     Person("npc_alien", {"idle", "fly", "talk_1", "talk_2", "talk_3", "tilt", "walk"}),
     Person("npc_helper_1", {"sorrow", "walk", "idle_2", "idle", "happy"}),
     {"store/models/ufo.mob", {}, {}}},
    {"sfx_plate_stall", "sfx_walk_earth", "sfx_run_earth"},
    {}});

} // namespace
