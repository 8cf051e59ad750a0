#pragma once

// A program's own frame figures: the thread CPU time of each frame of its main loop (p50, p99) and the heap
// allocations a frame, kept in fixed histograms so that recording a frame allocates nothing. The headless host and
// the window print them as their frame line; the live benches report theirs through the same types.

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace Quorvane::Pellowick::Foundation::Diagnostics {

// The calling thread's CPU time in microseconds (CLOCK_THREAD_CPUTIME_ID).
double ThreadCpuMicroseconds() noexcept;

// The heap allocations the calling thread has made so far, or -1 when this program does not count them (it does
// when one of its sources includes heap_allocation_counter.hpp).
std::int64_t ThreadHeapAllocations() noexcept;

// Percentiles of non-negative values (microseconds, allocation counts) at a resolution of 1; a value of MaxValue or
// more counts in the top bucket, whose percentile is the greatest value seen.
class Percentiles {
public:
    static constexpr std::size_t MaxValue = 65535;

    // Allocates its histogram once, here.
    Percentiles();

    // Counts one value (negative ones as 0). Allocates nothing.
    void Add(double value) noexcept;
    // The value at `fraction` (0 to 1) of the values in order, as an index into them rounded down, to the whole
    // unit below it; 0 with no values.
    double Percentile(double fraction) const noexcept;
    std::int64_t Count() const noexcept { return _count; }
    double Greatest() const noexcept { return _greatest; }
    void Clear() noexcept;

private:
    std::vector<std::uint32_t> _buckets;
    std::int64_t _count = 0;
    double _greatest = 0.0;
};

// The summary of frames measured.
struct FrameFigureSummary {
    std::int64_t Frames = 0;
    double CpuP50Microseconds = 0.0;
    double CpuP99Microseconds = 0.0;
    double CpuGreatestMicroseconds = 0.0;
    // The mean heap allocations a frame; -1 when they were not counted.
    double AllocationsPerFrame = -1.0;
};

// The frames of one loop: each frame's thread CPU time and heap allocations.
class FrameFigures {
public:
    // `allocations` -1: not counted (the summary then has none, even if other frames had).
    void Add(double cpuMicroseconds, std::int64_t allocations) noexcept;
    FrameFigureSummary Summary() const noexcept;
    const Percentiles& Cpu() const noexcept { return _cpu; }
    void Clear() noexcept;

private:
    Percentiles _cpu;
    std::int64_t _allocations = 0;
    bool _uncounted = false;
};

// Measures frames of the calling thread into `figures`: Begin before a frame's work, End after it, on one thread.
class FrameMeter {
public:
    explicit FrameMeter(FrameFigures& figures) noexcept : _figures(&figures) {}

    // The figures the frames go to from the frame being measured on (a frame begun stays measured).
    void Into(FrameFigures& figures) noexcept { _figures = &figures; }
    void Begin() noexcept;
    // Adds the frame begun; nothing without a Begin.
    void End() noexcept;

private:
    FrameFigures* _figures;
    double _cpuAtBegin = -1.0;
    std::int64_t _allocationsAtBegin = 0;
};

// "frames=N cpu_p50_us=P cpu_p99_us=P cpu_max_us=M allocations_per_frame=A|uncounted B_per_guest_s=B" (B omitted
// when negative: a program without guests).
std::string FrameFiguresText(const FrameFigureSummary& summary, double bytesPerGuestSecond);

// The numeric fields of a frame line as FrameFiguresText writes them, with what the line adds around them (like
// "[Session] frame host day 1: frames=3600 ... customers_most=60"): each whitespace-separated "name=value" whose
// value is a number, by name. Other words, and fields whose value is not a number ("uncounted"), are left out.
std::map<std::string, double> FrameFiguresFields(std::string_view line);

}  // namespace Quorvane::Pellowick::Foundation::Diagnostics
