// Inside the particle kit: one emitter's run-time state, its random generator and its simulation step.
#pragma once

#include "particles/kit.h"
#include "particles/ptc_format.h"

#include <memory>
#include <string>
#include <vector>

namespace pkit {
namespace detail {

// PCG32: small, fast, and the same sequence on every platform for a given seed.
class Rng {
public:
    void seed(uint32_t seed);
    uint32_t next();
    float unit(); // [0, 1)
    float range(float a, float b) { return a + (b - a) * unit(); }
    float signedUnit() { return unit() * 2.0f - 1.0f; } // [-1, 1)

private:
    uint64_t state_ = 0;
    uint64_t inc_ = 1;
};

// A file as opened: the parsed data and, per folder, its children in file order.
// Folder 0 is the root; node i (a folder) is folder i + 1.
struct LoadedFile {
    PtcFile data;
    std::vector<std::vector<uint32_t>> children;
};

struct Particle {
    float p[3]; // world position in world mode, offset from the emitter when following it
    float v[3];
    float age, life; // ms
    float rot, spin; // radians, radians per second
    uint32_t frame; // start frame offset
};

struct LayerState {
    std::vector<Particle> particles;
    double emitCarry = 0; // fractional particles owed by the emission rate
    bool burstDone = false;
};

struct EmitterState {
    std::shared_ptr<const LoadedFile> file;
    uint32_t node = 0;
    const PtcEmitter* def = nullptr;
    const PtcImage* image = nullptr; // null when untextured

    Vec3 position{0, 0, 0};
    Vec3 pathStart{0, 0, 0}; // where the next update's births start from
    Quat direction{0, 0, 0, 1};
    Quat turnStart{0, 0, 0, 1};
    bool positionJump = false, directionJump = false, fixedStep = false, realTime = false;
    bool interrupt = false;
    int32_t moveMode = 0;
    float scale = 1.0f;

    double time = 0; // simulated time on the effect's timeline
    double pending = 0; // fixed step: elapsed time not yet simulated (below one tick)

    uint32_t seed = 1;
    Rng rng;
    std::vector<LayerState> layers;
    int32_t atlasId = 0; // 0: no atlas yet

    bool looping() const { return (def->flags & kEmitterLoop) != 0; }
    double tick() const { return 1000.0 / def->fps; }
    double intervalStart() const { return double(def->durationMs) * def->intervalStartPct / 100.0; }
    double intervalEnd() const { return double(def->durationMs) * def->intervalEndPct / 100.0; }
};

// Fresh state for an emitter of a file, as LoadEmitter gives it.
void InitEmitter(EmitterState& e, std::shared_ptr<const LoadedFile> file, uint32_t node);
// Removes the particles and rewinds the timeline (Stop); Restart also clears the interrupt and reseeds.
void Rewind(EmitterState& e);
void Restart(EmitterState& e);
// The effect's time as reported: simulated time plus the fixed step's remainder.
double ReportedTime(const EmitterState& e);
// One update; false when the emitter has ended.
bool Step(EmitterState& e, double stepMs);
// Switches between following the emitter (0) and staying in the world (1), keeping every particle's place.
void ChangeMoveMode(EmitterState& e, int32_t mode);
size_t LiveParticles(const EmitterState& e);

struct CameraAxes {
    float right[3] = {1, 0, 0};
    float up[3] = {0, 1, 0};
};
CameraAxes AxesFromView(const float view[16]);
void BuildVertex(const EmitterState& e, size_t layer, size_t index, const CameraAxes& axes, float globalSize,
    VertexRecord& out);

} // namespace detail
} // namespace pkit
