// The names the credits ask the store for: the camera model with its flight, the four walking figures.
#include "CutsceneNames.h"

namespace {

using namespace cutscene_names;

const Register credits({30, "",
                        {},
                        {{"store/models/credits.mob",
                          {{"store/models/animation/credits.mobva", "process"}},
                          {"tag_credits_cam", "tag_credits_cam_target", "tag_npc_1", "tag_npc_2", "tag_npc_3", "tag_npc_4"}},
                         Person("npc_elder", {"idle", "smoke", "talk_1", "talk_2", "talk_3", "walk"}),
                         Person("npc_trader", {"walk", "talk_1", "talk_2", "talk_3", "idle"}),
                         Person("npc_mayor", {"idle", "look", "talk_1", "talk_2", "walk"}),
                         Person("npc_cook", {"idle", "talk_1", "talk_2", "talk_3", "walk"})},
                        {"sfx_walk_earth", "sfx_stone_walk", "sfx_fountain"},
                        {}});

} // namespace
