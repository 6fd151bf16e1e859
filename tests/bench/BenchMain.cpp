// Benchmark entry: presents are not paced to the display, so a frame costs what its work costs.
#include "d3d9/pacing.h"

#include <benchmark/benchmark.h>

int main(int argc, char** argv)
{
    d3d9::SetFramePacing(false);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
