// The story's people and hub locations drawn offscreen against reference pictures: a line-up of figures mid-stride,
// each location from its first camera pose with two givers on their tags, and the wheel tracks and ground shadows.
#include "../../kel/graphics/DrawingSupport.h"
#include "ScenePicturesFixture.h"
#include "graphics/Camera.h"
#include "graphics/Light.h"
#include "resource/ContentManager.h"
#include "resource/MOAnimation.h"
#include "resource/MOModel.h"
#include "resource/MOTag.h"
#include "story/SceneGameBrief.h"
#include "story/TrailRibbon.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

using renderer_test::ExpectMatchesReference;
using renderer_test::Image;

namespace {

// Used for both the device and the camera, which keeps the aspect at 4:3. The reference pictures
// depend on this size.
constexpr unsigned kWidth = 160, kHeight = 120;
// Opaque light blue in ARGB order, shared by both places that clear the target.
constexpr uint32_t kClear = 0xff8fb8e0;
// Beside this file, relative to the drawing tests' own reference folder.
const std::string kReferences = "../../../vdr/story/reference/";

// Sets up one camera and one set of lights for the tests. person() builds posed figures that the
// fixture owns, look() aims the camera, and draw() clears, draws and reads back the picture to
// compare.
class HubPicturesTest : public level_test::ScenePicturesFixture {
protected:
    HubPicturesTest() : ScenePicturesFixture(kWidth, kHeight, "HubPicturesTest", kHub) {}

    void SetUp() override
    {
        ScenePicturesFixture::SetUp();
        // A fatal assertion in the base SetUp only leaves that function, so without this check the
        // lines below would go on with a fixture that is half set up.
        ASSERT_FALSE(HasFatalFailure());
        // The farthest pose below, the village's, looks at a target about 2500 units away, so 6000
        // leaves room for the ground behind it.
        camera.setFar(6000.0f);
        lights.AddLight("sun", kel::Light({300, -600, 800, 1}, {0.8f, 0.8f, 0.8f, 1}, {0.5f, 0.5f, 0.5f, 1}));
        renderer->setLights(&lights);
    }
    void TearDown() override
    {
        // The instances go first, while the content and device they were made with are still set
        // up.
        instances.clear();
        ScenePicturesFixture::TearDown();
    }

    void look(kel::Vector3f eye, kel::Vector3f target)
    {
        camera.setPosition(eye);
        camera.setTarget(target);
        renderer->setCamera(&camera);
        // Applied again on each call, because the location test moves the same camera between
        // pictures.
        renderer->applyCamera(&camera);
    }

    // A new instance of the person playing the clip, advanced by the given seconds, standing at (x, y).
    kel::MOModel* person(const std::string& prefix, const char* clip, double seconds, float x, float y)
    {
        // Prefix and clip form both paths: "npc_boy" with "walk" loads store/models/npc_boy.mob
        // and store/models/animation/npc_boy_walk.mobsa.
        kel::MOModel* model = content.LoadModel("store/models/" + prefix + ".mob");
        kel::MOAnimation* animation = content.LoadAnimation("store/models/animation/" + prefix + "_" + clip + ".mobsa");
        // EXPECT and not ASSERT, because a fatal assertion can't be used in a function that
        // returns a value. The failure is recorded, null is returned, and draw() skips it.
        EXPECT_TRUE(model && animation) << prefix;
        if (!model || !animation)
            return nullptr;
        // The fixture keeps ownership, so the returned pointer stays valid until TearDown even
        // when the vector grows.
        instances.emplace_back(model->CreateInstance());
        kel::MOModel* p = instances.back().get();
        // The clip must be added before it can be started by name.
        EXPECT_TRUE(p->AddAnimation(animation));
        p->PlayAnimation(clip);
        p->looping = 1;
        p->Update(seconds);
        // Placed after the update, from a fresh identity matrix. Elements 12 and 13 carry x and y,
        // and z stays 0.
        kel::MatrixIdentity4x4(p->transform);
        p->transform.m[12] = x, p->transform.m[13] = y;
        return p;
    }

    Image draw(const std::vector<kel::MOModel*>& models)
    {
        // Colour and depth are both cleared for each picture, so nothing of the previous location
        // shows or hides anything in the next.
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kClear, 1.0f, 0);
        for (kel::MOModel* m : models)
            if (m)
                m->Draw();
        return readBack();
    }

    kel::Camera camera{kWidth, kHeight};
    kel::Lights lights;
    std::vector<std::unique_ptr<kel::MOModel>> instances;
};

TEST_F(HubPicturesTest, PeopleLineUpMidStride)
{
    look({0, -400, 110}, {0, 0, 75});
    const char* const people[] = {"npc_male_cowboy", "npc_female_hawaii", "npc_boy", "npc_girl",
                                  "npc_trader",      "npc_alien",         "npc_helper_2"};
    std::vector<kel::MOModel*> models;
    // Figures stand 90 apart from x -270 to 270, centred on the camera. Their clips are 0, 0.25 or
    // 0.5 seconds in, by i % 3, so neighbours are caught at different points of the stride.
    for (int i = 0; i < 7; ++i)
        models.push_back(person(people[i], "walk", 0.25 * (i % 3), -270.0f + 90.0f * i, 0));
    ExpectMatchesReference(kReferences + "people_line_up", draw(models));
}

// Each location from its first camera pose (the player's farm at 4:3), the first givers standing on
// "tag_npc_1" and "tag_npc_2".
TEST_F(HubPicturesTest, EachLocationFromItsFirstPose)
{
    struct Row {
        const char* location;
        kel::Vector3f eye, target;
        const char* givers[2];
    };
    // The poses are written out here and not asked of HubCameraPoses, so a change to that table
    // doesn't reach these pictures by itself. The farm's row has the shifted 4:3 values, such as
    // eye y -1227.122.
    const Row rows[] = {
        {"town", {-7.645f, -1276.997f, 1276.155f}, {22.306f, 202.518f, -370.389f}, {"npc_cook", "npc_mayor"}},
        {"grand_farm", {-49.446f, -982.82f, 777.789f}, {-55.563f, 594.168f, -347.161f}, {"npc_grandpa", "npc_grandma"}},
        {"player_farm", {250.56f, -1227.122f, 1443.032f}, {235.079f, 295.18f, 214.626f}, {"npc_male", "npc_trader"}},
        {"village", {123.047f, -1797.324f, 1293.441f}, {-55.519f, 45.94f, -408.618f}, {"npc_confect", "npc_elder"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.location);
        kel::MOModel* location = content.LoadModel(std::string("store/models/qs_") + row.location + ".mob");
        ASSERT_NE(location, nullptr);
        // The location is drawn as loaded, without an instance, and comes first in the list.
        // People of earlier rows stay in instances but are not drawn, as this list starts anew.
        std::vector<kel::MOModel*> models = {location};
        for (int i = 0; i < 2; ++i) {
            // Tags count from 1, so index 0 stands on "tag_npc_1".
            const kel::MOTag* tag = location->GetTag("tag_npc_" + std::to_string(i + 1));
            ASSERT_NE(tag, nullptr);
            models.push_back(person(row.givers[i], "idle", 0.5, tag->position.x, tag->position.y));
        }
        look(row.eye, row.target);
        ExpectMatchesReference(kReferences + "hub_" + row.location, draw(models));
    }
}

// Two wheel tracks along a bend, and ground shadows at heights 0, 32 and 64: full, half and none.
TEST_F(HubPicturesTest, WheelTracksAndShadowsByHeight)
{
    look({0, -420, 420}, {0, 0, 0});
    // The scene has no owner and is never loaded; it serves only to call drawShadow.
    vdr::SceneGameBrief scene(nullptr, 19);
    kel::Texture* shadow = content.LoadTexture2D("store/textures/shadow.png");
    ASSERT_NE(shadow, nullptr);
    vdr::TrailRibbon tracks[2];
    for (int w = 0; w < 2; ++w) {
        tracks[w].setColor(0xc8ffffffu);
        tracks[w].halfWidth = 12.0f;
        tracks[w].setUpVector(0.0f, 0.0f, 1.0f);
        tracks[w].loadTexture();
        ASSERT_NE(tracks[w].texture, nullptr);
        // Twenty-five points run from angle 0 to pi along a flattened half circle. The outer track
        // starts at x 260, y -120, and at i 12 reaches x 0, y 36, since 260 * 0.6 - 120 is 36.
        // Height 2 keeps it just above the ground.
        for (int i = 0; i <= 24; ++i) {
            const float a = 3.14159265f * static_cast<float>(i) / 24.0f;
            const float r = w == 0 ? 260.0f : 200.0f;
            tracks[w].addPoint(r * std::cos(a), -120.0f + r * std::sin(a) * 0.6f, 2.0f);
        }
    }
    // Cleared by hand because draw() takes only models, while ribbons and shadows have their own
    // draw calls.
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kClear, 1.0f, 0);
    renderer->setRenderState(kel::RS_CULL_CW, 0);
    for (vdr::TrailRibbon& track : tracks)
        track.draw();
    // The shadows stand side by side at x -150, 0 and 150, with z at 32 * i, so one picture shows
    // all three strengths.
    for (int i = 0; i < 3; ++i) {
        kel::Matrix4f m;
        kel::MatrixIdentity4x4(m);
        m.m[12] = -150.0f + 150.0f * i;
        m.m[13] = 60.0f;
        m.m[14] = 32.0f * i;
        scene.drawShadow(shadow, m, 128.0f);
    }
    ExpectMatchesReference(kReferences + "tracks_and_shadows", readBack());
}

} // namespace
