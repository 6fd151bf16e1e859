// The names cutscene 15 (the town's gathering as the UFO drops the travellers) asks the store for.
#include "CutsceneNames.h"

namespace {

using namespace cutscene_names;

const Register cutscene15({24, "cut_scene_15",
    {{1, 13.5f, {"tag_npc_cook", "tag_npc_mayor", "tag_npc_confect", "tag_npc_elder", "tag_npc_grandma",
                 "tag_npc_grandpa", "tag_npc_alien", "tag_trader", "tag_npc_boy", "tag_npc_helper_1", "tag_ufo",
                 "tag_cam_15", "tag_cam_target_15"}},
     {2, 0.1f, {"tag_ufo"}}},
    {Person("npc_cook", {"idle", "round"}),
     Person("npc_mayor", {"idle", "look", "talk_1", "talk_2", "walk"}),
     Person("npc_confect", {"idle", "round"}),
     Person("npc_elder", {"idle", "smoke", "round"}),
     Person("npc_alien", {"idle", "fly", "talk_1", "talk_2", "talk_3", "tilt", "walk"}),
     Person("npc_grandma", {"idle", "basket", "glasses", "round"}),
     Person("npc_grandpa", {"idle", "walk", "talk_1", "round"}),
     Person("npc_trader", {"idle", "gape", "talk_1", "talk_2", "talk_3", "walk", "round", "swoon"}),
     Person("npc_boy", {"idle", "walk"}),
     Person("npc_male", {"idle", "hand", "walk"}),
     Person("npc_helper_1", {"sorrow", "walk", "idle_2", "idle", "happy"}),
     {"store/models/ufo.mob", {{"store/models/animation/ufo_idle.mobva", "idle"}}, {}},
     {"store/models/ufo_glow.mob", {{"store/models/animation/ufo_glow_idle.mobva", "idle"}}, {}},
     {"store/models/ufo_light.mob",
      {{"store/models/animation/ufo_light_drop.mobva", "drop_cycle"},
       {"store/models/animation/ufo_light_in.mobva", "light_in"},
       {"store/models/animation/ufo_light_in_base.mobva", "light_in_base"},
       {"store/models/animation/ufo_light_out.mobva", "light_out"},
       {"store/models/animation/ufo_light_out_base.mobva", "light_out_base"},
       {"store/models/animation/ufo_light_steal.mobva", "steal_cycle"}},
      {}}},
    {"sfx_alien_plate_fly", "sfx_plate_light", "sfx_plate_desant", "sfx_plate_stall", "sfx_stone_walk"},
    {}});

} // namespace
