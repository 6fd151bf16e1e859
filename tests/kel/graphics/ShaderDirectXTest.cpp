// Tests of the shader file reader, its constant table and setters, the program cache, code handed to the device and
// the tool's output.
#include "DrawingSupport.h"
#include "LogCapture.h"
#include "graphics/win32/directx9/ShaderDirectX.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using kel::ShaderDirectX;

// The four integers stand in the order they take in the file. The name's length is not a field
// here: file() takes it from name, so a case that needs a wrong length has to patch the finished
// bytes.
struct Record {
    int32_t stage, reserved, registers, start;
    std::string name;
};

// Writes the low byte first whatever the host's byte order. The cast to unsigned gives negative
// values their two's-complement bytes, so -1 becomes ff ff ff ff and 210 becomes d2 00 00 00.
void put(std::string& out, int32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>((static_cast<uint32_t>(v) >> (8 * i)) & 0xff));
}

// Lays out a record count, the records, the code size and the code. A record takes 20 bytes before
// its name, so in a file with one record the name length is at offset 20 and the name at 24; with
// no records the code size is at offset 4. The malformed cases cut and patch at these offsets. The
// default code is 8 bytes, two whole tokens.
std::string file(const std::vector<Record>& records, const std::string& code = std::string(8, '\x01'))
{
    std::string out;
    put(out, static_cast<int32_t>(records.size()));
    for (const Record& r : records) {
        put(out, r.stage);
        put(out, r.reserved);
        put(out, r.registers);
        put(out, r.start);
        put(out, static_cast<int32_t>(r.name.size()));
        out += r.name;
    }
    put(out, static_cast<int32_t>(code.size()));
    return out + code;
}

// Parsing needs no device, so the callers build their programs on a null one. The refusal test
// matches its log line against the name given here, so the two must change together.
bool parse(ShaderDirectX& program, const std::string& bytes, std::vector<uint8_t>& code)
{
    return program.parseShaderBinary(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), "test.psb", code);
}

TEST(ShaderFile, FirstRecordOfANameWinsAcrossBothFilesWithItsRegisters)
{
    ShaderDirectX program(nullptr);
    std::vector<uint8_t> code;
    // The second record has the same name and stage but 1 register at 9; the checks below expect 2
    // registers at 3, so a later duplicate neither replaces nor widens the first.
    ASSERT_TRUE(parse(program, file({{0, 7, 2, 3, "shared"}, {0, 0, 1, 9, "shared"}, {0, 0, 1, 0, "diffuse"}}), code));
    EXPECT_EQ(code.size(), 8u);
    ASSERT_TRUE(parse(program, file({{1, 0, 4, 0, "shared"}, {1, 0, 210, 12, "bones"}}), code));
    // Five records were read but only shared, diffuse and bones remain: the second file adds to
    // the table of the first instead of starting a new one.
    EXPECT_EQ(program.constants().size(), 3u);
    const kel::ShaderConstant* shared = program.findConstant("shared");
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(shared->stage, 0);
    EXPECT_EQ(shared->registerCount, 2u);
    EXPECT_EQ(shared->startRegister, 3u);
    EXPECT_EQ(shared->reserved, 7);
    // Each register holds four floats, so 2 registers give 8 values and the 210 of bones give 840,
    // all zero until a setter writes them.
    EXPECT_EQ(shared->values, std::vector<float>(8, 0.0f));
    const kel::ShaderConstant* bones = program.findConstant("bones");
    ASSERT_NE(bones, nullptr);
    EXPECT_EQ(bones->stage, 1);
    EXPECT_EQ(bones->registerCount, 210u);
    EXPECT_EQ(bones->values.size(), 840u);
    // A name with a zero byte is the constant of its bytes before the zero.
    ASSERT_TRUE(parse(program, file({{0, 0, 1, 1, std::string("zed\0junk", 8)}}), code));
    // The record's name is 8 bytes long in the file, which is why the string is built with an
    // explicit length; the lookup by the plain C string must still find it.
    EXPECT_NE(program.findConstant("zed"), nullptr);
    EXPECT_EQ(program.findConstant("zed")->name, "zed");
}

TEST(ShaderFile, MalformedFilesAreRefusedWithALogLineAndAddNothing)
{
    // This file is 37 bytes: the name is byte 24, the code size starts at 25 and the code at 29.
    // Cutting at 24 therefore loses the name, and cutting at 25 keeps it but loses the code size.
    std::string good = file({{0, 0, 1, 0, "a"}});
    std::string longName = file({{0, 0, 1, 0, "abc"}});
    longName[20] = 100; // nameLength far past the end
    std::string negativeName = file({{0, 0, 1, 0, "abc"}});
    put(negativeName, 0);
    negativeName.replace(20, 4, std::string("\xff\xff\xff\xff", 4));
    std::string badCode = file({}, "");
    badCode.replace(4, 4, std::string("\x00\x01\x00\x00", 4)); // 256 bytes of code, none present
    // Each case breaks one rule. The negative code size is -4, a multiple of four, so a test for
    // whole tokens alone would let it through. The register range counts start plus length: 100 +
    // 200 = 300 is refused, while bones above, at 12 + 210 = 222, is accepted.
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"cut in the count", good.substr(0, 3)},
        {"cut in a record", good.substr(0, 14)},
        {"cut in the name", good.substr(0, 24)},
        {"no code size", good.substr(0, 25)},
        {"code cut short", good.substr(0, good.size() - 1)},
        {"name past the end", longName},
        {"negative name length", negativeName},
        {"code size past the end", badCode},
        {"negative code size", file({}, "") .replace(4, 4, std::string("\xfc\xff\xff\xff", 4))},
        {"code not whole tokens", file({}, "abc")},
        {"negative registers", file({{0, 0, -1, 0, "a"}})},
        {"registers past the file", file({{0, 0, 200, 100, "a"}})},
        {"huge register count", file({{0, 0, 0x7fffffff, 0, "a"}})},
        {"huge count", std::string("\xff\xff\xff\x7f", 4)},
    };
    // A new program and a new log for each case keep one refusal from hiding another. The table
    // must stay empty even where a complete record comes before the broken part, as in the file
    // whose code is cut short.
    for (const Case& c : cases) {
        ShaderDirectX program(nullptr);
        std::vector<uint8_t> code(3, 9);
        testing_support::LogCapture log;
        EXPECT_FALSE(parse(program, c.bytes, code)) << c.what;
        EXPECT_TRUE(program.constants().empty()) << c.what;
        EXPECT_EQ(log.count("shader file test.psb refused"), 1) << c.what;
    }
    ShaderDirectX program(nullptr);
    std::vector<uint8_t> code;
    EXPECT_TRUE(parse(program, file({{0, 0, 0, 0, ""}}, ""), code)); // empty names and code are well formed
    EXPECT_TRUE(parse(program, std::string("\xff\xff\xff\xff\x00\x00\x00\x00", 8), code)); // negative count: none
}

TEST(ShaderFile, SettersWriteTheirComponentsAndKeepTheRestBoundedByTheRegisters)
{
    ShaderDirectX program(nullptr);
    std::vector<uint8_t> code;
    ASSERT_TRUE(parse(program, file({{0, 0, 2, 0, "two"}, {1, 0, 4, 4, "m"}, {0, 0, 1, 5, "tex"}}), code));
    const float a[4] = {1, 2, 3, 4};
    program.setFloat4("two", a);
    const float b[3] = {7, 8, 9};
    program.setFloat3("two", b);
    EXPECT_EQ(program.findConstant("two")->values, (std::vector<float>{7, 8, 9, 4, 0, 0, 0, 0}));
    const float many[6] = {1, 2, 3, 4, 5, 6};
    // Each element goes to the first component of its own register, so 1 and 2 land at values 0
    // and 4 and the other components keep what they had. Elements 3 to 6 have no register and are
    // dropped.
    program.setFloatArray("two", many, 6); // two registers take two elements
    EXPECT_EQ(program.findConstant("two")->values, (std::vector<float>{1, 8, 9, 4, 2, 0, 0, 0}));
    // Pairs fill the first two components of a register: (1, 2) and (3, 4) fit, and the third pair
    // is dropped.
    program.setFloat2Array("two", many, 3);
    EXPECT_EQ(program.findConstant("two")->values, (std::vector<float>{1, 2, 9, 4, 3, 4, 0, 0}));
    float matrix[16];
    for (int i = 0; i < 16; ++i)
        matrix[i] = static_cast<float>(i);
    // The source is read as nine packed floats, three to a register. Source value 3 therefore
    // starts the second register, at index 4, and the fourth component at index 3 stays zero.
    program.setMatrix3("m", matrix);
    EXPECT_EQ(program.findConstant("m")->values[4], 3.0f);
    EXPECT_EQ(program.findConstant("m")->values[3], 0.0f);
    program.setMatrix4("m", matrix);
    EXPECT_EQ(program.findConstant("m")->values, std::vector<float>(matrix, matrix + 16));
    program.setFloat("unknown", 1.0f); // silent
    // A texture is set by name and the result is its start register, or -1 for an unknown name.
    // The register is returned even when the texture is null.
    EXPECT_EQ(program.setTexture("unknown", nullptr), -1);
    EXPECT_EQ(program.setTexture("tex", nullptr), 5);
}

TEST(ShaderFile, DefinesKeepOrderAndRemoveTheFirstOfAName)
{
    ShaderDirectX program(nullptr);
    EXPECT_TRUE(program.addDefine("A", nullptr));
    EXPECT_TRUE(program.addDefine("B", "2"));
    EXPECT_TRUE(program.addDefine("A", "3"));
    // Only the first A goes, so the later A with value 3 stays behind B.
    EXPECT_TRUE(program.removeDefine("A"));
    EXPECT_FALSE(program.removeDefine("C"));
    ASSERT_EQ(program.defines().size(), 2u);
    EXPECT_EQ(program.defines()[0], (std::pair<std::string, std::string>("B", "2")));
    EXPECT_EQ(program.defines()[1], (std::pair<std::string, std::string>("A", "3")));
    // Both extensions are dropped, not just the last one, before the new one is added.
    EXPECT_EQ(ShaderDirectX::shaderFileName("store/shaders/x.hlsl.bak", ".vsb"), "store/shaders/x.vsb");
}

// Records each program the cache asks for, so its size tells how often the factory ran. The test
// owns these objects and deletes them itself.
std::vector<ShaderDirectX*> g_made;
ShaderDirectX* makeProgram(void*)
{
    g_made.push_back(new ShaderDirectX(nullptr));
    return g_made.back();
}

TEST(ShaderCache, AFailedProgramIsCachedAsNoProgram)
{
    std::string folder = testing_support::MakeTempFolder("shader_cache");
    std::string name = folder + "/broken.hlsl";
    std::FILE* f = std::fopen((folder + "/broken.psb").c_str(), "wb");
    // Ten bytes end inside the second field of the first record.
    std::string truncated = file({{0, 0, 1, 0, "a"}}).substr(0, 10);
    std::fwrite(truncated.data(), 1, truncated.size(), f);
    std::fclose(f);
    {
        testing_support::LogCapture log;
        EXPECT_EQ(ShaderDirectX::loadProgram(name.c_str(), &makeProgram, nullptr), nullptr);
        EXPECT_EQ(log.count("Compiling of main_ps failed:\n"), 1);
        EXPECT_EQ(ShaderDirectX::loadProgram(name.c_str(), &makeProgram, nullptr), nullptr);
        EXPECT_EQ(g_made.size(), 1u); // the files are not read again
        // The two lookups differ on purpose: loadProgram gives null for a failed program, while
        // cachedProgram gives the object that remembers the failure.
        EXPECT_EQ(ShaderDirectX::cachedProgram(name.c_str()), g_made[0]);
    }
    {
        // A missing file has no code, so its shader cannot be made.
        testing_support::LogCapture log;
        std::string missing = folder + "/missing.hlsl";
        EXPECT_EQ(ShaderDirectX::loadProgram(missing.c_str(), &makeProgram, nullptr), nullptr);
        EXPECT_EQ(log.count("Could not create a pixel shader object."), 1);
    }
    // A program that is deleted leaves the cache.
    for (ShaderDirectX* program : g_made)
        delete program;
    g_made.clear();
    EXPECT_EQ(ShaderDirectX::cachedProgram(name.c_str()), nullptr);
}

// Code as tokens, little-endian, for a file's code block.
std::string Tokens(const std::vector<uint32_t>& tokens)
{
    std::string out;
    for (uint32_t t : tokens)
        put(out, static_cast<int32_t>(t));
    return out;
}

class ShaderCodeTest : public renderer_test::DrawingFixture {};

// The device walks code to its end token: code that has none inside the file is refused before it is handed
// over, so nothing past the file is read (first case: a fuzzed shader file, whose comment ran past its end).
TEST_F(ShaderCodeTest, CodeWithoutAnEndTokenInsideTheFileIsRefused)
{
    start(32, 32);
    ASSERT_FALSE(HasFatalFailure());
    const std::string folder = testing_support::MakeTempFolder("shader_code");
    struct Case {
        const char* what;
        bool pixel;
        std::vector<uint32_t> code;
        bool refused;
    };
    // In the first case the comment token claims 0x40 = 64 tokens but one follows, so the end
    // token counts as comment text. In the second the instruction claims 15 operands and has one.
    // Shader model 1 instructions carry no length, so there the walk has to go token by token.
    const Case cases[] = {
        {"a comment running past the end", false, {0xFFFE0200, 0x0040FFFE, 0x0000FFFF}, true},
        {"an instruction running past the end", true, {0xFFFF0200, 0x0F000001, 0x0000FFFF}, true},
        {"no end token", true, {0xFFFF0200, 0x00000000}, true},
        {"shader model 1 without an end token", false, {0xFFFE0101, 0x80000000, 0x80000001}, true},
        {"a whole program", true, {0xFFFF0200, 0x0000FFFF}, false},
    };
    for (const Case& c : cases) {
        const std::string name = folder + "/code.hlsl";
        const std::string path = folder + (c.pixel ? "/code.psb" : "/code.vsb");
        std::FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        const std::string bytes = file({}, Tokens(c.code));
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
        testing_support::LogCapture log;
        // The program loads directly and not through the cache, since the cases reuse one name and
        // would otherwise meet an earlier result.
        ShaderDirectX program(device);
        if (c.pixel)
            program.loadPixelShader(name.c_str(), 0, "main_ps");
        else
            program.loadVertexShader(name.c_str(), 0, "main_vs");
        const bool made = c.pixel ? program.pixelShader() != nullptr : program.vertexShader() != nullptr;
        // For the accepted case only the absence of the refusal line is checked, not whether the
        // device made a shader from two tokens.
        if (c.refused) {
            EXPECT_FALSE(made) << c.what;
        }
        EXPECT_EQ(log.count("ShaderDirectX: shader file " + path + " refused: its code has no end token\n"),
                  c.refused ? 1 : 0)
            << c.what << "\n" << log.text();
    }
}

// Needs the game folder with its built shader files; without the environment variable the test
// fails instead of being skipped.
TEST(ShaderTool, ItsFilesReadBackThroughTheEngineReader)
{
    const char* game = std::getenv("VDR_GAME_DIR");
    ASSERT_NE(game, nullptr);
    ShaderDirectX program(nullptr);
    program.setName((std::string(game) + "/store/shaders/mesh.hlsl").c_str());
    std::vector<uint8_t> pixel, vertex;
    ASSERT_TRUE(program.readShaderBinary(".psb", pixel));
    ASSERT_TRUE(program.readShaderBinary(".vsb", vertex));
    ASSERT_GE(pixel.size(), 8u);
    ASSERT_GE(vertex.size(), 8u);
    // The first token is put together low byte first. Its top bit is set, so the sum is a negative
    // int and the expected value is cast to match.
    EXPECT_EQ(pixel[3] << 24 | pixel[2] << 16 | pixel[1] << 8 | pixel[0], static_cast<int>(0xFFFF0200));
    EXPECT_EQ(vertex[3] << 24 | vertex[2] << 16 | vertex[1] << 8 | vertex[0], static_cast<int>(0xFFFE0200));
    for (const char* name : {"mWorld", "mView", "mProjection"}) {
        const kel::ShaderConstant* constant = program.findConstant(name);
        ASSERT_NE(constant, nullptr) << name;
        // The pixel file was read first and the first record of a name wins, so stage 1 also shows
        // that the pixel file does not declare these matrices.
        EXPECT_EQ(constant->stage, 1) << name;
        EXPECT_EQ(constant->registerCount, 4u) << name;
    }
    EXPECT_NE(program.findConstant("highlight"), nullptr);
}

} // namespace
