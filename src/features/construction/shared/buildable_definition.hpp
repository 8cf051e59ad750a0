#pragma once

// One entry of the buildable catalog: its packaged presentation values (icon, scene-object template,
// icon-generation settings, preview height) joined at run time with its row of the "buildables" table.
// Icons and templates are named by their packaged resource key; empty means none.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "content/data_tables/rows/construction_rows.hpp"

namespace Quorvane::Pellowick::Construction::Shared {

class BuildableDefinition {
public:
    BuildableDefinition() = default;
    explicit BuildableDefinition(std::string definitionId, std::string prefab = {});
    // Bound to `data`, with its id; ArgumentNullError "data" when null.
    explicit BuildableDefinition(const BuildableData* data);

    const std::string& DefinitionId() const noexcept { return _definitionId; }
    const std::string& Icon() const noexcept { return _icon; }
    const std::string& Prefab() const noexcept { return _prefab; }
    const std::array<float, 3>& IconViewAngles() const noexcept { return _iconViewAngles; }
    float IconPadding() const noexcept { return _iconPadding; }
    float IconScale() const noexcept { return _iconScale; }
    const std::array<float, 2>& IconOffset() const noexcept { return _iconOffset; }
    float PreviewHeightMeters() const noexcept { return _previewHeightMeters; }

    bool IsBound() const noexcept { return _data.has_value(); }
    // The bound row; InvalidOperationError "Building is not bound to JSON: <id>" when none is bound.
    const BuildableData& Data() const;

    const std::string& DisplayName() const { return Data().DisplayName; }
    BuildableCategory Category() const { return Data().Category; }
    std::int32_t FootprintWidthCells() const { return Data().FootprintWidthCells; }
    std::int32_t FootprintDepthCells() const { return Data().FootprintDepthCells; }
    std::int32_t FrontAccessDepthCells() const { return Data().FrontAccessDepthCells; }
    std::int64_t PurchasePriceCents() const { return Data().PurchasePriceCents; }
    std::int32_t RefundPercent() const { return Data().RefundPercent; }
    const std::string& UnlockId() const { return Data().UnlockId; }
    const std::vector<BuildableFeatureBinding>& FeatureBindings() const { return Data().FeatureBindings; }

    // Offset of the footprint's centre from the pose cell, in cells: 0 along an odd side, -0.5 along an even one.
    std::array<float, 2> FootprintCenterCells() const;

    void Bind(const BuildableData& data) { _data = data; }
    void Unbind() noexcept { _data.reset(); }
    void SetIcon(std::string icon) { _icon = std::move(icon); }
    void SetPrefab(std::string prefab) { _prefab = std::move(prefab); }
    void SetIconSettings(std::array<float, 3> viewAngles, float padding, float scale, std::array<float, 2> offset);
    void SetPreviewHeightMeters(float meters) { _previewHeightMeters = meters; }

private:
    std::string _definitionId;
    std::string _icon;
    std::string _prefab;
    std::array<float, 3> _iconViewAngles{25.0F, -35.0F, 0.0F};
    float _iconPadding = 0.12F;
    float _iconScale = 1.0F;
    std::array<float, 2> _iconOffset{0.0F, 0.0F};
    float _previewHeightMeters = 0.0F;  // 0: measured from the model
    std::optional<BuildableData> _data;
};

}  // namespace Quorvane::Pellowick::Construction::Shared
