// The model tool as a program: bad descriptions and requests refused, determinism, safe writing, and our content.
#include "ModelFixture.h"
#include "ModelReader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <unistd.h>

using namespace model_test;
namespace fs = std::filesystem;

namespace {

// Runs the tool inside the test process through mdl::RunTool, on files in a directory made for
// each test. The process id and the test name in its path keep tests that run at the same time
// apart.
class ModelToolRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir_ = fs::temp_directory_path() / ("model_tool_" + std::to_string(::getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what an earlier process with the same id may have left, since Files must report
        // only what this test wrote.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::string Write(const std::string& name, const std::string& text)
    {
        std::string path = (dir_ / name).string();
        // The temporary stream closes at the end of the statement, so the file is complete before
        // a run reads it. Binary mode keeps the bytes unchanged.
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    int Run(std::vector<std::string> args, std::string* messages = nullptr)
    {
        // args is a copy, so the program name can be put in front. This must precede the loop
        // below: the argv pointers refer to the strings in args, and a later insertion could move
        // them.
        args.insert(args.begin(), "model_tool");
        std::vector<const char*> argv;
        for (const std::string& a : args)
            argv.push_back(a.c_str());
        std::ostringstream err;
        int code = mdl::RunTool(static_cast<int>(argv.size()), argv.data(), err);
        if (messages)
            *messages = err.str();
        return code;
    }

    // Paths relative to dir_, sorted because directory iteration has no defined order. Directories
    // are not listed, so one that stays empty goes unseen.
    std::vector<std::string> Files() const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::recursive_directory_iterator(dir_))
            if (entry.is_regular_file())
                names.push_back(entry.path().lexically_relative(dir_).string());
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path dir_;
};

// Requests without their '=path' part: a kind, then an optional '@version' and, for the
// animations, ':clip'. swing is the clip of kSmallDescription. mobva and vobva also appear with
// versions other than their defaults of 1 and 3.
const char* const kEveryKind[] = {"mob",          "mox",          "mobsa:swing",  "moxsa:swing",
                                  "mobva:swing",  "mobva@0:swing", "mobva@3:swing", "vobva:swing",
                                  "vobva@1:swing", "moxva:swing"};

} // namespace

TEST_F(ModelToolRun, WritesEveryKindAndTheSameBytesEachTime)
{
    std::string description = Write("small.txt", kSmallDescription);
    std::vector<std::string> first{description}, second{description};
    for (const char* kind : kEveryKind) {
        // Cuts the clip off but keeps the version, so 'mobva@3:swing' becomes 'mobva@3' and no two
        // outputs share a file. Without a colon find gives npos and the whole string stays.
        std::string name = std::string(kind).substr(0, std::string(kind).find(':'));
        // a/deep does not exist yet, so the tool has to make the directories. The differing paths
        // also let the comparison below show that the bytes do not depend on where they go.
        first.push_back(std::string(kind) + "=" + (dir_ / "a" / "deep" / name).string());
        second.push_back(std::string(kind) + "=" + (dir_ / "b" / name).string());
    }
    ASSERT_EQ(Run(first), 0);
    ASSERT_EQ(Run(second), 0);
    mdl::Description d = Small();
    for (const char* kind : kEveryKind) {
        SCOPED_TRACE(kind);
        std::string name = std::string(kind).substr(0, std::string(kind).find(':'));
        std::string a = Slurp((dir_ / "a" / "deep" / name).string());
        // Slurp gives an empty string for a file it cannot open, so two absent outputs would
        // compare equal without this.
        EXPECT_FALSE(a.empty());
        EXPECT_EQ(a, Slurp((dir_ / "b" / name).string()));
        EXPECT_EQ(a, Output(d, kind)) << "the program writes what the library makes";
    }
    // No temporary file is left beside the outputs.
    for (const std::string& file : Files())
        EXPECT_EQ(file.find(".tmp"), std::string::npos) << file;
}

TEST_F(ModelToolRun, ReplacesAnExistingFile)
{
    std::string description = Write("small.txt", kSmallDescription);
    std::string target = Write("out.mob", "old contents");
    ASSERT_EQ(Run({description, "mob=" + target}), 0);
    EXPECT_EQ(Slurp(target), Output(Small(), "mob"));
}

TEST_F(ModelToolRun, FailsWithoutWritingAnything)
{
    std::string bad = Write("bad.txt", std::string(kSmallDescription) + "key 0.2 elbow rotate 1 2 3\n");
    std::string good = Write("small.txt", kSmallDescription);
    std::string messages;
    EXPECT_EQ(Run({bad, "mob=" + (dir_ / "x.mob").string()}, &messages), 1);
    // The fixture ends with a newline, so the added line's number is the count of newlines plus
    // one: 17 + 1 = 18.
    std::string line = std::to_string(std::count(kSmallDescription, kSmallDescription + std::strlen(kSmallDescription), '\n') + 1);
    EXPECT_NE(messages.find("bad.txt:" + line + ": unknown joint 'elbow'"), std::string::npos) << messages;

    // One bad request spoils the whole run: the good outputs before it are not written either.
    EXPECT_EQ(Run({good, "mob=" + (dir_ / "y.mob").string(), "mobsa:walk=" + (dir_ / "y.mobsa").string()}, &messages),
              1);
    EXPECT_NE(messages.find("no clip named 'walk'"), std::string::npos) << messages;
    EXPECT_EQ(Run({(dir_ / "missing.txt").string(), "mob=" + (dir_ / "z.mob").string()}, &messages), 1);
    EXPECT_NE(messages.find("cannot read description"), std::string::npos);
    // A description with no request is a usage fault, told apart by exit code 2 from the failures
    // with 1.
    EXPECT_EQ(Run({good}, &messages), 2) << "usage";
    // Checked after all four runs: only the two inputs exist, so none left an output or a
    // temporary file.
    EXPECT_EQ(Files(), (std::vector<std::string>{"bad.txt", "small.txt"}));
}

TEST(ModelTool, RefusesBadRequests)
{
    // In turn: no '=', an empty path, an unknown kind, a clip for a kind that takes none, an
    // animation without its clip, a version mobva does not have, and versions on kinds that take
    // none.
    const char* bad[] = {"mob",           "mob=",          "obj=x",         "mob:walk=x", "mobsa=x",
                         "mobva@2:swing=x", "mox@1=x",      "moxsa@1:swing=x"};
    for (const char* request : bad)
        EXPECT_THROW(mdl::ParseRequest(request), mdl::Error) << request;
    // The first '=' ends the request and the rest is the path, even with another '=' in it. With
    // no '@' the version is the kind's default, 3 here and 1 for mobva.
    mdl::OutputRequest r = mdl::ParseRequest("vobva:swing=a=b");
    EXPECT_EQ(r.version, 3);
    EXPECT_EQ(r.clip, "swing");
    EXPECT_EQ(r.path, "a=b");
    EXPECT_EQ(mdl::ParseRequest("mobva:swing=x").version, 1);
}

TEST(ModelTool, RefusesBadDescriptions)
{
    const std::string joints = "joint a\njoint b parent a\n";
    const std::string mesh = joints + "mesh m\n";
    const std::string clip = mesh + "box center 0 0 0 size 1 1 1 joint a\nclip c fps 10 frames 10\n";
    // message is a part of the expected error, with the line number in some cases. Where a number
    // is left out the next word is taken for it, hence "bad number 'joint'" for an area of three
    // values.
    struct Case {
        std::string text;
        std::string message;
    } cases[] = {
        {"bone a\n", "1: unknown keyword 'bone'"},
        {"joint a\njoint a\n", "2: joint 'a' is defined twice"},
        {"joint b parent a\n", "unknown joint 'a'"}, // parents come first
        {"joint " + std::string(129, 'n') + "\n", "longer than 128 bytes"},
        {"box center 0 0 0 size 1 1 1 joint a\n", "box before any mesh"},
        {mesh + "box center 0 0 0 size 1 1 1\n", "needs its weights"},
        {mesh + "box center 0 0 0 size 1 0 1 joint a\n", "dimensions must be positive"},
        {mesh + "box size 1 1 1 joint a\n", "needs a center"},
        {mesh + "box center 0 0 x size 1 1 1 joint a\n", "bad number 'x'"},
        {mesh + "box center 0 0 nan size 1 1 1 joint a\n", "bad number 'nan'"},
        {mesh + "box center 0 0 0 size 1 1 1 joint a joint b\n", "option 'joint' given twice"},
        {mesh + "box center 0 0 0 size 1 1 1 joint a weights a:1\n", "give one of joint, weights or blend"},
        {mesh + "box center 0 0 0 size 1 1 1 weights a:0,b:0\n", "weights sum to 0"},
        {mesh + "box center 0 0 0 size 1 1 1 weights a:1,a:1\n", "joint named twice"},
        {mesh + "box center 0 0 0 size 1 1 1 weights a:-1\n", "negative weight"},
        {mesh + "box center 0 0 0 size 1 1 1 blend z 1 1 a b\n", "blend start and end are equal"},
        {mesh + "sphere center 0 0 0 radius 1 1 1 rings 1 joint a\n", "bad rings '1'"},
        {mesh + "sphere center 0 0 0 radius 1 1 1 rings 128 segments 128 joint a\n"
                "sphere center 0 0 0 radius 1 1 1 rings 128 segments 128 joint a\n"
                "sphere center 0 0 0 radius 1 1 1 rings 128 segments 128 joint a\n"
                "sphere center 0 0 0 radius 1 1 1 rings 128 segments 128 joint a\n",
         "more than 65535 vertices"},
        {mesh + "box center 0 0 0 size 1 1 1 area 0 0 1.5 1 joint a\n", "area lies outside the image"},
        {mesh + "box center 0 0 0 size 1 1 1 area 0.5 0 0.5 1 joint a\n", "area is empty"},
        {mesh + "box center 0 0 0 size 1 1 1 area 0 0 1 joint a\n", "bad number 'joint'"},
        {mesh + "cylinder center 0 0 0 radius 1 axis w height 1 joint a\n", "axis must be x, y or z"},
        {mesh + "cylinder center 0 0 0 radius 1 joint a\n", "needs a height"},
        {mesh, "3: mesh 'm' has no shapes"},
        {joints + "tag t joint a\n", "tag needs a position"},
        {joints + "tag t position 0 0 0 rotation 0 0 0 0\n", "tag rotation is zero"},
        {joints + "tag t position 0 0 0 enabled maybe\n", "expected yes or no"},
        {joints + "clip c fps 10\n", "clip needs fps and frames"},
        {joints + "clip c fps 10 frames 0\n", "bad frames '0'"},
        {joints + "key 0 a\n", "key before any clip"},
        {clip + "key 1.5 a\n", "key time outside the clip"},
        {clip + "key 0.5 a\nkey 0.5 a rotate 1 0 0\n", "two keys at the same time"},
        {clip + "tagkey 0 nothing visibility 1\n", "unknown tag 'nothing'"},
        {clip + "key 0 a spin 3\n", "unknown key option 'spin'"},
    };
    for (const Case& c : cases) {
        try {
            mdl::ParseDescription(c.text, "d.txt");
            ADD_FAILURE() << "accepted:\n" << c.text;
        } catch (const mdl::Error& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
            EXPECT_EQ(std::string(e.what()).rfind("d.txt:", 0), 0u) << e.what();
        }
    }
}

TEST(ModelTool, RefusesWhatAFormatCannotHold)
{
    // The compact encodings hold halves: a value beyond 65504 is refused there and nowhere else.
    mdl::Description d = mdl::ParseDescription(
        "joint a\nmesh big\nbox center 0 0 0 size 200000 1 1 joint a\nclip c fps 10 frames 2\n", "big.txt");
    // mobva stores floats, which hold the box's half width of 100000.
    EXPECT_NO_THROW(Output(d, "mobva:c"));
    EXPECT_THROW(Output(d, "vobva:c"), mdl::Error);
    // A skeletal animation needs joints to animate.
    mdl::Description empty = mdl::ParseDescription("clip c fps 10 frames 2\n", "empty.txt");
    // The text parses without joints; it is the request that is refused, when the output is made.
    EXPECT_THROW(Output(empty, "mobsa:c"), mdl::Error);
}

// The game loads these names; the build wrote them with the current tool and description.
TEST(ModelContent, TheBuildWroteOurModels)
{
    const char* game = std::getenv("VDR_GAME_DIR");
    if (!game)
        GTEST_SKIP() << "VDR_GAME_DIR is not set";
    const std::string models = std::string(game) + "/store/models/";
    struct Case {
        const char* description;
        const char* request;
        const char* file;
    } cases[] = {
        {"env_vane.txt", "mob", "env_vane.mob"},
        {"env_vane.txt", "mobva:process", "animation/env_vane.mobva"},
    };
    // Byte for byte, so a file not rebuilt after its description changed fails; so does an absent
    // one, which Slurp gives as an empty string.
    for (const Case& c : cases)
        EXPECT_EQ(Slurp(models + c.file), Output(Content(c.description), c.request)) << c.file;

    // The store's chicken is its description grown to the size the animals are drawn at: the same skeleton, meshes,
    // materials and tags, with every tag but the feet (kept just above the sole) farther from the origin.
    RModel described = ReadMob(Output(Content("chicken.txt"), "mob"));
    RModel stored = ReadMob(Slurp(models + "chicken.mob"));
    // ASSERT, not EXPECT: the loops below index both models by the stored size and would run past
    // the shorter one.
    ASSERT_EQ(stored.skeleton.size(), described.skeleton.size());
    ASSERT_EQ(stored.meshes.size(), described.meshes.size());
    for (size_t m = 0; m < stored.meshes.size(); ++m) {
        EXPECT_EQ(stored.meshes[m].material, described.meshes[m].material);
        EXPECT_EQ(stored.meshes[m].geometry.vertices.size(), described.meshes[m].geometry.vertices.size());
    }
    ASSERT_EQ(stored.tags.size(), described.tags.size());
    for (size_t t = 0; t < stored.tags.size(); ++t) {
        SCOPED_TRACE(stored.tags[t].name);
        EXPECT_EQ(stored.tags[t].name, described.tags[t].name);
        // rfind at 0 tests for the prefix. The feet have one fixed height; for the other tags the
        // absolute value makes growth count below the origin too, and the strict comparison fails
        // a tag left at its described height.
        if (stored.tags[t].name.rfind("tag_foot_", 0) == 0)
            EXPECT_FLOAT_EQ(stored.tags[t].pos.z, 1.0f);
        else
            EXPECT_GT(std::fabs(stored.tags[t].pos.z), std::fabs(described.tags[t].pos.z));
    }

    // The benchmark plays "walk" on the chicken: the clip carries that name and the model's joint count.
    RModel chicken = ReadMob(Slurp(models + "chicken.mob"));
    RSkeletal walk = ReadMobsa(Slurp(models + "animation/chicken_walk.mobsa"));
    EXPECT_EQ(walk.name, "walk");
    EXPECT_EQ(size_t(walk.joints), chicken.skeleton.size());
    EXPECT_GT(walk.frameCount, 0);
    for (const char* foot : {"tag_foot_l", "tag_foot_r"}) {
        // The tag must exist and hang on a joint; 255 stands for none, as in a stage's tags, and
        // such a foot would not follow the walk.
        bool found = false;
        for (const RTag& t : chicken.tags)
            found = found || (t.name == foot && t.parentBone != 255);
        EXPECT_TRUE(found) << foot;
    }
    // false because a mobva file has full-width blocks; version 1 is what the request gets without
    // an '@'.
    RVertexAnimation vane = ReadPervertex(Slurp(models + "animation/env_vane.mobva"), false);
    EXPECT_EQ(vane.name, "process");
    EXPECT_EQ(vane.version, 1);
}
