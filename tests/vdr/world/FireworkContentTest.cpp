// The store holds every firework shell the results show fills and the menus preload, the rocket spray and rocket and the confetti streamers, and the creatures' footprint images, readable by the engine.
#include "AnimatedContentFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using kel::MOAnimation;
using kel::MOModel;

class FireworkContentTest : public AnimatedContentFixture {
protected:
    FireworkContentTest() : AnimatedContentFixture("firework_content_test") {}
};

// Every name of the silver, gold and finale fills, heads and tails, and the further bursts and shell types the
// menus preload.
std::vector<std::string> ShellNames()
{
    std::vector<std::string> names = {"rocket_spray", "firework_rocket_spray"};
    for (int i = 1; i <= 12; ++i)
        names.push_back("firework_" + std::to_string(i));
    for (int i = 1; i <= 4; ++i)
        names.push_back("firework_type_" + std::to_string(i));
    for (const char* tail : {"stars", "summer", "autumn", "candy", "plumage"})
        for (const char* variant : {"", "_6", "_8"})
            names.push_back(std::string("firework_") + tail + variant);
    return names;
}

TEST_F(FireworkContentTest, EveryShellBurstsAcrossTheScreenOnceAndStops)
{
    for (const std::string& name : ShellNames()) {
        // The show loads both by the bare name: each must find its own files, not a variant's.
        const std::string model = "store/models/" + name, clip = "store/models/animation/" + name;
        ExpectResolves(model, model + ".mob");
        ExpectResolves(clip, clip + ".vobva");
        MOModel* shell = ExpectModel(model);
        MOAnimation* burst = ExpectClip(clip, "process", 1, 4);
        ASSERT_TRUE(shell && burst) << name;
        std::unique_ptr<MOModel> instance = Instance(*shell, {burst});
        instance->PlayAnimation("process");
        const float start = Reach(*instance);
        Run(*instance, burst->duration * 0.7);
        EXPECT_TRUE(instance->playing) << name;
        // Drawn at about 0.55 of its size: a burst must spread over a good part of a 1024 x 768 screen.
        EXPECT_LT(start, 15.0f) << name;
        EXPECT_GT(Reach(*instance), 180.0f) << name;
        Run(*instance, burst->duration * 0.4);
        EXPECT_FALSE(instance->playing) << name;
    }
}

// The finale's spray and the shells' rocket, each found as the preload names its clip (".mobva", stored compact).
TEST_F(FireworkContentTest, RocketSprayAndRocketRiseUpTheScreen)
{
    struct Case {
        const char* name;
        float lowest, highest; // at 0.6 of the clip
    };
    for (const Case& c : {Case{"rocket_spray", -20.0f, 400.0f}, Case{"firework_rocket", 200.0f, 300.0f}}) {
        SCOPED_TRACE(c.name);
        MOModel* spray = ExpectModel(std::string("store/models/") + c.name);
        MOAnimation* clip = ExpectClip(std::string("store/models/animation/") + c.name + ".mobva", "process", 1, 4);
        ASSERT_TRUE(spray && clip);
        std::unique_ptr<MOModel> instance = Instance(*spray, {clip});
        instance->PlayAnimation("process");
        Run(*instance, clip->duration * 0.6);
        // Launched from the bottom centre with a half turn about z: the model's +y is up on the screen.
        float lowest = 1e9f, highest = -1e9f;
        for (int32_t i = 0; i < instance->meshCount; ++i)
            for (const kel::MORenderVertex& v : instance->GetWrappedMeshAt(i)->mesh->renderVertices) {
                lowest = std::min(lowest, v.position.y);
                highest = std::max(highest, v.position.y);
            }
        EXPECT_GT(lowest, c.lowest);
        EXPECT_GT(highest, c.highest);
    }
}

TEST_F(FireworkContentTest, ConfettiStreamersAndFootprintsAreBlendedImages)
{
    for (int i = 1; i <= 4; ++i)
        ExpectSprite("store/textures/firework/serpentine_" + std::to_string(i) + ".png");
    for (const char* print : {"chicken_trail", "animals_trail", "bear_trail"})
        ExpectSprite(std::string("store/textures/footprint/") + print + ".png");
}

} // namespace
