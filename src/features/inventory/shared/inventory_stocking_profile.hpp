#pragma once

// A player's stocking speed: units per restock action, the least interval
// between two actions and the chance of one extra unit per action.

#include <cstdint>

namespace Quorvane::Pellowick::Features::Inventory::Shared {

class InventoryStockingProfile {
public:
    static constexpr std::int32_t MaximumUnitsPerClick = 32;
    static constexpr std::int32_t MaximumIntervalMilliseconds = 10000;
    static constexpr std::int32_t MaximumExtraChancePercent = 100;

    // 1 unit, 220 ms, 0 percent.
    static InventoryStockingProfile Default() noexcept { return InventoryStockingProfile(); }

    // Units 1 to 32, interval 1 to 10,000 ms, extra chance 0 to 100 (0 with 32 units); otherwise
    // ArgumentOutOfRangeError for "unitsPerClick", "Invalid stocking profile.".
    InventoryStockingProfile(std::int32_t unitsPerClick, std::int32_t intervalMilliseconds,
                             std::int32_t extraChancePercent);

    std::int32_t UnitsPerClick() const noexcept { return _unitsPerClick; }
    std::int32_t IntervalMilliseconds() const noexcept { return _intervalMilliseconds; }
    std::int32_t ExtraChancePercent() const noexcept { return _extraChancePercent; }

    static bool IsValid(std::int32_t unitsPerClick, std::int32_t intervalMilliseconds,
                        std::int32_t extraChancePercent) noexcept;
    // ArgumentError "Invalid stocking profile." for values out of range: for profile values taken from elsewhere
    // (career effects, hooks) and for profiles passed on by other code.
    static void Validate(std::int32_t unitsPerClick, std::int32_t intervalMilliseconds,
                         std::int32_t extraChancePercent);
    void Validate() const;

    friend bool operator==(const InventoryStockingProfile&, const InventoryStockingProfile&) = default;

private:
    InventoryStockingProfile() noexcept = default;

    std::int32_t _unitsPerClick = 1;
    std::int32_t _intervalMilliseconds = 220;
    std::int32_t _extraChancePercent = 0;
};

}  // namespace Quorvane::Pellowick::Features::Inventory::Shared
