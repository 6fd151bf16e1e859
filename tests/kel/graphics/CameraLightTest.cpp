// The camera's defaults and aspect, and the light set's order, duplicates and limit.
#include "LogCapture.h"

#include "graphics/Camera.h"
#include "graphics/Light.h"

#include <gtest/gtest.h>

#include <string>

// Reads the defaults first and then changes one camera step by step. Later values build on earlier
// ones, so the order of the calls matters.
TEST(Camera, DefaultsAspectAndAdders)
{
    kel::Camera camera(1024, 768);
    EXPECT_FLOAT_EQ(camera.getAspect(), 1.3333334f);
    EXPECT_EQ(camera.getFov(), 60.0f);
    EXPECT_EQ(camera.getNear(), 0.1f);
    EXPECT_EQ(camera.getFar(), 500.0f);
    EXPECT_EQ(camera.getUp().y, 1.0f);
    EXPECT_EQ(camera.getPosition().z, 0.0f);
    EXPECT_EQ(camera.getWidth(), 1024u);

    // An aspect set by hand lasts until the next size change: setWidth(800) gives 800 / 768, then
    // setHeight(600) gives 800 / 600.
    camera.setAspect(2.0f);
    EXPECT_EQ(camera.getAspect(), 2.0f);
    camera.setWidth(800);
    EXPECT_FLOAT_EQ(camera.getAspect(), 800.0f / 768.0f) << "the size recomputes an aspect set by hand";
    camera.setHeight(600);
    EXPECT_FLOAT_EQ(camera.getAspect(), 1.3333334f);

    camera.setPositionY(100.0f);
    camera.addPositionY(-0.5f);
    EXPECT_EQ(camera.getPosition().y, 99.5f);
    camera.setTarget({1, 2, 3});
    camera.addTargetX(0.25f);
    camera.addTargetZ(-3.0f);
    EXPECT_EQ(camera.getTarget().x, 1.25f);
    EXPECT_EQ(camera.getTarget().z, 0.0f);
    camera.addUpZ(0.5f);
    EXPECT_EQ(camera.getUp().z, 0.5f);
}

namespace {

kel::Light Coloured(float red) { return kel::Light({0, 1, 0, 0}, {red, 0, 0, 1}, {0, 0, 0, 0}); }

} // namespace

// One set grows from empty to nine lights, so each step relies on the lights added before it.
TEST(Lights, NameOrderDuplicatesAndTheNineLightLimit)
{
    kel::Lights lights;
    EXPECT_EQ(lights.GetLight("sun"), nullptr);
    lights.AddLight("b", Coloured(0.2f));
    lights.AddLight("a", Coloured(0.1f));
    lights.AddLight("c", Coloured(0.3f));
    // Added as b, a, c but walked in name order, so the first entry is "a".
    EXPECT_EQ(lights.begin()->first, "a");
    lights.AddLight("a", Coloured(0.9f));
    ASSERT_NE(lights.GetLight("a"), nullptr);
    EXPECT_EQ(lights.GetLight("a")->diffuse.x, 0.1f) << "the first light of a name stays";
    // GetLight gives a pointer to the stored light, so a write through it shows up in the next
    // lookup.
    lights.GetLight("b")->diffuse.x = 0.5f;
    EXPECT_EQ(lights.GetLight("b")->diffuse.x, 0.5f) << "changed in place";
    EXPECT_EQ(lights.GetLight("c")->flags, 0u);
    EXPECT_EQ(lights.GetLight("c")->ambient.w, 0.0f);

    // Three lights are held so far, as the second "a" was ignored. Six more reach the limit of
    // nine exactly.
    for (int i = 0; i < 6; ++i)
        lights.AddLight("extra" + std::to_string(i), Coloured(0));
    ASSERT_EQ(lights.size(), 9u);
    const std::string full = "LightsManager::AddLight() Max lights limit reached. New light ignored\n";
    testing_support::LogCapture log;
    lights.AddLight("tenth", Coloured(1));
    lights.AddLight("a", Coloured(1)); // the limit comes before the name test
    EXPECT_EQ(lights.size(), 9u);
    EXPECT_EQ(lights.GetLight("tenth"), nullptr);
    int errors = 0;
    for (const auto& entry : log.entries())
        errors += entry.level == "error" && entry.message == full;
    // Both refused calls log the same error, the one with a known name included.
    EXPECT_EQ(errors, 2);
}
