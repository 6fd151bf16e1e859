// The names cutscene 2_5 (the UFO, its light and the bear that runs off) asks the store for.
#include "CutsceneNames.h"

namespace {

using namespace cutscene_names;

const std::vector<std::string> kFamily = {"tag_npc_grandpa", "tag_npc_grandma", "tag_npc_boy"};

std::vector<std::string> With(std::vector<std::string> tags, const std::vector<std::string>& more)
{
    tags.insert(tags.end(), more.begin(), more.end());
    return tags;
}

std::vector<Clip> Files(const std::string& prefix, const std::vector<std::pair<std::string, std::string>>& clips)
{
    std::vector<Clip> out;
    for (const auto& c : clips)
        out.push_back({"store/models/animation/" + prefix + "_" + c.first, c.second});
    return out;
}

const Register cutscene2_5({10, "cut_scene_2_5",
    {{1, 2.0f, With(kFamily, {"tag_bear", "tag_chicken_1", "tag_cam_2_5", "tag_cam_target_2_5", "tag_ufo"})},
     {2, 2.5f, With(kFamily, {"tag_bear", "tag_cam_2_5", "tag_cam_target_2_5", "tag_ufo"})},
     {3, 3.0f, With(kFamily, {"tag_bear", "tag_cam_2_5", "tag_cam_target_2_5", "tag_ufo"})}},
    {Person("npc_grandpa", {"idle", "scratch", "talk_1", "talk_2", "talk_3", "round"}),
     Person("npc_grandma", {"idle", "round", "grief_start", "grief_circle"}),
     Person("npc_boy", {"idle", "talk_1", "talk_2", "round"}),
     Person("npc_male", {"idle", "relief", "talk_1", "talk_2", "round"}),
     Person("bear", {"walk", "run", "appearance"}, {"tag_foot_l", "tag_foot_r"}),
     Person("pig", {"idle", "eat"}),
     {"store/models/ufo.mob", {{"store/models/animation/ufo_idle.mobva", "idle"}}, {}},
     {"store/models/ufo_light.mob",
      Files("ufo_light", {{"in.mobva", "light_in"}, {"steal.mobva", "steal_cycle"}, {"out.mobva", "light_out"},
                          {"drop.mobva", "drop_cycle"}, {"in_base.mobva", "light_in_base"},
                          {"out_base.mobva", "light_out_base"}}),
      {}},
     {"store/models/ufo_glow.mob", Files("ufo_glow", {{"idle.mobva", "idle"}}), {}}},
    {"sfx_alien_plate_fly", "sfx_plate_slow", "sfx_plate_stall", "sfx_animal_steal", "sfx_plate_desant",
     "sfx_bear_fall", "sfx_plate_light", "sfx_run_earth", "sfx_bear_1"},
    {"store/models/animation/ufo_glow_drop.mobva", "store/models/animation/ufo_glow_light_in_base.mobva",
     "store/models/animation/ufo_glow_light_out_base.mobva", "store/models/animation/ufo_glow_steal.mobva",
     "store/textures/footprint/npc_trail.png"}});

} // namespace
