// The content manager's texture and material loaders: keys, the language folder, created textures, groups.
#include "../graphics/RendererTestSupport.h"
#include "core/Utils.h"
#include "graphics/Texture.h"
#include "resource/ContentManager.h"
#include "resource/LocaleManager.h"
#include "resource/MOAnimation.h"
#include "resource/MOMesh.h"
#include "resource/MOModel.h"
#include "resource/MOMaterial.h"
#include "win32/files.h"

#include <filesystem>
#include <fstream>

using kel::ContentManager;

namespace {

// Checks the manager's texture and material loaders, and model unloading, with a real renderer and
// files in a temporary folder. SetUp brings up the renderer first, then writes a common texture,
// one found only in the language folder and a material using the common one. Whatever a test loads
// goes into a group pushed last and popped first, so the manager frees it while the renderer still
// exists. The tests compare pointers to tell a cached object from a second load.
class ContentTextureTest : public renderer_test::RendererFixture {
protected:
    void SetUp() override
    {
        RendererFixture::SetUp();
        // A fatal failure in the base SetUp returns only from that function, so it has to be
        // tested here before the renderer is used.
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(initialise(1));
        installRenderer();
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
        // The temporary stream closes with the statement, so the material is complete on disk
        // before a test loads it.
        std::ofstream("store/t/m.mom") << "<m><texture name=\"diffuse\" src=\"store/t/a.png\"/><blend/></m>";
        previousLanguage = kel::LocaleManager::instance().currentLanguageName;
        kel::LocaleManager::instance().currentLanguageName = "english";
        cm.PushResourceGroup("ContentTextureTest");
    }
    void TearDown() override
    {
        cm.PopResourceGroup();
        kel::LocaleManager::instance().currentLanguageName = previousLanguage;
        kel::ChangeFolder(previousFolder.c_str());
        RendererFixture::TearDown();
    }

    ContentManager& cm = ContentManager::instance();
    std::string folder, previousFolder, previousLanguage;
};

TEST_F(ContentTextureTest, NameWithAndWithoutExtensionGiveOneTexture)
{
    kel::Texture* bare = cm.LoadTexture2D("store/t/a");
    ASSERT_NE(bare, nullptr);
    // Both spellings reduce to the key "store/t/a.", so the second call finds the first texture.
    EXPECT_EQ(cm.LoadTexture2D("store/t/a.png"), bare);
    EXPECT_EQ(cm.getObject(kel::CONTENT_TEXTURE_2D, "store/t/a."), bare);
    EXPECT_STREQ(bare->getName(), "store/t/a.");
    EXPECT_NE(bare->getHandle(), nullptr);
    EXPECT_EQ(bare->width, 64u);
}

TEST_F(ContentTextureTest, LanguageFolderTextureIsRegisteredUnderBothKeys)
{
    testing_support::LogCapture log;
    // There is no common file of this name, so even a name with its extension falls through to the
    // language folder.
    kel::Texture* first = cm.LoadTexture2D("store/t/only.png");
    ASSERT_NE(first, nullptr);
    EXPECT_NE(first->getHandle(), nullptr);
    EXPECT_EQ(cm.getObject(kel::CONTENT_TEXTURE_2D, "store/english/t/only."), first);
    EXPECT_EQ(cm.getObject(kel::CONTENT_TEXTURE_2D, "store/t/only."), first);
    // Each repeat must hit the entry under the plain key. A miss would load the file again and try
    // to register the language key a second time, which the count of "rewrite attempt" below would
    // reveal.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(cm.LoadTexture2D("store/t/only.png"), first);
    EXPECT_EQ(log.count("rewrite attempt"), 0);
    // The group frees the object once although two keys name it (the sanitizer checks).
}

// A missing file gives a texture object without a handle, not null. It is cached like any other,
// so callers have to test the handle to know whether there is an image.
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
    // Created textures are registered under the full name, extension included, while the object's
    // own name is cut to the key form.
    EXPECT_EQ(cm.getObject(kel::CONTENT_TEXTURE_2D, "store/t/made.png"), plain);
    EXPECT_STREQ(plain->getName(), "store/t/made.");
    EXPECT_TRUE(plain->mipmaps);
    // The second argument selects another type, held in its own map, so one name can stand for two
    // different textures.
    kel::Texture* volume = cm.CreateTexture("store/t/made.png", 2);
    EXPECT_NE(volume, plain);
    EXPECT_EQ(cm.getObject(kel::CONTENT_TEXTURE_OTHER, "store/t/made.png"), volume);
    EXPECT_EQ(cm.CreateTexture("store/t/made.png", 2), volume);

    // Without a renderer both calls must return null. The pointer is global and is put back at the
    // end of the test; the checks between are non-fatal, so that line is reached even when one
    // fails.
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
    // The empty blend element in the file is enough to switch alpha blending on.
    EXPECT_EQ(material->state[kel::MS_ALPHA_BLEND], 1u);
    // The material took its texture through the same cache, so loading it by name gives the same
    // object.
    EXPECT_EQ(material->GetTexture("diffuse"), cm.LoadTexture2D("store/t/a.png"));
    // A missing material is cached with its defaults.
    kel::MOMaterial* missing = cm.LoadMaterial("store/t/none.mom");
    ASSERT_NE(missing, nullptr);
    EXPECT_EQ(cm.LoadMaterial("store/t/none.mom"), missing);
    EXPECT_EQ(missing->sourceName, "default");
}

} // namespace

// Unloads one of two models that share a material, its texture and a clip. The barn alone uses
// "own", "a" and "open"; the silo also uses "shared", "b" and "sway". Only the first three may
// disappear with the barn.
TEST_F(ContentTextureTest, UnloadModelKeepsWhatAnotherModelStillUses)
{
    namespace fs = std::filesystem;
    fs::create_directories("store/models/materials");
    fs::copy_file("store/t/a.png", "store/t/b.png");
    std::ofstream("store/models/materials/own.mom") << "<m><texture name=\"diffuse\" src=\"store/t/a.png\"/></m>";
    std::ofstream("store/models/materials/shared.mom") << "<m><texture name=\"diffuse\" src=\"store/t/b.png\"/></m>";
    // Builds a small model text with one mesh per material, each of a single vertex without
    // weights. The counter names the meshes and then gives their number: three materials yield m0,
    // m1, m2 and a count of 3.
    auto mox = [](std::initializer_list<const char*> materials) {
        std::string meshes;
        int count = 0;
        for (const char* material : materials)
            meshes += "<mesh name=\"m" + std::to_string(count++) + "\" material=\"" + material +
                      "\"><oobb min=\"(0;0;0)\" max=\"(1;1;1)\"/><verts vertsCount=\"1\" weightsCount=\"0\">"
                      "<vert coord=\"(0;0;0)\" normal=\"(0;0;1)\" texCoord=\"(0;0)\" weights=\"0\"/></verts></mesh>";
        return "<model><meshes count=\"" + std::to_string(count) + "\">" + meshes + "</meshes></model>";
    };
    // "own.mom" appears twice, so unloading meets the same material in two meshes and must still
    // free it once.
    std::ofstream("store/models/barn.mox") << mox({"own.mom", "shared.mom", "own.mom"});
    std::ofstream("store/models/silo.mox") << mox({"shared.mom"});
    kel::MOModel* barn = cm.LoadModel("store/models/barn.mox");
    kel::MOModel* silo = cm.LoadModel("store/models/silo.mox");
    ASSERT_EQ(barn->meshCount, 3);
    ASSERT_NE(barn->meshes[0]->material, nullptr);
    // Both models must hold the very same material object, or the later checks would not test
    // sharing at all.
    ASSERT_EQ(barn->meshes[1]->material, silo->meshes[0]->material);
    // Two per-vertex clips (attached without joint checks): one only the barn plays, one both play.
    std::ofstream("store/models/barn_open.moxva") << "<x><animation name=\"open\" frames=\"1\" frameRate=\"10\"><frame/></animation></x>";
    std::ofstream("store/models/both_sway.moxva") << "<x><animation name=\"sway\" frames=\"1\" frameRate=\"10\"><frame/></animation></x>";
    kel::MOAnimation* open = cm.LoadAnimation("store/models/barn_open.moxva");
    kel::MOAnimation* sway = cm.LoadAnimation("store/models/both_sway.moxva");
    ASSERT_NE(open, nullptr);
    ASSERT_NE(sway, nullptr);
    ASSERT_TRUE(barn->AddAnimation(open));
    ASSERT_TRUE(barn->AddAnimation(sway));
    ASSERT_TRUE(silo->AddAnimation(sway));

    // Null, and a model the manager does not hold (an instance), are left alone.
    cm.UnloadModel(nullptr);
    // The instance is not registered with the manager, so UnloadModel ignores it and the test must
    // delete it.
    kel::MOModel* instance = barn->CreateInstance();
    cm.UnloadModel(instance);
    delete instance;
    EXPECT_TRUE(cm.hasObject(kel::CONTENT_MODEL, "store/models/barn."));

    // From here on the barn and its own clip are gone, so they are checked by key and the old
    // pointers are not used.
    cm.UnloadModel(barn);
    EXPECT_FALSE(cm.hasObject(kel::CONTENT_MODEL, "store/models/barn."));
    EXPECT_FALSE(cm.hasObject(kel::CONTENT_MATERIAL, "store/models/materials/own."));
    EXPECT_FALSE(cm.hasObject(kel::CONTENT_TEXTURE_2D, "store/t/a."));
    EXPECT_FALSE(cm.hasObject(kel::CONTENT_ANIMATION, "store/models/barn_open."));
    // What the silo still uses stays, and still draws from live objects (the sanitizer checks).
    EXPECT_TRUE(cm.hasObject(kel::CONTENT_MATERIAL, "store/models/materials/shared."));
    EXPECT_TRUE(cm.hasObject(kel::CONTENT_TEXTURE_2D, "store/t/b."));
    EXPECT_TRUE(cm.hasObject(kel::CONTENT_ANIMATION, "store/models/both_sway."));
    // The silo's material still points at the cached texture, not at a reloaded copy.
    EXPECT_EQ(silo->meshes[0]->material->GetTexture("diffuse"), cm.getObject(kel::CONTENT_TEXTURE_2D, "store/t/b."));
    EXPECT_TRUE(silo->SetAnimation("sway"));
    // The silo itself is still cached, so loading it again returns the same pointer.
    EXPECT_EQ(cm.LoadModel("store/models/silo.mox"), silo);
}
