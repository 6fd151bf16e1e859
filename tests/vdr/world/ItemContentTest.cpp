// The store holds every item model of the model table, the grass tufts with their clips and the item decals.
#include "ContentFixture.h"
#include "resource/MOAnimation.h"
#include "world/Item.h"
#include "world/ProductionTable.h"

#include <cstdio>
#include <fstream>
#include <memory>
#include <regex>
#include <set>
#include <sstream>

namespace {

class ItemContentTest : public ContentFixture {
protected:
    ItemContentTest() : ContentFixture("item_content_test") {}
};

TEST_F(ItemContentTest, EveryItemOfTheModelTableHasAModelWithAMaterial)
{
    int models = 0;
    // The loop runs past both ends of the product ids, so a model wrongly listed at 300 or 402
    // would upset the count. 401 is the grass, whose models are checked in
    // GrassTuftsGrowAndWiggle.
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
    // 301 to 325 are 25 ids, less 306 makes 24, and 326 to 328 bring it to 27.
    EXPECT_EQ(models, 27) << "301-325 but 306, and the three bonus objects";
}

// Every product that can come onto the field (a building's output, an animal's product or find, a bonus object)
// and every product a building takes (its box flies from the storage) has a model in the store, drawn as the
// product in its crate.
TEST_F(ItemContentTest, EveryProductTheEconomyMakesOrTakesHasItsModel)
{
    // A set, because one building's output is often another's input; each product is then loaded
    // once.
    std::set<int32_t> products;
    for (int i = 0; i < 17; ++i) {
        const vdr::ProductionRow& row = vdr::productionRow(i);
        // The test below keeps ids strictly between 300 and 400, so an unused input of 0 is left
        // out.
        for (int32_t uid : {row.input1, row.input2, row.output})
            if (uid > 300 && uid < 400)
                products.insert(uid);
    }
    std::ifstream animals(std::string(std::getenv("VDR_GAME_DIR")) + "/store/scripts/ai/animals.lua");
    ASSERT_TRUE(animals.good());
    std::stringstream text;
    text << animals.rdbuf();
    const std::string script = text.str();
    // Reads the script as text without running it: "product = 301" yields 301 from the second
    // group. Exactly one space is expected on either side of the equals sign, so reformatting the
    // script would lose matches.
    const std::regex dropped(R"((product|find) = (\d+))");
    int animalDrops = 0;
    // The iterator refers into the searched string, which is why the text was copied to a named
    // variable that outlives the loop.
    for (auto m = std::sregex_iterator(script.begin(), script.end(), dropped); m != std::sregex_iterator(); ++m) {
        products.insert(std::stoi((*m)[2]));
        // Counts matches, not different products, so a pattern that no longer fits the script is
        // noticed below.
        ++animalDrops;
    }
    EXPECT_GE(animalDrops, 5) << "the chicken's, cow's, pig's and sheep's products and the pig's find";
    // Neither the production rows nor the animals are relied on for the bonus objects, so they are
    // added by hand.
    for (int32_t uid = 326; uid <= 328; ++uid)
        products.insert(uid);

    for (int32_t uid : products) {
        ASSERT_TRUE(vdr::Item::hasModel(static_cast<uint32_t>(uid))) << uid;
        const std::string name = vdr::Item::modelName(static_cast<uint32_t>(uid));
        kel::MOModel* model = cm.LoadModel(name);
        ASSERT_NE(model, nullptr) << uid << ": " << name;
        ExpectMaterials(*model, name);
        // Bonus objects are above 325 and need no crate, so one mesh is enough for them.
        if (uid <= 325) {
            EXPECT_GE(model->meshCount, 2) << name << ": the product and its crate";
        }
    }
    EXPECT_EQ(products.count(306), 0u) << "nothing makes, takes or drops 306";
    EXPECT_GE(products.size(), 27u);
}

TEST_F(ItemContentTest, GrassTuftsGrowAndWiggle)
{
    for (int n = 1; n <= 6; ++n) {
        // One buffer serves the model's name and then the clips' names. The longest, for a wiggle
        // clip, has 37 characters and fits with room to spare.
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
            // Both clips go onto one instance of the tuft, as an item needs them together.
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
