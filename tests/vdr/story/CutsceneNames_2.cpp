// The names cutscene 2 (the walk, the UFO's light taking the cow) asks the store for.
#include "CutsceneNames.h"

namespace {

using namespace cutscene_names;

const std::vector<std::string> kWalk = {"tag_cow", "tag_npc_grandpa", "tag_npc_grandma", "tag_npc_boy",
                                        "tag_cam_2", "tag_cam_target_2", "tag_car_2", "tag_ufo"};

const Register cutscene2({9, "cut_scene_2",
    {{1, 0.1f, kWalk},
     {2, 8.1f, kWalk},
     {3, 1.5f, {"tag_cam_2", "tag_cam_target_2", "tag_ufo", "tag_cow"}},
     {4, 2.5f, {"tag_cam_2", "tag_cam_target_2", "tag_ufo", "tag_npc_grandpa", "tag_npc_grandma", "tag_npc_boy"}}},
    {Person("npc_grandpa", {"idle", "scratch", "talk_1", "talk_2", "talk_3", "walk"}),
     Person("npc_grandma", {"idle", "glasses", "talk_2", "walk", "grief_start", "grief_circle"}),
     Person("npc_boy", {"idle", "run", "walk", "talk_1", "talk_2", "talk_3"}),
     Person("npc_male", {"idle", "run", "walk", "relief", "talk_1", "talk_2", "talk_3"}),
     Person("cow", {"idle", "eat", "fear"}),
     {"store/models/ufo.mob", {{"store/models/animation/ufo_idle.mobva", "idle"}}, {}},
     {"store/models/ufo_glow.mob",
      {{"store/models/animation/ufo_glow_idle.mobva", "idle"},
       {"store/models/animation/ufo_glow_steal.mobva", "steal_cycle"},
       {"store/models/animation/ufo_glow_drop.mobva", "drop_cycle"},
       {"store/models/animation/ufo_glow_light_in_base.mobva", "light_in_base"},
       {"store/models/animation/ufo_glow_light_out_base.mobva", "light_out_base"}},
      {}},
     {"store/models/ufo_light.mob",
      {{"store/models/animation/ufo_light_in.mobva", "light_in"},
       {"store/models/animation/ufo_light_out.mobva", "light_out"},
       {"store/models/animation/ufo_light_steal.mobva", "steal_cycle"},
       {"store/models/animation/ufo_light_drop.mobva", "drop_cycle"},
       {"store/models/animation/ufo_light_in_base.mobva", "light_in_base"},
       {"store/models/animation/ufo_light_out_base.mobva", "light_out_base"}},
      {}}},
    {"sfx_truck_4", "sfx_run_earth", "sfx_walk_earth", "sfx_alien_plate_fly", "sfx_plate_stall", "sfx_plate_light",
     "sfx_animal_steal", "sfx_cow_2", "sfx_plate_slow"},
    {}});

} // namespace
