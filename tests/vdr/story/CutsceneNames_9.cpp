// The names cutscene 9 (the confectioner's grief in the village) asks the store for.
#include "CutsceneNames.h"

namespace {

using namespace cutscene_names;

const std::vector<std::string> kRun = {"tag_cam_9", "tag_cam_target_9", "tag_npc_boy", "tag_npc_confect"};

const Register cutscene9({18, "cut_scene_9",
    {{1, 0.1f, kRun}, {2, 0.1f, kRun}, {3, 0.1f, kRun}, {4, 0.1f, {"tag_cam_9", "tag_cam_target_9", "tag_npc_boy"}}},
    {Person("npc_boy", {"idle", "run", "talk_1", "talk_2"}),
     Person("npc_male_hawaii", {"idle", "run", "relief", "talk_1", "talk_2"}),
     Person("npc_confect",
            {"idle", "stomp", "talk_1", "talk_2", "walk", "run", "round", "grief_start", "grief_finish",
             "grief_circle"},
            {"tag_foot_l", "tag_foot_r"})},
    {"sfx_run_earth"},
    {"store/textures/footprint/npc_trail.png"}});

} // namespace
