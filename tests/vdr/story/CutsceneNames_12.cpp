// The names cutscene 12 (the alien and the sorrowing helper by the landed UFO) asks the store for.
#include "CutsceneNames.h"

namespace {

using namespace cutscene_names;

const Register cutscene12({21, "cut_scene_12",
    {{1, 0.1f, {"tag_cam_12", "tag_cam_target_12", "tag_npc_grandpa", "tag_npc_grandma", "tag_npc_boy",
                "tag_npc_alien", "tag_car_3", "tag_npc_helper_1", "tag_ufo"}}},
    {Person("npc_grandpa", {"idle", "scratch", "talk_1", "talk_2"}),
     Person("npc_grandma", {"idle", "glasses", "talk_2"}),
     Person("npc_boy", {"idle", "talk_1"}),
     Person("npc_male", {"idle", "relief", "hand", "talk_1"}),
     Person("npc_alien", {"idle", "fly", "talk_1", "talk_2", "talk_3", "tilt", "walk"}),
     Person("npc_helper_1", {"sorrow", "walk", "idle_2", "idle", "happy"}),
     {"store/models/ufo.mob", {}, {}},
     {"store/models/ground_ufo.mob", {{"store/models/animation/ground_ufo.mobva", "process"}}, {}}},
    {},
    {}});

} // namespace
