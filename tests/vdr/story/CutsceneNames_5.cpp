// The names cutscenes 5 and 6 (the player meets the mayor, then the chef, in the town) ask the store for.
#include "CutsceneNames.h"

namespace {

using namespace cutscene_names;

const Register cutscene5({14, "cut_scene_5",
    {{1, 0.1f, {"tag_cam_5", "tag_cam_target_5", "tag_npc_boy", "tag_npc_mayor"}},
     {2, 3.2f, {"tag_cam_5", "tag_cam_target_5", "tag_npc_boy", "tag_npc_mayor"}}},
    {Person("npc_boy", {"idle", "walk", "run", "talk_1", "talk_2"}),
     Person("npc_male_cowboy", {"idle", "walk", "run", "relief", "talk_1", "talk_2"}),
     Person("npc_mayor", {"idle", "look", "talk_1", "talk_2", "walk"}, {"tag_foot_l", "tag_foot_r"})},
    {"sfx_stone_walk", "sfx_stone_run", "sfx_stone_run2", "sfx_fountain"},
    {}});

const Register cutscene6({15, "cut_scene_6",
    {{1, 4.4f, {"tag_cam_6", "tag_cam_target_6", "tag_npc_boy", "tag_npc_cook"}}},
    {Person("npc_girl", {"idle", "run", "round", "talk_1"}),
     Person("npc_female_hawaii", {"idle", "run", "hand", "round", "talk_1"}),
     Person("npc_cook", {"idle", "talk_1", "talk_2", "talk_3", "walk"}, {"tag_foot_l", "tag_foot_r"})},
    {"sfx_stone_run2", "sfx_stone_walk"},
    {}});

} // namespace
