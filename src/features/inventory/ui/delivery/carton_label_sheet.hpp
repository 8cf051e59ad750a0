#pragma once

// The printed carton labels made in code from the product catalog, with no art of their own: one label per
// product in the catalog's row order (the label list, one product id a line, laid out as DeliveryLabelAtlas lays
// it out), each a card in the product's colour with its name in the UI font on a white band across its lower
// half. The sheet gives the store's cartons their own labels (CartonLabelFaces) and the delivery stack its printed
// ones (the material and the label list of ProductBoxEntity::ConfigurePrintedLabels).

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/assets.hpp"
#include "engine/core/math.hpp"
#include "engine/render/material.hpp"
#include "engine/render/texture.hpp"
#include "features/inventory/ui/delivery/delivery_label_atlas.hpp"

namespace Quorvane::Pellowick::Features::Inventory::Shared {
class ProductCatalog;
}

namespace Quorvane::Pellowick::Session::Inventory {

// One product's label: its id and the name printed on it.
struct CartonLabel {
    std::string ProductId;
    std::string Name;
};

class CartonLabelSheet {
public:
    // The side of one label's cell in the sheet's picture, in pixels.
    static constexpr std::int32_t CellPixels = 128;

    // The labels in this order; InvalidOperationError "Duplicate carton label id: <id>" for an id listed twice.
    // Labels with an empty id are left out; with none left the sheet is empty (no picture, no material).
    static std::shared_ptr<const CartonLabelSheet> Build(const std::vector<CartonLabel>& labels);
    // Every product of the catalog, named by its display name; raises what the catalog raises.
    static std::shared_ptr<const CartonLabelSheet> FromCatalog(Features::Inventory::Shared::ProductCatalog& catalog);

    // The colour of a product's card: the same for an id on every device and run.
    static Engine::Vec4 LabelColour(std::string_view productId) noexcept;

    bool Empty() const noexcept { return _atlas.Count() == 0; }
    const DeliveryLabelAtlas& Atlas() const noexcept { return _atlas; }
    // The label list, one product id a line in atlas order.
    const std::shared_ptr<const Engine::TextAsset>& Ids() const noexcept { return _ids; }
    // The picture (rows top to bottom, as the texture holds them: a cell's uv rectangle reads it upright) and the
    // lit material that shows it; null when empty.
    const std::shared_ptr<Engine::Texture2D>& Texture() const noexcept { return _texture; }
    const std::shared_ptr<Engine::Material>& LabelMaterial() const noexcept { return _material; }
    // The product's cell as (x, y, width, height) in uv; false for a product without a label.
    bool TryGetCell(std::string_view productId, Engine::Vec4& cell) const;

private:
    DeliveryLabelAtlas _atlas;
    std::shared_ptr<const Engine::TextAsset> _ids;
    std::shared_ptr<Engine::Texture2D> _texture;
    std::shared_ptr<Engine::Material> _material;
};

}  // namespace Quorvane::Pellowick::Session::Inventory
