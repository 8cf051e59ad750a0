#pragma once
// The live store-day benches' frame figures, reported the same way by the bare store and the store room.

#include <algorithm>
#include <cstddef>
#include <vector>

#include <benchmark/benchmark.h>

namespace Quorvane::Pellowick::Bench {

// The value at `fraction` (0..1) of the sorted values; 0 for none.
inline double Percentile(std::vector<double> values, double fraction) {
    if (values.empty()) {
        return 0.0;
    }
    std::sort(values.begin(), values.end());
    return values[static_cast<std::size_t>(fraction * static_cast<double>(values.size() - 1))];
}

// Sets the counters a live frame is judged by: thread CPU of the whole frame (p50, p99), wall p99 and the kernel
// tick's own CPU (p50, p99), all in microseconds, the mean heap allocations a frame and the bytes per guest a second.
inline void ReportLiveFrame(benchmark::State& state, const std::vector<double>& cpu, const std::vector<double>& wall,
                            const std::vector<double>& bareCpu, const std::vector<double>& allocations,
                            double bytesPerGuestSecond) {
    double total = 0.0;
    for (const double count : allocations) {
        total += count;
    }
    state.counters["cpu_p50_us"] = Percentile(cpu, 0.50);
    state.counters["cpu_p99_us"] = Percentile(cpu, 0.99);
    state.counters["wall_p99_us"] = Percentile(wall, 0.99);
    state.counters["bare_tick_cpu_p50_us"] = Percentile(bareCpu, 0.50);
    state.counters["bare_tick_cpu_p99_us"] = Percentile(bareCpu, 0.99);
    state.counters["allocations_per_frame"] = total / static_cast<double>(std::max<std::size_t>(1, allocations.size()));
    state.counters["B_per_guest_s"] = bytesPerGuestSecond;
}

}  // namespace Quorvane::Pellowick::Bench
