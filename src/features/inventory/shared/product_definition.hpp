#pragma once

// The resource binding of one product: its presentation assets and display
// sizes, joined with its row of the "products" balance table once the product
// catalog resolves. Every row value raises while no row is bound.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "content/data_tables/rows/product_rows.hpp"
#include "engine/core/math.hpp"

namespace Quorvane::Pellowick::Engine {
class ObjectTemplate;
class Sprite;
}  // namespace Quorvane::Pellowick::Engine

namespace Quorvane::Pellowick::Features::Inventory::Shared {

class ProductDefinition {
public:
    ProductDefinition() = default;
    explicit ProductDefinition(std::string productId);
    // Binds a row of its own made from these values (consumption group Everyday).
    ProductDefinition(std::string productId, std::string displayName, ProductCategory category,
                      Inventory::Shared::ShelfStorageType shelfStorageType, ProductPositioning positioning,
                      std::int32_t unitsPerBox, std::int32_t unitCostCents, std::int32_t marketPriceCents,
                      std::int32_t shelfCapacity, std::int32_t lowStockThreshold, std::int32_t demandWeight,
                      std::int32_t unlockTier);

    void Bind(ProductData row);
    void SetIcon(std::shared_ptr<const Engine::Sprite> icon) { _icon = std::move(icon); }
    void SetUnitDisplayModel(std::shared_ptr<const Engine::ObjectTemplate> model) { _unitModel = std::move(model); }
    void SetShelfDisplayModel(std::shared_ptr<const Engine::ObjectTemplate> model) { _shelfModel = std::move(model); }
    // Metres, at least 0 (0 keeps the automatic fit); ArgumentOutOfRangeError otherwise. Euler angles in degrees.
    void SetShelfDisplay(float maxDimension, Engine::Vec3 euler);
    // Metres, at least 0 (0 keeps the model's own size); ArgumentOutOfRangeError otherwise.
    void SetCheckoutDisplay(float maxDimension, Engine::Vec3 euler);

    // The bound row; InvalidOperationError "Product is not bound to JSON: <id>" when none is.
    const ProductData& Data() const;
    bool IsBound() const noexcept { return _data.has_value(); }

    const std::string& ProductId() const noexcept { return _productId; }
    const std::shared_ptr<const Engine::Sprite>& Icon() const noexcept { return _icon; }
    const std::shared_ptr<const Engine::ObjectTemplate>& UnitDisplayModel() const noexcept { return _unitModel; }
    // The shelf model when one is set, else the unit model.
    const std::shared_ptr<const Engine::ObjectTemplate>& ShelfDisplayModel() const noexcept {
        return _shelfModel ? _shelfModel : _unitModel;
    }
    float ShelfDisplayMaxDimension() const noexcept { return _shelfMaxDimension; }
    Engine::Vec3 ShelfDisplayEuler() const noexcept { return _shelfEuler; }
    float CheckoutDisplayMaxDimension() const noexcept { return _checkoutMaxDimension; }
    Engine::Vec3 CheckoutDisplayEuler() const noexcept { return _checkoutEuler; }

    // Row values, through Data().
    const std::string& DisplayName() const { return Data().DisplayName; }
    ProductCategory Category() const { return Data().Category; }
    Inventory::Shared::ShelfStorageType ShelfStorageType() const { return Data().ShelfStorageType; }
    ProductPositioning Positioning() const { return Data().Positioning; }
    std::int32_t UnitsPerBox() const { return Data().UnitsPerBox; }
    std::int32_t UnitCostCents() const { return Data().UnitCostCents; }
    std::int32_t MarketPriceCents() const { return Data().MarketPriceCents; }
    std::int32_t ShelfCapacity() const { return Data().ShelfCapacity; }
    std::int32_t LowStockThreshold() const { return Data().LowStockThreshold; }
    std::int32_t DemandWeight() const { return Data().DemandWeight; }
    std::int32_t UnlockTier() const { return Data().UnlockTier; }

private:
    std::string _productId;
    std::shared_ptr<const Engine::Sprite> _icon;
    std::shared_ptr<const Engine::ObjectTemplate> _unitModel;
    std::shared_ptr<const Engine::ObjectTemplate> _shelfModel;
    float _shelfMaxDimension = 0.0f;
    Engine::Vec3 _shelfEuler{0.0f};
    float _checkoutMaxDimension = 0.0f;
    Engine::Vec3 _checkoutEuler{0.0f};
    std::optional<ProductData> _data;  // set when the catalog resolves; not part of the asset
};

// Money figures of a bound product.
struct ProductBalanceMath {
    // MarketPriceCents − UnitCostCents; OverflowError when it does not fit 32 bits.
    static std::int32_t UnitProfitCents(const ProductDefinition& product);
    // UnitCostCents × UnitsPerBox; OverflowError when it does not fit 32 bits.
    static std::int32_t BoxCostCents(const ProductDefinition& product);
    // UnitProfitCents / MarketPriceCents; 0 for a market price below 1.
    static float GrossMargin(const ProductDefinition& product);
};

}  // namespace Quorvane::Pellowick::Features::Inventory::Shared
