// Model instances outliving their cached model, and models of their own parsed from cached bytes, drawn on the device.
#include "DrawingSupport.h"
#include "LogCapture.h"
#include "core/Utils.h"
#include "graphics/Camera.h"
#include "graphics/Light.h"
#include "graphics/Texture.h"
#include "resource/ContentManager.h"
#include "resource/MOAnimation.h"
#include "resource/MOMaterial.h"
#include "resource/MOMesh.h"
#include "resource/MOModel.h"
#include "resource/MOTag.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

using renderer_test::Image;

namespace {

constexpr unsigned kWidth = 128, kHeight = 96;
constexpr uint32_t kClear = 0xff202040;

size_t Drawn(const Image& image)
{
    size_t n = 0;
    for (uint32_t pixel : image.pixels)
        n += pixel != kClear;
    return n;
}

// The game folder current, the card path on, a lit chicken seen from the side.
class ModelInstanceTest : public renderer_test::DrawingFixture {
protected:
    void SetUp() override
    {
        DrawingFixture::SetUp();
        if (HasFatalFailure())
            return;
        start(kWidth, kHeight);
        ASSERT_FALSE(HasFatalFailure());
        renderer->setShaderSupport(true);
        installRenderer();
        content.PushResourceGroup("ModelInstanceTest");
        pushed = true;
        folder = kel::GetCurrentFolder();
        const char* game = std::getenv("VDR_GAME_DIR");
        kel::ChangeFolder(game ? game : "../game");
        // The store's chicken is twice its first size: the camera and the light stand twice as far.
        camera.setPosition({6, 34, 84});
        camera.setTarget({6, 34, 0});
        renderer->setCamera(&camera);
        renderer->applyCamera(&camera);
        lights.AddLight("sun", kel::Light({120, 120, 120, 1}, {1, 1, 1, 1}, {0.4f, 0.4f, 0.4f, 1}));
        renderer->setLights(&lights);
        renderer->setRenderState(kel::RS_CULL_NONE, 1);
    }
    void TearDown() override
    {
        if (pushed) {
            content.PopResourceGroup();
            kel::ChangeFolder(folder.c_str());
        }
        DrawingFixture::TearDown();
    }

    static void StandUp(kel::MOModel& model)
    {
        kel::Matrix4f& m = model.transform;
        m.m[5] = 0, m.m[6] = -1, m.m[9] = 1, m.m[10] = 0; // model z to screen y
    }

    Image frame(kel::MOModel& model)
    {
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kClear, 1.0f, 0);
        model.Draw();
        return readBack();
    }

    kel::ContentManager& content = kel::ContentManager::instance();
    kel::Camera camera{kWidth, kHeight};
    kel::Lights lights;
    std::string folder;
    bool pushed = false;
};

// Upgrading one building unloads the model its neighbours' instances were made from: they keep
// their meshes, skeleton, tags, material, texture and clip, and go on walking and drawing.
TEST_F(ModelInstanceTest, InstancesOutliveTheUnloadedModel)
{
    kel::MOModel* chicken = content.LoadModel("store/models/chicken.mob");
    kel::MOAnimation* walk = content.LoadAnimation("store/models/animation/chicken_walk.mobsa");
    ASSERT_TRUE(chicken && walk);
    ASSERT_TRUE(chicken->AddAnimation(walk));
    kel::MOModel* a = chicken->CreateInstance();
    kel::MOModel* b = chicken->CreateInstance();
    for (kel::MOModel* m : {a, b}) {
        StandUp(*m);
        m->PlayAnimation("walk");
        m->looping = 1;
    }
    a->Update(0.5);
    const Image walking = frame(*a);
    ASSERT_GT(Drawn(walking), 1500u);

    kel::MOMaterial* material = chicken->meshes[0]->material;
    ASSERT_NE(material, nullptr);
    const std::string materialKey = material->getName();
    kel::Texture* texture = material->GetTexture("diffuse");
    ASSERT_NE(texture, nullptr);
    const std::string textureKey = "store/textures/creatures/chicken.";
    ASSERT_EQ(content.getObject(kel::CONTENT_TEXTURE_2D, textureKey), texture);

    content.UnloadModel(chicken);
    EXPECT_FALSE(content.hasObject(kel::CONTENT_MODEL, "store/models/chicken."));
    EXPECT_TRUE(content.hasObject(kel::CONTENT_MATERIAL, materialKey));
    EXPECT_TRUE(content.hasObject(kel::CONTENT_TEXTURE_2D, textureKey));
    EXPECT_TRUE(content.hasObject(kel::CONTENT_ANIMATION, "store/models/animation/chicken_walk."));

    // The second instance reaches the first one's pose and draws the same picture.
    b->Update(0.5);
    EXPECT_TRUE(frame(*b).pixels == walking.pixels);
    a->Update(0.25);
    const Image later = frame(*a);
    EXPECT_GT(Drawn(later), 1500u);
    EXPECT_FALSE(later.pixels == walking.pixels);
    ASSERT_NE(a->GetTag("tag_head"), nullptr);
    EXPECT_EQ(a->GetTag("tag_head")->name, "tag_head");

    // Either may go first; the last one frees the shared data (the sanitizer checks both).
    delete a;
    b->Update(0.0);
    EXPECT_TRUE(frame(*b).pixels == walking.pixels);
    EXPECT_EQ(b->GetTag("tag_head")->name, "tag_head");
    delete b;

    // With no instance left, unloading frees the model's material and texture as before.
    kel::MOModel* again = content.LoadModel("store/models/chicken.mob");
    ASSERT_NE(again, nullptr);
    EXPECT_NE(again->meshes[0], nullptr);
    content.UnloadModel(again);
    EXPECT_FALSE(content.hasObject(kel::CONTENT_MATERIAL, materialKey));
    EXPECT_FALSE(content.hasObject(kel::CONTENT_TEXTURE_2D, textureKey));
}

// Deleting the source while an instance of an instance lives, and tags added before the copy.
TEST_F(ModelInstanceTest, ChainedInstancesAndAddedTagsSurviveTheirSources)
{
    kel::MOModel* chicken = content.LoadModel("store/models/chicken.mob");
    ASSERT_NE(chicken, nullptr);
    kel::MOModel* first = chicken->CreateInstance();
    kel::MOTag* added = first->AddTag("tag_extra");
    kel::MOModel* second = first->CreateInstance();
    EXPECT_EQ(second->GetTag("tag_extra"), added);
    content.UnloadModel(chicken);
    delete first;
    StandUp(*second);
    EXPECT_GT(Drawn(frame(*second)), 1500u);
    EXPECT_EQ(second->GetTag("tag_extra")->name, "tag_extra");
    EXPECT_EQ(second->meshes[0]->mesh->name, "body");
    delete second;
}

TEST_F(ModelInstanceTest, LoadModelInstanceParsesAModelOfItsOwn)
{
    kel::MOModel* one = content.LoadModelInstance("store/models/chicken");
    kel::MOModel* two = content.LoadModelInstance("store/models/chicken.mob");
    ASSERT_TRUE(one && two);
    EXPECT_NE(one, two);
    EXPECT_FALSE(one->isInstance);
    EXPECT_EQ(one->getName(), nullptr);
    EXPECT_FALSE(content.hasObject(kel::CONTENT_MODEL, "store/models/chicken."));
    ASSERT_EQ(one->meshes.size(), 1u);
    EXPECT_NE(one->meshes[0], two->meshes[0]);
    EXPECT_NE(one->skeleton, two->skeleton);
    EXPECT_NE(one->GetTag("tag_head"), two->GetTag("tag_head"));
    // Materials come from the cache, shared with the cached model.
    kel::MOModel* cached = content.LoadModel("store/models/chicken.mob");
    ASSERT_NE(cached, nullptr);
    EXPECT_EQ(one->meshes[0]->material, cached->meshes[0]->material);
    const std::string materialKey = cached->meshes[0]->material->getName();

    StandUp(*one);
    const Image picture = frame(*one);
    EXPECT_GT(Drawn(picture), 1500u);
    content.UnloadModel(cached);
    delete two;
    EXPECT_TRUE(content.hasObject(kel::CONTENT_MATERIAL, materialKey));
    EXPECT_TRUE(frame(*one).pixels == picture.pixels);
    delete one;
}

TEST_F(ModelInstanceTest, LoadModelInstanceRefusesMissingAndBrokenFiles)
{
    const std::string temp = testing_support::MakeTempFolder("model_instance");
    kel::ChangeFolder(temp.c_str());
    std::filesystem::create_directories("store/models");
    std::ofstream("store/models/broken.mob", std::ios::binary) << std::string("MOM\x01\x04", 5) << "short";
    testing_support::LogCapture log;
    EXPECT_EQ(content.LoadModelInstance("store/models/none.mob"), nullptr);
    EXPECT_EQ(log.count("Can't locate resource 'store/models/none."), 1);
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(content.LoadModelInstance("store/models/broken.mob"), nullptr);
    EXPECT_EQ(log.count("ContentManager::LoadModelInstance() Can't load model 'store/models/broken.mob'"), 2);
    const char* game = std::getenv("VDR_GAME_DIR");
    kel::ChangeFolder(game ? game : "../game");
}

} // namespace
