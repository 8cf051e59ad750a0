/*
 * Measures the CPU time and heap allocations of a thread's frames, summarises them and turns the
 * summary into a line of text and back. A FrameMeter takes readings at Begin and End and passes
 * the differences to FrameFigures, which keeps CPU times in a histogram and allocations as a
 * running sum. Summary reads both, FrameFiguresText prints the result, and FrameFiguresFields
 * recovers the numbers from such a line.
 */
#include "core/foundation/diagnostics/frame_figures.hpp"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <ctime>

#include "core/foundation/diagnostics/heap_allocation_count.hpp"

namespace Quorvane::Pellowick::Foundation::Diagnostics {

double ThreadCpuMicroseconds() noexcept {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1.0e6 + static_cast<double>(now.tv_nsec) / 1.0e3;
}

std::int64_t ThreadHeapAllocations() noexcept {
    return HeapAllocationsCounted.load(std::memory_order_relaxed) ? ThreadHeapAllocationCount : -1;
}

// One bucket for each whole value from 0 to MaxValue, the last one shared by everything at or
// above it.
Percentiles::Percentiles() : _buckets(MaxValue + 1, 0) {}

void Percentiles::Add(double given) noexcept {
    // With 0.0 as the first argument, a NaN also becomes 0, so the cast below gets a valid number.
    const double value = std::max(0.0, given);
    const auto bucket = value >= static_cast<double>(MaxValue) ? MaxValue
                                                                       : static_cast<std::size_t>(value);
    ++_buckets[bucket];
    ++_count;
    _greatest = std::max(_greatest, value);
}

// Walks the buckets until their running count passes the wanted index. For the values 1 to 100 and
// fraction 0.99 the index is 0.99 * 99, cut to 98, and the count first exceeds 98 at bucket 99.
double Percentiles::Percentile(double fraction) const noexcept {
    if (_count == 0) {
        return 0.0;
    }
    const auto wanted = static_cast<std::int64_t>(std::clamp(fraction, 0.0, 1.0) * static_cast<double>(_count - 1));
    std::int64_t below = 0;
    for (std::size_t bucket = 0; bucket < MaxValue; ++bucket) {
        below += _buckets[bucket];
        if (below > wanted) {
            return static_cast<double>(bucket);
        }
    }
    // The loop leaves out the top bucket, which has no single value of its own.
    return _greatest;
}

void Percentiles::Clear() noexcept {
    std::fill(_buckets.begin(), _buckets.end(), 0U);
    _count = 0;
    _greatest = 0.0;
}

void FrameFigures::Add(double cpuMicroseconds, std::int64_t allocations) noexcept {
    _cpu.Add(cpuMicroseconds);
    if (allocations < 0) {
        // Stays set until Clear, because a sum that lacks one frame would give too low a mean.
        _uncounted = true;
    } else {
        _allocations += allocations;
    }
}

FrameFigureSummary FrameFigures::Summary() const noexcept {
    FrameFigureSummary summary;
    summary.Frames = _cpu.Count();
    summary.CpuP50Microseconds = _cpu.Percentile(0.50);
    summary.CpuP99Microseconds = _cpu.Percentile(0.99);
    summary.CpuGreatestMicroseconds = _cpu.Greatest();
    if (!_uncounted) {
        // The lower bound of 1 avoids 0 / 0: with no frames the mean is 0.
        summary.AllocationsPerFrame =
            static_cast<double>(_allocations) / static_cast<double>(std::max<std::int64_t>(1, summary.Frames));
    }
    return summary;
}

void FrameFigures::Clear() noexcept {
    _cpu.Clear();
    _allocations = 0;
    _uncounted = false;
}

// The CPU clock is read last here and first in End, so reading the allocation count is not charged
// to the frame.
void FrameMeter::Begin() noexcept {
    _allocationsAtBegin = ThreadHeapAllocations();
    _cpuAtBegin = ThreadCpuMicroseconds();
}

void FrameMeter::End() noexcept {
    if (_cpuAtBegin < 0.0) {
        return;
    }
    const double cpu = ThreadCpuMicroseconds() - _cpuAtBegin;
    const std::int64_t allocations = ThreadHeapAllocations();
    // Both readings must be counts; a difference involving -1 would look like a real figure.
    _figures->Add(cpu, allocations < 0 || _allocationsAtBegin < 0 ? -1 : allocations - _allocationsAtBegin);
    // Marks the frame as ended, so a second End without a new Begin adds nothing.
    _cpuAtBegin = -1.0;
}

std::string FrameFiguresText(const FrameFigureSummary& summary, double bytesPerGuestSecond) {
    char allocations[32] = "uncounted";
    if (summary.AllocationsPerFrame >= 0.0) {
        std::snprintf(allocations, sizeof allocations, "%.1f", summary.AllocationsPerFrame);
    }
    char text[224];
    std::snprintf(text, sizeof text,
                  "frames=%lld cpu_p50_us=%.0f cpu_p99_us=%.0f cpu_max_us=%.0f allocations_per_frame=%s",
                  static_cast<long long>(summary.Frames), summary.CpuP50Microseconds, summary.CpuP99Microseconds,
                  summary.CpuGreatestMicroseconds, allocations);
    std::string line = text;
    if (bytesPerGuestSecond >= 0.0) {
        std::snprintf(text, sizeof text, " B_per_guest_s=%.0f", bytesPerGuestSecond);
        line += text;
    }
    return line;
}

std::map<std::string, double> FrameFiguresFields(std::string_view line) {
    std::map<std::string, double> fields;
    constexpr std::string_view Blanks = " \t\r\n";
    std::size_t at = line.find_first_not_of(Blanks);
    while (at != std::string_view::npos) {
        // The last word has no blank after it; min turns npos into the end of the line.
        const std::size_t end = std::min(line.find_first_of(Blanks, at), line.size());
        const std::string_view word = line.substr(at, end - at);
        // Moved on before the checks, so that `continue` goes to the next word.
        at = line.find_first_not_of(Blanks, end);
        const std::size_t equals = word.find('=');
        if (equals == 0 || equals == std::string_view::npos) {
            continue;
        }
        const std::string_view value = word.substr(equals + 1);
        double number = 0.0;
        const auto [stop, error] = std::from_chars(value.data(), value.data() + value.size(), number);
        // The number must use up the whole value, so "1y" is dropped. A name that occurs twice
        // keeps its last number.
        if (error == std::errc{} && stop == value.data() + value.size() && !value.empty()) {
            fields[std::string(word.substr(0, equals))] = number;
        }
    }
    return fields;
}

}  // namespace Quorvane::Pellowick::Foundation::Diagnostics
