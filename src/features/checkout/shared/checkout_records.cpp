/*
 * Defines how each checkout record maps to JSON: which key belongs to which member, in what order
 * keys are written, and which keys a reader insists on. Every WireMapping overload builds its
 * table once, on first use, and hands out a reference to it. The Tag argument carries no data and
 * serves to select the overload by record type. Changing a key, the order or a rule here changes
 * the text exchanged between host and clients.
 */
#include "features/checkout/shared/checkout_records.hpp"

#include "core/protocol/mapping/record_map.hpp"

namespace Quorvane::Pellowick::Features::Customers::Shared {
namespace {

// Covers both ways a value can be lacking: the key left out, and the key present with null.
constexpr auto Req = Mapping::FieldRule::Required | Mapping::FieldRule::NotNull;

}  // namespace

const Mapping::RecordMap<CheckoutStationStateDto>& WireMapping(Mapping::Tag<CheckoutStationStateDto>) {
    using T = CheckoutStationStateDto;
    // A function-local static is initialised once even with several threads calling, and lives
    // until the program ends, so the returned reference stays valid. "removed" has no rule, so
    // ordinary state may omit it and reads as false. An empty owner or lease still has to be sent,
    // as an empty string.
    static const auto map = Mapping::RecordMap<T>()
                                .Add<&T::StationId>("station", Req)
                                .Add<&T::Removed>("removed")
                                .Add<&T::Revision>("revision", Req)
                                .Add<&T::OwnerPlayerId>("owner", Req)
                                .Add<&T::LeaseId>("lease", Req);
    return map;
}

const Mapping::RecordMap<CheckoutStationsSnapshotDto>& WireMapping(Mapping::Tag<CheckoutStationsSnapshotDto>) {
    using T = CheckoutStationsSnapshotDto;
    // An empty list satisfies the rule on "stations"; a missing or null one does not.
    static const auto map =
        Mapping::RecordMap<T>().Add<&T::Revision>("revision", Req).Add<&T::Stations>("stations", Req);
    return map;
}

const Mapping::RecordMap<CheckoutLeaseRequestDto>& WireMapping(Mapping::Tag<CheckoutLeaseRequestDto>) {
    using T = CheckoutLeaseRequestDto;
    // The lease key is "leaseId" in the commands but "lease" in the station state, so the two are
    // not interchangeable.
    static const auto map = Mapping::RecordMap<T>()
                                .Add<&T::StationId>("station", Req)
                                .Add<&T::RequestId>("requestId", Req)
                                .Add<&T::LeaseId>("leaseId", Req)
                                .Add<&T::Action>("action", Req);
    return map;
}

const Mapping::RecordMap<CheckoutItemDto>& WireMapping(Mapping::Tag<CheckoutItemDto>) {
    using T = CheckoutItemDto;
    // With no rules, an absent key keeps the member's default: an absent "slot" stays -1, and an
    // absent "price" reads as 0, which HasValidBasketAmounts accepts from a thief alone.
    static const auto map = Mapping::RecordMap<T>()
                                .Add<&T::SourceShelfId>("sourceShelf")
                                .Add<&T::SourceLaneId>("sourceLane")
                                .Add<&T::ReturnedToShelf>("returned")
                                .Add<&T::ItemId>("id")
                                .Add<&T::ProductId>("product")
                                .Add<&T::PriceCents>("price")
                                .Add<&T::CostCents>("cost")
                                .Add<&T::SlotIndex>("slot")
                                .Add<&T::Scanned>("scanned");
    return map;
}

const Mapping::RecordMap<CheckoutPaymentDto>& WireMapping(Mapping::Tag<CheckoutPaymentDto>) {
    using T = CheckoutPaymentDto;
    // Amounts that do not apply to the method are sent as 0 rather than left out; TryValidate then
    // checks that they are 0.
    static const auto map = Mapping::RecordMap<T>()
                                .Add<&T::Method>("method", Req)
                                .Add<&T::BillCents>("bill", Req)
                                .Add<&T::EnteredCents>("entered", Req)
                                .Add<&T::GivenCents>("given", Req)
                                .Add<&T::ChangeCents>("change", Req);
    return map;
}

const Mapping::RecordMap<CheckoutCustomerRequestDto>& WireMapping(Mapping::Tag<CheckoutCustomerRequestDto>) {
    using T = CheckoutCustomerRequestDto;
    // The payment is a nested object read by its own table, so one key lacking there refuses the
    // whole request.
    static const auto map = Mapping::RecordMap<T>()
                                .Add<&T::LeaseId>("leaseId", Req)
                                .Add<&T::Payment>("payment", Req)
                                .Add<&T::RequestId>("requestId", Req)
                                .Add<&T::CustomerEntityId>("customerEntityId", Req);
    return map;
}

const Mapping::RecordMap<CheckoutScanRequestDto>& WireMapping(Mapping::Tag<CheckoutScanRequestDto>) {
    using T = CheckoutScanRequestDto;
    static const auto map = Mapping::RecordMap<T>()
                                .Add<&T::RequestId>("requestId", Req)
                                .Add<&T::LeaseId>("leaseId", Req)
                                .Add<&T::CustomerEntityId>("customerEntityId", Req)
                                .Add<&T::ItemId>("itemId", Req);
    return map;
}

const Mapping::RecordMap<CheckoutPaymentInteractionDto>& WireMapping(Mapping::Tag<CheckoutPaymentInteractionDto>) {
    using T = CheckoutPaymentInteractionDto;
    // Because Open defaults to false, an optional "open" would turn an incomplete message into a
    // request to put the payment back.
    static const auto map = Mapping::RecordMap<T>()
                                .Add<&T::RequestId>("requestId", Req)
                                .Add<&T::LeaseId>("leaseId", Req)
                                .Add<&T::CustomerEntityId>("customerEntityId", Req)
                                .Add<&T::Open>("open", Req);
    return map;
}

}  // namespace Quorvane::Pellowick::Features::Customers::Shared
