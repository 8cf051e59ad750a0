/*
 * Times two small per-frame costs: advancing a fixed-step scheduler on a hand-driven clock, and
 * opening and closing one diagnostics scope with measuring switched off and on.
 */
#include "core/foundation/diagnostics/performance_diagnostics.hpp"
#include "core/foundation/scheduling/fixed_step_scheduler.hpp"

#include <benchmark/benchmark.h>

namespace {

using namespace Quorvane::Pellowick::Foundation;

void FixedStepSchedulerAdvance(benchmark::State& state) {
    auto clock = std::make_shared<Scheduling::FakeMonotonicClock>();
    Scheduling::FixedStepScheduler scheduler(clock, 0.05, 4);
    for (auto _ : state) {
        // The clock moves a third of the scheduler's 0.05 per iteration, so the result averages
        // frames with and without a due step.
        clock->Advance(1.0 / 60.0);
        auto schedule = scheduler.Advance();
        benchmark::DoNotOptimize(schedule);
    }
}
BENCHMARK(FixedStepSchedulerAdvance);

void PerformanceScope(benchmark::State& state, bool enabled) {
    using Diagnostics::PerformanceDiagnostics;
    PerformanceDiagnostics::Enabled = enabled;
    PerformanceDiagnostics::Reset();
    for (auto _ : state) {
        auto scope = PerformanceDiagnostics::Measure(Diagnostics::PerformanceArea::ProductLayout);
        benchmark::DoNotOptimize(&scope);
    }
    // Enabled is static and outlives the run, so it is cleared for benchmarks that follow.
    PerformanceDiagnostics::Enabled = false;
    benchmark::DoNotOptimize(PerformanceDiagnostics::Calls);
}
BENCHMARK_CAPTURE(PerformanceScope, Disabled, false);
BENCHMARK_CAPTURE(PerformanceScope, Enabled, true);

}  // namespace
