/*
 * Sums a snapshot's lanes and boxes per product, then turns one product's sums into what the page
 * shows. EvaluateStock decides whether the product is low, and StockStateOf takes that flag to
 * pick the state that gives the text and colour. After construction the tallies do not follow
 * later snapshots.
 */
#include "features/inventory/ui/page/inventory_stock_status.hpp"

namespace Quorvane::Pellowick::Features::Inventory::Client::UI {

InventoryStockTallies::InventoryStockTallies(const Shared::InventorySnapshotDto& snapshot) {
    for (const auto& shelf : snapshot.Shelves) {
        for (const auto& lane : shelf.Lanes) {
            // An empty id marks no product; without the skip, such lanes would add up under an
            // empty key.
            if (lane.ProductId.empty()) {
                continue;
            }
            auto& tally = _tallies[lane.ProductId];
            tally.ShelfUnits += lane.Quantity;
            ++tally.Lanes;
        }
    }
    for (const auto& box : snapshot.Boxes) {
        if (!box.ProductId.empty()) {
            _tallies[box.ProductId].BoxedUnits += box.RemainingQuantity;
        }
    }
}

ProductStockTally InventoryStockTallies::Of(std::string_view productId) const {
    const auto found = _tallies.find(productId);
    return found == _tallies.end() ? ProductStockTally{} : found->second;
}

ProductStockStatus EvaluateStock(const ProductStockTally& tally, std::int32_t lowStockThreshold, bool orderable) {
    ProductStockStatus status;
    status.Tally = tally;
    // The threshold itself counts as low: with 6, a product with 6 units is low and one with 7 is
    // not.
    status.Low = tally.ShelfUnits <= lowStockThreshold;
    status.NeedsAttention = status.Low && orderable;
    return status;
}

ProductStockState StockStateOf(const ProductStockTally& tally, bool low) noexcept {
    if (!low) {
        return ProductStockState::Plenty;
    }
    if (tally.BoxedUnits >= 1) {
        return ProductStockState::Restock;
    }
    // Lanes counts labelled lanes even when they are empty, so a sold-out product with a lane
    // gives Order rather than NotStocked.
    return tally.Lanes > 0 ? ProductStockState::Order : ProductStockState::NotStocked;
}

std::string_view StockStateText(ProductStockState state) noexcept {
    switch (state) {
        case ProductStockState::Plenty:
            return "在售充足";
        case ProductStockState::Restock:
            return "拿箱补货";
        case ProductStockState::Order:
            return "需要订货";
        case ProductStockState::NotStocked:
            break;
    }
    return "尚未上架";
}

Engine::Vec4 StockStateColor(ProductStockState state) noexcept {
    return state == ProductStockState::Plenty ? Engine::Vec4(0.13f, 0.38f, 0.29f, 1.0f)
                                              : Engine::Vec4(0.56f, 0.34f, 0.1f, 1.0f);
}

}  // namespace Quorvane::Pellowick::Features::Inventory::Client::UI
