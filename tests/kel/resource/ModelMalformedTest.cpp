// Binary model and animation files that are malformed or cut short: refused with a log line, never a crash.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "LogCapture.h"
#include "ModelTestSupport.h"
#include "resource/MOAnimation.h"
#include "resource/MOModel.h"

using namespace model_test;
using kel::MOModel;
using kel::MOPervertexAnimation;
using kel::MOSkeletalAnimation;
using testing_support::LogCapture;

namespace {

// The helpers from here on write the binary formats field by field, so that a test can break one
// field and leave the rest valid. Small pieces (joint, vertex, weight, tag) are joined into blocks
// and whole files, which the load helpers pass to a loader from memory. The tests then expect a
// refusal with a log message, or a successful load with definite values. Field order and width
// must follow the loaders exactly, since a slip shifts what comes after it.
std::string ModelJoint(int32_t parent) { return U32(uint32_t(parent)) + F32(0) + F32(0) + F32(0) + F32(0) + F32(0) + F32(0) + F32(-1); }

// Writes 14 floats followed by the number of weights and the index of the first one, 16 fields of
// 4 bytes or 64 bytes in total. Cases that patch a block at a byte offset depend on this size.
std::string Vertex(float x, int32_t weights, int32_t first)
{
    std::string v = F32(x) + F32(0) + F32(0) + F32(0) + F32(0) + F32(1) + F32(0.5f) + F32(0.25f);
    for (int i = 0; i < 6; ++i)
        v += F32(0);
    return v + U32(uint32_t(weights)) + U32(uint32_t(first));
}

// A single weight of value 1 with a zero offset, so a vertex using one such record has weights
// summing to 1.
std::string Weight(int32_t joint) { return U32(uint32_t(joint)) + F32(1) + F32(0) + F32(0) + F32(0); }

// A triangle with one weight per vertex on `joint`, faces as given.
std::string Block(const std::string& name, int32_t joint = 0, uint32_t lastIndex = 2)
{
    std::string b = Str32(name);
    for (float f : {0.0f, 0.0f, 0.0f, 2.0f, 0.0f, 0.0f})
        b += F32(f);
    // Counts of vertices, weights and faces, in that order. They follow the name and six floats,
    // so with a one-letter name the vertex count sits at byte 4 + 1 + 24 = 29.
    b += U32(3) + U32(3) + U32(1);
    // Vertex i uses one weight starting at index i, so the three vertices use up the three
    // weights.
    for (int i = 0; i < 3; ++i)
        b += Vertex(float(i), 1, i);
    for (int i = 0; i < 3; ++i)
        b += Weight(joint);
    // The one face is 0, 1, lastIndex. With three vertices 2 is the highest valid index, so
    // passing 3 makes a face that points just outside.
    return b + U32(0) + U32(1) + U32(lastIndex);
}

// The value x lands in the tag's position, which lets a test tell apart tags that share a name.
// The two single-byte fields near the end mean that data after a tag need not be aligned to 4
// bytes.
std::string Tag(const std::string& name, float x)
{
    std::string t = Str32(name) + F32(x) + F32(0) + F32(0);
    for (float f : {0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f})
        t += F32(f);
    return t + U8(1) + U8(1) + F32(1);
}

// Counts are taken from the vectors, so they fit the data by construction. A case that needs a
// false count has to write the bytes by hand or patch them.
std::string Mob(const std::vector<std::string>& joints, const std::vector<std::string>& meshes,
                const std::vector<std::string>& tags, const std::string& header = "MOM\x01\x04")
{
    std::string bytes = header + U32(uint32_t(joints.size()));
    for (const std::string& j : joints)
        bytes += j;
    // Both counts come before the first mesh, so a loader can judge them together before it reads
    // either list.
    bytes += U32(uint32_t(meshes.size())) + U32(uint32_t(tags.size()));
    for (const std::string& m : meshes)
        bytes += m;
    for (const std::string& t : tags)
        bytes += t;
    return bytes;
}

// These two names have 16-bit lengths, while the name inside the block has a 32-bit one. The two
// forms are not interchangeable.
std::string MeshRecord(const std::string& name, const std::string& block) { return Str16(name) + Str16("m.mom") + block; }

// The caller supplies the model so that it can inspect its state after a refused load.
bool LoadModelBytes(const std::string& name, const std::string& bytes, MOModel& model)
{
    auto res = FromBytes(name, bytes);
    return model.loadFromResource(*res);
}

// The animation is destroyed on return, so use this where the result and the log are enough.
template <typename Animation>
bool LoadAnimationBytes(const std::string& name, const std::string& bytes)
{
    Animation animation;
    auto res = FromBytes(name, bytes);
    return animation.LoadFromResource(*res);
}

// Strict prefixes at a spread of cut points, with the head and the tail cut byte by byte.
std::vector<size_t> CutPoints(size_t size)
{
    std::vector<size_t> cuts;
    // Headers and counts sit at the front, so the first 160 bytes are cut at each position.
    for (size_t i = 0; i < std::min<size_t>(size, 160); ++i)
        cuts.push_back(i);
    // Bounds the number of loads per file: 30000 bytes are cut every 100 bytes, 200000 bytes every
    // 5000.
    const size_t spread = size < 50000 ? 300 : 40;
    // The step is at least 1, because size / spread is 0 for a small file and the loop would not
    // end.
    for (size_t i = 160; i < size; i += std::max<size_t>(1, size / spread))
        cuts.push_back(i);
    // The size is tested before subtracting, since 120 taken from a smaller unsigned size would
    // wrap around. For short files this range overlaps the earlier ones, so a cut can appear
    // twice. A cut equal to size is not produced, which keeps the complete file out.
    for (size_t i = size > 120 ? size - 120 : 0; i < size; ++i)
        cuts.push_back(i);
    return cuts;
}

// Error entries that name the file.
int ErrorsNaming(const LogCapture& cap, const std::string& path)
{
    int n = 0;
    // The condition is evaluated first and adds 1 or 0 for an entry. An entry of another level
    // does not count even if it names the file.
    for (const auto& e : cap.entries())
        n += e.level == "error" && e.message.find(path) != std::string::npos;
    return n;
}

} // namespace

TEST(ModelMalformedTest, EveryTruncatedBinaryFileIsRefusedWithAnError)
{
    const char* files[] = {"chicken.mob", "animation/chicken_walk.mobsa", "animation/env_vane.mobva",
                           "encodings/env_vane_v0.mobva", "encodings/env_vane_v3.mobva", "encodings/env_vane.vobva",
                           "encodings/env_vane_v1.vobva"};
    for (const char* file : files) {
        SCOPED_TRACE(file);
        const std::string path = ModelsDir() + file;
        const std::string whole = resource_test::Slurp(path);
        // An empty file would give no cut points, and the test would pass without having loaded
        // anything.
        ASSERT_FALSE(whole.empty());
        for (size_t cut : CutPoints(whole.size())) {
            SCOPED_TRACE("cut at " + std::to_string(cut));
            LogCapture cap;
            bool loaded;
            const std::string part = whole.substr(0, cut);
            // The resource type is read from the path and decides which loader gets the bytes, so
            // the list above can mix models and both kinds of animation.
            const kel::ResourceData probe(path.c_str());
            if (probe.type == kel::RESOURCE_MOB) {
                MOModel model;
                loaded = LoadModelBytes(path, part, model);
                // A refused load must leave no pose behind, even when the cut lies beyond the
                // joints.
                EXPECT_EQ(model.pose, nullptr);
            } else if (probe.type == kel::RESOURCE_MOBSA) {
                loaded = LoadAnimationBytes<MOSkeletalAnimation>(path, part);
            } else {
                loaded = LoadAnimationBytes<MOPervertexAnimation>(path, part);
            }
            EXPECT_FALSE(loaded);
            // The bytes were loaded under the full path, so the error has to carry that path and
            // not merely say that something failed.
            EXPECT_GE(ErrorsNaming(cap, path), 1) << cap.text();
        }
    }
}

TEST(ModelMalformedTest, TruncatedXmlFilesAreRefused)
{
    const char* files[] = {"encodings/chicken.mox", "encodings/chicken_walk.moxsa", "encodings/env_vane.moxva"};
    // The per-vertex XML is large: fewer cuts keep the run short.
    for (const char* file : files) {
        SCOPED_TRACE(file);
        const std::string path = ModelsDir() + file;
        const std::string whole = resource_test::Slurp(path);
        // A file of 300000 bytes is cut every 37500 bytes, which gives 8 loads; one of 30000 bytes
        // is cut every 1000, which gives 30.
        const size_t cuts = whole.size() > 200000 ? 8 : 30;
        // Starting at 0 includes an entirely empty document. The lower limit of 1 on the step
        // keeps the loop moving for very short files.
        for (size_t cut = 0; cut < whole.size(); cut += std::max<size_t>(1, whole.size() / cuts)) {
            LogCapture cap;
            const std::string part = whole.substr(0, cut);
            bool loaded;
            // The kind is told by the last letters: .mox ends in x, .moxsa in sa, and what remains
            // is taken as .moxva.
            if (path.find(".mox") != std::string::npos && path.back() == 'x') {
                MOModel model;
                loaded = LoadModelBytes(path, part, model);
            } else if (path.back() == 'a' && path[path.size() - 2] == 's') {
                loaded = LoadAnimationBytes<MOSkeletalAnimation>(path, part);
            } else {
                loaded = LoadAnimationBytes<MOPervertexAnimation>(path, part);
            }
            EXPECT_FALSE(loaded) << "cut at " << cut;
            EXPECT_GE(ErrorsNaming(cap, path), 1) << "cut at " << cut << cap.text();
        }
    }
}

TEST(ModelMalformedTest, ModelHeadersCountsAndIndicesAreChecked)
{
    const std::string mesh = MeshRecord("m", Block("m"));
    // The message may be a complete log line or a piece of one, and it ties a refusal to the check
    // that should have caused it. Counts are written unsigned but read as signed: 0xffffffff is
    // reported as -1, and 0xfffffffe stands for -2.
    struct Case {
        const char* label;
        std::string bytes;
        const char* message;
    };
    const Case cases[] = {
        {"not MO", Mob({}, {}, {}, "XXM\x01\x04"), "MOModel::loadBIN() Wrong header in 'bad.mob'\n"},
        {"too short", "MO", "MOModel::loadBIN() Wrong header in 'bad.mob'\n"},
        {"other kind", Mob({}, {}, {}, "MOA\x01\x04"),
         "MOModel::loadBIN() Wrong header. This is not model file in 'bad.mob'\n"},
        {"version 1.3", Mob({}, {}, {}, "MOM\x01\x03"), "MOModel::loadBIN() Wrong version in 'bad.mob'\n"},
        {"version 1.5", Mob({}, {}, {}, "MOM\x01\x05"), "MOModel::loadBIN() Wrong version in 'bad.mob'\n"},
        {"huge joint count", "MOM\x01\x04" + U32(0x7fffffff), "joint count of 2147483647"},
        {"negative joint count", "MOM\x01\x04" + U32(0xffffffff), "joint count of -1"},
        {"parent outside", Mob({ModelJoint(-1), ModelJoint(2)}, {}, {}), "has parent 2 outside"},
        {"huge mesh count", "MOM\x01\x04" + U32(0) + U32(0x10000000) + U32(0), "do not fit"},
        {"negative tag count", "MOM\x01\x04" + U32(0) + U32(0) + U32(0xfffffffe), "do not fit"},
        {"face index outside", Mob({ModelJoint(-1)}, {MeshRecord("m", Block("m", 0, 3))}, {}), "names vertex"},
        {"weight joint outside", Mob({ModelJoint(-1)}, {MeshRecord("m", Block("m", 1))}, {}), "weights joint 1"},
        {"weight range outside",
         Mob({ModelJoint(-1)}, {MeshRecord("m", Block("m").replace(40 + 64 * 2 + 60, 4, U32(7)))}, {}),
         "has weights outside"},
        {"vertex count beyond data",
         Mob({ModelJoint(-1)}, {MeshRecord("m", Block("m").replace(4 + 1 + 24, 4, U32(1000)))}, {}), "do not fit"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        LogCapture cap;
        MOModel model;
        EXPECT_FALSE(LoadModelBytes("bad.mob", c.bytes, model));
        // The rule holds for late failures too, such as a bad face index found after the joints
        // were read.
        EXPECT_EQ(model.pose, nullptr);
        EXPECT_GE(cap.count(c.message), 1) << cap.text();
    }
    // The same mesh with valid indices loads: the cases above fail for their one fault only.
    MOModel good;
    EXPECT_TRUE(LoadModelBytes("good.mob", Mob({ModelJoint(-1)}, {mesh}, {}), good));
}

TEST(ModelMalformedTest, EmptyModelDuplicateTagsAndLongNames)
{
    MOModel empty;
    // Zero joints, meshes and tags make a valid file. The skeleton and the pose exist all the
    // same, with no joints, so users of a loaded model need not test for null.
    ASSERT_TRUE(LoadModelBytes("e.mob", Mob({}, {}, {}), empty));
    ASSERT_TRUE(empty.skeleton && empty.pose);
    EXPECT_EQ(empty.skeleton->JointCount(), 0u);
    EXPECT_EQ(empty.pose->JointCount(), 0u);

    LogCapture cap;
    MOModel dup;
    // The first of two equal names wins, so "a" keeps x = 1. Finding "b" at 3 shows that the
    // duplicate was read past completely and not left in the stream.
    ASSERT_TRUE(LoadModelBytes("d.mob", Mob({ModelJoint(-1)}, {}, {Tag("a", 1), Tag("a", 2), Tag("b", 3)}), dup));
    EXPECT_EQ(cap.count("MOModel::loadBIN() Duplicated tag name 'a'"), 1);
    EXPECT_EQ(dup.currentTags.size(), 2u);
    EXPECT_EQ(dup.currentTags.at("a")->position.x, 1.0f);
    EXPECT_EQ(dup.currentTags.at("b")->position.x, 3.0f);
    EXPECT_EQ(dup.bindTags.at("b")->position.x, 3.0f);
    EXPECT_EQ(dup.tagCount, 3) << "the count as stated by the file";

    // Names over the limit keep 127 bytes and every later field stays aligned.
    const std::string longName(200, 'n');
    LogCapture longCap;
    MOModel named;
    // The long name is used in three places: the mesh record, the block and the tag.
    ASSERT_TRUE(LoadModelBytes("l.mob",
                               Mob({ModelJoint(-1)}, {Str16(longName) + Str16("m.mom") + Block(longName)},
                                   {Tag(longName, 4)}),
                               named));
    EXPECT_EQ(named.meshes[0]->mesh->name, std::string(127, 'n'));
    // Three vertices are found only if the 73 bytes cut from the 200-byte name were still
    // consumed; otherwise the counts would be read from the middle of the name.
    EXPECT_EQ(named.meshes[0]->mesh->vertexCount, 3u);
    // The map key is the shortened name, so looking up the full one would fail.
    EXPECT_EQ(named.currentTags.at(std::string(127, 'n'))->position.x, 4.0f);
    // The record's name and the block's name are reported separately, once apiece.
    EXPECT_EQ(longCap.count("Mesh name in 'l.mob' too long. Max size is 128"), 1);
    EXPECT_EQ(longCap.count("Buffer name in 'l.mob' too long. Max size is 128"), 1);
}

namespace {

// The stated frame count n and the stored count are separate fields, and the frames written follow
// the stored one. That lets a test build a clip that announces more frames than it holds.
std::string Mobsa(const std::string& name, int32_t rate, int32_t n, int32_t joints, int32_t stored, float time,
                  float duration)
{
    std::string bytes = Str32(name) + U32(uint32_t(rate)) + U32(uint32_t(n)) + U32(uint32_t(joints)) +
                        U32(uint32_t(stored)) + F32(time) + F32(duration);
    // Joint j has parent j - 1, so joint 0 gets -1 and the others form a chain. The orientation 0,
    // 0, 0, -1 comes before the position, whose x equals the frame number, so a value read back
    // tells which frame it came from.
    for (int32_t f = 0; f < stored; ++f)
        for (int32_t j = 0; j < joints; ++j)
            bytes += U32(uint32_t(j - 1)) + F32(0) + F32(0) + F32(0) + F32(-1) + F32(float(f)) + F32(0) + F32(0);
    return bytes;
}

} // namespace

TEST(ModelMalformedTest, SkeletalBinaryKeepsStoredTimesAndRefusesEmptyClips)
{
    MOSkeletalAnimation clip;
    // The stored times disagree with the rate on purpose: a rate of 10 would mean 0.1 per frame,
    // but 0.5 and 7 are written, so a recomputed value would show.
    auto res = FromBytes("c.mobsa", Mobsa(std::string(200, 'w'), 10, 3, 2, 3, 0.5f, 7.0f));
    ASSERT_TRUE(clip.LoadFromResource(*res));
    EXPECT_EQ(clip.name, std::string(127, 'w'));
    EXPECT_EQ(clip.frameTime, 0.5f) << "stored values are kept";
    EXPECT_EQ(clip.duration, 7.0f);
    ASSERT_EQ(clip.frames.size(), 3u);
    EXPECT_EQ(clip.frames[2]->joints[1].position.x, 2.0f) << "the long name was skipped whole";
    EXPECT_EQ(clip.frames[2]->joints[1].parent, 0);
    EXPECT_EQ(clip.frames[2]->joints[1].orientation.w, -1.0f);

    // t = 1 gives frame b exactly.
    kel::Skeleton target;
    // The target gets as many joints as the clip before it is filled.
    target.Reset(2);
    clip.Interpolate(0, 2, 1.0f, target);
    EXPECT_EQ(target.joints[1].position.x, 2.0f);
    // Joint 1 has x = 0 in frame 0 and 2 in frame 2, so half way is 1. The two frames need not be
    // neighbours.
    clip.Interpolate(0, 2, 0.5f, target);
    EXPECT_EQ(target.joints[1].position.x, 1.0f);

    // The name "w" takes 4 + 1 bytes, then come rate, frame count, joint count and stored count.
    // The patches at 4 + 1 + 8 and 4 + 1 + 12 therefore replace the joint count and the stored
    // count.
    struct Case {
        const char* label;
        std::string bytes;
        const char* message;
    };
    const Case cases[] = {
        {"no frames", Mobsa("w", 10, 0, 2, 0, 0.1f, 0), "has no frames"},
        {"frame count 0", Mobsa("w", 10, 0, 2, 1, 0.1f, 0), "has no frames"},
        {"huge stored frames", Mobsa("w", 10, 1, 2, 0, 0.1f, 0).replace(4 + 1 + 12, 4, U32(0x7fffffff)), "do not fit"},
        // Joint-less frames take no bytes, so only the rule on joints keeps their count from exhausting memory.
        {"frames without joints", Mobsa("w", 10, 1, 0, 0, 0.1f, 0).replace(4 + 1 + 12, 4, U32(0x7fffffff)),
         "do not fit"},
        {"negative joints", Mobsa("w", 10, 1, 0, 0, 0.1f, 0).replace(4 + 1 + 8, 4, U32(0xffffffff)), "do not fit"},
        {"name beyond data", U32(5000) + "w", "cut short"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        LogCapture cap;
        EXPECT_FALSE(LoadAnimationBytes<MOSkeletalAnimation>("c.mobsa", c.bytes));
        EXPECT_GE(cap.count(c.message), 1) << cap.text();
    }

    // More frames announced than held: playback must never pick beyond the held ones.
    MOSkeletalAnimation shortClip;
    auto shortRes = FromBytes("s.mobsa", Mobsa("w", 10, 5, 1, 2, 0.1f, 0.5f));
    ASSERT_TRUE(shortClip.LoadFromResource(*shortRes));
    // The header announces 5 frames and the data holds 2, so the count is lowered to 2 instead of
    // the file being refused.
    EXPECT_EQ(shortClip.frameCount, 2);
}

TEST(ModelMalformedTest, PervertexBinaryHeadersAndCounts)
{
    const std::string block = Block("m");
    // Without a header the file starts directly with the name, then rate 5, one frame, one buffer
    // and the block.
    const std::string v0 = Str32("p") + U32(5) + U32(1) + U32(1) + block;
    struct Case {
        const char* label;
        std::string bytes;
        bool loads;
        const char* message;
    };
    // The length 8 is passed explicitly because the literal contains zero bytes; without it the
    // string would end after the version byte and the header would be too short.
    const std::string kva1 = std::string("KVA\x01\0\0\0\0", 8);
    const std::string kva2 = std::string("KVA\x02\0\0\0\0", 8);
    // The version 1 row has one count more than version 0, for its tag. In the last row two frames
    // are announced but the bytes of one are present.
    const Case cases[] = {
        {"version 0 without header", v0, true, ""},
        {"version 1", kva1 + Str32("p") + U32(5) + U32(1) + U32(1) + U32(1) + block + Tag("t", 1), true, ""},
        {"version 2 carries nothing", kva2 + v0, false, "version 2"},
        {"no frames", Str32("p") + U32(5) + U32(0), false, "has no frames"},
        {"huge frame count", Str32("p") + U32(5) + U32(0x40000000), false, "do not fit"},
        {"huge buffer count", Str32("p") + U32(5) + U32(1) + U32(0x40000000), false, "does not fit"},
        {"frame missing", Str32("p") + U32(5) + U32(2) + U32(1) + block, false, "does not fit"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        LogCapture cap;
        MOPervertexAnimation animation;
        auto res = FromBytes("p.mobva", c.bytes);
        EXPECT_EQ(animation.LoadFromResource(*res), c.loads);
        // Accepted rows share the same content apart from the tag, so one set of checks serves
        // them. The message matters for refused rows only.
        if (c.loads) {
            EXPECT_EQ(animation.name, "p");
            EXPECT_EQ(animation.frameCount, 1);
            // The format carries a rate and no frame time here, so the time is derived: 1 / 5 =
            // 0.2.
            EXPECT_FLOAT_EQ(animation.frameTime, 0.2f);
            ASSERT_EQ(animation.frames.size(), 1u);
            EXPECT_EQ(animation.frames[0].buffers.size(), 1u);
        } else {
            EXPECT_GE(cap.count(c.message), 1) << cap.text();
        }
    }
}
