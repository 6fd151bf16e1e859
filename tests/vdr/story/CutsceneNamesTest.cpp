// Every name a cutscene's script asks for is in the store: each registered entry (CutsceneNames.h) checked for its
// stage files, tags and lengths, models with their clips and tags, sounds and files.
#include "CutsceneNames.h"

#include "../world/AnimatedContentFixture.h"

#include "resource/MOAnimation.h"
#include "resource/MOModel.h"
#include "resource/MOTag.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using namespace cutscene_names;

// The runner tests' worked stage (tools/models/STAGES.md), registered as every cutscene registers its names.
const Register example({19, "cut_scene_example", {{1, 5.9f, {"tag_cam_1", "tag_cam_target_1", "tag_npc_1"}}},
                        {Person("npc_boy", {"walk", "idle"}, {"tag_foot_l", "tag_foot_r"})},
                        {"amb_water"},
                        {"store/textures/footprint/npc_trail.png", "store/textures/footprint/chicken_trail.png"}});

// Compares the registered entries with the content manager's view of the store. The Register
// objects add their entries while the program's globals are built, in no set order across source
// files, so the checks treat each entry on its own.
class CutsceneNamesTest : public AnimatedContentFixture {
protected:
    CutsceneNamesTest() : AnimatedContentFixture("cutscene_names_test") {}

    bool Exists(const std::string& file)
    {
        std::unique_ptr<kel::ResourceData> data(cm.FindResource(file));
        return data->IsOpen() && std::string(data->GetName()) == file;
    }
};

TEST_F(CutsceneNamesTest, EveryRegisteredCutsceneFindsItsStagesModelsClipsSoundsAndFiles)
{
    // With no entries the loop would pass without checking anything.
    ASSERT_FALSE(Registry().empty());
    for (const Entry& entry : Registry()) {
        SCOPED_TRACE(testing::Message() << "id " << entry.id << " " << entry.folder);
        for (const Stage& stage : entry.stages) {
            SCOPED_TRACE(stage.number);
            const std::string base = "store/cut_scenes/" + entry.folder + "/stage_" + std::to_string(stage.number);
            // Asserted before the load, which takes the path without its extension. A failure here
            // ends the whole test, so later entries go unchecked until it is mended.
            ASSERT_TRUE(Exists(base + ".mob")) << base;
            kel::MOModel* model = cm.LoadModel(base);
            kel::MOAnimation* clip = cm.LoadAnimation(base + ".mobva");
            ASSERT_NE(clip, nullptr) << base;
            EXPECT_EQ(clip->GetName(), "process");
            // The clip stops on its last frame, at (frames - 1) / rate.
            const double length = clip->frameRate > 0 ? double(clip->frameCount - 1) / clip->frameRate : 0;
            // At 30 frames a second a 2.0 s minimum needs 61 frames, as 60 / 30 = 2.0, while 60
            // frames give only 1.967. The slack absorbs float rounding, and a clip with no frame
            // rate has length 0 and fails.
            EXPECT_GE(length, stage.minLength - 1e-4) << base;
            for (const std::string& tag : stage.tags)
                EXPECT_NE(model->GetTag(tag), nullptr) << base << " " << tag;
        }
        for (const Model& m : entry.models) {
            SCOPED_TRACE(m.file);
            ASSERT_TRUE(Exists(m.file));
            kel::MOModel* model = cm.LoadModel(m.file);
            std::vector<kel::MOAnimation*> clips;
            for (const Clip& c : m.clips) {
                kel::MOAnimation* a = cm.LoadAnimation(c.file);
                EXPECT_NE(a, nullptr) << c.file;
                // A clip that failed to load is already reported; skipping it keeps null out of
                // the list and lets the others be checked.
                if (!a)
                    continue;
                EXPECT_EQ(a->GetName(), c.name) << c.file;
                clips.push_back(a);
            }
            std::unique_ptr<kel::MOModel> instance = Instance(*model, clips); // each clip fits the skeleton
            for (const std::string& tag : m.tags)
                EXPECT_NE(instance->GetTag(tag), nullptr) << tag;
        }
        // Sounds are listed without an extension, and either format will do.
        for (const std::string& sound : entry.sounds)
            EXPECT_TRUE(Exists("store/sounds/" + sound + ".wav") || Exists("store/sounds/" + sound + ".ogg")) << sound;
        for (const std::string& file : entry.files)
            EXPECT_TRUE(Exists(file)) << file;
    }
}

} // namespace
