#pragma once

// Optional per-area timing counters, off unless Enabled is set. Used on the
// runtime thread only; nothing here takes a lock or allocates.

#include <array>
#include <chrono>
#include <cstdint>

namespace Quorvane::Pellowick::Foundation::Diagnostics {

enum class PerformanceArea : std::int32_t {
    SceneSearch = 0,         // binding a store day's shopping world to the scene
    InventorySnapshot = 1,   // capturing the inventory authority's state
    InventoryLaneQuery = 2,  // the inventory authority's lane stock query
    EmployeeInventory = 3,   // capturing the inventory an employee needs
    ProductLayout = 4,       // laying out the product units of a shelf
    CheckoutRefresh = 5,     // refreshing the checkout presentation
    CustomerApply = 6,       // applying state to a customer replica
    Count = 7,               // the number of areas, not an area
};

class PerformanceDiagnostics final {
public:
    static constexpr std::size_t AreaCount = static_cast<std::size_t>(PerformanceArea::Count);
    // Timestamps and Ticks are in steady-clock ticks.
    static constexpr std::int64_t TicksPerSecond =
        std::chrono::steady_clock::period::den / std::chrono::steady_clock::period::num;

    // Times one operation from Measure until destruction; counts only when
    // diagnostics were enabled at Measure.
    class Scope final {
    public:
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;
        ~Scope() {
            if (_enabled) {
                Record();
            }
        }

        PerformanceArea Area() const noexcept { return _area; }
        bool IsEnabled() const noexcept { return _enabled; }
        // 0 when opened disabled.
        std::int64_t StartTimestamp() const noexcept { return _startTimestamp; }

    private:
        friend class PerformanceDiagnostics;
        void Record() const noexcept;
        Scope(PerformanceArea area, bool enabled, std::int64_t startTimestamp) noexcept
            : _area(area), _enabled(enabled), _startTimestamp(startTimestamp) {}

        PerformanceArea _area;
        bool _enabled;
        std::int64_t _startTimestamp;
    };

    PerformanceDiagnostics() = delete;

    static bool Enabled;
    // One counter per area, indexed by the area's value.
    static std::array<std::int64_t, AreaCount> Calls;
    static std::array<std::int64_t, AreaCount> Ticks;

    // An area outside SceneSearch..CustomerApply raises ArgumentOutOfRangeError naming "area".
    static Scope Measure(PerformanceArea area) {
        RequireArea(area);
        if (!Enabled) {
            return {area, false, 0};
        }
        return {area, true, Timestamp()};
    }
    static std::int64_t Count(PerformanceArea area);
    static double Milliseconds(PerformanceArea area);
    static void Reset() noexcept;

private:
    static void RequireArea(PerformanceArea area) {
        if (static_cast<std::uint32_t>(area) >= AreaCount) {
            ThrowInvalidArea(area);
        }
    }
    [[noreturn]] static void ThrowInvalidArea(PerformanceArea area);
    static std::int64_t Timestamp() noexcept;
};

}  // namespace Quorvane::Pellowick::Foundation::Diagnostics
