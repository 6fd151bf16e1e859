// The names cutscenes 7 (the chef and the mayor in the town) and 8 (the elder in the village) ask the store for.
#include "CutsceneNames.h"

namespace {

using namespace cutscene_names;

const std::vector<std::string> kTags7 = {"tag_cam_7", "tag_cam_target_7", "tag_npc_boy", "tag_npc_cook",
                                         "tag_npc_mayor"};
const std::vector<std::string> kTags8 = {"tag_cam_8", "tag_cam_target_8", "tag_npc_boy", "tag_npc_elder"};

const Register cutscene7({16, "cut_scene_7",
    {{1, 0.1f, kTags7}, {2, 0.1f, kTags7}},
    {Person("npc_male", {"idle", "relief", "talk_2"}),
     Person("npc_cook", {"idle", "talk_1", "talk_2", "talk_3", "walk"}),
     Person("npc_mayor", {"idle", "look", "talk_1", "talk_2", "walk"})},
    {},
    {}});

const Register cutscene8({17, "cut_scene_8",
    {{1, 0.1f, kTags8}, {2, 0.1f, kTags8}},
    {Person("npc_boy", {"idle", "run", "talk_1", "talk_2"}, {"tag_foot_l", "tag_foot_r"}),
     Person("npc_female_cowgirl", {"idle", "run", "hand", "talk_1", "talk_2"}),
     Person("npc_elder", {"idle", "talk_1", "talk_2", "talk_3", "walk"}, {"tag_foot_l", "tag_foot_r"})},
    {"sfx_walk_earth", "sfx_run_earth"},
    {}});

} // namespace
