// Reference pictures of a level in play at 1280 x 1024, one per location: the world at its own camera with the farm
// animals, products in their crates, the truck and the plane in their places, and the HUD over it in English.
#include "../../kel/graphics/DrawingSupport.h"
#include "../world/CreatureSupport.h"
#include "LevelSceneSupport.h"
#include "ScenePicturesFixture.h"
#include "resource/LocaleManager.h"
#include "core/Timer.h"
#include "play/SceneGamePlay.h"
#include "profile/ProfileManager.h"
#include "ui/GameMenu.h"
#include "win32/crt.h"
#include "win32/timing.h"
#include "world/Creature.h"
#include "world/Item.h"

#include <memory>
#include <string>
#include <tuple>

namespace {

using vdr::Creature;
using vdr::Item;
using vdr::ProfileManager;
using vdr::SceneGamePlay;

constexpr unsigned kWidth = 1280, kHeight = 1024;

class LevelInPlayPicturesTest : public level_test::ScenePicturesFixture {
protected:
    struct Owner : vdr::ISceneMessage {
        void UpdateLoadingProgress(int32_t) override {}
        void OnSceneMessage(int32_t, int32_t) override {}
        void PlayCutscene(int32_t) override {}
        int32_t GetState() override { return 13; }
    } owner;

    LevelInPlayPicturesTest() : ScenePicturesFixture(kWidth, kHeight, "LevelInPlayPicturesTest", kLevel) {}

    void SetUp() override
    {
        ScenePicturesFixture::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        kel::LocaleManager& locale = kel::LocaleManager::instance();
        ASSERT_TRUE(locale.Load());
        ASSERT_TRUE(locale.SetLanguage("English"));
        // The store's prices, as the program reads them at start: the buy buttons show them and grey what the
        // money does not reach (a profile made before the folder was entered has none).
        ASSERT_TRUE(profile.loadPrices("store/scripts/prices.lua"));
    }
    void TearDown() override
    {
        scene.reset();
        ScenePicturesFixture::TearDown();
    }

    Creature* animal(int32_t kind, float x, float y)
    {
        Creature* c = creature_test::MakeCreature(kind, "");
        scene->addCreature(c);
        c->setPosition(x, y, 0.0f);
        c->action = vdr::kActionIdle;
        return c;
    }

    ProfileManager& profile = ProfileManager::instance();
    std::unique_ptr<SceneGamePlay> scene;
};

TEST_F(LevelInPlayPicturesTest, EachLocationWithItsAnimalsTransportsAndHud)
{
    const char* names[4] = {"town", "grand_farm", "player_farm", "village"};
    for (uint32_t location = 0; location < 4; ++location) {
        SCOPED_TRACE(names[location]);
        crt::srand(5);
        FreshLevelClocks();
        scene = std::make_unique<SceneGamePlay>(&owner, location, profile);
        scene->load();
        scene->tutorialActive = false;
        // The level's start resets the transports: the first truck and plane, and money for three animals.
        profile.transportLevel[ProfileManager::kTruck] = 1;
        profile.transportLevel[ProfileManager::kPlane] = 1;
        scene->loadTransportModels();
        profile.stock[ProfileManager::kMoney] = 250;
        profile.displayedMoney = 250;
        scene->setStatus(vdr::GAME_STATUS_PLAY);
        if (vdr::GameMenu* hud = scene->getGameMenu())
            hud->ShowHud(true);
        // The farm animals across the field, front to back, and three products lying in their crates.
        animal(vdr::kCreatureChicken, -250.0f, -380.0f);
        animal(vdr::kCreatureCow, 40.0f, -300.0f);
        animal(vdr::kCreaturePig, -170.0f, -40.0f);
        animal(vdr::kCreatureSheep, 230.0f, -60.0f);
        animal(vdr::kCreatureDog, 250.0f, -420.0f);
        animal(vdr::kCreatureCat, -20.0f, 90.0f);
        for (const auto& [uid, x, y] : {std::tuple{301u, -120.0f, -250.0f}, std::tuple{302u, 150.0f, -200.0f},
                                        std::tuple{305u, 60.0f, 0.0f}}) {
            Item* product = new Item(uid);
            product->placeAt(x, y, 0.0f);
            scene->addItem(product);
        }
        for (int i = 0; i < 3; ++i) {
            platform::AdvanceManualClock(33);
            kel::Timer::instance().update();
            device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xff000000, 1.0f, 0);
            scene->render();
        }
        renderer_test::ExpectMatchesReference(std::string("../../../vdr/play/reference/level_in_play_") +
                                                  names[location] + "_1280x1024",
                                              readBack());
        scene.reset();
    }
}

} // namespace
