// The store holds the trucks and planes of every level, the trip views' route models with their two clips and weather sprites, and the departure and arrival paths, readable by the engine.
#include "AnimatedContentFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using kel::MOAnimation;
using kel::MOModel;

class TransportContentTest : public AnimatedContentFixture {
protected:
    TransportContentTest() : AnimatedContentFixture("transport_content_test") {}

    // Route tags every trip view reads.
    static std::vector<std::string> RouteTags()
    {
        std::vector<std::string> tags = {"tag_car", "tag_plane", "tag_icon_money"};
        for (int i = 1; i <= 35; ++i)
            tags.push_back("tag_effect_" + std::to_string(i));
        return tags;
    }
};

TEST_F(TransportContentTest, EveryLevelsTruckAndPlaneLoopsItsProcessClip)
{
    for (const char* kind : {"car", "plane"})
        for (int level = 1; level <= 4; ++level) {
            const std::string name = std::string(kind) + "_" + std::to_string(level);
            MOModel* model = ExpectModel("store/models/" + name + ".mob");
            MOAnimation* clip = ExpectClip("store/models/animation/" + name + ".mobva", "process", 0.2, 5);
            ASSERT_TRUE(model && clip) << name;
            std::unique_ptr<MOModel> vehicle = Instance(*model, {clip});
            // As the level load sets it up: looping "process", still playing long after one run.
            vehicle->SetAnimation("process");
            vehicle->looping = 1;
            vehicle->playing = true;
            vehicle->Update(7.3);
            EXPECT_TRUE(vehicle->playing) << name;
            // The truck view draws at depth -80 with the near plane at -100: the truck, turned top to the viewer
            // and scaled by the route tag and by 0.5, must stay in front of it.
            if (std::string(kind) == "car") {
                MOModel* route = cm.LoadModel("store/models/transport_car.mob");
                ASSERT_NE(route, nullptr);
                const float depth = model->GetHeight() * route->GetTag("tag_car")->scale.z * 0.5f;
                EXPECT_LT(depth, 20.0f) << name;
            }
        }
}

TEST_F(TransportContentTest, RouteClipsFitBothRouteModelsAndCarryTheirTagsAcrossThePicture)
{
    MOAnimation* out = ExpectClip("store/models/animation/transport.moxva", "transport", 2);
    MOAnimation* back = ExpectClip("store/models/animation/transport_reverse.moxva", "transport_reverse", 2);
    ASSERT_TRUE(out && back);
    EXPECT_EQ(out->frameCount, back->frameCount);
    for (const char* route : {"transport_car", "transport_plane"}) {
        MOModel* model = ExpectModel(std::string("store/models/") + route + ".mob");
        ASSERT_NE(model, nullptr) << route;
        for (const std::string& tag : RouteTags())
            EXPECT_NE(model->GetTag(tag), nullptr) << route << " " << tag;
        std::unique_ptr<MOModel> view = Instance(*model, {out, back});

        const std::string vehicle = std::string(route) == "transport_car" ? "tag_car" : "tag_plane";
        // Out: the vehicle fades in, crosses left to right inside the 1280 x 720 picture, and fades out.
        view->PlayAnimation("transport");
        const kel::Vector3f start = TagAt(*view, vehicle);
        EXPECT_LT(view->GetTag(vehicle)->visibility, 0.01f) << route;
        const float money = TagAt(*view, "tag_icon_money").x;
        view->Update(out->duration * 0.5);
        EXPECT_GT(view->GetTag(vehicle)->visibility, 0.99f) << route;
        for (const std::string& tag : RouteTags()) {
            const kel::Vector3f p = TagAt(*view, tag);
            EXPECT_TRUE(p.x >= 0 && p.x <= 1280 && p.y >= 0 && p.y <= 720) << route << " " << tag;
        }
        EXPECT_GT(TagAt(*view, "tag_icon_money").x, money + 300) << route;
        view->Update(out->duration);
        EXPECT_FALSE(view->playing) << route;
        const kel::Vector3f far = TagAt(*view, vehicle);
        EXPECT_GT(far.x - start.x, 800) << route;
        // Back: from the far end to the start again.
        view->PlayAnimation("transport_reverse");
        EXPECT_LT(Distance(TagAt(*view, vehicle), far), 1.0f) << route;
        view->Update(back->duration);
        EXPECT_LT(Distance(TagAt(*view, vehicle), start), 1.0f) << route;
    }
    // The plane comes down within the 128 units of the truck's far end where it turns towards its heading.
    std::unique_ptr<MOModel> view = Instance(*cm.LoadModel("store/models/transport_car.mob"), {out});
    view->PlayAnimation("transport");
    view->Update(out->duration);
    EXPECT_LT(Distance(TagAt(*view, "tag_car"), TagAt(*view, "tag_plane")), 128.0f);
}

TEST_F(TransportContentTest, RouteTagsTurnTheVehiclesAlongTheirWay)
{
    // The view's vehicle matrix: the model turned by R(base), then by R((-x, -y, z, w)) of the tag's rotation,
    // rows as the renderer multiplies them. The model's front (+x) must point the way the tag goes.
    auto front = [](const kel::Quaternion& q) {
        const float x = -q.x, y = -q.y, z = q.z, w = q.w, s = 2.0f / (x * x + y * y + z * z + w * w);
        const float row1[3] = {s * (x * y + w * z), 1 - s * (x * x + z * z), s * (y * z - w * x)};
        // R(base) takes +x to (0, -1, 0), so the front is minus the second row.
        return kel::Vector3f{-row1[0], -row1[1], -row1[2]};
    };
    MOAnimation* out = cm.LoadAnimation("store/models/animation/transport.moxva");
    MOAnimation* back = cm.LoadAnimation("store/models/animation/transport_reverse.moxva");
    ASSERT_TRUE(out && back);
    std::unique_ptr<MOModel> view = Instance(*cm.LoadModel("store/models/transport_car.mob"), {out, back});
    for (const char* clip : {"transport", "transport_reverse"}) {
        view->PlayAnimation(clip);
        view->Update(out->duration * 0.25);
        const kel::Vector3f before = TagAt(*view, "tag_car");
        const kel::Vector3f facing = front(view->GetTag("tag_car")->rotation);
        view->Update(out->duration * 0.25);
        const kel::Vector3f after = TagAt(*view, "tag_car");
        const float way = after.x - before.x;
        ASSERT_GT(std::abs(way), 10.0f) << clip;
        EXPECT_NEAR(facing.x, way > 0 ? 1.0f : -1.0f, 0.01f) << clip;
        EXPECT_NEAR(facing.y, 0.0f, 0.01f) << clip;
    }
}

TEST_F(TransportContentTest, DeparturesLeaveAndArrivalsEndAtTheVehiclesPlaceOnTheLandscape)
{
    MOModel* landscape = ExpectModel("store/models/game_town.mob");
    ASSERT_NE(landscape, nullptr);
    for (const char* kind : {"car", "plane"}) {
        const std::string tag = std::string("tag_") + kind;
        const kel::Vector3f home = landscape->GetTag(tag)->position;
        for (const char* way : {"start", "finish"}) {
            const std::string name = std::string("transport_") + way + "_" + kind;
            ExpectResolves("store/models/" + name, "store/models/" + name + ".mob");
            MOModel* model = ExpectModel("store/models/" + name);
            MOAnimation* clip = ExpectClip("store/models/animation/" + name + ".moxva", "process", 2, 10);
            ASSERT_TRUE(model && clip) << name;
            std::unique_ptr<MOModel> path = Instance(*model, {clip});
            path->SetAnimation("process"); // selected, not started, as the level load leaves it
            path->PlayAnimation("process");
            const kel::Vector3f first = TagAt(*path, tag);
            EXPECT_TRUE(StoppedAfter(*path, "process", clip->duration + 0.1)) << name;
            const kel::Vector3f last = TagAt(*path, tag);
            const bool start = std::string(way) == "start";
            EXPECT_LT(Distance(start ? first : last, home), 1.0f) << name;
            EXPECT_GT(Distance(start ? last : first, home), 500.0f) << name;
        }
    }
}

TEST_F(TransportContentTest, TripWeatherSpritesAreBlendedImages)
{
    for (const char* sprite : {"transport_snow", "transport_leaf_1", "transport_leaf_2", "transport_rolling_stone"})
        ExpectSprite(std::string("store/textures/ui_effect/") + sprite + ".png");
}

// The trip picture is a strip below the HUD's top row: vehicles, counter and sprites stay in it, the sprites are
// drawn small (the view draws a sprite scale x 10 units wide), and the money counter starts and ends the trip at its
// own place in the HUD layout (x 0.02 of the 1280-unit picture).
TEST_F(TransportContentTest, TheTripPictureIsAStripBelowTheHudWithSmallSprites)
{
    MOAnimation* out = cm.LoadAnimation("store/models/animation/transport.moxva");
    MOAnimation* back = cm.LoadAnimation("store/models/animation/transport_reverse.moxva");
    ASSERT_TRUE(out && back);
    std::unique_ptr<MOModel> view = Instance(*cm.LoadModel("store/models/transport_car.mob"), {out, back});
    for (MOAnimation* clip : {out, back}) {
        view->PlayAnimation(clip->GetName().c_str());
        for (int step = 0; step <= 8; ++step) {
            for (const std::string& tag : RouteTags()) {
                const kel::Vector3f p = TagAt(*view, tag);
                EXPECT_TRUE(p.y >= 40.0f && p.y <= 240.0f) << clip->GetName() << " " << tag << " y " << p.y;
                if (tag.rfind("tag_effect_", 0) == 0) {
                    const kel::Vector3f& scale = view->GetTag(tag)->scale;
                    EXPECT_LE((scale.x + scale.y + scale.z) / 3.0f * 10.0f, 12.0f) << tag;
                }
            }
            if (step == 0 && clip == out) {
                EXPECT_NEAR(TagAt(*view, "tag_icon_money").x, 25.6f, 0.5f) << "the trip starts at the counter's place";
            }
            if (step < 8)
                view->Update(clip->duration / 8.0);
        }
    }
    EXPECT_NEAR(TagAt(*view, "tag_icon_money").x, 25.6f, 0.5f) << "and ends there";
}

} // namespace
