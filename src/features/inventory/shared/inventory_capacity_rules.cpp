/*
 * Works out lane capacities from a base and a percent and writes them into shelf records in place.
 * Apply checks its own arguments, then walks the lanes, asks the callback for the base of each
 * labelled one and passes it through Effective. An exception from the callback or from Effective
 * therefore leaves Apply partway through the walk.
 */
#include "features/inventory/shared/inventory_capacity_rules.hpp"

#include <limits>

#include "core/foundation/errors.hpp"

namespace Quorvane::Pellowick::Features::Inventory::Shared {

bool InventoryCapacityRules::ValidPercent(std::int32_t percent) noexcept {
    return percent == 100 || percent == 125 || percent == 150;
}

std::int32_t InventoryCapacityRules::Effective(std::int32_t baseCapacity, std::int32_t percent) {
    if (baseCapacity <= 0) {
        throw Foundation::ArgumentError("Invalid shelf capacity rule.", "baseCapacity");
    }
    if (!ValidPercent(percent)) {
        throw Foundation::ArgumentError("Invalid shelf capacity rule.", "percent");
    }
    // Base times percent can exceed 32 bits before the division, so it is computed in 64. Adding
    // 99 rounds up: 7 at 125 gives 974 / 100 = 9, while 4 at 125 gives 599 / 100 = 5.
    const std::int64_t effective = (static_cast<std::int64_t>(baseCapacity) * percent + 99) / 100;
    if (effective > std::numeric_limits<std::int32_t>::max()) {
        throw Foundation::OverflowError();
    }
    return static_cast<std::int32_t>(effective);
}

void InventoryCapacityRules::Apply(std::span<ShelfFixtureStateDto> shelves,
                                   const std::function<std::int32_t(std::string_view productId)>& baseCapacity,
                                   std::int32_t percent) {
    if (!ValidPercent(percent)) {
        throw Foundation::ArgumentError("Invalid shelf capacity tier.", "percent");
    }
    if (!baseCapacity) {
        throw Foundation::ArgumentNullError("baseCapacity");
    }
    for (auto& shelf : shelves) {
        for (auto& lane : shelf.Lanes) {
            if (lane.ProductId.empty()) {
                continue;
            }
            const std::int32_t effective = Effective(baseCapacity(lane.ProductId), percent);
            // Must stay ahead of the revision check, so that a lane already at its target passes
            // even when its revision is at the maximum.
            if (effective == lane.Capacity) {
                continue;
            }
            // Tested before either write, so the refused lane keeps both its capacity and its
            // revision, which would otherwise wrap to 0.
            if (effective < lane.Quantity || lane.Revision == std::numeric_limits<std::uint32_t>::max()) {
                throw Foundation::InvalidOperationError("Unsafe shelf capacity transition.");
            }
            lane.Capacity = effective;
            ++lane.Revision;
        }
    }
}

}  // namespace Quorvane::Pellowick::Features::Inventory::Shared
