/*
 * Validates shared carts, divides an order's cost over runs of its boxes without losing a cent,
 * and ties each orders record to its JSON names. Cost slicing first has the order's figures
 * checked, and its later arithmetic depends on that check. Each WireMapping function builds one
 * constant map on first use and hands out the same reference afterwards. Records nested in others,
 * such as the cart and its lines, have maps of their own.
 */
#include "features/orders/shared/orders_records.hpp"

#include <set>

#include "core/foundation/errors.hpp"
#include "core/foundation/text.hpp"
#include "core/protocol/mapping/record_map.hpp"
#include "core/protocol/network_identity_rules.hpp"

namespace Quorvane::Pellowick::Features::Orders::Shared {
namespace {

// Used only by the save section, where a missing or null member must fail the read instead of
// silently becoming a default.
constexpr auto Req = Mapping::FieldRule::Required | Mapping::FieldRule::NotNull;
constexpr auto Omit = Mapping::FieldRule::OmitWhenDefault;
// __int128 is not standard C++; __extension__ keeps pedantic builds from complaining about it.
__extension__ typedef __int128 Int128;

// Returns false on overflow. The sum then holds a wrapped value and must not be used.
bool Add(std::int64_t a, std::int64_t b, std::int64_t& sum) { return !__builtin_add_overflow(a, b, &sum); }

// x·k / N, exact for the 64-bit values an order may hold (computed in 128 bits).
std::int64_t Share(std::int64_t x, std::int32_t k, std::int32_t n) {
    // The product can need about 95 bits, hence the wide type. Division drops the fraction, so 100
    // over 3 boxes gives 33, 66 and 100 for k of 1, 2 and 3. The caller must ensure n is not 0.
    return static_cast<std::int64_t>(static_cast<Int128>(x) * k / n);
}

}  // namespace

// Throws at the first problem found and changes nothing. An empty cart is valid.
void SharedOrderCart::Validate(const SharedOrderCart* cart) {
    if (cart == nullptr || cart->Lines.size() > static_cast<std::size_t>(OrdersWireContract::MaximumCartLines)) {
        throw Foundation::InvalidOperationError("Invalid shared order cart.");
    }
    std::set<std::string> seen;
    for (const auto& line : cart->Lines) {
        // The insert both records the id and reports a repeat: its second value is false when the
        // product was already seen.
        if (!Multiplayer::Core::NetworkIdentityRules::IsValidStableId(line.ProductId) ||
            !seen.insert(line.ProductId).second || line.BoxCount < 1 ||
            line.BoxCount > OrdersWireContract::MaximumBoxesPerOrder) {
            throw Foundation::InvalidOperationError("Invalid shared order cart line.");
        }
    }
}

// Orders with the same actor and cart request get the same id and so count as one shipment, for
// example "p1:cart.1". An order placed outside a cart is its own shipment.
std::string OrderStateDto::ShipmentId() const {
    return CartRequestId.empty() ? OrderId : ActorPlayerId + ":" + CartRequestId;
}

// Negative figures are refused first, and an overflowing sum counts as invalid. A total of 80 with
// savings of 15 and 5 needs an original of 100. Without an original price the sum must equal the
// total, so both savings have to be 0.
bool OrderStateDto::HasValidAcquisition() const noexcept {
    if (TotalCostCents < 0 || PermanentSavingCents < 0 || CouponSavingCents < 0) {
        return false;
    }
    std::int64_t savings = 0;
    std::int64_t sum = 0;
    return Add(PermanentSavingCents, CouponSavingCents, savings) && Add(TotalCostCents, savings, sum) &&
           sum == OriginalCostCents.value_or(TotalCostCents);
}

// Each figure is the rounded amount through box after minus that through box before, so
// neighbouring runs cancel out and no cent is lost. With original 100, total 80, savings 15 and 5
// and 3 boxes, the single-box originals are 33, 33, 34, the actuals 26, 27, 27, the permanents 5,
// 4, 6 and the coupons 2, 2, 1. An empty run, with before equal to after, gives zeros.
OrderCostSlice OrderStateDto::AcquisitionSlice(std::int32_t before, std::int32_t after) const {
    // BoxCount is checked here because the shares below divide by it.
    if (!HasValidAcquisition() || BoxCount < 1 || before < 0 || before > after || after > BoxCount) {
        throw Foundation::ArgumentError("Invalid order cost allocation.", "before");
    }
    const std::int64_t original = OriginalCostCents.value_or(TotalCostCents);
    const std::int64_t savings = PermanentSavingCents + CouponSavingCents;  // checked by HasValidAcquisition
    const auto permanentThrough = [&](std::int32_t k) -> std::int64_t {
        // Without savings the division below would be by zero. Original and actual are then equal,
        // so the coupon part also comes out as 0.
        if (savings == 0) {
            return 0;
        }
        // Kept in 128 bits because the next line multiplies two amounts of cents, which may not
        // fit in 64.
        const Int128 saved = Share(original, k, BoxCount) - Share(TotalCostCents, k, BoxCount);
        return static_cast<std::int64_t>(saved * PermanentSavingCents / savings);
    };
    OrderCostSlice slice;
    slice.Original = Share(original, after, BoxCount) - Share(original, before, BoxCount);
    slice.Actual = Share(TotalCostCents, after, BoxCount) - Share(TotalCostCents, before, BoxCount);
    slice.Permanent = permanentThrough(after) - permanentThrough(before);
    // Coupon takes the remainder instead of being rounded itself, so in each slice actual,
    // permanent and coupon add up exactly to original.
    slice.Coupon = slice.Original - slice.Actual - slice.Permanent;
    return slice;
}

const Mapping::RecordMap<PlaceOrderRequest>& WireMapping(Mapping::Tag<PlaceOrderRequest>) {
    using T = PlaceOrderRequest;
    // Built once, on the first call, and safe for concurrent first calls because it is a
    // function-local static. The reference stays valid until the program ends.
    static const auto map = Mapping::RecordMap<T>()
                                .Add<&T::RequestId>("r")
                                .Add<&T::ProductId>("p")
                                .Add<&T::BoxCount>("n")
                                .Add<&T::ExpectedTotalCents>("quote");
    return map;
}

const Mapping::RecordMap<CartLine>& WireMapping(Mapping::Tag<CartLine>) {
    using T = CartLine;
    static const auto map = Mapping::RecordMap<T>().Add<&T::ProductId>("ProductId").Add<&T::BoxCount>("BoxCount");
    return map;
}

const Mapping::RecordMap<SharedOrderCart>& WireMapping(Mapping::Tag<SharedOrderCart>) {
    using T = SharedOrderCart;
    static const auto map =
        Mapping::RecordMap<T>().Add<&T::Revision>("Revision").Add<&T::Lines>("Lines").Add<&T::Express>("Express");
    return map;
}

const Mapping::RecordMap<CheckoutCartRequest>& WireMapping(Mapping::Tag<CheckoutCartRequest>) {
    using T = CheckoutCartRequest;
    static const auto map = Mapping::RecordMap<T>()
                                .Add<&T::ExpectedCartRevision>("ExpectedCartRevision")
                                .Add<&T::RequestId>("RequestId")
                                .Add<&T::Lines>("Lines")
                                .Add<&T::Express>("Express")
                                .Add<&T::ExpectedTotalCents>("ExpectedTotalCents");
    return map;
}

const Mapping::RecordMap<EditOrderCartRequest>& WireMapping(Mapping::Tag<EditOrderCartRequest>) {
    using T = EditOrderCartRequest;
    static const auto map = Mapping::RecordMap<T>()
                                .Add<&T::RequestId>("RequestId")
                                .Add<&T::ExpectedCartRevision>("ExpectedCartRevision")
                                .Add<&T::Kind>("Kind")
                                .Add<&T::ProductId>("ProductId")
                                .Add<&T::Delta>("Delta")
                                .Add<&T::Express>("Express");
    return map;
}

const Mapping::RecordMap<OrderStateDto>& WireMapping(Mapping::Tag<OrderStateDto>) {
    using T = OrderStateDto;
    // The short names are part of the wire and save format, so renaming one breaks existing data.
    // An absent "original" leaves the optional empty, which the cost check reads as no discount.
    static const auto map = Mapping::RecordMap<T>()
                                .Add<&T::CartRequestId>("cart")
                                .Add<&T::CartSignature>("signature")
                                .Add<&T::Express>("express")
                                .Add<&T::TipCents>("tip")
                                .Add<&T::Automatic>("auto")
                                .Add<&T::OrderId>("id")
                                .Add<&T::RequestId>("r")
                                .Add<&T::ActorPlayerId>("a")
                                .Add<&T::ProductId>("p")
                                .Add<&T::BoxCount>("n")
                                .Add<&T::DeliveredBoxes>("d")
                                .Add<&T::UnitsPerBox>("u")
                                .Add<&T::TotalCostCents>("c")
                                .Add<&T::OriginalCostCents>("original", Omit)
                                .Add<&T::PermanentSavingCents>("permanentSaving")
                                .Add<&T::CouponSavingCents>("couponSaving")
                                .Add<&T::DueMilliseconds>("t");
    return map;
}

const Mapping::RecordMap<OrdersSnapshotDto>& WireMapping(Mapping::Tag<OrdersSnapshotDto>) {
    using T = OrdersSnapshotDto;
    // Here "t" is the elapsed time, while inside each order "t" is the due time.
    static const auto map = Mapping::RecordMap<T>()
                                .Add<&T::Revision>("v")
                                .Add<&T::ElapsedMilliseconds>("t")
                                .Add<&T::NextOrderNumber>("next")
                                .Add<&T::Orders>("orders")
                                .Add<&T::Cart>("cart");
    return map;
}

const Mapping::RecordMap<OrderCommitDto>& WireMapping(Mapping::Tag<OrderCommitDto>) {
    using T = OrderCommitDto;
    // Order has no omit rule, unlike the two members after it, so an event without an order still
    // carries "o".
    static const auto map = Mapping::RecordMap<T>()
                                .Add<&T::Revision>("v")
                                .Add<&T::Order>("o")
                                .Add<&T::Cart>("cart", Omit)
                                .Add<&T::RemovedHistoryId>("drop", Omit);
    return map;
}

const Mapping::RecordMap<OrdersStoreSaveDto>& WireMapping(Mapping::Tag<OrdersStoreSaveDto>) {
    using T = OrdersStoreSaveDto;
    // Uses longer names than the snapshot for the same figures, such as "elapsed" for "t", so the
    // two texts are not interchangeable. Fleet and Truck are not required, so a save holding
    // either one, or neither, can be read.
    static const auto map = Mapping::RecordMap<T>()
                                .Add<&T::Revision>("revision", Req)
                                .Add<&T::ElapsedMilliseconds>("elapsed", Req)
                                .Add<&T::NextOrderNumber>("nextOrder", Req)
                                .Add<&T::Orders>("orders", Req)
                                .Add<&T::Fleet>("fleet", Omit)
                                .Add<&T::Truck>("truck", Omit);
    return map;
}

}  // namespace Quorvane::Pellowick::Features::Orders::Shared
