// The store holds every model, clip, tag, material and texture the farm buildings and butterflies load, readable by the engine.
#include "ContentFixture.h"
#include "LogCapture.h"
#include "core/Utils.h"
#include "resource/ContentManager.h"
#include "resource/ImageLoaders.h"
#include "resource/MOAnimation.h"
#include "resource/MOModel.h"
#include "resource/MOTag.h"
#include "resource/ResourceData.h"
#include "world/ProductionTable.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <string>

namespace {

using kel::ContentManager;
using kel::MOAnimation;
using kel::MOModel;

// Models from LoadModel are kept as raw pointers and not freed here, while the results of
// CreateInstance, LoadModelInstance and FindResource go into a unique_ptr. A case that plays a
// clip does so on such an instance, not on the model LoadModel returned.
class FarmContentTest : public ContentFixture {
protected:
    FarmContentTest() : ContentFixture("farm_content_test") {}

    // The named animation file exists, carries the clip name and at least the given frames.
    MOAnimation* ExpectClip(const std::string& file, const std::string& clip, int32_t minFrames = 1)
    {
        // Failures here are non-fatal and a missing clip is returned as null, so a caller that
        // goes on to dereference the result has to check it first.
        MOAnimation* animation = cm.LoadAnimation(file);
        EXPECT_NE(animation, nullptr) << file;
        // EXPECT_NE does not leave the function, so without this test a missing file would crash
        // on the next line instead of being reported.
        if (animation) {
            EXPECT_EQ(animation->GetName(), clip) << file;
            EXPECT_GE(animation->frameCount, minFrames) << file;
        }
        return animation;
    }
};

TEST_F(FarmContentTest, EveryBuildingTypeHasItsModelAndProcessClipAtEachLevel)
{
    for (int i = 0; i < vdr::kProductionRowCount; ++i) {
        const vdr::ProductionRow& row = vdr::productionRow(i);
        // Reset for each building type: level 1 only has to be larger than 0, and levels 2 to 4
        // are compared within the same row.
        float previousSize = 0;
        for (int level = 1; level <= 4; ++level) {
            const std::string name = vdr::buildingModelName(row, level);
            MOModel* model = cm.LoadModel(name);
            ASSERT_NE(model, nullptr) << name;
            ExpectMaterials(*model, name);
            // At least two frames are asked for, since a single frame could not show any motion.
            MOAnimation* process = ExpectClip(vdr::buildingAnimationName(row, level), "process", 2);
            std::unique_ptr<MOModel> instance(model->CreateInstance());
            ASSERT_TRUE(instance->AddAnimation(process));
            instance->PlayAnimation("process");
            // A tiny step runs one update with the clip playing, almost at its start. It shows
            // that the clip works on this model's instance, beyond merely loading.
            instance->Update(0.0001);
            EXPECT_TRUE(instance->HasAnimation("process"));
            // Each level is a larger building.
            EXPECT_GT(model->GetSize(), previousSize) << name;
            previousSize = model->GetSize();
        }
    }
}

TEST_F(FarmContentTest, EveryProductionSoundIsInTheStore)
{
    for (int i = 0; i < vdr::kProductionRowCount; ++i)
        for (int level = 1; level <= 4; ++level) {
            // A row and level may have no sound; its null pointer is skipped below and does not
            // count as a failure.
            const vdr::ProductionSettings s = vdr::productionSettings(vdr::productionRow(i), level);
            if (!s.sound)
                continue;
            std::unique_ptr<kel::ResourceData> file(cm.FindResource(s.sound));
            // Being found is not enough: an empty file fails as well.
            EXPECT_TRUE(file->IsOpen() && file->GetSize() > 0) << s.sound;
        }
}

TEST_F(FarmContentTest, StorageTagsBoxesAndOverlays)
{
    for (int level = 1; level <= 4; ++level) {
        const std::string name = "store/models/storage_tag_" + std::to_string(level);
        std::unique_ptr<MOModel> tags(cm.LoadModelInstance(name));
        ASSERT_NE(tags, nullptr) << name;
        // Eight numbered tags at each of the four levels, so 32 lookups in all. The level and the
        // tag number are both printed on failure.
        for (int i = 1; i <= 8; ++i)
            EXPECT_NE(tags->GetTag("tag_box_item_" + std::to_string(i)), nullptr) << name << " " << i;
    }
    std::unique_ptr<MOModel> box(cm.LoadModelInstance("store/models/box_item"));
    ASSERT_NE(box, nullptr);
    ExpectMaterials(*box, "box_item");

    // The overlays must run past frame 30, where a waiting upgrade is applied.
    for (const char* overlay : {"building_buy", "building_upgrade"}) {
        std::unique_ptr<MOModel> model(cm.LoadModelInstance(std::string("store/models/") + overlay));
        ASSERT_NE(model, nullptr) << overlay;
        ExpectMaterials(*model, overlay);
        // The minimum of 31 frames is the least that lets playback get beyond frame 30; the exact
        // length of 40 is checked separately below.
        MOAnimation* clip = ExpectClip(std::string("store/models/animation/") + overlay, "process", 31);
        ASSERT_NE(clip, nullptr);
        EXPECT_EQ(clip->frameCount, 40);
        ASSERT_TRUE(model->AddAnimation(clip));
        model->PlayAnimation("process");
        // The step is in seconds, so 31 frames are divided by the clip's own rate. At 30 frames a
        // second that would be about 1.03 s, just beyond frame 30.
        model->Update(31.0 / clip->frameRate);
        EXPECT_GT(model->currentFrame, 30) << overlay;
    }
}

TEST_F(FarmContentTest, EveryProductWithAKeyHasItsBox)
{
    int boxes = 0;
    // Ids inside the range may have no box. They give an empty name and are skipped, so the count
    // after the loop is what catches a name table that lost entries.
    for (int32_t uid = vdr::kItemFirstProduct; uid <= vdr::kItemLastBoxedProduct; ++uid) {
        const std::string name = vdr::productBoxModelName(uid);
        if (name.empty())
            continue;
        ++boxes;
        std::unique_ptr<MOModel> model(cm.LoadModelInstance(name));
        ASSERT_NE(model, nullptr) << name;
        ExpectMaterials(*model, name);
    }
    EXPECT_EQ(boxes, 24);
}

TEST_F(FarmContentTest, ButterfliesFlapAndFollowTheirTagsOnTheSharedPath)
{
    MOModel* path = cm.LoadModel("store/models/butterfly_path");
    ASSERT_NE(path, nullptr);
    std::unique_ptr<MOModel> pathInstance(path->CreateInstance());
    MOAnimation* process = ExpectClip("store/models/animation/butterfly_path.moxva", "process", 2);
    ASSERT_TRUE(pathInstance->AddAnimation(process));
    // With looping on, the 1.5 second step below cannot end the playback, however short the clip
    // is.
    pathInstance->looping = 1;
    pathInstance->PlayAnimation("process");
    for (int kind = 1; kind <= 3; ++kind) {
        const std::string k = std::to_string(kind);
        MOModel* butterfly = cm.LoadModel("store/models/butterfly_" + k + ".mob");
        ASSERT_NE(butterfly, nullptr) << kind;
        ExpectMaterials(*butterfly, "butterfly_" + k);
        ExpectClip("store/models/animation/butterfly_fly_" + k, "fly_" + k, 2);
        ASSERT_NE(pathInstance->GetTag("butterfly_tag_" + k), nullptr) << kind;
    }
    // The path carries its tags: after a while each one stands elsewhere.
    pathInstance->Update(0.0);
    // Positions are copied by value, indexed by kind - 1, because the later update moves the
    // instance's own tags.
    kel::Vector3f before[3];
    for (int kind = 1; kind <= 3; ++kind)
        before[kind - 1] = pathInstance->GetTag("butterfly_tag_" + std::to_string(kind))->position;
    pathInstance->Update(1.5);
    for (int kind = 1; kind <= 3; ++kind) {
        const kel::Vector3f after = pathInstance->GetTag("butterfly_tag_" + std::to_string(kind))->position;
        // The distance is the sum of the x and y shifts, with height left out: a move of 0.6 and
        // 0.5 gives 1.1 and passes, while a tag that only rises fails.
        EXPECT_GT(std::abs(after.x - before[kind - 1].x) + std::abs(after.y - before[kind - 1].y), 1.0f) << kind;
    }
}

TEST_F(FarmContentTest, GroundDecalsAndBoardTemplates)
{
    for (const char* texture : {"store/textures/shadow.png", "store/textures/aura_buildings.png"}) {
        std::unique_ptr<kel::ResourceData> file(cm.FindResource(texture));
        // Building the image decodes the file, so a damaged PNG fails here even though it was
        // found.
        kel::PNGImage image(file.get());
        EXPECT_TRUE(image.loaded) << texture;
    }
    for (const char* layout : {"store/gui/scene_replace_tmpl.ui", "store/gui/scene_update_tmpl.ui"}) {
        TiXmlDocument doc;
        // TinyXML opens the path itself, relative to the working folder, and does not go through
        // cm as the textures above do.
        ASSERT_TRUE(doc.LoadFile(layout)) << layout;
        const TiXmlElement* root = doc.RootElement();
        ASSERT_STREQ(root->Value(), "ui");
        // A missing attribute comes back as null, which EXPECT_STREQ reports as a mismatch without
        // crashing.
        EXPECT_STREQ(root->Attribute("version"), "0.1");
        const TiXmlElement* window = root->FirstChildElement();
        ASSERT_STREQ(window->Value(), "widget");
        EXPECT_STREQ(window->Attribute("class"), "KELWindow");
        // The window has to be stored hidden: its visible property must read "false".
        const TiXmlElement* visible = window->FirstChildElement("property")->FirstChildElement("visible");
        ASSERT_NE(visible, nullptr) << layout;
        EXPECT_STREQ(visible->GetText(), "false");
        std::set<std::string> names;
        // Only widgets directly inside the window's own items are collected; one nested deeper
        // would count as missing. Unnamed widgets go in as an empty string, which matches none of
        // the names looked up below.
        for (const TiXmlElement* item = window->FirstChildElement("item"); item; item = item->NextSiblingElement("item"))
            for (const TiXmlElement* w = item->FirstChildElement("widget"); w; w = w->NextSiblingElement("widget"))
                names.insert(w->Attribute("name") ? w->Attribute("name") : "");
        for (const char* name : {"body", "button_confirm", "button_cancel", "price", "icon"})
            EXPECT_TRUE(names.count(name)) << layout << ": " << name;
    }
}

} // namespace
