// libFuzzer target for the particle kit's .ptc reader and for the kit running whatever the reader accepts.
//
// Any input must give a clean answer; an accepted file must write back to the same bytes, what is kept
// of a damaged one must be a valid file, and either must survive loading, simulation and rendering in
// the kit.
//
// Build by hand with clang (the kit's sources need only the C++ standard library):
//   clang++ -std=c++17 -g -O1 -fsanitize=fuzzer,address,undefined -I platform \
//       tests/fuzz/ptc_fuzz.cpp platform/particles/*.cpp -o ptc_fuzz
//   ./ptc_fuzz -max_total_time=60 corpus/     (seed corpus/ with build/game/store/particles/default.ptc)
#include "particles/kit.h"
#include "particles/ptc_format.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

class NullDevice : public pkit::Device {
public:
    void DrawParticle(int32_t, const pkit::VertexRecord&) override {}
};

void LoadFolder(pkit::FileHandle f, std::vector<pkit::EmitterHandle>& out, int depth)
{
    pkit::FindRecord r;
    for (const char* name = pkit::FindFirst(f, &r); name; name = pkit::FindNext(f, &r)) {
        if (r.type != pkit::kFindFolder) {
            if (pkit::EmitterHandle e = pkit::LoadEmitter(f, name))
                out.push_back(e);
        } else if (depth < 64 && pkit::SetFolder(f, name) == pkit::kOk) {
            LoadFolder(f, out, depth + 1);
            pkit::SetFolder(f, "..");
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    pkit::PtcFile file;
    std::string error;
    const bool whole = pkit::ReadPtc(data, size, file, error);
    std::vector<uint8_t> again;
    if (whole && (!pkit::WritePtc(file, again, error) || again != std::vector<uint8_t>(data, data + size)))
        std::abort(); // an accepted file must be exactly what the writer makes of it
    // What is kept of a damaged file is itself a file the writer accepts.
    pkit::PtcFile kept;
    std::vector<std::string> dropped;
    if (pkit::ReadPtcSalvaging(data, size, kept, error, dropped) && !pkit::WritePtc(kept, again, error))
        std::abort();

    pkit::Shutdown();
    pkit::Setup();
    pkit::FileHandle f = pkit::OpenMemory(data, size);
    if (!f) {
        if (whole)
            std::abort();
        return 0;
    }
    if (whole != pkit::LastDropped().empty())
        std::abort(); // a whole file loses nothing; a damaged one that opens says what it lost
    std::vector<pkit::EmitterHandle> emitters;
    LoadFolder(f, emitters, 0);
    pkit::BuildAtlases(1024, 1024, int32_t(emitters.size()), emitters.data(), 1, 0.1f);
    NullDevice device;
    pkit::ApplyAtlasChanges(device);
    for (pkit::EmitterHandle e : emitters) {
        pkit::EmitterHandle dup = pkit::DuplicateEmitter(e);
        pkit::SetPosition(dup, {1, 2, 3});
        for (int i = 0; i < 3; ++i)
            pkit::Update(dup, 16.7);
        pkit::RenderEmitter(dup, device);
        pkit::UnloadEmitter(dup);
    }
    pkit::ApplyAtlasChanges(device);
    pkit::Shutdown();
    return 0;
}
