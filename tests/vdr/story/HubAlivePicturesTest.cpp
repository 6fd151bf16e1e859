// The story hubs alive, drawn by the scene's own frame against reference pictures: every hub with all its givers and
// every feature on, the town with the quality features off; a fixed seed and a manual clock.
#include "../ui/PresenterFixture.h"

#include "core/FeatureConfig.h"
#include "play/SceneMessage.h"
#include "story/SceneGameBrief.h"
#include "win32/crt.h"

#include <memory>
#include <string>

using renderer_test::ExpectMatchesReference;

namespace {

class QuietOwner : public vdr::ISceneMessage {
public:
    void UpdateLoadingProgress(int32_t) override {}
    void OnSceneMessage(int32_t, int32_t) override {}
    void PlayCutscene(int32_t) override {}
    int32_t GetState() override { return 0; }
};

const std::string kReferences = "../../../vdr/story/reference/";
const char* const kFeatures[] = {"SCENE_BRIEF_CLOUD", "SCENE_BRIEF_TREE", "SCENE_BRIEF_GRASS", "SCENE_BRIEF_WIND"};

class HubAlivePicturesTest : public presenter_test::PresenterFixture {
protected:
    unsigned screenWidth() const override { return 640; }
    unsigned screenHeight() const override { return 360; }
    void SetUp() override
    {
        PresenterFixture::SetUp();
        // The planet has drawn before a hub in the program, and it leaves z up.
        renderer->setUpVector({0.0f, 0.0f, 1.0f});
        vdr::ProfileManager& profile = vdr::ProfileManager::instance();
        savedLevels.swap(profile.levels);
        savedCached = profile.cached;
        profile.hintsOff = 1;
        // The lid that brings every giver of every hub.
        profile.levels.clear();
        profile.cached = nullptr;
        auto record = std::make_unique<vdr::LevelRecord>();
        record->lid = 95;
        record->name = "level_under_test";
        record->flags = vdr::LevelRecord::FLAG_OPEN;
        profile.levels[record->name] = std::move(record);
    }
    void TearDown() override
    {
        scene.reset();
        vdr::ProfileManager& profile = vdr::ProfileManager::instance();
        profile.levels.swap(savedLevels);
        profile.cached = savedCached;
        kel::FeatureConfig::instance().load();
        PresenterFixture::TearDown();
    }
    static void features(bool on)
    {
        std::string table = "metha,Feature type\n";
        for (const char* feature : kFeatures)
            table += std::string(on ? "X," : "-,") + feature + "\n";
        kel::FeatureConfig::instance().parse(table);
    }
    // The hub after a second of 25 frames, as the device draws it.
    renderer_test::Image alive(int32_t id)
    {
        scene.reset();
        crt::srand(7);
        scene = std::make_unique<vdr::SceneGameBrief>(&owner, id);
        scene->load();
        for (int i = 0; i < 25; ++i) {
            tick(40);
            scene->frame();
        }
        return renderer_test::ReadRenderTarget(device);
    }

    QuietOwner owner;
    std::unique_ptr<vdr::SceneGameBrief> scene;
    std::map<std::string, std::unique_ptr<vdr::LevelRecord>> savedLevels;
    vdr::LevelRecord* savedCached = nullptr;
};

TEST_F(HubAlivePicturesTest, EachHubWithItsGiversAndEveryFeature)
{
    features(true);
    const struct {
        int32_t id;
        const char* picture;
    } rows[] = {{vdr::BRIEF_TOWN_HUB, "alive_town"},
                {vdr::BRIEF_GRAND_FARM_HUB, "alive_grand_farm"},
                {vdr::BRIEF_PLAYER_FARM_HUB, "alive_player_farm"},
                {vdr::BRIEF_VILLAGE_HUB, "alive_village"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.picture);
        ExpectMatchesReference(kReferences + row.picture, alive(row.id));
    }
}

TEST_F(HubAlivePicturesTest, TheTownWithTheQualityFeaturesOff)
{
    features(false);
    ExpectMatchesReference(kReferences + "alive_town_features_off", alive(vdr::BRIEF_TOWN_HUB));
}

} // namespace
