// Footprints behind the story's walking figures: one print per lift, none from high up, the flipped quad under the
// heading, aging and removal without skipping, the fade, and their picture.
#include "../ui/PresenterFixture.h"

#include "graphics/Camera.h"
#include "play/SceneMessage.h"
#include "resource/ContentManager.h"
#include "resource/MOModel.h"
#include "resource/MOTag.h"
#include "story/CutsceneActors.h"
#include "story/SceneGameBrief.h"

#include <memory>

namespace {

class NoOwner : public vdr::ISceneMessage {
public:
    void UpdateLoadingProgress(int32_t) override {}
    void OnSceneMessage(int32_t, int32_t) override {}
    void PlayCutscene(int32_t) override {}
    int32_t GetState() override { return 0; }
};

class FootprintsTest : public presenter_test::PresenterFixture {
protected:
    void SetUp() override
    {
        PresenterFixture::SetUp();
        if (HasFatalFailure())
            return;
        kel::DeviceManager::instance().fps = 50.0f; // frame time 0.02 s
        // The planet has drawn before a story scene in the program, and it leaves z up.
        renderer->setUpVector({0.0f, 0.0f, 1.0f});
        scene = std::make_unique<vdr::SceneGameBrief>(&owner, 19);
        texture = kel::ContentManager::instance().LoadTexture2D("store/textures/footprint/npc_trail.png", true);
        boy = kel::ContentManager::instance().LoadModel("store/models/npc_boy.mob");
        ASSERT_NE(boy, nullptr);
        ASSERT_NE(boy->GetTag("tag_foot_l"), nullptr);
        kel::MatrixIdentity4x4(boy->transform);
    }
    void TearDown() override
    {
        scene.reset();
        PresenterFixture::TearDown();
    }
    void feet(float left, float right)
    {
        boy->GetTag("tag_foot_l")->position.z = left;
        boy->GetTag("tag_foot_r")->position.z = right;
    }

    NoOwner owner;
    std::unique_ptr<vdr::SceneGameBrief> scene;
    kel::Texture* texture = nullptr;
    kel::MOModel* boy = nullptr;
};

TEST_F(FootprintsTest, OnePrintPerLiftAndNoneFromAFigureCarriedHigh)
{
    struct Row {
        float left, right, figureZ;
        size_t prints;
        int32_t state;
    } const rows[] = {
        {0, 0, 0, 0, 0},   {2, 0, 0, 1, 1},   {3, 0, 0, 1, 1}, // a foot that stays up leaves one print
        {1.5f, 0, 0, 1, 1},                                    // exactly 1.5 changes nothing
        {2, 0, 0, 1, 1},   {1, 2, 0, 2, 2},   {2, 2, 0, 3, 3}, // down, then up again: a new print
        {0, 0, 30, 3, 0},  {2, 2, 30, 3, 3},                   // lifted high: the feet count, no prints
        {0, 0, 0, 3, 0},   {2, 0, 0, 4, 1},
    };
    int32_t state = 0;
    for (size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(i);
        boy->transform.at(3, 2) = rows[i].figureZ;
        feet(rows[i].left, rows[i].right);
        scene->placeFootprints(boy, texture, &state);
        EXPECT_EQ(scene->footprints.size(), rows[i].prints);
        EXPECT_EQ(state, rows[i].state);
    }
    // No tag, no state word: nothing, and no crash.
    kel::MOModel bare;
    scene->placeFootprints(&bare, texture, &state);
    scene->placeFootprints(boy, texture, nullptr);
    EXPECT_EQ(scene->footprints.size(), 4u);
}

TEST_F(FootprintsTest, APrintLiesFlippedUnderTheHeadingNineUnitsBehindTheFoot)
{
    // The figure turned a quarter about z, standing at (100, 50, 0).
    kel::MatrixRotationZ(boy->transform, 1.5707964f);
    boy->transform.at(3, 0) = 100.0f;
    boy->transform.at(3, 1) = 50.0f;
    kel::MOTag* foot = boy->GetTag("tag_foot_l");
    foot->position = {9.0f, -4.0f, 2.0f};
    int32_t state = 0;
    scene->placeFootprint(boy, "tag_foot_l", 1, texture, &state);
    ASSERT_EQ(scene->footprints.size(), 1u);
    const vdr::FootprintRecord& print = *scene->footprints.front();
    const kel::Matrix4f& m = boy->transform;
    const float px = 9.0f * m.at(0, 0) - 4.0f * m.at(1, 0) + 100.0f - 9.0f * m.at(1, 0);
    const float py = 9.0f * m.at(0, 1) - 4.0f * m.at(1, 1) + 50.0f - 9.0f * m.at(1, 1);
    EXPECT_NEAR(print.matrix.at(3, 0), px, 1e-3f);
    EXPECT_NEAR(print.matrix.at(3, 1), py, 1e-3f);
    EXPECT_NEAR(print.matrix.at(3, 2), 2.0f, 1e-4f);
    EXPECT_EQ(print.texture, texture);
    EXPECT_FLOAT_EQ(print.age, 0.0f);
    // A half turn about the figure's own X axis: X kept, Y and Z reversed.
    for (int c = 0; c < 3; ++c) {
        EXPECT_NEAR(print.matrix.at(0, c), m.at(0, c), 1e-5f) << c;
        EXPECT_NEAR(print.matrix.at(1, c), -m.at(1, c), 1e-5f) << c;
        EXPECT_NEAR(print.matrix.at(2, c), -m.at(2, c), 1e-5f) << c;
    }
}

TEST_F(FootprintsTest, AWalkingBoyLeavesPrintsFromBothFeet)
{
    kel::ContentManager& content = kel::ContentManager::instance();
    boy->AddAnimation(content.LoadAnimation("store/models/animation/npc_boy_walk.mobsa"));
    vdr::PlayNpcAnimationLooped(boy, "walk");
    int32_t state = 0;
    bool leftSeen = false, rightSeen = false;
    for (int i = 0; i < 100; ++i) { // 5 s
        boy->Update(0.05f);
        scene->placeFootprints(boy, texture, &state);
        leftSeen = leftSeen || (state & 1);
        rightSeen = rightSeen || (state & 2);
    }
    EXPECT_TRUE(leftSeen && rightSeen);
    EXPECT_GE(scene->footprints.size(), 4u) << "the walk lifts each foot above 1.5";
}

TEST_F(FootprintsTest, DrawingAgesEveryPrintAndDropsSeveralExpiredOnesInOneFrame)
{
    const float ages[] = {3.0f, 1.0f, 2.999f, 3.0f, 2.5f};
    for (float age : ages) {
        auto* print = new vdr::FootprintRecord;
        print->texture = texture;
        print->age = age;
        kel::MatrixIdentity4x4(print->matrix);
        scene->footprints.push_back(print);
    }
    scene->drawFootprints();
    ASSERT_EQ(scene->footprints.size(), 2u);
    const float step = 0.02f / 3.0f;
    // The print after each dropped one was aged too: nothing skipped.
    EXPECT_NEAR(scene->footprints[0]->age, 1.0f + step, 1e-6f);
    EXPECT_NEAR(scene->footprints[1]->age, 2.5f + step, 1e-6f);

    struct Row {
        float age;
        uint32_t alpha;
    } const fade[] = {{0.0f, 150}, {2.0f, 150}, {2.5f, 75}, {2.8f, 30}, {3.0f, 0}, {4.0f, 0}};
    for (const Row& row : fade)
        EXPECT_EQ(vdr::StoryFootprintAlpha(row.age), row.alpha) << row.age;

    // Nine seconds of frames at 0.02 s empty the list.
    for (int i = 0; i < 450 && !scene->footprints.empty(); ++i)
        scene->drawFootprints();
    EXPECT_TRUE(scene->footprints.empty());
}

TEST_F(FootprintsTest, PrintsFadeOnTheGroundPicture)
{
    scene->SceneGame::load(); // the base's camera and light
    scene->camera->setPosition({0.0f, -60.0f, 160.0f});
    scene->camera->setTarget({0.0f, 0.0f, 0.0f});
    renderer->setLights(scene->lights);
    renderer->setCamera(scene->camera);
    renderer->applyCamera(scene->camera);
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xff607040, 1.0f, 0);
    // Three figures' steps at ages 0, 2.5 and 2.9: full, half faded and nearly gone.
    const float ages[] = {0.0f, 2.5f, 2.9f};
    for (int i = 0; i < 3; ++i) {
        boy->transform.at(3, 0) = -45.0f + 45.0f * static_cast<float>(i);
        boy->transform.at(3, 1) = 9.0f;
        int32_t state = 0;
        feet(2.0f, 0.0f);
        scene->placeFootprint(boy, "tag_foot_l", 1, texture, &state);
        scene->footprints.back()->age = ages[i];
    }
    kel::DeviceManager::instance().fps = 1e6f; // no aging in the drawn frame
    // Whatever stage the last model's material left, the prints multiply the texel by their fading colour.
    renderer->setRenderState(kel::RS_TEXTURE_STAGE0, 0);
    scene->drawFootprints();
    EXPECT_EQ(renderer->getRenderState(kel::RS_TEXTURE_STAGE0), 0u) << "the stage is given back";
    renderer_test::ExpectMatchesReference("../../../vdr/story/reference/story_footprints", readBack());
}

} // namespace
