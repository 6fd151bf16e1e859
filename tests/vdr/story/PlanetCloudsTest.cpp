// The planet's clouds: the .cloud reader, the bands, the morph, the drift, the opacity, the depth order and a
// picture of the clouds round the planet.
#include "../ui/PresenterFixture.h"

#include "LogCapture.h"
#include "graphics/Camera.h"
#include "story/PlanetClouds.h"
#include "story/ScenePlanet.h"
#include "win32/crt.h"

#include <tinyxml.h>

#include <cmath>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

using testing_support::LogCapture;
using testing_support::MakeTempFolder;
using vdr::Cloud;
using vdr::CloudPart;
using vdr::CloudShape;

// Gives each test a renderer with its own 1280 by 720 camera, an identity world matrix and a frame
// rate of 30. The camera belongs to the fixture and the renderer only gets a raw pointer to it, so
// TearDown has to take that pointer back before the fixture is destroyed.
class PlanetCloudsTest : public presenter_test::PresenterFixture {
protected:
    void SetUp() override
    {
        PresenterFixture::SetUp();
        // A fatal assertion in the base SetUp only leaves that function, so the failure is tested
        // here before the renderer is used.
        if (HasFatalFailure())
            return;
        // The device manager is shared by the whole process and one test below changes its rate,
        // so the rate is set again for each test. The 0.1 a frame expected of morphs and waits
        // holds at this rate.
        kel::DeviceManager::instance().fps = 30.0f;
        camera = std::make_unique<kel::Camera>(1280, 720);
        renderer->setCamera(camera.get());
        kel::Matrix4f identity;
        kel::MatrixIdentity4x4(identity);
        renderer->setMatrix(kel::MATRIX_WORLD, &identity);
    }
    void TearDown() override
    {
        // The renderer may be null after a failed SetUp, and a test may have detached this camera
        // already, so it is only cleared while it is still the one in use.
        if (renderer && renderer->camera() == camera.get())
            renderer->setCamera(nullptr);
        PresenterFixture::TearDown();
    }

    // Builds n puffs that can be told apart: x rises by 10 and the radius by 1. Shape(3, 100) has
    // x 100, 110, 120 and radii 5, 6, 7. The offset moves x alone, so an x value shows which shape
    // a puff came from, and the size shows which shape was picked.
    static CloudShape Shape(int n, float offset = 0.0f)
    {
        CloudShape shape;
        for (int i = 0; i < n; ++i) {
            CloudPart part;
            part.position = {offset + 10.0f * i, 1.0f, 2.0f};
            part.radius = 5.0f + i;
            shape.push_back(part);
        }
        return shape;
    }

    std::unique_ptr<kel::Camera> camera;
};

struct ReaderCase {
    const char* name;
    const char* text; // null: no file at all
    // The expected puffs are already scaled and have y and z swapped: x='1' y='2' z='3'
    // radius='0.5' with scales 12 and 30 becomes (12, 36, 24) with radius 15.
    std::vector<CloudPart> puffs;
    const char* logged; // a line the log must gain, "" for none
};

TEST_F(PlanetCloudsTest, TheReaderSwapsScalesReadsAsAtofAndRefusesWhatItCannotRead)
{
    const std::string folder = MakeTempFolder("clouds");
    std::string deep;
    // The table below keeps deep.c_str(), and the log check compares that pointer, so the string
    // must be complete before the table is built and stay unchanged after it.
    for (int i = 0; i < 1500; ++i)
        deep += "<a>";
    // In "three" the nested part and the note add no puff: only part elements directly under the
    // root count. A refused part is skipped and the ones after it still load, and the logged index
    // counts refused parts too. In "not_finite" the last radius, 3e38, fits a float, but times 30
    // it overflows, so part 4 is refused. In "atof_readings" 0x10 is 16, which gives 192 in z
    // after the swap, and 0x1p-2 is 0.25, which gives 3 in y.
    const std::vector<ReaderCase> cases = {
        {"three", "<cloud><part x='1' y='2' z='3' radius='0.5'/><note x='9' y='9' z='9' radius='9'/>"
                  "<part x='-1.5' y='0.25' z='-3' radius='1.5'><part x='7' y='7' z='7' radius='7'/></part>"
                  "<!-- c --><part x=' +2' y='0' z='0' radius='1'/></cloud>",
         {{{12, 36, 24}, 15, 0}, {{-18, -36, 3}, 45, 0}, {{24, 0, 0}, 30, 0}}, ""},
        {"other_root", "<anything><piece x='1' y='1' z='1' radius='1'/></anything>", {}, ""},
        {"missing_attribute", "<c><part x='1' y='1' radius='1'/><part x='1' y='2' z='3' radius='1'/></c>",
         {{{12, 36, 24}, 30, 0}}, "Cloud part 0 of "},
        {"not_finite", "<c><part x='nan' y='1' z='1' radius='1'/><part x='1' y='1' z='1' radius='inf'/>"
                       "<part x='1' y='1e999' z='1' radius='1'/><part x='0' y='0' z='0' radius='1'/>"
                       "<part x='0' y='0' z='0' radius='3e38'/></c>",
         {{{0, 0, 0}, 30, 0}}, "Cloud part 4 of "},
        // Text is read as atof reads it: what holds no number is 0, trailing text is ignored, hexadecimal counts.
        {"atof_readings", "<c><part x='one' y='0x10' z='--1' radius='2junk'/>"
                          "<part x=' -2.5e1x' y='' z='1e-999' radius='+.5'/><part x='0x' y='-' z='0x1p-2' radius='0'/></c>",
         {{{0, 0, 192}, 60, 0}, {{-300, 0, 0}, 15, 0}, {{0, 3, 0}, 0, 0}}, ""},
        {"malformed", "<cloud>\n<part x='1' y='1' z='1' radius='1'>\n</cloud>", {}, "Clouds structure parsing error. "},
        {"empty", "", {}, "Clouds structure parsing error. "},
        {"only_a_comment", "<?xml version='1.0'?><!-- no root -->", {}, "Clouds structure parsing error. "},
        {"too_deep", deep.c_str(), {}, "Clouds structure parsing error. "},
        {"no_file", nullptr, {}, "Failed to load cloud from file: "},
    };
    for (const ReaderCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder + "/" + c.name + ".cloud";
        if (c.text)
            std::ofstream(path, std::ios::binary) << c.text;
        LogCapture log;
        const CloudShape shape = vdr::LoadCloudShape(path, 12.0f, 30.0f);
        // Fatal, because the loop below indexes both lists by this size. It also ends the test, so
        // the remaining cases do not run.
        ASSERT_EQ(shape.size(), c.puffs.size());
        for (size_t i = 0; i < shape.size(); ++i) {
            EXPECT_FLOAT_EQ(shape[i].position.x, c.puffs[i].position.x) << i;
            EXPECT_FLOAT_EQ(shape[i].position.y, c.puffs[i].position.y) << i;
            EXPECT_FLOAT_EQ(shape[i].position.z, c.puffs[i].position.z) << i;
            EXPECT_FLOAT_EQ(shape[i].radius, c.puffs[i].radius) << i;
        }
        if (*c.logged == 0) {
            EXPECT_EQ(log.count("error"), 0) << log.text();
            continue;
        }
        std::string line = c.logged;
        // Finding the prefix at position 0 means the line starts with it. Refused parts and a
        // missing file log the prefix and the path; parse failures add a row and a description.
        if (line.rfind("Cloud part", 0) == 0) {
            line += path;
        } else if (!c.text) {
            line += path;
        } else if (c.text == deep.c_str()) {
            // This text is spelled out here, with row 0, instead of being taken from a TinyXML
            // parse as in the branch below.
            line += path + ":0 Nesting too deep.";
        } else {
            // The row and the description are TinyXML's own.
            TiXmlDocument document;
            document.Parse(c.text);
            // A text with only a declaration and a comment parses without an error yet has no root
            // element, so it needs the second form.
            line += path + (document.Error() ? ":" + std::to_string(document.ErrorRow()) + " " + document.ErrorDesc()
                                             : std::string(":0 No root element."));
        }
        EXPECT_EQ(log.count(line), 1) << line << "\n" << log.text();
    }
}

TEST_F(PlanetCloudsTest, OurNineShapesHoldThreeToTwelvePuffsOfTheirSize)
{
    for (int n = 1; n <= 9; ++n) {
        SCOPED_TRACE(n);
        // Both scales are 1, so the limits below apply to the numbers as they stand in the files.
        // The swap of y and z does not matter, since the three axes share one limit.
        const CloudShape shape = vdr::LoadCloudShape("store/models/clouds/cloud_" + std::to_string(n) + ".cloud", 1, 1);
        EXPECT_GE(shape.size(), 3u);
        EXPECT_LE(shape.size(), 12u);
        for (const CloudPart& p : shape) {
            EXPECT_LE(std::fabs(p.position.x), 3.0f);
            EXPECT_LE(std::fabs(p.position.y), 3.0f);
            EXPECT_LE(std::fabs(p.position.z), 3.0f);
            EXPECT_GE(p.radius, 0.5f);
            EXPECT_LE(p.radius, 1.5f);
        }
    }
}

TEST_F(PlanetCloudsTest, ThirtyTwoCloudsInThreeBandsMadeOnce)
{
    crt::srand(11);
    vdr::ScenePlanet planet(nullptr);
    planet.createClouds();
    ASSERT_EQ(planet.cloudShapes.size(), 9u);
    const std::vector<Cloud*> clouds = planet.cloudLayer->clouds;
    ASSERT_EQ(clouds.size(), 32u);
    // Each start is the sum of the counts before it. Band 2, cloud 3 is clouds[24 + 3 - 1], with
    // its azimuth in [3, 3.972) and its polar value in [4, 4.972).
    const int bandStart[3] = {0, 8, 24}, bandCount[3] = {8, 16, 8};
    for (int band = 0; band < 3; ++band) {
        for (int j = 1; j <= bandCount[band]; ++j) {
            const Cloud* cloud = clouds[static_cast<size_t>(bandStart[band] + j - 1)];
            SCOPED_TRACE(testing::Message() << "band " << band - 1 << " cloud " << j);
            // The clouds share the planet's list through a pointer and hold no copy of it.
            EXPECT_EQ(cloud->shapes, &planet.cloudShapes);
            EXPECT_GE(cloud->azimuth, static_cast<float>(j));
            EXPECT_LT(cloud->azimuth, j + 0.972f);
            EXPECT_GE(cloud->polar, 4.0f * (band - 1));
            EXPECT_LT(cloud->polar, 4.0f * (band - 1) + 0.972f);
        }
    }
    // A later load: no file is read again, no cloud is added.
    LogCapture log;
    // The emptied shape is a marker: reading the files again would fill it or add further shapes.
    planet.cloudShapes[0].clear();
    planet.createClouds();
    EXPECT_EQ(planet.cloudShapes.size(), 9u);
    EXPECT_TRUE(planet.cloudShapes[0].empty());
    // Compares pointers, so the clouds must be the same objects in the same order.
    EXPECT_EQ(planet.cloudLayer->clouds, clouds);
}

TEST_F(PlanetCloudsTest, PickShapeNeverReachesTheNinth)
{
    std::vector<CloudShape> shapes;
    for (int n = 1; n <= 9; ++n)
        shapes.push_back(Shape(n));
    Cloud cloud;
    cloud.shapes = &shapes;
    crt::srand(3);
    std::vector<int> seen(10, 0);
    // Shape n has n puffs, so the size of the picked shape is its number. Ten counters make index
    // 9 valid.
    for (int i = 0; i < 20000; ++i)
        ++seen[cloud.pickShape().size()];
    for (int n = 1; n <= 8; ++n)
        EXPECT_GT(seen[static_cast<size_t>(n)], 0) << n;
    EXPECT_EQ(seen[9], 0);
}

TEST_F(PlanetCloudsTest, MorphsGrowAndShrinkPuffsInPlace)
{
    Cloud cloud;
    cloud.parts = Shape(5);
    const CloudShape three = Shape(3, 100.0f);
    // Going from five puffs to three, both lists are padded to five while liveCount takes the
    // target's size. Puff 1 moves from x 10 to 110; puff 3 stays at x 30 while its radius goes
    // from 8 to 0.
    cloud.startMorph(three, 20.0f);
    ASSERT_EQ(cloud.fromParts.size(), 5u);
    ASSERT_EQ(cloud.toParts.size(), 5u);
    EXPECT_EQ(cloud.liveCount, 3);
    EXPECT_TRUE(cloud.morphing);
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_FLOAT_EQ(cloud.fromParts[i].position.x, 10.0f * i);
        EXPECT_FLOAT_EQ(cloud.fromParts[i].radius, 5.0f + i);
        EXPECT_FLOAT_EQ(cloud.toParts[i].position.x, i < 3 ? 100.0f + 10.0f * i : 10.0f * i) << "shrinks in place";
        EXPECT_FLOAT_EQ(cloud.toParts[i].radius, i < 3 ? 5.0f + i : 0.0f);
    }
    cloud.finishMorph();
    EXPECT_FALSE(cloud.morphing);
    // The shrunken puffs stay in the list with radius 0, so after a morph liveCount, not the size
    // of parts, tells how many are real.
    ASSERT_EQ(cloud.parts.size(), 5u);
    EXPECT_EQ(cloud.parts[4].radius, 0.0f);
    EXPECT_GE(cloud.waitTimer, 0.0f);
    EXPECT_LT(cloud.waitTimer, 11.0f);

    // The next morph starts from the three live puffs only; the two new ones grow from nothing where they end.
    const CloudShape five = Shape(5, 500.0f);
    cloud.startMorph(five, 20.0f);
    ASSERT_EQ(cloud.fromParts.size(), 5u);
    EXPECT_EQ(cloud.liveCount, 5);
    for (size_t i = 0; i < 5; ++i) {
        // The dead puff 3 stood at x 30. Its place is now taken by one that starts at x 530 with
        // radius 0, so nothing slides in from the old position.
        EXPECT_FLOAT_EQ(cloud.fromParts[i].position.x, i < 3 ? 100.0f + 10.0f * i : 500.0f + 10.0f * i);
        EXPECT_FLOAT_EQ(cloud.fromParts[i].radius, i < 3 ? 5.0f + i : 0.0f);
        EXPECT_FLOAT_EQ(cloud.toParts[i].position.x, 500.0f + 10.0f * i);
    }
    EXPECT_EQ(cloud.parts.size(), 5u);
}

TEST_F(PlanetCloudsTest, AMorphStandsAtItsEndsAtZeroAndOne)
{
    // Nine equal shapes make the random pick irrelevant: whichever is chosen has four puffs.
    std::vector<CloudShape> shapes(9, Shape(4));
    Cloud cloud;
    cloud.shapes = &shapes;
    cloud.draw(); // a new cloud starts its first morph at once, from no puffs
    ASSERT_TRUE(cloud.morphing);
    ASSERT_EQ(cloud.parts.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(cloud.parts[i].position.x, cloud.fromParts[i].position.x);
        EXPECT_EQ(cloud.parts[i].radius, 0.0f);
    }
    // The frame is worked out at progress 0 and the progress advances afterwards, which is why the
    // radii above are exactly 0.
    EXPECT_FLOAT_EQ(cloud.morphProgress, 0.1f);
    cloud.toParts[1].position = {0.3f, 0.7f, 0.11f}; // the end is taken as it is, not interpolated
    cloud.morphProgress = 20.0f;
    cloud.draw();
    EXPECT_FALSE(cloud.morphing);
    EXPECT_EQ(cloud.morphProgress, 20.0f) << "no advance in the frame that ends it";
    EXPECT_EQ(cloud.parts[1].position.x, 0.3f);
    EXPECT_EQ(cloud.parts[1].position.z, 0.11f);
    EXPECT_EQ(cloud.parts[3].radius, 8.0f);
    // Then it waits, 0.1 a frame, with the wait drawn once.
    cloud.waitTimer = 5.0f;
    // Ten frames of 0.1 take the wait from 5 to 4; the tolerance allows for rounding in the
    // repeated subtraction.
    for (int i = 0; i < 10; ++i)
        cloud.draw();
    EXPECT_FALSE(cloud.morphing);
    EXPECT_NEAR(cloud.waitTimer, 4.0f, 1e-4f);
}

TEST_F(PlanetCloudsTest, DriftAndMorphPerFrameAreTheSameAtTenAndThirtyFps)
{
    std::vector<CloudShape> shapes(9, Shape(6));
    struct Run {
        float azimuth, polar, progress;
    };
    const auto run = [&](float fps) {
        kel::DeviceManager::instance().fps = fps;
        // The same seed gives each run the same random choices, so the results can be compared for
        // exact equality.
        crt::srand(5);
        Cloud cloud;
        cloud.shapes = &shapes;
        cloud.azimuth = 1.5f;
        cloud.polar = 0.5f;
        for (int i = 0; i < 40; ++i)
            cloud.draw();
        return Run{cloud.azimuth, cloud.polar, cloud.morphProgress};
    };
    const Run at10 = run(10.0f), at30 = run(30.0f), at60 = run(60.0f);
    EXPECT_EQ(at10.azimuth, at30.azimuth);
    EXPECT_EQ(at10.polar, at30.polar);
    EXPECT_EQ(at10.progress, at30.progress);
    EXPECT_LT(at60.azimuth, at30.azimuth) << "a faster frame moves less";
    EXPECT_LT(at60.progress, at30.progress);
    // A lower bound for the drift: 40 frames of 23.3 / 35000 come to about 0.0266, so the azimuth
    // must pass 1.5266.
    EXPECT_GT(at30.azimuth, 1.5f + 40 * 23.3f / 35000.0f);
}

TEST_F(PlanetCloudsTest, TheNearestPuffSetsTheCloudsAlpha)
{
    // polar 0 puts the cloud at (0, 0, 500); the camera stands on the same axis.
    struct Case {
        float cameraZ;
        uint32_t alpha;
    };
    // The expected alpha is a tenth of the distance to the nearest puff, capped at 255. From z 600
    // the centre puff is 100 away, giving 10; from 3500 it is 3000 away, and 300 is cut to 255.
    for (const Case c : {Case{600.0f, 10u}, Case{500.0f, 0u}, Case{3500.0f, 255u}, Case{1000.0f, 50u}}) {
        SCOPED_TRACE(c.cameraZ);
        camera->setPosition({0.0f, 0.0f, c.cameraZ});
        Cloud cloud;
        // A new cloud would start a morph in its first draw and replace the puffs set below; a
        // running wait prevents that.
        cloud.waitTimer = 100.0f;
        CloudShape parts = Shape(1);
        parts[0].position = {0.0f, 0.0f, -400.0f};
        // The nearer puff comes second, so taking the first puff's distance would fail the test.
        parts.push_back(CloudPart{{0.0f, 0.0f, 0.0f}, 10.0f, 0.0f});
        cloud.parts = parts;
        cloud.draw();
        EXPECT_EQ(cloud.drawnAlpha, c.alpha);
        EXPECT_NEAR(cloud.parts[1].cameraDistance, std::fabs(c.cameraZ - 500.0f), 1e-3f);
    }
}

TEST_F(PlanetCloudsTest, TheDepthOrderIsTotalWithCloudsWithoutPuffsLast)
{
    vdr::CloudLayer layer;
    // A distance of -1 stands for a cloud without puffs. NAN gives a cloud whose puff has no
    // usable distance.
    const float distances[] = {-1.0f, 300.0f, -1.0f, 900.0f, NAN, 100.0f, 900.0f};
    for (float d : distances) {
        Cloud* cloud = new Cloud();
        if (d >= 0.0f || std::isnan(d))
            cloud->parts.push_back(CloudPart{{0, 0, 0}, 1.0f, d});
        layer.clouds.push_back(cloud);
    }
    std::vector<Cloud*> original = layer.clouds;
    std::stable_sort(layer.clouds.begin(), layer.clouds.end(), vdr::CompareCloudDepth);
    // Farthest first. The two at 900 keep their original order, and so do the two empty clouds and
    // the NaN one, which count as equal at the end.
    const std::vector<Cloud*> expected = {original[3], original[6], original[1], original[5],
                                          original[0], original[2], original[4]};
    EXPECT_EQ(layer.clouds, expected);
    for (Cloud* a : layer.clouds)
        EXPECT_FALSE(vdr::CompareCloudDepth(a, a));
}

TEST_F(PlanetCloudsTest, CloudsRoundThePlanet)
{
    // Seeded before the scene is built, so the random values behind the picture repeat from run to
    // run.
    crt::srand(43);
    renderer->setCamera(nullptr);
    vdr::ScenePlanet planet(nullptr);
    planet.load();
    // 150 ticks of 33 ms let the clouds drift and morph for about five seconds before the picture
    // is taken.
    for (int i = 0; i < 150; ++i) {
        tick(33);
        planet.update();
    }
    renderer_test::ExpectMatchesReference("../../../vdr/story/reference/planet_clouds", readBack());
}

} // namespace
