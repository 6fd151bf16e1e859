// Our shaders in content/shaders: the constants the materials and meshes set, and the built store/shaders files.
#include "ShaderReader.h"

#include "shader_file.h"
#include "tool.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

using namespace shader_test;
namespace fs = std::filesystem;

namespace {

// Builds each shader pair in kPrograms from the sources and compares its constants, in order, with
// tables of the registers the engine sets. The byte code must also pass the tool's check for GLSL.
// A second test encodes the same pairs again and compares them with the files already in the game
// folder, so a store built from older sources fails; it is skipped when VDR_GAME_DIR is not set.
// Without VDR_SOURCE_DIR, the sources are looked for under the current folder.
std::string SourceDir()
{
    const char* dir = std::getenv("VDR_SOURCE_DIR");
    return std::string(dir ? dir : ".") + "/content/shaders/";
}

// A constant takes registers start to start + count - 1 of its set: mView, with start 4 and count
// 4, covers c4 to c7.
struct Want {
    const char* name;
    shd::RegisterSet set;
    uint32_t start;
    uint32_t count;
};

// The name is both the label in failure messages and the file stem in the store. Pixel constants
// are not listed here because both programs share mesh.psh.
struct Program {
    const char* name;
    const char* vertex;
    const char* pixel;
    std::vector<Want> vertexConstants;
};

// The order counts, as ExpectConstants compares by index. Both lightsPosition and diffuse start at
// 0 without clashing, because float registers and samplers are numbered apart.
const std::vector<Want> kPixelConstants = {
    {"lightsPosition", shd::RegisterSet::Float4, 0, 1}, {"lightsDiffuse", shd::RegisterSet::Float4, 1, 1},
    {"lightsSpecular", shd::RegisterSet::Float4, 2, 1}, {"viewDirection", shd::RegisterSet::Float4, 3, 1},
    {"highlight", shd::RegisterSet::Float4, 4, 1},      {"diffuse", shd::RegisterSet::Sampler, 0, 1},
};

const std::vector<Want> kTransforms = {
    {"mWorld", shd::RegisterSet::Float4, 0, 4},
    {"mView", shd::RegisterSet::Float4, 4, 4},
    {"mProjection", shd::RegisterSet::Float4, 8, 4},
};

std::vector<Want> Skinned()
{
    std::vector<Want> v = kTransforms;
    // The three matrices fill c0 to c11, so the bones start at c12 and end at c221, within the 256
    // float registers of vs_2_0.
    v.push_back({"bones", shd::RegisterSet::Float4, 12, 210}); // 30 joints x 7 floats, one per register
    return v;
}

// Must stay below kTransforms: objects in one source file are initialised from top to bottom, and
// both entries copy that vector.
const Program kPrograms[] = {
    {"mesh", "mesh.vsh", "mesh.psh", kTransforms},
    {"mesh_skinned", "mesh_skinned.vsh", "mesh.psh", Skinned()},
};

void ExpectConstants(const shd::Shader& shader, const std::vector<Want>& wanted, const char* program)
{
    // Guards the indexing below. A failed ASSERT leaves only this helper, so the calling test goes
    // on to its next check.
    ASSERT_EQ(shader.constants.size(), wanted.size()) << program;
    for (size_t i = 0; i < wanted.size(); ++i) {
        const shd::Constant& c = shader.constants[i];
        EXPECT_EQ(c.name, wanted[i].name) << program;
        EXPECT_EQ(c.set, wanted[i].set) << program << " " << c.name;
        EXPECT_EQ(c.start, wanted[i].start) << program << " " << c.name;
        EXPECT_EQ(c.count, wanted[i].count) << program << " " << c.name;
    }
}

TEST(ShaderContent, PairsAssembleWithTheConstantsTheEngineSets)
{
    for (const Program& p : kPrograms) {
        shd::Pair pair;
        // The pair is declared outside the macro because the assignment runs in the macro's own
        // block, and the checks below still need the result.
        ASSERT_NO_THROW(pair = shd::BuildPair(SourceDir() + p.vertex, SourceDir() + p.pixel)) << p.name;
        ExpectConstants(pair.vertex, p.vertexConstants, p.name);
        ExpectConstants(pair.pixel, kPixelConstants, p.name);
        EXPECT_EQ(shd::CheckByteCode(pair.vertex.code, "glsl"), "") << p.name;
        EXPECT_EQ(shd::CheckByteCode(pair.pixel.code, "glsl"), "") << p.name;
    }
}

TEST(ShaderContent, BuiltStoreFilesMatchTheSources)
{
    const char* game = std::getenv("VDR_GAME_DIR");
    if (!game)
        GTEST_SKIP() << "VDR_GAME_DIR is not set";
    for (const Program& p : kPrograms) {
        const std::string stem = std::string(game) + "/store/shaders/" + p.name;
        ASSERT_TRUE(fs::exists(stem + ".hlsl")) << stem;
        const shd::Pair pair = shd::BuildPair(SourceDir() + p.vertex, SourceDir() + p.pixel);
        const std::string vsb = ReadBytes(stem + ".vsb"), psb = ReadBytes(stem + ".psb");
        EXPECT_EQ(vsb, shd::EncodeShaderFile(pair.vertex)) << stem;
        EXPECT_EQ(psb, shd::EncodeShaderFile(pair.pixel)) << stem;
        // Equal bytes only show that the store matches the encoder; the separate reader checks
        // that the layout itself adds up.
        EXPECT_TRUE(ParseShaderFile(vsb).ok);
        EXPECT_TRUE(ParseShaderFile(psb).ok);
    }
}

} // namespace
