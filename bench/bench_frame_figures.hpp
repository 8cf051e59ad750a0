#pragma once
// The live store-day benches' frame figures, reported the same way by the bare store and the store room, through
// the frame-figure types the programs print their own frame line with.

#include <benchmark/benchmark.h>

#include "core/foundation/diagnostics/frame_figures.hpp"

namespace Quorvane::Pellowick::Bench {

// A live bench's measured frames: the whole frame (its thread CPU and heap allocations), its wall time and the
// kernel tick's own CPU, in microseconds.
struct LiveFrames {
    Foundation::Diagnostics::FrameFigures Frame;
    Foundation::Diagnostics::Percentiles Wall;
    Foundation::Diagnostics::Percentiles BareCpu;

    std::int64_t Count() const noexcept { return Frame.Cpu().Count(); }
};

// Sets the counters a live frame is judged by: thread CPU of the whole frame (p50, p99), wall p99 and the kernel
// tick's own CPU (p50, p99), all in microseconds, the mean heap allocations a frame and the bytes per guest a second.
inline void ReportLiveFrame(benchmark::State& state, const LiveFrames& frames, double bytesPerGuestSecond) {
    const auto summary = frames.Frame.Summary();
    state.counters["cpu_p50_us"] = summary.CpuP50Microseconds;
    state.counters["cpu_p99_us"] = summary.CpuP99Microseconds;
    state.counters["wall_p99_us"] = frames.Wall.Percentile(0.99);
    state.counters["bare_tick_cpu_p50_us"] = frames.BareCpu.Percentile(0.50);
    state.counters["bare_tick_cpu_p99_us"] = frames.BareCpu.Percentile(0.99);
    state.counters["allocations_per_frame"] = summary.AllocationsPerFrame;
    state.counters["B_per_guest_s"] = bytesPerGuestSecond;
}

}  // namespace Quorvane::Pellowick::Bench
