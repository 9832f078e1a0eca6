#include "tests/support/FreshHome.h"

#include <benchmark/benchmark.h>

// Benchmarks construct processors, which install presets: they do it in a temporary HOME.
int main (int argc, char** argv)
{
    const vyxtest::FreshHome home;
    if (! home.isValid())
        return 2;

    benchmark::Initialize (&argc, argv);
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
