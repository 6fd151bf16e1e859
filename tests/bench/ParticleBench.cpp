// The particle pass's cost per frame: 50 emitters with 10,000 live particles in all, updated and drawn (llvmpipe).
#include "BenchRenderer.h"
#include "core/DeviceManager.h"
#include "graphics/MPEmitter.h"
#include "graphics/MPManager.h"
#include "graphics/win32/directx9/DirectX9SceneManager.h"
#include "graphics/win32/directx9/MPDeviceWrap.h"
#include "particles/kit.h"
#include "particles/ptc_format.h"
#include "particles/ptc_text.h"
#include "d3d9/stats.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kSize = 256;
constexpr int kEmitters = 50;

// 200 particles each, born at once and living past the run, so the count stays at 10,000.
const char* kEffect = R"(
emitter cloud
    duration 600000
    fixedstep no
    layer
        intense yes
        max 200
        burst 200
        life 60000 60000
        area 0.8 0.8 0.8
        direction 0 1 0
        spread 180
        speed 0.01 0.05
        size 0.05 0.05
        colour 40ffc080 40ff8040
    end
end
)";

// Counts the particle groups drawn: a group's draw once copied the whole vertex buffer when it followed another.
class CountingParticles : public kel::MP_Device_WRAP {
public:
    using MP_Device_WRAP::MP_Device_WRAP;
    uint64_t groups = 0;

protected:
    void drawSegment(uint32_t segment, uint32_t quads) override
    {
        if (quads > 0)
            ++groups;
        MP_Device_WRAP::drawSegment(segment, quads);
    }
};

struct ParticleScene {
    kel::DeviceManager manager;
    std::unique_ptr<bench::BenchRenderer> renderer;
    std::unique_ptr<CountingParticles> particles;
    kel::Renderer* previousRenderer = nullptr;
    bool ok = false;

    ParticleScene()
    {
        if (!bench::OpenBenchRenderer(manager, renderer, "ParticleBench", kSize))
            return;
        previousRenderer = kel::DeviceManager::instance().renderer;
        kel::DeviceManager::instance().renderer = renderer.get();
        particles = std::make_unique<CountingParticles>(manager);
        particles->Create();

        pkit::PtcSource source;
        std::string error;
        std::vector<uint8_t> bytes;
        if (!pkit::CompilePtcText(kEffect, source, error) || !pkit::WritePtc(source.file, bytes, error))
            return;
        kel::MP_Manager& mp = kel::MP_Manager::instance();
        mp.Clear();
        mp.Initialize(1.0f, 0.1f);
        if (!mp.LoadAllEmitters(bytes.data(), bytes.size()))
            return;
        mp.RefreshAtlas();
        mp.StopAll();
        const int32_t prototype = mp.GetEmitterByName("cloud")->GetHandle();
        for (int i = 0; i < kEmitters; ++i) {
            kel::MP_Emitter* emitter = mp.GetEmitter(mp.DuplicateEmitter(prototype));
            emitter->SetState(kel::MP_Emitter::STATE_PLAYING);
            const float at[3] = {float(i % 10) * 0.2f - 0.9f, float(i / 10) * 0.35f - 0.8f, 0.5f};
            emitter->SetPosition(at);
        }
        // One whole tick of the fixed step gives birth to the bursts.
        mp.UpdateAll(20.0);
        int32_t live = 0;
        for (int32_t h = mp.GetFirstEmitter(); h; h = mp.GetNextEmitter(h))
            live += pkit::ParticleCount(h);
        ok = live == kEmitters * 200;
    }

    ~ParticleScene()
    {
        kel::MP_Manager::instance().Clear();
        pkit::Shutdown();
        particles.reset();
        kel::DeviceManager::instance().renderer = previousRenderer;
        bench::CloseBenchRenderer(manager, renderer);
    }

    int32_t frame()
    {
        IDirect3DDevice9* device = renderer->getDevice();
        device->BeginScene();
        renderer->clear();
        kel::MP_Manager& mp = kel::MP_Manager::instance();
        mp.UpdateAll(16.0);
        const int32_t drawn = mp.RenderAll();
        device->EndScene();
        // Reading a pixel back waits until the frame is drawn.
        uint8_t pixel[4];
        renderer->readBackBufferPixels(kSize / 2, kSize / 2, 1, 1, pixel);
        benchmark::DoNotOptimize(pixel);
        return drawn;
    }
};

void BM_ParticleFrame50Emitters10000Particles(benchmark::State& state)
{
    ParticleScene scene;
    if (!scene.ok) {
        state.SkipWithError("particle scene could not be made");
        return;
    }
    int32_t drawn = 0;
    scene.frame();
    const uint64_t bytesBefore = d3d9::BufferBytesUploaded();
    const uint64_t groupsBefore = scene.particles->groups;
    for (auto _ : state)
        drawn = scene.frame();
    const double frames = static_cast<double>(state.iterations());
    state.counters["particles"] = drawn;
    // Bytes of vertex and index buffers copied towards OpenGL in a frame, beside what copying the whole particle
    // buffer for each group cost (every group follows a draw of the buffer, this frame's or the last one's).
    state.counters["upload_bytes"] = static_cast<double>(d3d9::BufferBytesUploaded() - bytesBefore) / frames;
    const double groups = static_cast<double>(scene.particles->groups - groupsBefore) / frames;
    state.counters["whole_copy_bytes"] = groups * kel::MP_Device_WRAP::kVertexBufferBytes;
}
BENCHMARK(BM_ParticleFrame50Emitters10000Particles)->Unit(benchmark::kMillisecond);

} // namespace
