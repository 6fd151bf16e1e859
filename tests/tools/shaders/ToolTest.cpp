// The shader tool: the written pair read back field by field, MojoShader's view of the code, errors with
// file:line for bad assembly and bad declarations, nothing written on failure, determinism.
#include "ShaderReader.h"

#include "shader_file.h"
#include "tool.h"

#include <mojoshader.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <unistd.h>

using namespace shader_test;
namespace fs = std::filesystem;

namespace {

// Relative addressing into "table" only translates with the constant table the declarations produce.
const char kVertex[] = R"(// test vertex shader
//@constant mWorld c0 4 float4x4
//@constant table  c4 3 float[3]
//@constant loops  i2 1 int
vs_2_0
dcl_position v0
dp4 r0.x, v0, c0
dp4 r0.y, v0, c1
dp4 r0.z, v0, c2
dp4 r0.w, v0, c3
mova a0.x, v0.x
add oPos, r0, c4[a0.x]
)";

// The sampler sits at s1 and not s0, so a start register wrongly left at zero would show in the
// record.
const char kPixel[] = R"(// test pixel shader
//@constant tint c0 1 float4
//@constant tex  s1 1 sampler2D
ps_2_0
dcl t0.xy
dcl_2d s1
texld r0, t0, s1
mul r0, r0, c0
mov oC0, r0
)";

// The plain sources declare and read no constants, so they assemble as they are. The refusal tests
// pair one of them with a bad source, which leaves a single cause for the error.
const char kPlainVertex[] = "vs_2_0\ndcl_position v0\nmov oPos, v0\n";
const char kPlainPixel[] = "ps_2_0\ndcl t0\nmov oC0, t0\n";

// Gives each test a folder of its own, removed afterwards, and helpers to write sources there and
// run the tool on them. No files pass from one test to the next.
class ShaderTool : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A parameterised test's name holds a '/', which would leave its parent folder behind.
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::replace(name.begin(), name.end(), '/', '_');
        // The process id keeps test programs running at the same time apart, and the test name
        // separates tests within one process.
        dir_ = fs::temp_directory_path() / ("shader_tool_" + std::to_string(::getpid()) + "_" + name);
        // Clears what an interrupted run may have left under the same name; old output would upset
        // the tests that expect no files.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Only builds the path and creates nothing, so a test can name an output folder that does not
    // exist.
    std::string Path(const std::string& name) const { return (dir_ / name).string(); }

    // Creates parent folders as needed and returns the full path, so a call can stand directly as
    // an argument to Run. The stream is closed before the return, so the tool finds the whole
    // text.
    std::string Write(const std::string& name, const std::string& text)
    {
        fs::create_directories((dir_ / name).parent_path());
        std::ofstream(Path(name), std::ios::binary) << text;
        return Path(name);
    }

    // Calls the tool inside the test process with its four usual arguments, the first being the
    // program name. The result is 0 when the files were written and 1 when the input was refused.
    // The messages are replaced, not appended, so one string can serve several runs.
    int Run(const std::string& vertex, const std::string& pixel, const std::string& output,
            std::string* messages = nullptr)
    {
        const char* argv[] = {"shader_tool", vertex.c_str(), pixel.c_str(), output.c_str()};
        std::ostringstream err;
        int rc = shd::RunTool(4, argv, err);
        if (messages)
            *messages = err.str();
        return rc;
    }

    fs::path dir_;
};

// The reader's "reserved" field is where the file keeps the register set, so it is compared with
// the set given here: 1 for integer, 2 for float and 3 for sampler.
void ExpectRecord(const Record& r, int32_t stage, int32_t set, int32_t count, int32_t start, const char* name)
{
    EXPECT_EQ(r.stage, stage) << name;
    EXPECT_EQ(r.reserved, set) << name;
    EXPECT_EQ(r.registerCount, count) << name;
    EXPECT_EQ(r.startRegister, start) << name;
    EXPECT_EQ(r.name, name);
}

TEST_F(ShaderTool, WritesThePairWithEveryFieldAndCodeMojoShaderReads)
{
    // The sources are written by this call and used again below, so the missing output folder is
    // the only difference between the refused run and the good one.
    ASSERT_EQ(Run(Write("t.vsh", kVertex), Write("t.psh", kPixel), Path("out/t.hlsl")), 1)
        << "the output folder does not exist yet";
    fs::create_directories(dir_ / "out");
    std::string messages;
    ASSERT_EQ(Run(Path("t.vsh"), Path("t.psh"), Path("out/t.hlsl"), &messages), 0) << messages;
    EXPECT_TRUE(fs::exists(Path("out/t.hlsl")));

    ShaderFile vsb = ParseShaderFile(ReadBytes(Path("out/t.vsb")));
    ShaderFile psb = ParseShaderFile(ReadBytes(Path("out/t.psb")));
    ASSERT_TRUE(vsb.ok);
    ASSERT_TRUE(psb.ok);
    // The sizes are asserted because the records are then indexed. They must come in the order of
    // the declarations.
    ASSERT_EQ(vsb.records.size(), 3u);
    ExpectRecord(vsb.records[0], 1, 2, 4, 0, "mWorld"); // stage 1: vertex; set 2: float
    ExpectRecord(vsb.records[1], 1, 2, 3, 4, "table");
    ExpectRecord(vsb.records[2], 1, 1, 1, 2, "loops"); // set 1: integer, declared though unused
    ASSERT_EQ(psb.records.size(), 2u);
    // Stage 0 marks the pixel part. The tint fills the one register c0.
    ExpectRecord(psb.records[0], 0, 2, 1, 0, "tint");
    ExpectRecord(psb.records[1], 0, 3, 1, 1, "tex"); // set 3: sampler; start is the stage

    // Symbols pair a name with the first register it takes, in the order MojoShader is expected to
    // list them.
    struct Expected {
        const ShaderFile* file;
        MOJOSHADER_shaderType type;
        std::vector<std::pair<std::string, unsigned>> symbols;
    };
    for (const Expected& e : {Expected{&vsb, MOJOSHADER_TYPE_VERTEX, {{"mWorld", 0}, {"table", 4}, {"loops", 2}}},
                              Expected{&psb, MOJOSHADER_TYPE_PIXEL, {{"tint", 0}, {"tex", 1}}}}) {
        // Shader byte code is a row of 32-bit tokens, so a size that is not a multiple of four
        // means a broken file.
        ASSERT_EQ(e.file->code.size() % 4, 0u);
        // The byte code profile shows that the tokens parse; GLSL also makes MojoShader translate
        // them, which for the vertex shader includes the relative read of "table".
        for (const char* profile : {MOJOSHADER_PROFILE_BYTECODE, MOJOSHADER_PROFILE_GLSL}) {
            const MOJOSHADER_parseData* d =
                MOJOSHADER_parse(profile, "main", e.file->code.data(), static_cast<unsigned>(e.file->code.size()),
                                 nullptr, 0, nullptr, 0, nullptr, nullptr, nullptr);
            // The error list is read only when there is an error, as there may be no first entry
            // otherwise.
            EXPECT_EQ(d->error_count, 0) << profile << ": " << (d->error_count ? d->errors[0].error : "");
            EXPECT_EQ(d->shader_type, e.type);
            EXPECT_EQ(d->major_ver, 2);
            EXPECT_EQ(d->minor_ver, 0);
            // The declarations travel in the code's constant table too.
            ASSERT_EQ(d->symbol_count, static_cast<int>(e.symbols.size()));
            for (int i = 0; i < d->symbol_count; ++i) {
                EXPECT_EQ(d->symbols[i].name, e.symbols[i].first);
                EXPECT_EQ(d->symbols[i].register_index, e.symbols[i].second);
            }
            // The parse result belongs to the caller and must be freed for each profile, after the
            // last use of its symbols.
            MOJOSHADER_freeParseData(d);
        }
    }
}

TEST_F(ShaderTool, SameSourcesGiveIdenticalBytesWhereverTheyLie)
{
    fs::create_directories(dir_ / "a");
    fs::create_directories(dir_ / "b");
    ASSERT_EQ(Run(Write("a/x.vsh", kVertex), Write("a/x.psh", kPixel), Path("a/s.hlsl")), 0);
    // The second pair differs in file names and folder depth but not in text, so a source path or
    // name that found its way into the output would make the bytes differ.
    ASSERT_EQ(Run(Write("b/src/y.vsh", kVertex), Write("b/src/y.psh", kPixel), Path("b/s.hlsl")), 0);
    for (const char* ext : {".vsb", ".psb"}) {
        const std::string a = ReadBytes(Path(std::string("a/s") + ext));
        // ReadBytes gives an empty string for a missing file, so without this check two missing
        // files would count as equal.
        EXPECT_FALSE(a.empty());
        EXPECT_EQ(a, ReadBytes(Path(std::string("b/s") + ext))) << ext;
    }
    // Rewriting replaces the files and leaves no temporary file behind.
    ASSERT_EQ(Run(Path("a/x.vsh"), Path("a/x.psh"), Path("a/s.hlsl")), 0);
    // The five are the two sources x.vsh and x.psh and the outputs s.hlsl, s.vsb and s.psb. A
    // forgotten temporary file would make six.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_ / "a"), fs::directory_iterator()), 5);
}

// One source to be refused. The line counts from 1 within the bad source, and the message needs
// only to occur somewhere in the output. An empty message is found in any text, so the unknown
// opcode case checks just the file and line.
struct BadSource {
    const char* what;
    bool pixel; // which source of the pair is bad
    std::string text;
    int line;
    const char* message;
};

// GoogleTest finds this function by its name and argument type, and uses it to show the short
// title in place of the raw contents of the struct.
void PrintTo(const BadSource& bad, std::ostream* os) { *os << bad.what; }

class ShaderToolBad : public ShaderTool, public ::testing::WithParamInterface<BadSource> {};

TEST_P(ShaderToolBad, IsRefusedWithFileAndLineAndWritesNothing)
{
    const BadSource& bad = GetParam();
    // The other half of the pair is a plain source that assembles, so the error must come from the
    // bad one.
    const std::string vertex = Write("v.vsh", bad.pixel ? kPlainVertex : bad.text);
    const std::string pixel = Write("p.psh", bad.pixel ? bad.text : kPlainPixel);
    std::string messages;
    EXPECT_EQ(Run(vertex, pixel, Path("s.hlsl"), &messages), 1);
    const std::string where = (bad.pixel ? pixel : vertex) + ":" + std::to_string(bad.line) + ": ";
    EXPECT_NE(messages.find(where), std::string::npos) << "wanted " << where << " in:\n" << messages;
    EXPECT_NE(messages.find(bad.message), std::string::npos) << messages;
    // The good half must not be written either: a pair is produced whole or not at all.
    for (const char* name : {"s.vsb", "s.psb", "s.hlsl"})
        EXPECT_FALSE(fs::exists(Path(name))) << name;
}

// Declarations go before a body that would assemble, so only the declaration is at fault.
std::string V(const std::string& declarations) { return declarations + kPlainVertex; }
// The declarations must end in a line break, or the version line would become part of the last
// declaration's comment.
std::string P(const std::string& declarations) { return declarations + kPlainPixel; }

INSTANTIATE_TEST_SUITE_P(
    Assembly, ShaderToolBad,
    ::testing::Values(
        BadSource{"unknown opcode", false, "vs_2_0\ndcl_position v0\nfrobnicate r0, v0\nmov oPos, v0\n", 3, ""},
        BadSource{"pixel code as the vertex part", false, "// a\n\nps_2_0\nmov oC0, t0\n", 3, "expected a vs_2_0"},
        BadSource{"shader model 3", false, "vs_3_0\ndcl_position v0\ndcl_position o0\nmov o0, v0\n", 1,
                  "expected a vs_2_0"},
        BadSource{"undeclared float register", false,
                  "//@constant a c0 1 float4\nvs_2_0\ndcl_position v0\nadd r0, v0, c0\nadd oPos, r0, c7\n", 5,
                  "c7 is read by the code"},
        BadSource{"def inside a declaration", false,
                  "//@constant m c0 4 float4x4\nvs_2_0\ndef c2, 1, 0, 0, 0\ndcl_position v0\nadd oPos, v0, c2\n", 3,
                  "belongs to constant 'm'"},
        BadSource{"undeclared sampler", true, "ps_2_0\ndcl t0\ndcl_2d s3\ntexld r0, t0, s3\nmov oC0, r0\n", 3,
                  "s3 is sampled"},
        BadSource{"sampler kind", true,
                  "//@constant e s0 1 samplerCUBE\nps_2_0\ndcl t0\ndcl_2d s0\ntexld r0, t0, s0\nmov oC0, r0\n", 1,
                  "another texture kind"},
        BadSource{"include", false, "vs_2_0\n#include \"other.inc\"\nmov oPos, v0\n", 2, "not supported"}),
    [](const ::testing::TestParamInfo<BadSource>& info) {
        // GoogleTest accepts only letters, digits and underscores here, so "shader model 3"
        // becomes "shader_model_3". The titles must still differ within the suite once converted.
        std::string name = info.param.what;
        for (char& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c)))
                c = '_';
        return name;
    });

// Faults in the declarations alone. The limits are crossed by little: four registers from c254
// would end at c257, past the last vertex register c255, and two from c31 would reach c32, past
// the last pixel register c31. In the overlap case 'm' takes c0 to c3 and 'b' asks for c3 again.
// Where two declarations clash, the second one's line is reported.
INSTANTIATE_TEST_SUITE_P(
    Declarations, ShaderToolBad,
    ::testing::Values(
        BadSource{"name", false, V("//@constant 9x c0 1 float4\n"), 1, "not an identifier"},
        BadSource{"register set", false, V("//@constant a x0 1 float4\n"), 1, "is not c<N>"},
        BadSource{"register number", false, V("//@constant a c 1 float4\n"), 1, "no register number"},
        BadSource{"negative register", false, V("//@constant a c-1 1 float4\n"), 1, "no register number"},
        BadSource{"zero count", false, V("//@constant a c0 0 float4\n"), 1, "not a positive number"},
        BadSource{"count against type", false, V("//@constant a c0 3 float4x4\n"), 1, "(4 registers)"},
        BadSource{"count against array", false, V("//@constant a c0 20 float[21]\n"), 1, "(21 registers)"},
        BadSource{"array size", false, V("//@constant a c0 2 float[x]\n"), 1, "no valid array size"},
        BadSource{"unknown type", false, V("//@constant a c0 1 half4\n"), 1, "unknown type"},
        BadSource{"type against set", false, V("//@constant a c0 1 int\n"), 1, "does not belong"},
        BadSource{"fields", false, V("//@constant a c0 1\n"), 1, "expected \"//@constant"},
        BadSource{"past the vertex floats", false, V("\n//@constant a c254 4 float4x4\n"), 2, "exceed the 256"},
        BadSource{"past the pixel floats", true, P("//@constant a c31 2 float[2]\n"), 1, "exceed the 32"},
        BadSource{"vertex sampler", false, V("//@constant a s0 1 sampler2D\n"), 1, "vs_2_0 has no sampler"},
        BadSource{"pixel integer", true, P("//@constant a i0 1 int\n"), 1, "ps_2_0 has no integer"},
        BadSource{"sampler array", true, P("//@constant a s0 2 sampler2D[2]\n"), 1, "sampler arrays"},
        BadSource{"duplicate", false, V("//@constant a c0 1 float4\n//@constant a c1 1 float4\n"), 2,
                  "already declared on line 1"},
        BadSource{"overlap", false, V("//@constant m c0 4 float4x4\n//@constant b c3 1 float4\n"), 2,
                  "overlap those of 'm'"},
        BadSource{"unknown directive", false, V("  //@const a c0 1 float4\n"), 1, "unknown directive"}),
    [](const ::testing::TestParamInfo<BadSource>& info) {
        // The same conversion as above. These tests carry the prefix "Declarations", so their
        // names need not differ from those of the other suite.
        std::string name = info.param.what;
        for (char& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c)))
                c = '_';
        return name;
    });

TEST_F(ShaderTool, NameInBothPartsIsRefusedAtTheVertexDeclaration)
{
    const std::string vertex = Write("v.vsh", V("\n//@constant highlight c0 1 float\n"));
    const std::string pixel = Write("p.psh", P("//@constant highlight c0 1 float\n"));
    std::string messages;
    EXPECT_EQ(Run(vertex, pixel, Path("s.hlsl"), &messages), 1);
    EXPECT_NE(messages.find(vertex + ":2: constant 'highlight' is also declared in " + pixel + ":1"),
              std::string::npos)
        << messages;
    // The key the collision check compares is the engine's: the material's "diffuse" key is known.
    EXPECT_EQ(shd::MurmurHash3("diffuse", 0), 0x3cb4c5f6u);
}

TEST_F(ShaderTool, FailureLeavesEarlierOutputUntouched)
{
    ASSERT_EQ(Run(Write("v.vsh", kVertex), Write("p.psh", kPixel), Path("s.hlsl")), 0);
    const std::string before = ReadBytes(Path("s.vsb"));
    // Only the pixel source is replaced. It reads c9 without a declaration, so the second run is
    // refused although its vertex part is still good.
    Write("p.psh", "ps_2_0\nmov oC0, c9\n");
    EXPECT_EQ(Run(Path("v.vsh"), Path("p.psh"), Path("s.hlsl")), 1);
    EXPECT_EQ(ReadBytes(Path("s.vsb")), before);
}

TEST_F(ShaderTool, CommandLineAndOutputNameRefused)
{
    // Both sources are good, so the first two refusals below can only come from the output name.
    const std::string vertex = Write("v.vsh", kPlainVertex), pixel = Write("p.psh", kPlainPixel);
    std::string messages;
    // The engine finds the pair by cutting the name at its first ".hlsl".
    EXPECT_EQ(Run(vertex, pixel, Path("s.txt"), &messages), 1);
    EXPECT_NE(messages.find("must end in \".hlsl\""), std::string::npos) << messages;
    // The folder exists, so it is not refused as missing. Cutting the full path at its first
    // ".hlsl" would end inside the folder name, at "x", and lead away from the files written.
    fs::create_directories(dir_ / "x.hlsl.d");
    EXPECT_EQ(Run(vertex, pixel, Path("x.hlsl.d/s.hlsl")), 1);
    // The output name is valid this time, which leaves the missing source as the cause.
    EXPECT_EQ(Run(Path("missing.vsh"), pixel, Path("s.hlsl"), &messages), 1);
    EXPECT_NE(messages.find("missing.vsh: cannot open"), std::string::npos) << messages;

    // Run passes four arguments, so the short command line goes to RunTool directly. Wrong usage
    // returns 2, which sets it apart from the 1 for refused input.
    const char* argv[] = {"shader_tool", vertex.c_str()};
    std::ostringstream err;
    EXPECT_EQ(shd::RunTool(2, argv, err), 2);
    EXPECT_NE(err.str().find("usage"), std::string::npos);
}

} // namespace
