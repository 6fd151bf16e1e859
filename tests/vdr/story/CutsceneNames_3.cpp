// The names cutscene 3 (the trader's arrival at the grand farm) asks the store for.
#include "CutsceneNames.h"

namespace {

using namespace cutscene_names;

const Register cutscene3({11, "cut_scene_3",
    {{1, 6.9f, {"tag_cow", "tag_chicken_1", "tag_chicken_2", "tag_chicken_3", "tag_cam_3", "tag_cam_target_3",
                "tag_npc_grandpa", "tag_npc_grandma", "tag_npc_boy", "tag_npc_trader"}}},
    {Person("npc_grandpa", {"idle", "scratch", "walk", "talk_1", "talk_2"}),
     Person("npc_grandma", {"idle", "glasses", "walk", "talk_2", "round"}),
     Person("npc_boy", {"idle", "run", "talk_2"}),
     Person("npc_female", {"idle", "run", "relief", "talk_2"}),
     Person("npc_trader", {"walk", "talk_1", "talk_2", "talk_3", "idle"}, {"tag_foot_l", "tag_foot_r"}),
     Person("cow", {"idle", "eat"}),
     Person("chicken", {"idle", "eat"})},
    {"sfx_run_earth", "sfx_walk_earth"},
    {"store/textures/footprint/npc_trail.png"}});

} // namespace
