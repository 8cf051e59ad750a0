#pragma once

// How much of each product is on the shelves and in boxes, read from a mirrored
// inventory snapshot, and what the inventory page says about it.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "engine/core/math.hpp"
#include "features/inventory/shared/inventory_section_records.hpp"

namespace Quorvane::Pellowick::Features::Inventory::Client::UI {

// Product id to whether the store may order it now; an empty function means no licence rules.
using ProductOrderPredicate = std::function<bool(std::string_view productId)>;

struct ProductStockTally {
    std::int64_t ShelfUnits = 0;  // on every lane labelled with the product
    std::int64_t BoxedUnits = 0;  // remaining in every box of the product, wherever it is
    std::int32_t Lanes = 0;

    friend bool operator==(const ProductStockTally&, const ProductStockTally&) = default;
};

// The tallies of every product id met in the snapshot's lanes and boxes (ids compare ordinally).
class InventoryStockTallies {
public:
    explicit InventoryStockTallies(const Shared::InventorySnapshotDto& snapshot);
    // Zero for a product the snapshot does not mention.
    ProductStockTally Of(std::string_view productId) const;

private:
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const noexcept { return std::hash<std::string_view>{}(text); }
    };
    std::unordered_map<std::string, ProductStockTally, Hash, std::equal_to<>> _tallies;
};

enum class ProductStockState : std::uint8_t {
    Plenty,     // "在售充足"
    Restock,    // "拿箱补货": low, with boxed units
    Order,      // "需要订货": low, no boxes, on a lane
    NotStocked  // "尚未上架": low, no boxes, on no lane
};

struct ProductStockStatus {
    ProductStockTally Tally;
    bool Low = false;             // shelf units at or below the low-stock threshold
    bool NeedsAttention = false;  // low, and orderable (or no predicate)
};

ProductStockStatus EvaluateStock(const ProductStockTally& tally, std::int32_t lowStockThreshold, bool orderable);
ProductStockState StockStateOf(const ProductStockTally& tally, bool low) noexcept;
std::string_view StockStateText(ProductStockState state) noexcept;
Engine::Vec4 StockStateColor(ProductStockState state) noexcept;

}  // namespace Quorvane::Pellowick::Features::Inventory::Client::UI
