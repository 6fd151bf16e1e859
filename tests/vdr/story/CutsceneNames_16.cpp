// The names cutscene 16 (the trader digging) and the intro (the adult with the photo) ask the store for.
#include "CutsceneNames.h"

namespace {

using namespace cutscene_names;

const Register cutscene16({25, "cut_scene_16",
    {{1, 1.5f, {"tag_cam_16", "tag_cam_target_16", "tag_npc_grandpa", "tag_npc_trader"}}},
    {Person("npc_grandpa", {"idle", "scratch"}),
     Person("npc_trader", {"idle", "work_in", "work_1", "work_2", "dig"}, {"tag_shovel"})},
    {},
    {"store/models/shovel.mob"}});

const Register intro({26, "cut_scene_intro",
    {{1, 0.1f, {"tag_cam_intro", "tag_cam_target_intro", "tag_npc"}}},
    {Person("npc_male", {"idle", "sit"}, {"tag_photo"}), Person("npc_female_hawaii", {"idle", "sit"}, {"tag_photo"})},
    {},
    {"store/models/photo.mob"}});

} // namespace
