#pragma once

// The two fixed families of buildings outside the shop floor: the stockroom's box racks and drone pads,
// and the outdoor begging stall.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "features/construction/shared/construction_grid_area_rules.hpp"
#include "features/construction/shared/construction_records.hpp"

namespace Quorvane::Pellowick::Construction::Shared {

struct OutdoorConstruction {
    static constexpr std::string_view AreaId = "street.begging";
    static constexpr std::string_view StallDefinition = "buildable.begging.stall";
    static constexpr std::string_view StallInstance = "begging.main";

    static bool IsStall(std::string_view definitionId) noexcept { return definitionId == StallDefinition; }

    // The street area: the union of the regions' rectangles without each region's own blocked cells, with
    // their protected passages. InvalidOperationError "Invalid outdoor placement region." for a region with
    // inverted bounds or more than 10,000 cells. No regions: an area without cells.
    static ConstructionGridAreaRules Combine(const std::vector<ConstructionGridAreaRules>& regions);
};

struct StockroomConstruction {
    static constexpr std::string_view AreaId = "stockroom.yard";
    static constexpr std::string_view RackDefinition = "buildable.storage.box_rack";
    static constexpr std::string_view DroneDefinition = "buildable.drone.pad";
    static constexpr std::string_view StarterRackId = "stockroom.starter.rack";
    static constexpr std::string_view StarterDroneId = "stockroom.starter.drone";
    static constexpr std::string_view SecondDroneId = "drone.pad.second";
    static constexpr std::int32_t SlotCount = 9;
    static constexpr std::int32_t MaximumSlotCount = 18;

    static bool IsRack(std::string_view definitionId) noexcept { return definitionId == RackDefinition; }
    static bool IsStockroom(std::string_view definitionId) noexcept {
        return IsRack(definitionId) || definitionId == DroneDefinition;
    }

    static BuildableInstanceDto CreateStarterRack();
    static BuildableInstanceDto CreateStarterDrone();

    // "<rack id>.slot.<n>" with n from 1 to 18 in plain decimal: the rack id before the last marker and the
    // index n - 1. False with an empty rack id and index -1 otherwise.
    static bool TryParseSlot(std::string_view slot, std::string& rackId, std::int32_t& index);
};

}  // namespace Quorvane::Pellowick::Construction::Shared
