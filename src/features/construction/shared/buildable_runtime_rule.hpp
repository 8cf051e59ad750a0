#pragma once

// The compiled placement rule of one buildable, shared read-only by every placed entry of it.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "features/construction/shared/grid_cell.hpp"

namespace Quorvane::Pellowick::Construction::Shared {

class BuildableDefinition;

class BuildableRuntimeRule {
public:
    std::string DefinitionId;
    bool Retired = false;               // no longer sold; placed instances may still move or be sold
    std::int32_t MaximumInstances = 0;  // in the whole store; 0: no limit
    std::string PlacementAreaId;        // the only area it may stand in
    std::int64_t PurchasePriceCents = 0;
    std::int32_t RefundPercent = 50;
    std::vector<GridCell> SolidCells;   // footprint at quarter turn 0, relative to the pose cell
    std::vector<GridCell> AccessCells;  // must stay free and reachable, relative to the pose cell

    // The price times RefundPercent clamped to 0..100, divided by 100 with the remainder dropped.
    std::int64_t RefundCents() const noexcept;
};

struct BuildableRuleCompiler {
    // A new rule for the bound definition; InvalidOperationError "<id>: invalid service area/standing point"
    // or "<id>: service area overlaps solid" for a bad service area, and the definition's own error when it
    // has no row.
    static std::shared_ptr<const BuildableRuntimeRule> CompileRule(const BuildableDefinition& definition);
};

}  // namespace Quorvane::Pellowick::Construction::Shared
