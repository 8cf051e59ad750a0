#pragma once

// The store's shelf capacity tier (100, 125 or 150 percent) turned into
// effective lane capacities.

#include <cstdint>
#include <functional>
#include <span>
#include <string_view>

#include "features/inventory/shared/inventory_state_records.hpp"

namespace Quorvane::Pellowick::Features::Inventory::Shared {

struct InventoryCapacityRules {
    // True exactly for 100, 125 and 150.
    static bool ValidPercent(std::int32_t percent) noexcept;

    // ceil(base × percent / 100). ArgumentError "Invalid shelf capacity rule." for a base of 0 or less or an
    // invalid percent; OverflowError when the result does not fit a 32-bit integer.
    static std::int32_t Effective(std::int32_t baseCapacity, std::int32_t percent);

    // Sets every labelled lane to the effective capacity of its product at `percent`, raising the revision of each
    // lane it changes. ArgumentError "Invalid shelf capacity tier." for an invalid percent, before any change;
    // InvalidOperationError "Unsafe shelf capacity transition." for a lane whose units would not fit or whose
    // revision cannot grow. Lanes are changed as the walk goes: apply to copies for all or nothing.
    static void Apply(std::span<ShelfFixtureStateDto> shelves,
                      const std::function<std::int32_t(std::string_view productId)>& baseCapacity,
                      std::int32_t percent);
};

}  // namespace Quorvane::Pellowick::Features::Inventory::Shared
