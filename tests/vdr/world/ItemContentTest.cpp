// The store holds every item model of the model table, the grass tufts with their clips and the item decals.
#include "ContentFixture.h"
#include "resource/MOAnimation.h"
#include "world/Item.h"

#include <cstdio>
#include <memory>

namespace {

class ItemContentTest : public ContentFixture {
protected:
    ItemContentTest() : ContentFixture("item_content_test") {}
};

TEST_F(ItemContentTest, EveryItemOfTheModelTableHasAModelWithAMaterial)
{
    int models = 0;
    for (uint32_t id = 300; id <= 402; ++id) {
        if (!vdr::Item::hasModel(id) || id == 401)
            continue;
        const std::string name = vdr::Item::modelName(id);
        kel::MOModel* model = cm.LoadModel(name);
        ASSERT_NE(model, nullptr) << name;
        ExpectMaterials(*model, name);
        EXPECT_GT(model->GetSize(), 0.0f) << name;
        ++models;
    }
    EXPECT_EQ(models, 27) << "301-325 but 306, and the three bonus objects";
}

TEST_F(ItemContentTest, GrassTuftsGrowAndWiggle)
{
    for (int n = 1; n <= 6; ++n) {
        char name[64];
        std::snprintf(name, sizeof name, "store/models/grass_%d.mob", n);
        kel::MOModel* model = cm.LoadModel(name);
        ASSERT_NE(model, nullptr) << name;
        ExpectMaterials(*model, name);
        std::unique_ptr<kel::MOModel> instance(model->CreateInstance());
        for (const char* clip : {"start", "wiggle"}) {
            std::snprintf(name, sizeof name, "store/models/animation/grass_%d_%s", n, clip);
            kel::MOAnimation* animation = cm.LoadAnimation(name);
            ASSERT_NE(animation, nullptr) << name;
            EXPECT_EQ(animation->GetName(), clip) << name;
            EXPECT_GT(animation->frameCount, 1) << name;
            EXPECT_TRUE(instance->AddAnimation(animation)) << name;
        }
    }
    for (const char* texture : {"store/textures/shadow.png", "store/textures/aura_item.png"}) {
        std::unique_ptr<kel::ResourceData> file(cm.FindResource(texture));
        kel::PNGImage image(file.get());
        EXPECT_TRUE(image.loaded) << texture;
    }
}

} // namespace
