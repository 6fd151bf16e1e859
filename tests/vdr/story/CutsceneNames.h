// The names each cutscene's script and load case ask the store for: stage files with their tags and lengths,
// models with their clips and tags, sounds and other files. One CutsceneNamesTest checks every entry.
//
// To add a cutscene's names, add a file of your own (e.g. tests/vdr/story/CutsceneNames_2.cpp; every .cpp of the
// folder joins the suite) holding one registration, so no two cutscenes share a file:
//
//     #include "CutsceneNames.h"
//     namespace {
//     using namespace cutscene_names;
//     const Register cutscene2({9, "cut_scene_2",
//         {{1, 8.0f, {"tag_cow", "tag_npc_grandpa", "tag_cam_2", "tag_cam_target_2"}},   // stage_1: min length, tags
//          {3, 0.1f, {"tag_ufo", "tag_cow"}}},
//         {Person("npc_grandpa", {"idle", "talk_1", "round"}),                          // skeletal clips by prefix
//          {"store/models/ufo_light.mob", {{"store/models/animation/ufo_light_in.mobva", "light_in"}}, {}}},
//         {"sfx_plate_light", "sfx_cow_2"},                                              // store/sounds/<name>.wav|.ogg
//         {"store/models/smoke_tube.mob"}});                                             // any other file
//     }
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace cutscene_names {

struct Stage {
    int number;                    // stage_<number> of the cutscene's folder
    float minLength;               // seconds the script's windows need: the stage must not finish before
    std::vector<std::string> tags; // every tag the script reads from it
};

struct Clip {
    std::string file; // as loaded, e.g. "store/models/animation/npc_boy_walk.mobsa"
    std::string name; // the clip name the script selects
};

struct Model {
    std::string file;              // e.g. "store/models/npc_trader.mob"
    std::vector<Clip> clips;       // each must attach to the model (joint count) under its name
    std::vector<std::string> tags; // tags the script reads from it (e.g. "tag_shovel", "tag_photo")
};

struct Entry {
    int id;             // the BriefSceneId
    std::string folder; // "cut_scene_1" ...
    std::vector<Stage> stages;
    std::vector<Model> models;
    std::vector<std::string> sounds;
    std::vector<std::string> files;
};

// A person's model with clips named "<prefix>_<clip>.mobsa", as the actors load them.
inline Model Person(const std::string& prefix, const std::vector<std::string>& clips,
                    const std::vector<std::string>& tags = {})
{
    Model m{"store/models/" + prefix + ".mob", {}, tags};
    for (const std::string& clip : clips)
        m.clips.push_back({"store/models/animation/" + prefix + "_" + clip + ".mobsa", clip});
    return m;
}

inline std::vector<Entry>& Registry()
{
    static std::vector<Entry> entries;
    return entries;
}

struct Register {
    explicit Register(Entry entry) { Registry().push_back(std::move(entry)); }
};

} // namespace cutscene_names
