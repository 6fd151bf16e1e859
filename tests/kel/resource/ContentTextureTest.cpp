// The content manager's texture and material loaders: keys, the language folder, created textures, groups.
#include "../graphics/RendererTestSupport.h"
#include "core/Utils.h"
#include "graphics/Texture.h"
#include "resource/ContentManager.h"
#include "resource/LocaleManager.h"
#include "resource/MOMaterial.h"
#include "win32/files.h"

#include <filesystem>
#include <fstream>

using kel::ContentManager;

namespace {

class ContentTextureTest : public renderer_test::RendererFixture {
protected:
    void SetUp() override
    {
        RendererFixture::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(initialise(1));
        previousRenderer = kel::DeviceManager::instance().renderer;
        kel::DeviceManager::instance().renderer = renderer;
        folder = testing_support::MakeTempFolder("content_texture");
        previousFolder = kel::GetCurrentFolder();
        kel::ChangeFolder(folder.c_str());
        const char* game = std::getenv("VDR_GAME_DIR");
        const std::string png = std::string(game ? game : "../../game") + "/store/textures/checker.png";
        namespace fs = std::filesystem;
        fs::create_directories("store/t");
        fs::create_directories("store/english/t");
        fs::copy_file(png, "store/t/a.png");
        fs::copy_file(png, "store/english/t/only.png");
        std::ofstream("store/t/m.mom") << "<m><texture name=\"diffuse\" src=\"store/t/a.png\"/><blend/></m>";
        kel::LocaleManager::instance().currentLanguageName = "english";
        cm.PushResourceGroup("ContentTextureTest");
    }
    void TearDown() override
    {
        cm.PopResourceGroup();
        kel::ChangeFolder(previousFolder.c_str());
        kel::DeviceManager::instance().renderer = previousRenderer;
        RendererFixture::TearDown();
    }

    ContentManager& cm = ContentManager::instance();
    kel::Renderer* previousRenderer = nullptr;
    std::string folder, previousFolder;
};

TEST_F(ContentTextureTest, NameWithAndWithoutExtensionGiveOneTexture)
{
    kel::Texture* bare = cm.LoadTexture2D("store/t/a");
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(cm.LoadTexture2D("store/t/a.png"), bare);
    EXPECT_EQ(cm.getObject(kel::CONTENT_TEXTURE_2D, "store/t/a."), bare);
    EXPECT_STREQ(bare->getName(), "store/t/a.");
    EXPECT_NE(bare->getHandle(), nullptr);
    EXPECT_EQ(bare->width, 64u);
}

TEST_F(ContentTextureTest, LanguageFolderTextureIsRegisteredUnderBothKeys)
{
    testing_support::LogCapture log;
    kel::Texture* first = cm.LoadTexture2D("store/t/only.png");
    ASSERT_NE(first, nullptr);
    EXPECT_NE(first->getHandle(), nullptr);
    EXPECT_EQ(cm.getObject(kel::CONTENT_TEXTURE_2D, "store/english/t/only."), first);
    EXPECT_EQ(cm.getObject(kel::CONTENT_TEXTURE_2D, "store/t/only."), first);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(cm.LoadTexture2D("store/t/only.png"), first);
    EXPECT_EQ(log.count("rewrite attempt"), 0);
    // The group frees the object once although two keys name it (the sanitizer checks).
}

TEST_F(ContentTextureTest, MissingFileStillCachesAnEmptyTexture)
{
    kel::Texture* missing = cm.LoadTexture2D("store/t/none.png");
    ASSERT_NE(missing, nullptr);
    EXPECT_EQ(missing->getHandle(), nullptr);
    EXPECT_EQ(cm.LoadTexture2D("store/t/none"), missing);
}

TEST_F(ContentTextureTest, CreatedTexturesAndTheOtherRendererCase)
{
    kel::Texture* plain = cm.CreateTexture("store/t/made.png", 1);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(cm.getObject(kel::CONTENT_TEXTURE_2D, "store/t/made.png"), plain);
    EXPECT_STREQ(plain->getName(), "store/t/made.");
    EXPECT_TRUE(plain->mipmaps);
    kel::Texture* volume = cm.CreateTexture("store/t/made.png", 2);
    EXPECT_NE(volume, plain);
    EXPECT_EQ(cm.getObject(kel::CONTENT_TEXTURE_OTHER, "store/t/made.png"), volume);
    EXPECT_EQ(cm.CreateTexture("store/t/made.png", 2), volume);

    kel::DeviceManager::instance().renderer = nullptr;
    EXPECT_EQ(cm.CreateTexture("store/t/other.png", 1), nullptr);
    testing_support::LogCapture log;
    EXPECT_EQ(cm.LoadTexture2D("store/t/other.png"), nullptr);
    EXPECT_EQ(log.count("ContentManager::LoadTexture2D() Unknown renderer type. Can not load texture"), 1);
    kel::DeviceManager::instance().renderer = renderer;
}

TEST_F(ContentTextureTest, MaterialsAreCachedByKeyWithTheirTextures)
{
    kel::MOMaterial* material = cm.LoadMaterial("store/t/m.mom");
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(cm.LoadMaterial("store/t/m"), material);
    EXPECT_STREQ(material->getName(), "store/t/m.");
    EXPECT_EQ(material->state[kel::MS_ALPHA_BLEND], 1u);
    EXPECT_EQ(material->GetTexture("diffuse"), cm.LoadTexture2D("store/t/a.png"));
    // A missing material is cached with its defaults.
    kel::MOMaterial* missing = cm.LoadMaterial("store/t/none.mom");
    ASSERT_NE(missing, nullptr);
    EXPECT_EQ(cm.LoadMaterial("store/t/none.mom"), missing);
    EXPECT_EQ(missing->sourceName, "default");
}

} // namespace
