// Animated models drawn through the renderer: the walking chicken skinned on the card and on the processor,
// the choice between the two by joint count, and the same picture from both.
#include "DrawingSupport.h"
#include "core/Utils.h"
#include "graphics/Camera.h"
#include "graphics/Light.h"
#include "graphics/VertexFormat.h"
#include "graphics/win32/directx9/ShaderDirectX.h"
#include "resource/ContentManager.h"
#include "resource/MOAnimation.h"
#include "resource/MOMaterial.h"
#include "resource/MOMesh.h"
#include "resource/MOModel.h"
#include "resource/ResourceData.h"
#include "resource/Skeleton.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using renderer_test::ExpectMatchesReference;
using renderer_test::Image;

namespace {

constexpr unsigned kWidth = 128, kHeight = 96;
constexpr uint32_t kClear = 0xff202040;
// The mesh pixel shader's ambient term: lit by a black light, a texel comes out at this fraction.
constexpr float kAmbient = 0.35f;
// Rows above the lowest drawn row that hold the feet and the lower legs.
constexpr int kFeetRows = 10;
// The store's chicken is drawn at twice its first size: the camera and the light stand twice as far, so the frames
// are the same.
constexpr float kChickenScale = 2.0f;

int Channel(uint32_t pixel, int shift) { return static_cast<int>(pixel >> shift & 0xff); }

bool HasBlendIndices(const kel::MOMesh& mesh)
{
    const std::vector<int32_t>& codes = mesh.vertexFormat->elements();
    return std::find(codes.begin(), codes.end(), kel::VE_BLEND_INDICES) != codes.end();
}

// The chicken's pixels: how many, and the horizontal span of those in the lowest rows (the feet).
struct Coverage {
    size_t pixels = 0;
    int bottom = -1;
    int feetLeft = 1 << 30, feetRight = -1;
};
Coverage Measure(const Image& image)
{
    Coverage c;
    for (unsigned y = 0; y < image.height; ++y)
        for (unsigned x = 0; x < image.width; ++x)
            if (image.at(x, y) != kClear) {
                ++c.pixels;
                c.bottom = std::max(c.bottom, int(y));
            }
    for (int y = std::max(0, c.bottom - kFeetRows); y <= c.bottom; ++y)
        for (unsigned x = 0; x < image.width; ++x)
            if (image.at(x, unsigned(y)) != kClear) {
                c.feetLeft = std::min(c.feetLeft, int(x));
                c.feetRight = std::max(c.feetRight, int(x));
            }
    return c;
}

// Card: the skinned shader pair under a black light, so a texel shows at the ambient fraction. Processor:
// the same material without its program, fixed-function and unlit, so a texel shows whole. Scaled by the
// ambient fraction the processor's picture is the card's, up to rounding and pixels on the silhouette,
// whose positions come from different arithmetic.
void ExpectCardMatchesProcessor(const Image& card, const Image& processor)
{
    ASSERT_EQ(card.pixels.size(), processor.pixels.size());
    int largest = 0;
    size_t beyond = 0, drawn = 0;
    for (size_t i = 0; i < card.pixels.size(); ++i) {
        const uint32_t p = processor.pixels[i];
        drawn += p != kClear;
        int worst = 0;
        for (int shift : {16, 8, 0}) {
            const int expected = p == kClear ? Channel(kClear, shift) : int(std::lround(kAmbient * Channel(p, shift)));
            worst = std::max(worst, std::abs(Channel(card.pixels[i], shift) - expected));
        }
        largest = std::max(largest, worst);
        beyond += worst > 2;
    }
    EXPECT_GT(drawn, 1500u) << "the chicken fills a good part of the frame";
    // At most 1 pixel in 50 of the chicken's may differ by more than 2 in a channel (its silhouette).
    EXPECT_LE(beyond * 50, drawn) << beyond << " of " << drawn << " pixels differ by more than 2; largest " << largest;
}

// The game folder current, the renderer installed and a camera looking at the chicken's side.
class ModelDrawTest : public renderer_test::DrawingFixture {
protected:
    void begin(bool shaders)
    {
        start(kWidth, kHeight);
        ASSERT_FALSE(HasFatalFailure());
        renderer->setShaderSupport(shaders);
        installRenderer();
        kel::ContentManager::instance().PushResourceGroup("ModelDrawTest");
        pushed = true;
        folder = kel::GetCurrentFolder();
        const char* game = std::getenv("VDR_GAME_DIR");
        kel::ChangeFolder(game ? game : "../game");
        camera.setPosition({3 * kChickenScale, 17 * kChickenScale, 42 * kChickenScale});
        camera.setTarget({3 * kChickenScale, 17 * kChickenScale, 0});
        renderer->setCamera(&camera);
        renderer->applyCamera(&camera);
        renderer->setLights(&lights);
        renderer->setRenderState(kel::RS_CULL_NONE, 1);
    }
    // The next pass starts on a new device and empty caches, as a start with other settings would.
    void end()
    {
        TearDown();
        renderer = nullptr;
        pushed = false;
        SetUp();
    }
    void TearDown() override
    {
        if (pushed) {
            kel::ContentManager::instance().PopResourceGroup();
            kel::ChangeFolder(folder.c_str());
        }
        DrawingFixture::TearDown();
    }

    // The chicken from the content manager, walking in a loop, stood up on the screen's y axis facing right.
    kel::MOModel* walkingChicken()
    {
        kel::ContentManager& content = kel::ContentManager::instance();
        kel::MOModel* chicken = content.LoadModel("store/models/chicken.mob");
        kel::MOAnimation* walk = content.LoadAnimation("store/models/animation/chicken_walk.mobsa");
        EXPECT_TRUE(chicken && walk);
        if (!chicken || !walk)
            return nullptr;
        EXPECT_TRUE(chicken->AddAnimation(walk));
        EXPECT_EQ(chicken->meshes.size(), 1u);
        chicken->PlayAnimation("walk");
        chicken->looping = 1;
        kel::Matrix4f& m = chicken->transform;
        kel::MatrixIdentity4x4(m);
        m.m[5] = 0, m.m[6] = -1, m.m[9] = 1, m.m[10] = 0; // model z to screen y, model y away from the camera
        return chicken;
    }

    void light(float brightness)
    {
        lights.clear();
        const float b = brightness;
        const float far = 60 * kChickenScale;
        lights.AddLight("sun", kel::Light({far, far, far, 1}, {b, b, b, 1}, {b * 0.4f, b * 0.4f, b * 0.4f, 1}));
    }

    Image frame(kel::MOModel& model)
    {
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kClear, 1.0f, 0);
        model.Draw();
        return readBack();
    }

    std::string reference(const char* name)
    {
        std::error_code ec;
        std::filesystem::create_directories(renderer_test::ReferenceFolder() + "/models", ec);
        return std::string("models/") + name;
    }

    kel::Camera camera{kWidth, kHeight};
    kel::Lights lights;
    std::string folder;
    bool pushed = false;
};

TEST_F(ModelDrawTest, CardAndProcessorSkinningDrawTheSamePicture)
{
    // Half a second in, the legs are 25 degrees apart; at 0.75 s they are together, the body up and the
    // head nodding. The first picture is the model's first draw, so it also shows that the skinned pose,
    // not the rest pose, is drawn from the start.
    Image pictures[2][2];
    for (int card = 1; card >= 0; --card) {
        SCOPED_TRACE(card ? "card" : "processor");
        begin(card == 1);
        ASSERT_FALSE(HasFatalFailure());
        light(0.0f);
        kel::MOModel* chicken = walkingChicken();
        ASSERT_NE(chicken, nullptr);
        chicken->Update(0.5);
        for (kel::WrappedMesh* record : chicken->meshes) {
            ASSERT_NE(record->material, nullptr) << record->materialName;
            EXPECT_EQ(record->materialName, "chicken.mom");
            EXPECT_EQ(record->material->program != nullptr, card == 1);
            EXPECT_EQ(HasBlendIndices(*record->mesh), card == 1);
            EXPECT_EQ(record->mesh->skinSkeleton, card ? chicken->pose : nullptr);
        }
        pictures[card][0] = frame(*chicken);
        if (card) {
            light(1.0f);
            ExpectMatchesReference(reference("chicken_walk_card_lit"), frame(*chicken));
            light(0.0f);
        } else {
            ExpectMatchesReference(reference("chicken_walk_processor"), pictures[card][0]);
        }
        chicken->Update(0.25);
        pictures[card][1] = frame(*chicken);
        end();
    }

    for (int t = 0; t < 2; ++t) {
        SCOPED_TRACE(t ? "0.75 s" : "0.5 s");
        ExpectCardMatchesProcessor(pictures[1][t], pictures[0][t]);
    }

    // The animation reaches the screen on both paths: apart at 0.5 s, the feet cover a wider span than
    // together at 0.75 s.
    for (int card = 0; card < 2; ++card) {
        SCOPED_TRACE(card ? "card" : "processor");
        const Coverage apart = Measure(pictures[card][0]), together = Measure(pictures[card][1]);
        EXPECT_GE(apart.feetRight - apart.feetLeft, together.feetRight - together.feetLeft + 4)
            << apart.feetLeft << ".." << apart.feetRight << " against " << together.feetLeft << ".."
            << together.feetRight;
    }
}

// A chicken that never played an animation is posed in its bind pose on its first draw, on both paths: the
// skinning shader never reads vertices without blend data.
TEST_F(ModelDrawTest, ANeverAnimatedChickenDrawsItsBindPoseOnBothPaths)
{
    Image pictures[2];
    for (int card = 1; card >= 0; --card) {
        SCOPED_TRACE(card ? "card" : "processor");
        begin(card == 1);
        ASSERT_FALSE(HasFatalFailure());
        light(0.0f);
        kel::MOModel* chicken = kel::ContentManager::instance().LoadModel("store/models/chicken.mob");
        ASSERT_NE(chicken, nullptr);
        ASSERT_EQ(chicken->currentAnimation, nullptr);
        kel::Matrix4f& m = chicken->transform;
        m.m[5] = 0, m.m[6] = -1, m.m[9] = 1, m.m[10] = 0;
        pictures[card] = frame(*chicken);
        for (kel::WrappedMesh* record : chicken->meshes)
            EXPECT_EQ(HasBlendIndices(*record->mesh), card == 1);
        end();
    }
    ExpectCardMatchesProcessor(pictures[1], pictures[0]);
}

// Per-vertex frames written to the device stay there: the first draw after an update shows the frame, not
// the rest shape, and drawing again without an update changes nothing.
TEST_F(ModelDrawTest, PervertexFramesReachTheFirstDraw)
{
    begin(true);
    ASSERT_FALSE(HasFatalFailure());
    light(1.0f);
    kel::ContentManager& content = kel::ContentManager::instance();
    kel::MOModel* vane = content.LoadModel("store/models/env_vane.mob");
    kel::MOAnimation* turn = content.LoadAnimation("store/models/animation/env_vane.mobva");
    ASSERT_TRUE(vane && turn);
    ASSERT_TRUE(vane->AddAnimation(turn));
    kel::Matrix4f& m = vane->transform;
    m.m[5] = 0, m.m[6] = -1, m.m[9] = 1, m.m[10] = 0;
    m.m[13] = -5;
    camera.setPosition({0, 20, 90});
    camera.setTarget({0, 20, 0});
    renderer->applyCamera(&camera);
    vane->PlayAnimation(turn->name.c_str());
    vane->looping = 1;
    vane->Update(0.5); // a quarter turn: the arrow points at the camera
    const Image first = frame(*vane);
    const Image again = frame(*vane);
    vane->Update(0.0);
    const Image updated = frame(*vane);
    EXPECT_EQ(first.pixels, again.pixels);
    EXPECT_EQ(first.pixels, updated.pixels) << "the first draw showed something else than the frame";
    vane->Update(0.5);
    EXPECT_NE(frame(*vane).pixels, first.pixels) << "the arrow turns on screen";
}

// One triangle whose corners hang on joint 0 (the last one on lastJoint), to be skinned by skeletons of
// different sizes.
std::unique_ptr<kel::ResourceData> Triangle(int lastJoint = 0)
{
    const std::string xml =
        "<mesh name=\"t\"><verts vertsCount=\"3\" weightsCount=\"3\">"
        "<vert coord=\"(0;0;0)\" normal=\"(0;0;1)\" texCoord=\"(0;0)\" weights=\"1\"><weights>"
        "<weight bone=\"0\" offset=\"(0;0;0)\"/></weights></vert>"
        "<vert coord=\"(1;0;0)\" normal=\"(0;0;1)\" texCoord=\"(1;0)\" weights=\"1\"><weights>"
        "<weight bone=\"0\" offset=\"(0;0;0)\"/></weights></vert>"
        "<vert coord=\"(0;1;0)\" normal=\"(0;0;1)\" texCoord=\"(0;1)\" weights=\"1\"><weights>"
        "<weight bone=\"" + std::to_string(lastJoint) + "\" offset=\"(0;0;0)\"/></weights></vert>"
        "</verts><faces count=\"1\"><face verts=\"(0;1;2)\"/></faces></mesh>";
    char* block = static_cast<char*>(std::malloc(xml.size() + 1));
    std::memcpy(block, xml.data(), xml.size());
    return std::make_unique<kel::ResourceData>("t.mox", block, static_cast<int>(xml.size()), 0);
}

TEST_F(ModelDrawTest, ThirtyJointsAndShadersSkinOnTheCardOtherwiseTheProcessor)
{
    struct Case {
        uint32_t joints;
        bool shaders;
        bool card;
    } cases[] = {{30, true, true}, {31, true, false}, {5, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.joints << " joints, shaders " << c.shaders);
        begin(c.shaders);
        ASSERT_FALSE(HasFatalFailure());
        {
            auto res = Triangle();
            ASSERT_TRUE(res->GetXML() != nullptr);
            kel::MOMesh mesh(*res);
            ASSERT_EQ(mesh.vertexCount, 3u);
            kel::Skeleton skeleton;
            skeleton.Reset(c.joints);
            for (uint32_t j = 0; j < c.joints; ++j)
                skeleton.Append(kel::Joint{-1, {float(j), 2, 3}, {0, 0, 0, 1}});
            mesh.Skin(&skeleton);
            EXPECT_EQ(HasBlendIndices(mesh), c.card);
            EXPECT_EQ(mesh.skinSkeleton, c.card ? &skeleton : nullptr);
            if (c.card) {
                // The last joint's seven values close the 210 constants.
                const float* last = mesh.boneConstants + (c.joints - 1) * 7;
                const float expected[7] = {0, 0, 0, 1, float(c.joints - 1), 2, 3};
                for (int k = 0; k < 7; ++k)
                    EXPECT_EQ(last[k], expected[k]) << k;
            }
            EXPECT_TRUE(mesh.animatedVertices);
        }
        end();
    }
}

// A draw sends the "bones" registers of the skeleton's joints and of every joint a vertex names, and leaves
// the rest of the array's registers as they were (nothing reads them).
TEST_F(ModelDrawTest, ADrawSendsTheBonesItsVerticesCanRead)
{
    struct Case {
        uint32_t joints;
        int lastJoint;
        uint32_t sent; // registers
    } cases[] = {{5, 0, 35}, {3, 7, 56}, {30, 2, 210}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.joints << " joints, a vertex on joint " << c.lastJoint);
        begin(true);
        ASSERT_FALSE(HasFatalFailure());
        {
            kel::MOModel* chicken = kel::ContentManager::instance().LoadModel("store/models/chicken.mob");
            ASSERT_TRUE(chicken && !chicken->meshes.empty());
            kel::MOMaterial* material = chicken->meshes[0]->material;
            ASSERT_TRUE(material && material->program);
            const kel::ShaderConstant* bones = material->program->findConstant("bones");
            ASSERT_NE(bones, nullptr);
            ASSERT_EQ(bones->registerCount, kel::kMaxGpuJoints * 7);
            std::vector<float> registers(bones->registerCount * 4, -9.0f);
            device->SetVertexShaderConstantF(bones->startRegister, registers.data(), bones->registerCount);

            auto res = Triangle(c.lastJoint);
            kel::MOMesh mesh(*res);
            kel::Skeleton skeleton;
            skeleton.Reset(c.joints);
            for (uint32_t j = 0; j < c.joints; ++j)
                skeleton.Append(kel::Joint{-1, {float(j + 1), 2, 3}, {0, 0, 0, 1}});
            mesh.Skin(&skeleton);
            ASSERT_EQ(mesh.skinSkeleton, &skeleton);
            mesh.Draw(material);
            device->GetVertexShaderConstantF(bones->startRegister, registers.data(), bones->registerCount);
            for (uint32_t r = 0; r < bones->registerCount; ++r) {
                const float expected = r < c.sent ? mesh.boneConstants[r] : -9.0f;
                ASSERT_EQ(registers[r * 4], expected) << "register " << r;
            }
        }
        end();
    }
}

} // namespace
