// Models and animations through the content manager: keys, the compact fallback, preload hand-over, groups.
#include "LogCapture.h"
#include "core/Utils.h"
#include "resource/ContentManager.h"
#include "resource/MOAnimation.h"
#include "resource/MOModel.h"
#include "win32/timing.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using kel::ContentManager;
using testing_support::LogCapture;

// Loads real models and animations from the game folder named by an environment variable, which
// becomes the current folder for each test. It checks that repeated requests return one cached
// object, whether loaded directly or by the preload worker. Each test loads inside its own group
// and pops it at the end, which must leave the shared manager without those entries.
class ContentModelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* game = std::getenv("VDR_GAME_DIR");
        // Fatal, because the folder change below needs a real path.
        ASSERT_NE(game, nullptr);
        previous = kel::GetCurrentFolder();
        kel::ChangeFolder(game);
    }
    void TearDown() override { kel::ChangeFolder(previous.c_str()); }

    ContentManager& cm = ContentManager::instance();
    std::string previous;
};

TEST_F(ContentModelTest, ModelsAndAnimationsAreCachedByKey)
{
    cm.PushResourceGroup("models");
    kel::MOModel* chicken = cm.LoadModel("store/models/chicken.mob");
    ASSERT_NE(chicken, nullptr);
    EXPECT_STREQ(chicken->getName(), "store/models/chicken.");
    EXPECT_EQ(cm.LoadModel("store/models/chicken"), chicken);
    kel::MOAnimation* walk = cm.LoadAnimation("store/models/animation/chicken_walk.mobsa");
    ASSERT_NE(walk, nullptr);
    // The caller gets a base pointer; the cast shows which concrete class the loader chose.
    EXPECT_NE(dynamic_cast<kel::MOSkeletalAnimation*>(walk), nullptr);
    EXPECT_EQ(cm.LoadAnimation("store/models/animation/chicken_walk"), walk);

    // Only the compact per-vertex file exists: asked as .mobva it is found as .vobva.
    kel::MOAnimation* vane = cm.LoadAnimation("store/models/encodings/env_vane_v1.mobva");
    ASSERT_NE(vane, nullptr);
    EXPECT_NE(dynamic_cast<kel::MOPervertexAnimation*>(vane), nullptr);

    LogCapture cap;
    // A missing animation gives null, so callers must check the result.
    EXPECT_EQ(cm.LoadAnimation("store/models/none.mobsa"), nullptr);
    EXPECT_EQ(cap.count("ContentManager::LoadAnimation() Can't load animation from resource"), 1);
    cm.PopResourceGroup();
    EXPECT_FALSE(cm.hasObject(kel::CONTENT_MODEL, "store/models/chicken."));
    EXPECT_FALSE(cm.hasObject(kel::CONTENT_ANIMATION, "store/models/animation/chicken_walk."));
}

TEST_F(ContentModelTest, PreloadedModelIsHandedOverOnce)
{
    cm.PushResourceGroup("preload");
    LogCapture cap;
    cm.Preload("store/models/env_vane.mob");
    cm.Preload("store/models/encodings/chicken_walk.mobva");
    // Waiting first matters: a model asked for too early might not be in the hand-over list yet,
    // and the log line expected below would be absent.
    for (int i = 0; i < 5000 && !cm.preloadIdle(); ++i)
        Sleep(1);
    ASSERT_TRUE(cm.preloadIdle());
    kel::MOModel* vane = cm.LoadModel("store/models/env_vane.mob");
    ASSERT_NE(vane, nullptr);
    EXPECT_EQ(cap.count("Get resource from preload list:store/models/env_vane.mob \n"), 1);
    EXPECT_EQ(cm.LoadModel("store/models/env_vane.mob"), vane);
    // Counts hand-overs of any name. It stays at 1 because the second LoadModel was served from
    // the cache, and it is checked before the animation is requested, which could log a hand-over
    // of its own.
    EXPECT_EQ(cap.count("Get resource from preload list:"), 1);
    EXPECT_NE(cm.LoadAnimation("store/models/encodings/chicken_walk.mobva"), nullptr);
    cm.PopResourceGroup();
    EXPECT_FALSE(cm.hasObject(kel::CONTENT_MODEL, "store/models/env_vane."));
}

} // namespace
