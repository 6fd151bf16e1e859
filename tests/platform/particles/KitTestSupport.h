// Shared helpers of the particle kit tests: fixtures from effect text, the game's effect file, a recording device.
#pragma once

#include "particles/kit.h"
#include "particles/ptc_format.h"
#include "particles/ptc_text.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace kit_test {

inline std::vector<uint8_t> Compile(const std::string& text)
{
    pkit::PtcSource src;
    std::string error;
    EXPECT_TRUE(pkit::CompilePtcText(text, src, error)) << error;
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(pkit::WritePtc(src.file, bytes, error)) << error;
    return bytes;
}

inline pkit::FileHandle OpenText(const std::string& text)
{
    std::vector<uint8_t> bytes = Compile(text);
    pkit::FileHandle f = pkit::OpenMemory(bytes.data(), bytes.size());
    EXPECT_NE(f, 0) << pkit::LastError();
    return f;
}

// Loads the named emitter from the root of a fixture text.
inline pkit::EmitterHandle LoadText(const std::string& text, const char* name)
{
    pkit::FileHandle f = OpenText(text);
    pkit::EmitterHandle e = pkit::LoadEmitter(f, name);
    EXPECT_NE(e, 0);
    return e;
}

inline std::string GameDir()
{
    const char* dir = std::getenv("VDR_GAME_DIR");
    return dir ? dir : "";
}

inline std::string DefaultPtc() { return GameDir() + "/store/particles/default.ptc"; }

// Everything a device is told, as one line per call, with the vertex records kept aside.
class RecordingDevice : public pkit::Device {
public:
    std::vector<std::string> calls;
    std::vector<pkit::VertexRecord> vertices;
    std::vector<pkit::AtlasChange> changes;
    std::vector<std::string> changeFiles;

    void BeginScene() override { calls.push_back("BeginScene"); }
    void EndScene() override { calls.push_back("EndScene"); }
    void BeginEmitter(int32_t atlas, pkit::EmitterHandle) override { calls.push_back("BeginEmitter " + std::to_string(atlas)); }
    void EndEmitter(int32_t atlas, pkit::EmitterHandle) override { calls.push_back("EndEmitter"); }
    void BeginGroup(int32_t) override { calls.push_back("BeginGroup"); }
    void SetIntense(int32_t, bool intense) override { calls.push_back(intense ? "SetIntense 1" : "SetIntense 0"); }
    void DrawParticle(int32_t, const pkit::VertexRecord& v) override
    {
        // Consecutive draws collapse into one "Draw n" line.
        vertices.push_back(v);
        if (!calls.empty() && calls.back().rfind("Draw ", 0) == 0)
            calls.back() = "Draw " + std::to_string(std::stoi(calls.back().substr(5)) + 1);
        else
            calls.push_back("Draw 1");
    }
    void EndGroup(int32_t) override { calls.push_back("EndGroup"); }
    void CreateAtlas(const pkit::AtlasChange& c) override { Keep(c); }
    void DeleteAtlas(const pkit::AtlasChange& c) override { Keep(c); }
    void LoadFrame(const pkit::AtlasChange& c) override { Keep(c); }
    void CleanRectangle(const pkit::AtlasChange& c) override { Keep(c); }

private:
    void Keep(const pkit::AtlasChange& c)
    {
        changes.push_back(c);
        changeFiles.push_back(c.file ? c.file : "(null)");
    }
};

// All vertex records of one emitter as raw bytes, for exact comparisons.
inline std::vector<uint8_t> VertexBytes(pkit::EmitterHandle e)
{
    RecordingDevice d;
    pkit::RenderEmitter(e, d);
    std::vector<uint8_t> out(d.vertices.size() * sizeof(pkit::VertexRecord));
    if (!out.empty())
        std::memcpy(out.data(), d.vertices.data(), out.size());
    return out;
}

inline void GiveAtlas(pkit::EmitterHandle e)
{
    pkit::Setup();
    pkit::BuildAtlases(1024, 1024, 1, &e, 1, 0.1f);
}

// Centre of a particle's quad.
inline pkit::Vec3 Centre(const pkit::VertexRecord& v)
{
    pkit::Vec3 c{0, 0, 0};
    for (const auto& k : v.corner) {
        c.x += k.x / 4;
        c.y += k.y / 4;
        c.z += k.z / 4;
    }
    return c;
}

class KitTest : public ::testing::Test {
protected:
    void SetUp() override { pkit::Shutdown(); }
    void TearDown() override { pkit::Shutdown(); }
};

} // namespace kit_test
