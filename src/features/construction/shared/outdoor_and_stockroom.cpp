/*
 * Merges outdoor regions into one placement area, creates the stockroom's starter rack and drone
 * at fixed poses, and splits slot ids into a rack id and an index. The three jobs share no state.
 */
#include "features/construction/shared/outdoor_and_stockroom.hpp"

#include <algorithm>
#include <charconv>
#include <climits>

#include "core/foundation/errors.hpp"

namespace Quorvane::Pellowick::Construction::Shared {
namespace {

constexpr std::string_view SlotMarker = ".slot.";
constexpr std::int64_t MaximumRegionCells = 10'000;

}  // namespace

ConstructionGridAreaRules OutdoorConstruction::Combine(const std::vector<ConstructionGridAreaRules>& regions) {
    ConstructionGridAreaRules area;
    area.AreaId = std::string(AreaId);
    area.AllowedCells.emplace();
    // Inverted bounds let the first region set all four edges. With no regions they stay inverted
    // and AllowedCells is an empty set.
    area.MinX = area.MinZ = INT32_MAX;
    area.MaxX = area.MaxZ = INT32_MIN;
    for (const auto& region : regions) {
        // Edges are inclusive, hence the + 1: 100 by 100 cells is exactly 10'000 and passes, 101
        // by 100 throws.
        if (region.MinX > region.MaxX || region.MinZ > region.MaxZ ||
            (static_cast<std::int64_t>(region.MaxX) - region.MinX + 1) *
                    (static_cast<std::int64_t>(region.MaxZ) - region.MinZ + 1) >
                MaximumRegionCells) {
            throw Foundation::InvalidOperationError("Invalid outdoor placement region.");
        }
        // The box also spans gaps between regions; AllowedCells records which cells inside it
        // really belong to one.
        area.MinX = std::min(area.MinX, region.MinX);
        area.MaxX = std::max(area.MaxX, region.MaxX);
        area.MinZ = std::min(area.MinZ, region.MinZ);
        area.MaxZ = std::max(area.MaxZ, region.MaxZ);
        // Keeps first-seen order and drops duplicates.
        for (const auto& cell : region.PlacementBlockedCells) {
            if (std::find(area.PlacementBlockedCells.begin(), area.PlacementBlockedCells.end(), cell) ==
                area.PlacementBlockedCells.end()) {
                area.PlacementBlockedCells.push_back(cell);
            }
        }
        // Blocking counts only within its own region: a cell blocked here is still allowed if an
        // overlapping region leaves it open.
        const std::unordered_set<GridCell> blocked(region.BlockedCells.begin(), region.BlockedCells.end());
        for (std::int32_t x = region.MinX; x <= region.MaxX; ++x) {
            for (std::int32_t z = region.MinZ; z <= region.MaxZ; ++z) {
                if (!blocked.contains(GridCell{x, z})) {
                    area.AllowedCells->insert(GridCell{x, z});
                }
            }
        }
    }
    return area;
}

BuildableInstanceDto StockroomConstruction::CreateStarterRack() {
    return BuildableInstanceDto{std::string(StarterRackId), std::string(RackDefinition),
                                GridPoseDto(std::string(AreaId), 28, 0, 0)};
}

BuildableInstanceDto StockroomConstruction::CreateStarterDrone() {
    return BuildableInstanceDto{std::string(StarterDroneId), std::string(DroneDefinition),
                                GridPoseDto(std::string(AreaId), 36, -4, 0)};
}

// "rack.a.slot.3" gives "rack.a" and index 2. The last marker splits the id, so a rack id may
// itself contain one. On failure rackId is empty and index is -1.
bool StockroomConstruction::TryParseSlot(std::string_view slot, std::string& rackId, std::int32_t& index) {
    rackId.clear();
    index = -1;
    const std::size_t marker = slot.rfind(SlotMarker);
    if (slot.empty() || marker == std::string_view::npos || marker == 0) {
        return false;
    }
    const std::string_view number = slot.substr(marker + SlotMarker.size());
    std::int32_t n = 0;
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), n);
    // Comparing with to_string accepts one spelling per slot, so "03" is refused.
    if (error != std::errc{} || end != number.data() + number.size() || n < 1 || n > MaximumSlotCount ||
        number != std::to_string(n)) {
        return false;
    }
    rackId = std::string(slot.substr(0, marker));
    index = n - 1;
    return true;
}

}  // namespace Quorvane::Pellowick::Construction::Shared
