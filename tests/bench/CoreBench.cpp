// Micro-benchmarks of the core hash and the 4x4 matrix product.
#include "core/Math.h"
#include "core/MurmurHash3.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace {

// Times the hash over keys of 16 and 1024 bytes and one product of two fixed rotations, keeping
// the results observable so that the optimizer cannot drop the calls.
void BM_MurmurHash3(benchmark::State& state)
{
    std::vector<uint8_t> key(static_cast<size_t>(state.range(0)));
    for (size_t i = 0; i < key.size(); ++i)
        key[i] = static_cast<uint8_t>(i * 31 + 7);
    uint32_t hash = 0;
    for (auto _ : state) {
        // The result seeds the next call, so the calls form a dependent chain and cannot be
        // hoisted out of the loop.
        MurmurHash3_x86_32(key.data(), static_cast<int>(key.size()), hash, &hash);
        benchmark::DoNotOptimize(hash);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_MurmurHash3)->Arg(16)->Arg(1024);

void BM_MatrixMultiply4x4(benchmark::State& state)
{
    kel::Matrix4f a, b, out;
    kel::MatrixRotationAxis(a, kel::Vector3f{1, 2, 3}, 0.4f);
    kel::MatrixRotationAxis(b, kel::Vector3f{-3, 1, 2}, 1.1f);
    for (auto _ : state) {
        kel::MatrixMultiply4x4(out, a, b);
        benchmark::DoNotOptimize(out);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_MatrixMultiply4x4);

} // namespace
