/*
 * Holds the product's table row as an optional value and derives money figures from it. The row
 * arrives through Bind or is built by the long constructor, and each figure in ProductBalanceMath
 * reads it through Data(), so all of them raise on an unbound product. Sums are done in 64 bits
 * and narrowed by Checked32, which raises instead of wrapping.
 */
#include "features/inventory/shared/product_definition.hpp"

#include <cmath>
#include <limits>

#include "core/foundation/errors.hpp"

namespace Quorvane::Pellowick::Features::Inventory::Shared {

namespace {

void CheckDimension(float value, const char* paramName) {
    // The negated comparison also catches NaN, for which value >= 0 is false. Positive infinity
    // passes that test and is stopped by isfinite.
    if (!(value >= 0.0f) || !std::isfinite(value)) {
        throw Foundation::ArgumentOutOfRangeError(paramName, value, "A display size must be at least 0 metres.");
    }
}

std::int32_t Checked32(std::int64_t value) {
    if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max()) {
        throw Foundation::OverflowError();
    }
    return static_cast<std::int32_t>(value);
}

}  // namespace

ProductDefinition::ProductDefinition(std::string productId) : _productId(std::move(productId)) {}

ProductDefinition::ProductDefinition(std::string productId, std::string displayName, ProductCategory category,
                                     Inventory::Shared::ShelfStorageType shelfStorageType,
                                     ProductPositioning positioning, std::int32_t unitsPerBox,
                                     std::int32_t unitCostCents, std::int32_t marketPriceCents,
                                     std::int32_t shelfCapacity, std::int32_t lowStockThreshold,
                                     std::int32_t demandWeight, std::int32_t unlockTier)
    : _productId(productId) {
    ProductData row;
    // The initialiser list has copied productId into _productId by now, so the parameter can be
    // moved from here.
    row.ProductId = std::move(productId);
    row.DisplayName = std::move(displayName);
    row.Category = category;
    row.ShelfStorageType = shelfStorageType;
    row.Positioning = positioning;
    row.UnitsPerBox = unitsPerBox;
    row.UnitCostCents = unitCostCents;
    row.MarketPriceCents = marketPriceCents;
    row.ShelfCapacity = shelfCapacity;
    row.LowStockThreshold = lowStockThreshold;
    row.DemandWeight = demandWeight;
    row.UnlockTier = unlockTier;
    row.ConsumptionGroup = Customers::Shared::ProductConsumptionGroup::Everyday;
    _data = std::move(row);
}

// Replaces any earlier row. The row's ProductId is not compared with _productId, so the caller has
// to pick the matching row, as ProductCatalog does by looking the binding up by that ID.
void ProductDefinition::Bind(ProductData row) { _data = std::move(row); }

void ProductDefinition::SetShelfDisplay(float maxDimension, Engine::Vec3 euler) {
    // Checked before either field is written, so a refused size leaves the previous size and
    // angles in place.
    CheckDimension(maxDimension, "maxDimension");
    _shelfMaxDimension = maxDimension;
    _shelfEuler = euler;
}

void ProductDefinition::SetCheckoutDisplay(float maxDimension, Engine::Vec3 euler) {
    CheckDimension(maxDimension, "maxDimension");
    _checkoutMaxDimension = maxDimension;
    _checkoutEuler = euler;
}

const ProductData& ProductDefinition::Data() const {
    if (!_data) {
        throw Foundation::InvalidOperationError("Product is not bound to JSON: " + _productId);
    }
    return *_data;
}

std::int32_t ProductBalanceMath::UnitProfitCents(const ProductDefinition& product) {
    return Checked32(static_cast<std::int64_t>(product.MarketPriceCents()) - product.UnitCostCents());
}

std::int32_t ProductBalanceMath::BoxCostCents(const ProductDefinition& product) {
    // One factor is widened before multiplying, so the product is exact: 250 cents × 12 units
    // gives 3000, while 2,000,000 × 2,000 gives 4,000,000,000, which exceeds 2,147,483,647 and
    // raises.
    return Checked32(static_cast<std::int64_t>(product.UnitCostCents()) * product.UnitsPerBox());
}

float ProductBalanceMath::GrossMargin(const ProductDefinition& product) {
    const std::int32_t price = product.MarketPriceCents();
    // Keeps the division below away from a zero or negative price. With price 200 and cost 150 the
    // result is 50 / 200 = 0.25; a cost above the price gives a negative margin.
    if (price < 1) {
        return 0.0f;
    }
    return static_cast<float>(UnitProfitCents(product)) / static_cast<float>(price);
}

}  // namespace Quorvane::Pellowick::Features::Inventory::Shared
