/*
 * Compiles a bound definition into the runtime rule used for placement: values copied from the
 * row, solid cells, access cells and the area the building belongs to. Cells are offsets from the
 * pose cell. Access cells come from the service areas when there are any, and otherwise from the
 * front and back depths. An invalid service area throws, so no partly filled rule is returned.
 */
#include <algorithm>
#include <unordered_set>

#include "features/construction/shared/buildable_definition.hpp"
#include "features/construction/shared/buildable_runtime_rule.hpp"
#include "features/construction/shared/outdoor_and_stockroom.hpp"
#include "core/foundation/errors.hpp"
#include "core/foundation/text.hpp"

namespace Quorvane::Pellowick::Construction::Shared {
namespace {

constexpr std::int64_t MaximumServiceAreaCells = 1024;

bool IsValidServiceArea(const FacilityServiceData& area) {
    // Inverted ranges are refused first, so both side lengths below are at least 1.
    if (area.MinX > area.MaxX || area.MinZ > area.MaxZ) {
        return false;
    }
    // Each bound is widened before the subtraction, because INT32_MAX - INT32_MIN does not fit in
    // 32 bits. Columns 1..32 by rows 0..31 give exactly 1024 cells, which still passes.
    const std::int64_t cells =
        (static_cast<std::int64_t>(area.MaxX) - area.MinX + 1) * (static_cast<std::int64_t>(area.MaxZ) - area.MinZ + 1);
    return cells <= MaximumServiceAreaCells && area.StandX >= area.MinX && area.StandX <= area.MaxX &&
           area.StandZ >= area.MinZ && area.StandZ <= area.MaxZ && area.QuarterTurns >= 0 && area.QuarterTurns <= 3 &&
           !Foundation::Text::IsNullOrWhiteSpace(area.Label);
}

std::string PlacementAreaOf(const std::string& definitionId) {
    if (StockroomConstruction::IsStockroom(definitionId)) {
        return std::string(StockroomConstruction::AreaId);
    }
    if (OutdoorConstruction::IsStall(definitionId)) {
        return std::string(OutdoorConstruction::AreaId);
    }
    // Any id that neither group recognises belongs to the store.
    return "store.main";
}

}  // namespace

std::int64_t BuildableRuntimeRule::RefundCents() const noexcept {
    // A percentage of 150 counts as 100 and -5 as 0; the stored RefundPercent is left as it is.
    const std::int64_t percent = std::clamp(RefundPercent, 0, 100);
    // Split so that large prices cannot overflow; equal to price * percent / 100 truncated.
    return PurchasePriceCents / 100 * percent + PurchasePriceCents % 100 * percent / 100;
}

std::shared_ptr<const BuildableRuntimeRule> BuildableRuleCompiler::CompileRule(const BuildableDefinition& definition) {
    // Throws when the definition has no row bound.
    const BuildableData& data = definition.Data();
    auto rule = std::make_shared<BuildableRuntimeRule>();
    rule->DefinitionId = definition.DefinitionId();
    rule->Retired = data.Retired;
    rule->MaximumInstances = data.MaximumInstances;
    rule->PurchasePriceCents = data.PurchasePriceCents;
    rule->RefundPercent = data.RefundPercent;
    rule->PlacementAreaId = PlacementAreaOf(rule->DefinitionId);

    const std::int32_t width = data.FootprintWidthCells;
    const std::int32_t depth = data.FootprintDepthCells;
    // Integer halving puts the extra cell of an even side on the negative side: width 2 covers
    // -1..0, width 3 covers -1..1.
    const std::int32_t x0 = -(width / 2);
    const std::int32_t z0 = -(depth / 2);
    // Holds the same cells as SolidCells for quick overlap tests, while the vector keeps their
    // column-by-column order.
    std::unordered_set<GridCell> solid;
    for (std::int32_t i = 0; i < width; ++i) {
        for (std::int32_t j = 0; j < depth; ++j) {
            rule->SolidCells.push_back(GridCell{x0 + i, z0 + j});
            solid.insert(GridCell{x0 + i, z0 + j});
        }
    }

    if (!data.ServiceAreas.empty()) {
        std::unordered_set<GridCell> access;
        for (const auto& area : data.ServiceAreas) {
            if (!IsValidServiceArea(area)) {
                throw Foundation::InvalidOperationError(rule->DefinitionId + ": invalid service area/standing point");
            }
            for (std::int32_t x = area.MinX; x <= area.MaxX; ++x) {
                for (std::int32_t z = area.MinZ; z <= area.MaxZ; ++z) {
                    const GridCell cell{x, z};
                    if (solid.contains(cell)) {
                        throw Foundation::InvalidOperationError(rule->DefinitionId + ": service area overlaps solid");
                    }
                    // Service areas may overlap each other; a shared cell is listed once, where it
                    // is first met.
                    if (access.insert(cell).second) {
                        rule->AccessCells.push_back(cell);
                    }
                }
            }
        }
        // Returning here means that front and back depths have no effect once service areas exist.
        return rule;
    }

    for (std::int32_t i = 0; i < width; ++i) {
        for (std::int32_t k = 0; k < data.FrontAccessDepthCells; ++k) {
            // The front faces smaller z and grows away from the footprint; the back starts at z0 +
            // depth, the first row behind it.
            rule->AccessCells.push_back(GridCell{x0 + i, z0 - 1 - k});
        }
        for (std::int32_t k = 0; k < data.BackAccessDepthCells; ++k) {
            rule->AccessCells.push_back(GridCell{x0 + i, z0 + depth + k});
        }
    }
    return rule;
}

}  // namespace Quorvane::Pellowick::Construction::Shared
