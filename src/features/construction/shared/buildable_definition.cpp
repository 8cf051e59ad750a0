/*
 * Joins a definition's packaged values with its table row and derives the footprint centre from
 * the row's size. Accessors of row values go through Data, so an unbound definition throws instead
 * of returning defaults.
 */
#include "features/construction/shared/buildable_definition.hpp"

#include "core/foundation/errors.hpp"

namespace Quorvane::Pellowick::Construction::Shared {
namespace {

// Cells start at -(cells / 2) in integer division, and this is their mean: 3 cells give 1 - 1 = 0,
// 4 give 1.5 - 2 = -0.5.
float CenterOffset(std::int32_t cells) { return static_cast<float>(cells - 1) * 0.5F - static_cast<float>(cells / 2); }

}  // namespace

BuildableDefinition::BuildableDefinition(std::string definitionId, std::string prefab)
    : _definitionId(std::move(definitionId)), _prefab(std::move(prefab)) {}

BuildableDefinition::BuildableDefinition(const BuildableData* data) {
    if (!data) {
        throw Foundation::ArgumentNullError("data");
    }
    _definitionId = data->DefinitionId;
    // The row is copied, so the caller's row may be destroyed afterwards.
    _data = *data;
}

const BuildableData& BuildableDefinition::Data() const {
    if (!_data) {
        throw Foundation::InvalidOperationError("Building is not bound to JSON: " + _definitionId);
    }
    return *_data;
}

std::array<float, 2> BuildableDefinition::FootprintCenterCells() const {
    return {CenterOffset(FootprintWidthCells()), CenterOffset(FootprintDepthCells())};
}

void BuildableDefinition::SetIconSettings(std::array<float, 3> viewAngles, float padding, float scale,
                                          std::array<float, 2> offset) {
    _iconViewAngles = viewAngles;
    _iconPadding = padding;
    _iconScale = scale;
    _iconOffset = offset;
}

}  // namespace Quorvane::Pellowick::Construction::Shared
