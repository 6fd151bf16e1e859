// The names the outro asks the store for: its five stages with their places and camera, the nine dancers with their moves.
#include "CutsceneNames.h"

#include "story/OutroDance.h"

namespace {

using namespace cutscene_names;

std::vector<std::string> Places()
{
    std::vector<std::string> tags = {"tag_cam_outro", "tag_cam_outro_target"};
    for (const char* tag : vdr::kOutroPlaceTags)
        tags.push_back(tag);
    return tags;
}

std::vector<Model> Dancers()
{
    std::vector<Model> models;
    for (const vdr::OutroDancer& d : vdr::kOutroDancerTable) {
        Model m{d.model, {}, {}};
        for (const char* move : vdr::kOutroMoveNames)
            m.clips.push_back({std::string("store/models/dance/") + d.stem + move + ".mobsa", move});
        m.clips.push_back({d.walkClip, "walk"});
        m.clips.push_back({d.idleClip, "idle"});
        models.push_back(m);
    }
    return models;
}

// Stage 1 is the walk-in up to the last join at 16 s; stage 2 is loaded but never played.
const Register outro({27, "cut_scene_outro",
                      {{1, 16.0f, Places()}, {2, 0.1f, {}}, {3, 0.1f, Places()}, {4, 0.1f, Places()}, {5, 0.1f, Places()}},
                      Dancers(),
                      {"sfx_fountain"},
                      {"store/sounds/ogg_vdr_irishdance.ogg"}});

} // namespace
