#pragma once

#include "support/test_environment.h"

#include <benchmark/benchmark.h>

#include <QtGlobal>

#include <functional>

namespace korvane::bench {

// The main of a benchmark that needs a Qt application: an isolated home and settings as in the
// tests, the offscreen platform unless another is asked for, then `prepare` (a fixture built
// before timing starts) and the benchmarks.
template <typename Application>
int run_benchmarks(int argc, char** argv, const std::function<void()>& prepare = {})
{
    test::isolate_process();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    Application app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    if (prepare)
        prepare();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace korvane::bench
