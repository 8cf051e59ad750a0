/*
 * Checks ids and poses against the contract's limits and normalises turns, keeping no state.
 */
#include "features/construction/shared/construction_wire_contract.hpp"

#include "core/foundation/text.hpp"

namespace Quorvane::Pellowick::Construction::Shared {

bool ConstructionWireContract::IsAcceptedId(std::string_view id) noexcept {
    return !Foundation::Text::IsNullOrWhiteSpace(id) && Foundation::Text::Utf16Length(id) <= MaximumIdUtf16Units;
}

// Bytes are checked as well because 43 three-byte characters make 43 units but 129 bytes.
bool ConstructionWireContract::IsAcceptedTransactionId(std::string_view id) noexcept {
    return IsAcceptedId(id) && id.size() <= MaximumTransactionIdUtf8Bytes;
}

bool ConstructionWireContract::IsAcceptedPose(const GridPoseDto& pose) noexcept {
    const auto within = [](std::int32_t cell) { return cell >= -MaximumPoseCell && cell <= MaximumPoseCell; };
    return within(pose.CellX) && within(pose.CellZ);
}

// Rebuilding through the constructor reduces the turns; cells are copied unchecked, so
// IsAcceptedPose remains a separate step.
GridPoseDto ConstructionWireContract::Normalized(const GridPoseDto& pose) {
    return GridPoseDto(pose.AreaId, pose.CellX, pose.CellZ, pose.QuarterTurns);
}

}  // namespace Quorvane::Pellowick::Construction::Shared
