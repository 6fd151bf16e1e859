// The particle kit's simulation: emission, exact constant-acceleration motion, looping timelines, quads.
#include "particles/simulation.h"

#include <algorithm>
#include <cmath>

namespace pkit {
namespace detail {

namespace {

// Runs particle emitters and turns live particles into camera-facing quads. InitEmitter binds a
// state to an emitter node of a loaded file and must come before the rest. Step then cuts elapsed
// time into advances, and each advance moves the old particles, removes the expired ones and gives
// birth to new ones at their exact moments along the timeline. BuildVertex reads the result
// without changing it. Randomness comes from the emitter's own generator, so the order of draws is
// part of an effect's look.
constexpr float kTwoPi = 6.28318530718f;

// Moves x on by a fixed step and returns a mixed copy of it, so successive calls on the same x
// give different values.
uint64_t SplitMix(uint64_t& x)
{
    uint64_t z = (x += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

Quat Normalised(Quat q)
{
    float n = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    // Written as a negated comparison so that a NaN length also falls back to the identity
    // rotation.
    if (!(n > 1e-12f))
        return {0, 0, 0, 1};
    return {q.x / n, q.y / n, q.z / n, q.w / n};
}

// Normalised linear blend along the shorter arc; close enough to a slerp for one update's turn.
Quat Blend(Quat a, Quat b, float t)
{
    float dot = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    // q and -q are the same rotation. Flipping b when the dot product is negative keeps the blend
    // from turning the long way round.
    if (dot < 0)
        b = {-b.x, -b.y, -b.z, -b.w};
    return Normalised({a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t});
}

// Rotates a vector without building a matrix; cx, cy and cz hold q x v. The formula holds only for
// a unit quaternion.
void Rotate(const Quat& q, const float in[3], float out[3])
{
    // v' = v + 2w (q x v) + 2 q x (q x v)
    float cx = q.y * in[2] - q.z * in[1];
    float cy = q.z * in[0] - q.x * in[2];
    float cz = q.x * in[1] - q.y * in[0];
    float ddx = q.y * cz - q.z * cy;
    float ddy = q.z * cx - q.x * cz;
    float ddz = q.x * cy - q.y * cx;
    out[0] = in[0] + 2 * (q.w * cx + ddx);
    out[1] = in[1] + 2 * (q.w * cy + ddy);
    out[2] = in[2] + 2 * (q.w * cz + ddz);
}

// Position is updated from the old velocity before velocity changes, which makes the result
// independent of how time is cut, rounding aside. From rest with gravity -10, one second moves -5;
// two half seconds move -1.25 and -3.75, the same total.
void Move(Particle& p, double ms, const float gravity[3], float scale)
{
    float s = float(ms / 1000.0);
    for (int i = 0; i < 3; ++i) {
        float g = gravity[i] * scale;
        p.p[i] += p.v[i] * s + 0.5f * g * s * s;
        p.v[i] += g * s;
    }
    p.rot += p.spin * s;
    p.age += float(ms);
}

// Creates one particle of layer li that was born ageMs before the end of the current advance.
// pathT, from 0 to 1, says how far along the emitter's movement the birth happened.
void Birth(EmitterState& e, size_t li, double ageMs, float pathT)
{
    const PtcLayer& L = e.def->layers[li];
    LayerState& ls = e.layers[li];
    Rng& r = e.rng;
    // Every birth draws the same randoms, so one refused birth never shifts the others' values.
    float life = r.range(L.lifeMinMs, L.lifeMaxMs);
    float local[3];
    for (int i = 0; i < 3; ++i)
        local[i] = L.offset[i] + L.area[i] * r.signedUnit();
    // Drawing the cosine evenly between cos(spread) and 1 spreads directions evenly over the
    // cone's cap; drawing the angle evenly would crowd them at the axis. A spread of 0 gives cosT
    // = 1, the axis itself.
    float cosT = 1.0f - r.unit() * (1.0f - std::cos(L.spread));
    float sinT = std::sqrt(std::max(0.0f, 1.0f - cosT * cosT));
    float phi = r.unit() * kTwoPi;
    float speed = r.range(L.speedMin, L.speedMax);
    float rot = r.unit() * kTwoPi;
    float spin = r.range(L.spinMin, L.spinMax);
    uint32_t frameDraw = r.next();
    // Refuses a birth when the layer is full or when the particle would already be dead by the end
    // of this advance.
    if (ls.particles.size() >= L.maxParticles || ageMs >= life)
        return;

    float d[3] = {L.direction[0], L.direction[1], L.direction[2]};
    // Relies on the format's rule that a direction is not zero; the division has no guard of its
    // own.
    float dl = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    for (float& c : d)
        c /= dl;
    // The helper axis must not be nearly parallel to d, or the cross product below would vanish. X
    // serves unless d lies close to it, then Y. The result is two unit vectors, t1 and t2, square
    // to d.
    float a[3] = {1, 0, 0};
    if (std::fabs(d[0]) > 0.9f)
        a[0] = 0, a[1] = 1;
    float t1[3] = {d[1] * a[2] - d[2] * a[1], d[2] * a[0] - d[0] * a[2], d[0] * a[1] - d[1] * a[0]};
    float tl = std::sqrt(t1[0] * t1[0] + t1[1] * t1[1] + t1[2] * t1[2]);
    for (float& c : t1)
        c /= tl;
    float t2[3] = {d[1] * t1[2] - d[2] * t1[1], d[2] * t1[0] - d[0] * t1[2], d[0] * t1[1] - d[1] * t1[0]};
    float cp = std::cos(phi) * sinT, sp = std::sin(phi) * sinT;
    float dir[3];
    for (int i = 0; i < 3; ++i)
        dir[i] = d[i] * cosT + t1[i] * cp + t2[i] * sp;

    Quat q = e.directionJump ? e.direction : Blend(e.turnStart, e.direction, pathT);
    float off[3], vel[3];
    Rotate(q, local, off);
    Rotate(q, dir, vel);

    Particle p;
    float base[3] = {0, 0, 0};
    // In mode 1 a particle is stored in world space, so it starts where the emitter was at its
    // birth: moving from x 0 to 10 with pathT 0.25 gives 2.5. Otherwise the base stays 0 and
    // BuildVertex adds the emitter position.
    if (e.moveMode == 1) {
        base[0] = e.pathStart.x + (e.position.x - e.pathStart.x) * pathT;
        base[1] = e.pathStart.y + (e.position.y - e.pathStart.y) * pathT;
        base[2] = e.pathStart.z + (e.position.z - e.pathStart.z) * pathT;
    }
    for (int i = 0; i < 3; ++i) {
        p.p[i] = base[i] + off[i] * e.scale;
        p.v[i] = vel[i] * speed * e.scale;
    }
    p.age = 0;
    p.life = life;
    p.rot = (L.flags & kLayerRandomAngle) ? rot : 0.0f;
    p.spin = spin;
    p.frame = (L.flags & kLayerRandomFrame) && L.frameCount ? frameDraw % L.frameCount : 0;
    // Carries the newborn on to the end of the advance, so births within one long step are spread
    // along their paths and do not sit in a clump.
    Move(p, ageMs, L.gravity, e.scale);
    // Room for the layer's whole limit (up to a bound) at the first birth, so a running effect stops allocating
    // once its first particles are born rather than each time its count passes a doubling.
    const size_t room = std::min<size_t>(L.maxParticles, 1024);
    if (ls.particles.capacity() < room)
        ls.particles.reserve(room);
    ls.particles.push_back(p);
}

// Births of every layer while the timeline runs from t0 for seg ms. `local` is where that stretch
// starts inside this advance of `dt` ms, which itself starts `before` ms into an update of `span` ms.
void Emit(EmitterState& e, double t0, double seg, double local, double dt, double before, double span)
{
    const double t1 = t0 + seg;
    const double limit = e.looping() ? e.intervalEnd() : double(e.def->durationMs);
    for (size_t li = 0; li < e.layers.size(); ++li) {
        const PtcLayer& L = e.def->layers[li];
        LayerState& ls = e.layers[li];
        const double ws = L.emitStartMs;
        const double we = std::min<double>(L.emitEndMs, limit);
        auto birthAt = [&](double tb) {
            double at = local + (tb - t0); // ms into this advance
            float pathT = span > 0 ? float(std::min(1.0, (before + at) / span)) : 1.0f;
            Birth(e, li, std::max(0.0, dt - at), pathT);
        };
        // The half-open test gives a burst lying on a boundary to just one stretch, and burstDone
        // holds it to one per pass of the timeline.
        if (!ls.burstDone && ws >= t0 && ws < t1 && ws <= we) {
            ls.burstDone = true;
            for (uint32_t k = 0; k < L.burst; ++k)
                birthAt(ws);
        }
        double from = std::max(t0, ws), to = std::min(t1, we);
        if (L.rate <= 0 || to <= from)
            continue;
        double carryBefore = ls.emitCarry;
        // At 100 per second a 16 ms stretch owes 1.6: one birth at 10 ms, carry 0.6. The next owes
        // 2.2: births 4 and 14 ms in, which is 20 and 30 ms overall, so the spacing stays even
        // across stretches.
        double owed = carryBefore + L.rate * (to - from) / 1000.0;
        // Cap the births of one stretch: beyond the layer limit they would be refused anyway.
        double n = std::min<double>(std::floor(owed), L.maxParticles);
        // Only the fraction is carried over. Births cut off by the cap are dropped, so no backlog
        // builds up.
        ls.emitCarry = owed - std::floor(owed);
        double every = 1000.0 / L.rate;
        for (uint32_t k = 0; k < uint32_t(n); ++k)
            birthAt(std::min(to, from + (k + 1 - carryBefore) * every));
    }
}

// Goes back to the interval start, not to 0, so the part before it plays once. Bursts are armed
// again, while emitCarry is kept and continuous emission runs evenly across the seam.
void WrapToLoopStart(EmitterState& e)
{
    e.time = e.intervalStart();
    for (LayerState& ls : e.layers)
        ls.burstDone = false;
}

// The timeline alone, for the part of a long step that no live particle could survive.
void SkipTime(EmitterState& e, double ms)
{
    e.time += ms;
    if (e.looping() && e.time >= e.intervalEnd()) {
        double len = e.intervalEnd() - e.intervalStart();
        // With an interval from 200 to 1000, time 900 and 2000 ms to skip, the overshoot is 1900;
        // fmod by 800 leaves 300 and the time becomes 500. The interval must be longer than 0.
        double over = std::fmod(e.time - e.intervalEnd(), len);
        WrapToLoopStart(e);
        e.time += over;
    }
}

// Moves the existing particles before any birth, because Birth already brings newborns to the end
// of the advance and they would otherwise move twice.
void Advance(EmitterState& e, double dt, double before, double span)
{
    for (size_t li = 0; li < e.layers.size(); ++li) {
        const PtcLayer& L = e.def->layers[li];
        auto& ps = e.layers[li].particles;
        for (Particle& p : ps)
            Move(p, dt, L.gravity, e.scale);
        ps.erase(std::remove_if(ps.begin(), ps.end(), [](const Particle& p) { return p.age >= p.life; }), ps.end());
    }
    double local = 0, remaining = dt;
    // Cuts dt at each loop end. With the end at 1000, time 995 and dt 16, a 5 ms stretch runs, the
    // timeline wraps, and the other 11 ms run from the interval start.
    while (remaining > 0) {
        if (e.looping() && e.time >= e.intervalEnd()) {
            WrapToLoopStart(e);
            continue;
        }
        double seg = remaining;
        bool reachesEnd = false;
        if (e.looping() && e.intervalEnd() - e.time <= seg) {
            seg = e.intervalEnd() - e.time;
            reachesEnd = true;
        }
        // An interrupted emitter gives no births, but its timeline and its live particles go on.
        if (!e.interrupt)
            Emit(e, e.time, seg, local, dt, before, span);
        // Landing exactly on the loop end guarantees progress even for a step that rounding would absorb.
        e.time = reachesEnd ? e.intervalEnd() : e.time + seg;
        local += seg;
        remaining = reachesEnd ? remaining - seg : 0;
    }
    // Wraps a landing on the end at once, so a looping emitter does not leave here with its time
    // at or past the interval end.
    if (e.looping() && e.time >= e.intervalEnd())
        WrapToLoopStart(e);
}

void ClearParticles(EmitterState& e)
{
    for (LayerState& ls : e.layers)
        ls.particles.clear();
}

// Upper bound on any particle's life, 0 without layers. Step uses it to decide how much of a long
// gap needs simulating.
double LongestLife(const EmitterState& e)
{
    double m = 0;
    for (const PtcLayer& L : e.def->layers)
        m = std::max<double>(m, L.lifeMaxMs);
    return m;
}

float Lerp3(const float v[3], float t)
{
    if (t < 0.5f)
        return v[0] + (v[1] - v[0]) * (t * 2.0f);
    return v[1] + (v[2] - v[1]) * ((t - 0.5f) * 2.0f);
}

// Blends each 8-bit channel separately and rounds to nearest: halfway from 00 to FF is 127.5,
// stored as 80.
uint32_t LerpColour(uint32_t a, uint32_t b, float t)
{
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        float ca = float((a >> shift) & 0xFF), cb = float((b >> shift) & 0xFF);
        float c = std::round(ca + (cb - ca) * t);
        out |= uint32_t(std::clamp(c, 0.0f, 255.0f)) << shift;
    }
    return out;
}

void NormaliseAxis(float v[3], const float fallback[3])
{
    float n = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    // Catches zero, NaN and infinite lengths, so a degenerate view matrix still yields a usable
    // axis.
    if (!(n > 1e-12f) || !std::isfinite(n)) {
        for (int i = 0; i < 3; ++i)
            v[i] = fallback[i];
        return;
    }
    for (int i = 0; i < 3; ++i)
        v[i] /= n;
}

} // namespace

void Rng::seed(uint32_t seed)
{
    uint64_t x = seed;
    state_ = SplitMix(x);
    // The increment must be odd for the generator in next() to reach its full period.
    inc_ = SplitMix(x) | 1u;
}

// Output comes from the state before the update, rotated right by its top five bits. Masking with
// 31 matters when rot is 0, as shifting a 32-bit value by 32 is undefined.
uint32_t Rng::next()
{
    uint64_t old = state_;
    state_ = old * 6364136223846793005ull + inc_;
    uint32_t xorshifted = uint32_t(((old >> 18u) ^ old) >> 27u);
    uint32_t rot = uint32_t(old >> 59u);
    return (xorshifted >> rot) | (xorshifted << ((32u - rot) & 31u));
}

// Uses the top 24 bits, which a float holds exactly, so the result can be 0 but stays below 1.
float Rng::unit() { return float(next() >> 8) * (1.0f / 16777216.0f); }

// node must be the index of an emitter node in the file. def and image point into the file's data,
// and the shared pointer kept in the state is what keeps them valid.
void InitEmitter(EmitterState& e, std::shared_ptr<const LoadedFile> file, uint32_t node)
{
    e = EmitterState();
    e.file = std::move(file);
    e.node = node;
    e.def = &e.file->data.nodes[node].emitter;
    e.image = e.def->image >= 0 ? &e.file->data.images[static_cast<size_t>(e.def->image)] : nullptr;
    uint32_t f = e.def->flags;
    e.positionJump = (f & kEmitterPositionJump) != 0;
    e.directionJump = (f & kEmitterDirectionJump) != 0;
    e.fixedStep = (f & kEmitterFixedStep) != 0;
    e.realTime = (f & kEmitterRealTime) != 0;
    e.moveMode = (f & kEmitterWorldMode) ? 1 : 0;
    e.seed = e.def->seed;
    e.layers.resize(e.def->layers.size());
    Restart(e);
}

// Returns the timeline to its start and drops the particles, but leaves the random sequence and
// the interrupt flag as they are; Restart resets those too.
void Rewind(EmitterState& e)
{
    ClearParticles(e);
    for (LayerState& ls : e.layers) {
        ls.emitCarry = 0;
        ls.burstDone = false;
    }
    e.time = 0;
    e.pending = 0;
    e.pathStart = e.position;
    e.turnStart = e.direction;
}

void Restart(EmitterState& e)
{
    Rewind(e);
    e.interrupt = false;
    e.rng.seed(e.seed);
}

// Adds the time still waiting for a full tick, so the reported time moves on even when no tick has
// run. With a loop from 200 to 1000, time 995 and 10 pending give 205.
double ReportedTime(const EmitterState& e)
{
    double t = e.time + e.pending;
    if (e.looping() && t >= e.intervalEnd())
        t -= e.intervalEnd() - e.intervalStart();
    if (!e.looping())
        t = std::min(t, double(e.def->durationMs));
    return t;
}

// Advances the emitter by stepMs and returns whether it is still running. Reaching the duration of
// a non-looping effect clears its particles even if they have life left; an interrupted one ends
// with its last particle.
bool Step(EmitterState& e, double stepMs)
{
    if (!std::isfinite(stepMs) || stepMs < 0)
        stepMs = 0;
    stepMs = std::min(stepMs, 1e9); // keeps every sum below finite limits
    const double duration = e.def->durationMs;
    if (!e.looping() && ReportedTime(e) >= duration) {
        ClearParticles(e);
        return false;
    }
    const double tick = e.tick();
    // Whatever was born earlier than this before the end of the step is dead by then, so older
    // time needs no simulation.
    const double cap = LongestLife(e) + tick;
    bool simulated = false;
    if (e.fixedStep) {
        e.pending += stepMs;
        // Only whole ticks run and the rest waits: a 20 ms tick with 50 ms pending runs twice and
        // keeps 10 ms.
        double ticks = std::floor(e.pending / tick);
        if (ticks > 0) {
            e.pending = std::max(0.0, e.pending - ticks * tick);
            // With a longest life of 1000 ms and a 20 ms tick, cap is 1020 and at most 51 ticks
            // run; of 200 due ticks the first 149 only move the timeline.
            double run = std::min(ticks, std::ceil(cap / tick));
            if (run < ticks) {
                ClearParticles(e);
                SkipTime(e, (ticks - run) * tick);
            }
            // The emitter's movement is spread over all the ticks of this update, so each tick
            // passes its own offset within the span.
            const double span = run * tick;
            for (double i = 0; i < run; ++i)
                Advance(e, tick, i * tick, span);
            simulated = true;
        }
    } else if (stepMs > 0) {
        double run = stepMs;
        if (run > cap) {
            ClearParticles(e);
            SkipTime(e, run - cap);
            run = cap;
        }
        Advance(e, run, 0, run);
        simulated = true;
    }
    // The path start moves only when time was simulated; movement made while waiting for a tick is
    // then covered by the next one.
    if (simulated) {
        e.pathStart = e.position;
        e.turnStart = e.direction;
    }
    if (!e.looping() && ReportedTime(e) >= duration) {
        ClearParticles(e);
        return false;
    }
    return !(e.interrupt && LiveParticles(e) == 0);
}

// Shifts live particles between emitter-relative and world positions so they stay where they were
// drawn. With the emitter at x 10, a stored 2 becomes 12 in mode 1 and 2 again on return. The path
// start is reset so births do not trail back along the old path.
void ChangeMoveMode(EmitterState& e, int32_t mode)
{
    if (mode == e.moveMode)
        return;
    float sign = mode == 1 ? 1.0f : -1.0f;
    for (LayerState& ls : e.layers)
        for (Particle& p : ls.particles) {
            p.p[0] += sign * e.position.x;
            p.p[1] += sign * e.position.y;
            p.p[2] += sign * e.position.z;
        }
    e.moveMode = mode;
    e.pathStart = e.position;
}

size_t LiveParticles(const EmitterState& e)
{
    size_t n = 0;
    for (const LayerState& ls : e.layers)
        n += ls.particles.size();
    return n;
}

CameraAxes AxesFromView(const float m[16])
{
    // Row-major with row vectors: the camera's right and up axes in world space are columns 0 and 1.
    static const float kRight[3] = {1, 0, 0}, kUp[3] = {0, 1, 0};
    CameraAxes a;
    a.right[0] = m[0], a.right[1] = m[4], a.right[2] = m[8];
    a.up[0] = m[1], a.up[1] = m[5], a.up[2] = m[9];
    NormaliseAxis(a.right, kRight);
    NormaliseAxis(a.up, kUp);
    return a;
}

// Writes the four corners and the single colour of one particle. layer and index must name a live
// particle, as neither is checked.
void BuildVertex(const EmitterState& e, size_t layer, size_t index, const CameraAxes& axes, float globalSize,
    VertexRecord& out)
{
    const PtcLayer& L = e.def->layers[layer];
    const Particle& p = e.layers[layer].particles[index];
    float t = std::clamp(p.life > 0 ? p.age / p.life : 1.0f, 0.0f, 1.0f);
    float size = Lerp3(L.size, t) * e.scale * globalSize;
    uint32_t colour = t < 0.5f ? LerpColour(L.colour[0], L.colour[1], t * 2.0f)
                               : LerpColour(L.colour[1], L.colour[2], (t - 0.5f) * 2.0f);

    float u0 = 0, v0 = 0, u1 = 0, v1 = 0, aspect = 1;
    if (e.image && L.frameCount) {
        uint32_t k;
        // A frame rate makes the frames cycle: at 10 per second, age 750 ms gives 7, and 7 % 4 =
        // 3. Without one they are spread over the life, and the min keeps t = 1 on the last frame.
        if (L.frameRate > 0)
            k = uint32_t(uint64_t(double(p.age) / 1000.0 * L.frameRate) % L.frameCount);
        else if (L.flags & kLayerRandomFrame)
            k = 0;
        else
            k = std::min<uint32_t>(L.frameCount - 1, uint32_t(t * float(L.frameCount)));
        // p.frame is 0 unless the layer picks random frames, where it is the fixed frame or, with
        // a frame rate, the starting point of the cycle.
        k = (k + p.frame) % L.frameCount;
        const PtcFrame& f = e.image->frames[L.frameFirst + k];
        float w = float(e.image->width), h = float(e.image->height);
        u0 = float(f.x) / w, v0 = float(f.y) / h;
        u1 = float(f.x + f.width) / w, v1 = float(f.y + f.height) / h;
        aspect = float(f.width) / float(f.height);
    }

    float c[3] = {p.p[0], p.p[1], p.p[2]};
    if (e.moveMode == 0)
        c[0] += e.position.x, c[1] += e.position.y, c[2] += e.position.z;
    // Size sets the height and the frame's shape sets the width: size 2 with a 64 by 32 frame
    // gives half extents of 1 and 2.
    float hh = size * 0.5f, hw = hh * aspect;
    float cs = std::cos(p.rot), sn = std::sin(p.rot);
    float r[3], u[3];
    // Turns the camera axes by the particle's angle within the screen plane, so the quad spins but
    // keeps facing the camera.
    for (int i = 0; i < 3; ++i) {
        r[i] = (cs * axes.right[i] + sn * axes.up[i]) * hw;
        u[i] = (cs * axes.up[i] - sn * axes.right[i]) * hh;
    }
    // Corners run top left, top right, bottom right, bottom left. The upper corners take v0
    // because image rows count down from the top; both tables must keep the same order.
    const float sx[4] = {-1, 1, 1, -1}, sy[4] = {1, 1, -1, -1};
    const float us[4] = {u0, u1, u1, u0}, vs[4] = {v0, v0, v1, v1};
    for (int k = 0; k < 4; ++k) {
        VertexCorner& vc = out.corner[k];
        vc.x = c[0] + sx[k] * r[0] + sy[k] * u[0];
        vc.y = c[1] + sx[k] * r[1] + sy[k] * u[1];
        vc.z = c[2] + sx[k] * r[2] + sy[k] * u[2];
        vc.u = us[k];
        vc.v = vs[k];
    }
    out.colour = colour;
}

} // namespace detail
} // namespace pkit
