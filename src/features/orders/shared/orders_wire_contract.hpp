#pragma once

// Type ids and limits of stock orders, the product rule an order is priced by
// and the express tip rule.

#include <cstdint>
#include <string>
#include <string_view>

namespace Quorvane::Pellowick::Features::Orders::Shared {

struct OrdersWireContract {
    static constexpr std::uint16_t PlaceCommand = 250;     // PlaceOrderRequest
    static constexpr std::uint16_t CartCommand = 251;      // CheckoutCartRequest
    static constexpr std::uint16_t EditCartCommand = 252;  // EditOrderCartRequest
    static constexpr std::uint16_t Schema = 6;             // the three commands, event 340, snapshot section 450
    static constexpr std::uint16_t CommitEvent = 340;      // OrderCommitDto
    static constexpr std::uint16_t Snapshot = 450;         // OrdersSnapshotDto
    static constexpr std::int32_t MaximumBoxesPerOrder = 8;
    static constexpr std::int32_t MaximumPendingOrders = 16;
    static constexpr std::int32_t MaximumHistory = 64;
    static constexpr std::int32_t MaximumCartLines = 16;
};

struct DeliveryTruckWire {
    static constexpr std::uint16_t Event = 341;     // DeliveryFleetState
    static constexpr std::uint16_t Snapshot = 451;  // DeliveryFleetState
    static constexpr std::uint16_t Schema = 2;
};

enum class CartEditKind : std::int32_t {
    AdjustQuantity = 0,
    RemoveProduct = 1,
    SetExpress = 2,
};

enum class DeliveryTruckPhase : std::int32_t {
    Idle = 0,       // no truck; only in the old single-truck record
    Arriving = 1,   // driving from the route start to the unloading stop
    Unloading = 2,  // standing at the stop
    Departing = 3,  // driving from the stop to the route end
    Waiting = 4,    // parked, collecting normal orders before it leaves
    Flying = 5,     // relieved by an express truck; flies away and is removed
};

// One orderable product, built by the host from the product catalog; never sent.
class OrderProductRule {
public:
    // Raises ArgumentError "Invalid order product rule." for a blank id, fewer than 1 unit per box or a negative cost.
    OrderProductRule(std::string productId, std::int32_t unitsPerBox, std::int32_t unitCostCents);

    const std::string& ProductId() const noexcept { return _productId; }
    std::int32_t UnitsPerBox() const noexcept { return _unitsPerBox; }
    std::int32_t UnitCostCents() const noexcept { return _unitCostCents; }

    // UnitsPerBox × UnitCostCents × boxes; OverflowError when it does not fit 64 bits.
    std::int64_t Price(std::int32_t boxes) const;

private:
    std::string _productId;
    std::int32_t _unitsPerBox;
    std::int32_t _unitCostCents;
};

struct CartPrice {
    // goods × percent / 100 rounded up to whole cents. ArgumentOutOfRangeError for goods below 0 ("goods") or a
    // percentage outside 0 to 100 ("percent").
    static std::int64_t Tip(std::int64_t goods, std::int32_t percent);
};

}  // namespace Quorvane::Pellowick::Features::Orders::Shared
