#pragma once

// The orders payload records: commands 250 to 252, event 340, snapshot section
// 450 and save section 102. Each maps to compact JSON with the member names in
// its comment, in that order. Unknown members are ignored and missing ones keep
// the defaults; only the four marked members of the save section are required
// (present and not null). Read with OrdersJson::TryRead, write with OrdersJson::Write.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "features/orders/shared/delivery_fleet_records.hpp"
#include "features/orders/shared/orders_wire_contract.hpp"
#include "core/protocol/mapping/record_map_fwd.hpp"

namespace Quorvane::Pellowick::Features::Orders::Shared {

namespace Mapping = Networking::Protocol::Mapping;

// Command 250: "r", "p", "n", "quote".
struct PlaceOrderRequest {
    std::string RequestId;
    std::string ProductId;
    std::int32_t BoxCount = 0;
    std::optional<std::int64_t> ExpectedTotalCents;  // the price the sender was shown

    friend bool operator==(const PlaceOrderRequest&, const PlaceOrderRequest&) = default;
};

// "ProductId", "BoxCount".
struct CartLine {
    std::string ProductId;
    std::int32_t BoxCount = 0;

    friend bool operator==(const CartLine&, const CartLine&) = default;
};

// The cart every player of the room shares: "Revision", "Lines", "Express".
struct SharedOrderCart {
    std::uint32_t Revision = 0;
    std::vector<CartLine> Lines;
    bool Express = false;

    friend bool operator==(const SharedOrderCart&, const SharedOrderCart&) = default;

    SharedOrderCart Copy() const { return *this; }
    // InvalidOperationError "Invalid shared order cart." for more than 16 lines (or no cart), and "Invalid shared
    // order cart line." for a product id that is not a valid stable id, a repeated product id or a box count
    // outside 1 to 8.
    static void Validate(const SharedOrderCart* cart);
    static void Validate(const SharedOrderCart& cart) { Validate(&cart); }
};

// Command 251: "ExpectedCartRevision", "RequestId", "Lines", "Express", "ExpectedTotalCents".
struct CheckoutCartRequest {
    std::optional<std::uint32_t> ExpectedCartRevision;
    std::optional<std::string> RequestId;
    std::optional<std::vector<CartLine>> Lines;
    bool Express = false;
    std::int64_t ExpectedTotalCents = 0;  // goods price plus tip

    friend bool operator==(const CheckoutCartRequest&, const CheckoutCartRequest&) = default;
};

// Command 252: "RequestId", "ExpectedCartRevision", "Kind", "ProductId", "Delta", "Express".
struct EditOrderCartRequest {
    std::optional<std::string> RequestId;
    std::uint32_t ExpectedCartRevision = 0;
    CartEditKind Kind = CartEditKind::AdjustQuantity;
    std::optional<std::string> ProductId;
    std::int32_t Delta = 0;
    bool Express = false;

    friend bool operator==(const EditOrderCartRequest&, const EditOrderCartRequest&) = default;
};

// The cost figures of a run of an order's boxes.
struct OrderCostSlice {
    std::int64_t Original = 0;
    std::int64_t Actual = 0;
    std::int64_t Permanent = 0;
    std::int64_t Coupon = 0;

    friend bool operator==(const OrderCostSlice&, const OrderCostSlice&) = default;
};

// One order: "cart", "signature", "express", "tip", "auto", "id", "r", "a", "p", "n", "d", "u", "c", "original"
// (omitted when none), "permanentSaving", "couponSaving", "t".
struct OrderStateDto {
    std::string CartRequestId;
    std::string CartSignature;
    bool Express = false;
    std::int64_t TipCents = 0;
    bool Automatic = false;
    std::string OrderId;
    std::string RequestId;
    std::string ActorPlayerId;
    std::string ProductId;
    std::int32_t BoxCount = 0;
    std::int32_t DeliveredBoxes = 0;
    std::int32_t UnitsPerBox = 0;
    std::int64_t TotalCostCents = 0;
    std::optional<std::int64_t> OriginalCostCents;
    std::int64_t PermanentSavingCents = 0;
    std::int64_t CouponSavingCents = 0;
    std::int64_t DueMilliseconds = 0;

    friend bool operator==(const OrderStateDto&, const OrderStateDto&) = default;

    OrderStateDto Copy() const { return *this; }
    // ActorPlayerId ":" CartRequestId for a cart order, else OrderId.
    std::string ShipmentId() const;
    bool Completed() const noexcept { return DeliveredBoxes == BoxCount; }
    // The three figures at least 0 and the undiscounted price (OriginalCostCents, else TotalCostCents) equal to
    // their sum.
    bool HasValidAcquisition() const noexcept;
    // The figures of boxes before+1 to after, so that consecutive runs add up to the order's totals. Raises
    // ArgumentError "Invalid order cost allocation." unless HasValidAcquisition, BoxCount >= 1 and
    // 0 <= before <= after <= BoxCount.
    OrderCostSlice AcquisitionSlice(std::int32_t before, std::int32_t after) const;
};

// Snapshot section 450: "v", "t", "next", "orders", "cart".
struct OrdersSnapshotDto {
    std::uint32_t Revision = 0;
    std::int64_t ElapsedMilliseconds = 0;
    std::int64_t NextOrderNumber = 1;
    std::vector<OrderStateDto> Orders;
    SharedOrderCart Cart;

    friend bool operator==(const OrdersSnapshotDto&, const OrdersSnapshotDto&) = default;

    OrdersSnapshotDto Copy() const { return *this; }
};

// Event 340: "v", "o" (null in a cart-only event), "cart" (omitted when none), "drop" (omitted when none).
struct OrderCommitDto {
    std::uint32_t Revision = 0;
    std::optional<OrderStateDto> Order;
    std::optional<SharedOrderCart> Cart;
    std::optional<std::string> RemovedHistoryId;

    friend bool operator==(const OrderCommitDto&, const OrderCommitDto&) = default;
};

// Save section 102: "revision", "elapsed", "nextOrder", "orders" (all four required), "fleet" and "truck" (omitted
// when none; "truck" is read from older saves and never written).
struct OrdersStoreSaveDto {
    static constexpr std::uint16_t SectionTypeId = 102;
    static constexpr std::uint16_t SchemaVersion = 2;

    std::uint32_t Revision = 0;
    std::int64_t ElapsedMilliseconds = 0;
    std::int64_t NextOrderNumber = 1;
    std::vector<OrderStateDto> Orders;
    std::optional<DeliveryFleetState> Fleet;
    std::optional<DeliveryTruckState> Truck;

    friend bool operator==(const OrdersStoreSaveDto&, const OrdersStoreSaveDto&) = default;
};

const Mapping::RecordMap<PlaceOrderRequest>& WireMapping(Mapping::Tag<PlaceOrderRequest>);
const Mapping::RecordMap<CartLine>& WireMapping(Mapping::Tag<CartLine>);
const Mapping::RecordMap<SharedOrderCart>& WireMapping(Mapping::Tag<SharedOrderCart>);
const Mapping::RecordMap<CheckoutCartRequest>& WireMapping(Mapping::Tag<CheckoutCartRequest>);
const Mapping::RecordMap<EditOrderCartRequest>& WireMapping(Mapping::Tag<EditOrderCartRequest>);
const Mapping::RecordMap<OrderStateDto>& WireMapping(Mapping::Tag<OrderStateDto>);
const Mapping::RecordMap<OrdersSnapshotDto>& WireMapping(Mapping::Tag<OrdersSnapshotDto>);
const Mapping::RecordMap<OrderCommitDto>& WireMapping(Mapping::Tag<OrderCommitDto>);
const Mapping::RecordMap<OrdersStoreSaveDto>& WireMapping(Mapping::Tag<OrdersStoreSaveDto>);

}  // namespace Quorvane::Pellowick::Features::Orders::Shared
