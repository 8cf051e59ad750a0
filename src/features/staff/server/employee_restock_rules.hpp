#pragma once

// The restockers' demand figures and the order of restock targets, shared by the single-box trip and the cart.

#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "features/staff/server/employee_world.hpp"

namespace Quorvane::Pellowick::Features::Employees::Server {

struct EmployeeRestockTarget {
    const ShelfFixtureStateDto* Shelf = nullptr;
    const ShelfLaneStateDto* Lane = nullptr;
};

class EmployeeRestockRules {
public:
    // Labelled lanes below capacity (only those a box of `load` fits, when given), most urgent first: products not
    // stocked on any lane, then by fill ratio, distance from `origin` to the shelf, shelf id and lane id (ordinal).
    static std::vector<EmployeeRestockTarget> Targets(const InventorySnapshotDto& inventory,
                                                      const EmployeePoint& origin,
                                                      const std::vector<const ProductBoxStateDto*>* load);
    // The first box of `load` with the lane's product and the shelf's storage type.
    static const ProductBoxStateDto* BoxForLane(const std::vector<const ProductBoxStateDto*>& load,
                                                const ShelfFixtureStateDto& shelf, const ShelfLaneStateDto& lane);
    // Units the lane still lacks after what the other working employees (and e, when includeCurrent) bring to it.
    static std::int32_t Demand(const ShelfFixtureStateDto& shelf, const ShelfLaneStateDto& lane,
                               const EmployeeState& e, const Shared::EmployeeSnapshot& state,
                               const InventorySnapshotDto& inventory, bool includeCurrent);
    // Units of a product the shelves of that storage type still lack after what working restockers carry or hold
    // for them; the two excluded boxes are not counted.
    static std::int64_t ProductDemand(std::string_view productId, Inventory::Shared::InventoryStorageType storageType,
                                      const Shared::EmployeeSnapshot& state, const InventorySnapshotDto& inventory,
                                      std::string_view excludedBoxId, std::string_view excludedSecondBoxId);
    static const ProductBoxStateDto* FindBox(const InventorySnapshotDto& inventory, std::string_view boxId);
    static const ShelfFixtureStateDto* FindShelf(const InventorySnapshotDto& inventory, std::string_view shelfId);
    static const ShelfLaneStateDto* FindLane(const ShelfFixtureStateDto& shelf, std::string_view laneId);
    static EmployeePoint Point(const Inventory::Shared::InventoryPositionDto& p) noexcept { return {p.X, p.Y, p.Z}; }
    static EmployeePoint BoxPoint(const ProductBoxStateDto& box) noexcept;
    // Lies still: a physics record that sleeps.
    static bool Sleeping(const ProductBoxStateDto& box) noexcept;
};

}  // namespace Quorvane::Pellowick::Features::Employees::Server
