// The names cutscene 14 (the trader taken in the UFO's light) asks the store for.
#include "CutsceneNames.h"

namespace {

using namespace cutscene_names;

// Registers scene id 23 with five stages, each checked for its own length and tags; the boy's tag
// is wanted in stages 1, 2 and 5 only. A minimum of 0.1 s still rules out a single-frame clip,
// whose length is 0. The light's clips need both file and name, since one does not follow from the
// other: ufo_light_drop.mobva holds "drop_cycle" and ufo_light_steal.mobva "steal_cycle", while
// ufo_light_in.mobva holds "light_in".
const Register cutscene14({23, "cut_scene_14",
    {{1, 0.1f, {"tag_cam_14", "tag_cam_target_14", "tag_npc_trader", "tag_ufo", "tag_npc_boy"}},
     {2, 1.5f, {"tag_cam_14", "tag_cam_target_14", "tag_npc_trader", "tag_ufo", "tag_npc_boy"}},
     {3, 0.1f, {"tag_cam_14", "tag_cam_target_14", "tag_npc_trader", "tag_ufo"}},
     {4, 0.1f, {"tag_cam_14", "tag_cam_target_14", "tag_npc_trader", "tag_ufo"}},
     {5, 3.0f, {"tag_cam_14", "tag_cam_target_14", "tag_npc_trader", "tag_ufo", "tag_npc_boy"}}},
    {Person("npc_trader", {"idle", "walk", "round", "swoon"}),
     Person("npc_boy", {"idle", "talk_1"}),
     Person("npc_male", {"idle", "relief", "hand", "talk_1"}),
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
    {"sfx_alien_plate_fly", "sfx_walk_earth", "sfx_plate_light", "sfx_trader_fallout"},
    {}});

} // namespace
