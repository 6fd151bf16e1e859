// The names cutscenes 4 (the delivery to the trader) and 4_5 (the report with the chimney smoke) ask the store for.
#include "CutsceneNames.h"

namespace {

using namespace cutscene_names;

const Register cutscene4({12, "cut_scene_4",
    {{1, 13.1f, {"tag_cam_4", "tag_cam_target_4", "tag_npc_trader", "tag_npc_boy"}}},
    {Person("npc_trader", {"idle", "gape", "talk_1", "round"}, {"tag_foot_l", "tag_foot_r"}),
     Person("npc_boy", {"idle", "walk", "talk_1"}), Person("npc_female", {"idle", "walk", "talk_1"})},
    {},
    {}});

const Register cutscene4_5({13, "cut_scene_4_5",
    {{1, 7.6f, {"tag_cow", "tag_tube_smoke", "tag_cam_4_5", "tag_cam_target_4_5", "tag_npc_grandpa",
                "tag_npc_grandma", "tag_npc_boy", "tag_car_2"}}},
    {Person("npc_grandpa", {"idle", "scratch", "talk_1", "talk_2"}),
     Person("npc_grandma", {"idle", "glasses", "talk_1", "talk_2"}),
     Person("npc_boy", {"idle", "walk", "talk_1", "talk_2"}),
     Person("npc_male_cowboy", {"idle", "walk", "relief", "talk_1", "talk_2"}),
     Person("cow", {"idle", "eat", "fear"}),
     {"store/models/smoke_tube.mob", {{"store/models/animation/smoke_tube.mobva", "process"}}, {}}},
    {"sfx_walk_earth"},
    {}});

} // namespace
