// Animations written with SaveToFile and read back: every encoding of the store's clips, the bytes of the layout, refusals.
#include "LogCapture.h"
#include "ModelTestSupport.h"
#include "resource/MOAnimation.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace model_test;

namespace {

// Saves animation clips with SaveToFile and checks what reaches the disk, once by reading clips
// back and comparing every frame, once against bytes built by hand. Load picks the concrete class
// from a flag, because the reader is a virtual call on an object that must already be of the right
// kind. ExpectSameClip then walks both clips in step. The last test makes saves fail on purpose
// and checks that a good file written earlier keeps its bytes.
std::unique_ptr<kel::MOAnimation> Load(kel::ResourceData& res, bool skeletal)
{
    std::unique_ptr<kel::MOAnimation> clip;
    if (skeletal)
        clip = std::make_unique<kel::MOSkeletalAnimation>();
    else
        clip = std::make_unique<kel::MOPervertexAnimation>();
    EXPECT_TRUE(clip->LoadFromResource(res)) << res.GetName();
    return clip;
}

// The kind of the first clip decides how both are cast, and a kind mismatch is reported without
// stopping. Both arguments must therefore be of the same class, which the caller ensures by
// passing one flag to both Load calls.
void ExpectSameClip(const kel::MOAnimation& a, const kel::MOAnimation& b)
{
    EXPECT_EQ(a.name, b.name);
    EXPECT_EQ(a.kind, b.kind);
    EXPECT_EQ(a.frameCount, b.frameCount);
    EXPECT_EQ(a.frameRate, b.frameRate);
    EXPECT_TRUE(Same(a.frameTime, b.frameTime)) << a.frameTime << " vs " << b.frameTime;
    EXPECT_TRUE(Same(a.duration, b.duration)) << a.duration << " vs " << b.duration;
    if (a.kind == kel::ANIMATION_SKELETAL) {
        const auto& x = static_cast<const kel::MOSkeletalAnimation&>(a).frames;
        const auto& y = static_cast<const kel::MOSkeletalAnimation&>(b).frames;
        // A fatal check, because the loop indexes both lists with one counter. It leaves only this
        // helper; the calling test goes on to its next case.
        ASSERT_EQ(x.size(), y.size());
        for (size_t f = 0; f < x.size(); ++f) {
            SCOPED_TRACE("frame " + std::to_string(f));
            ExpectSameJoints(*x[f], *y[f]);
        }
        return;
    }
    const auto& x = static_cast<const kel::MOPervertexAnimation&>(a).frames;
    const auto& y = static_cast<const kel::MOPervertexAnimation&>(b).frames;
    ASSERT_EQ(x.size(), y.size());
    for (size_t f = 0; f < x.size(); ++f) {
        SCOPED_TRACE("frame " + std::to_string(f));
        ASSERT_EQ(x[f].buffers.size(), y[f].buffers.size());
        for (size_t i = 0; i < x[f].buffers.size(); ++i)
            ExpectSameGeometry(*x[f].buffers[i], *y[f].buffers[i]);
        ASSERT_EQ(x[f].tags.size(), y[f].tags.size());
        for (size_t i = 0; i < x[f].tags.size(); ++i)
            ExpectSameTag(x[f].tags[i], y[f].tags[i]);
    }
}

TEST(AnimationSaveTest, EveryStoreClipReadsBackAsItWasLoaded)
{
    struct Case {
        const char* file;
        bool skeletal;
        const char* savedAs;
    };
    // The sources differ in encoding, but each is saved under a binary extension. The saved names
    // are distinct, so no case overwrites another in the shared folder.
    const Case cases[] = {
        {"animation/chicken_walk.mobsa", true, "walk.mobsa"},
        {"encodings/chicken_walk.moxsa", true, "walk_xml.mobsa"},
        {"animation/env_vane.mobva", false, "vane.mobva"},
        {"encodings/env_vane_v0.mobva", false, "vane_v0.mobva"},
        {"encodings/env_vane_v3.mobva", false, "vane_v3.mobva"},
        {"encodings/env_vane.vobva", false, "vane_compact.mobva"},
        {"encodings/env_vane.moxva", false, "vane_xml.mobva"},
    };
    const std::string folder = testing_support::MakeTempFolder("animation_save");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        auto source = FromModels(c.file);
        std::unique_ptr<kel::MOAnimation> loaded = Load(*source, c.skeletal);
        const std::string path = folder + "/" + c.savedAs;
        ASSERT_TRUE(loaded->SaveToFile(path.c_str()));
        const std::string bytes = resource_test::Slurp(path);
        if (!c.skeletal) {
            // The length 8 has to be given: built from the literal alone, the string would end at
            // the first zero byte and hold 4 characters. The same eight bytes are expected
            // whichever encoding the clip was loaded from.
            EXPECT_EQ(bytes.substr(0, 8), std::string("KVA\x01\0\0\0\0", 8)) << "header, version 1";
        }
        auto written = FromBytes(path, bytes);
        // The second clip is a temporary that lives until the call returns, so passing it by
        // reference is fine.
        ExpectSameClip(*loaded, *Load(*written, c.skeletal));
    }
}

TEST(AnimationSaveTest, SkeletalFramesKeepTheFileOrderOfTheirJointFields)
{
    kel::MOSkeletalAnimation clip;
    clip.name = "nod";
    clip.frameRate = 4;
    clip.frameCount = 9; // more than held and stored as it is, like the frame time and duration
    clip.frameTime = 0.5f;
    clip.duration = 7.0f;
    // The values are sums of powers of two, so they are exact as floats and the bytes can be
    // compared directly. For k = 1 the position is 1, 1.25, 1.5 and the orientation 0.5, 0, -0.5,
    // 0.125.
    for (float k : {1.0f, 2.0f}) {
        auto* frame = new kel::Skeleton();
        frame->Reset(1);
        kel::Joint joint;
        joint.parent = -1;
        joint.position = {k, k + 0.25f, k + 0.5f};
        joint.orientation = {0.5f * k, 0.0f, -0.5f, 0.125f};
        frame->Append(joint);
        clip.frames.push_back(frame);
    }
    // After the name come the rate 4, the stored frame count 9, one joint per frame and the 2
    // frames really held. The 9 is not corrected to 2.
    std::string expected = Str32("nod") + U32(4) + U32(9) + U32(1) + U32(2) + F32(0.5f) + F32(7.0f);
    for (float k : {1.0f, 2.0f})
        expected += U32(0xFFFFFFFFu) + F32(0.5f * k) + F32(0.0f) + F32(-0.5f) + F32(0.125f) + F32(k) + F32(k + 0.25f) +
                    F32(k + 0.5f);
    const std::string path = testing_support::MakeTempFolder("animation_layout") + "/nod.mobsa";
    ASSERT_TRUE(clip.SaveToFile(path.c_str()));
    EXPECT_EQ(resource_test::Slurp(path), expected);
}

TEST(AnimationSaveTest, RefusalsAreLoggedAndLeaveTheOldFile)
{
    const std::string folder = testing_support::MakeTempFolder("animation_refuse");
    const std::string path = folder + "/kept.mobva";
    auto source = FromModels("animation/env_vane.mobva");
    std::unique_ptr<kel::MOAnimation> vane = Load(*source, false);
    ASSERT_TRUE(vane->SaveToFile(path.c_str()));
    // Taken after a good save, so the later comparisons show that a refused save did not truncate
    // or rewrite the file.
    const std::string before = resource_test::Slurp(path);

    testing_support::LogCapture log;
    auto& frames = static_cast<kel::MOPervertexAnimation&>(*vane).frames;
    ASSERT_FALSE(frames.empty());
    ASSERT_FALSE(frames[0].tags.empty());
    // The readers keep 128 bytes of a name whole; a longer one would come back cut.
    frames[0].tags[0].name = std::string(129, 't');
    EXPECT_FALSE(vane->SaveToFile(path.c_str()));
    EXPECT_EQ(log.count("is longer than 128 bytes"), 1);
    EXPECT_EQ(resource_test::Slurp(path), before);

    kel::MOSkeletalAnimation uneven;
    // The layout has a single joint count for the whole clip, so frames of 1 and 2 joints can't be
    // described by it.
    for (uint32_t joints : {1u, 2u}) {
        auto* frame = new kel::Skeleton();
        frame->Reset(joints);
        uneven.frames.push_back(frame);
    }
    // The target is still the kept file, so the comparison at the end of the test covers this
    // refusal too.
    EXPECT_FALSE(uneven.SaveToFile(path.c_str()));
    EXPECT_EQ(log.count("its frames hold different joint counts"), 1);

    kel::MOSkeletalAnimation empty;
    const std::string missing = folder + "/no/such/folder/x.mobsa";
    EXPECT_FALSE(empty.SaveToFile(missing.c_str()));
    EXPECT_EQ(log.count("Can't save animation to file '" + missing + "'\n"), 1);
    EXPECT_EQ(resource_test::Slurp(path), before);
}

} // namespace
