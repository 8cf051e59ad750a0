/*
 * Accumulates a call count and a tick total per area in static arrays. A scope that was enabled at
 * Measure adds its share when it is destroyed, and the totals grow until Reset clears them.
 */
#include "core/foundation/diagnostics/performance_diagnostics.hpp"

#include "core/foundation/errors.hpp"

namespace Quorvane::Pellowick::Foundation::Diagnostics {

bool PerformanceDiagnostics::Enabled = false;
std::array<std::int64_t, PerformanceDiagnostics::AreaCount> PerformanceDiagnostics::Calls{};
std::array<std::int64_t, PerformanceDiagnostics::AreaCount> PerformanceDiagnostics::Ticks{};

void PerformanceDiagnostics::Scope::Record() const noexcept {
    // Measure checked the area.
    const auto index = static_cast<std::size_t>(_area);
    Calls[index] += 1;
    // Nested scopes of one area each add their full span, so the inner time counts twice.
    Ticks[index] += Timestamp() - _startTimestamp;
}

std::int64_t PerformanceDiagnostics::Count(PerformanceArea area) {
    RequireArea(area);
    return Calls[static_cast<std::size_t>(area)];
}

double PerformanceDiagnostics::Milliseconds(PerformanceArea area) {
    RequireArea(area);
    // Converting to double first keeps fractions: at 1,000,000,000 ticks per second, 1,500,000
    // ticks give 1.5.
    return static_cast<double>(Ticks[static_cast<std::size_t>(area)]) * 1000.0 / static_cast<double>(TicksPerSecond);
}

void PerformanceDiagnostics::ThrowInvalidArea(PerformanceArea area) {
    throw ArgumentOutOfRangeError("area", area, "The value is not a performance area.");
}

// Leaves Enabled alone; an enabled scope still open adds its whole span afterwards.
void PerformanceDiagnostics::Reset() noexcept {
    Calls.fill(0);
    Ticks.fill(0);
}

std::int64_t PerformanceDiagnostics::Timestamp() noexcept {
    return static_cast<std::int64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
}

}  // namespace Quorvane::Pellowick::Foundation::Diagnostics
