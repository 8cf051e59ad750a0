/*
 * Ties the members of the checkout requests to their field names on the wire, one map per record.
 * Each function builds its map on the first call and afterwards hands out the same one. The names
 * are written out as strings, so renaming a member leaves the wire format alone, while changing a
 * string alters it for both ends.
 */
#include "store_day_client/checkout_requests.hpp"

#include "protocol/mapping/record_map.hpp"

namespace Quorvane::Pellowick::Features::StoreDay::Client {

using Mapping::FieldRule;
using Mapping::RecordMap;

// Only the method is required; the four amounts may be absent, as a payment need not carry cash
// figures.
const RecordMap<CheckoutPaymentDto>& WireMapping(Mapping::Tag<CheckoutPaymentDto>) {
    using R = CheckoutPaymentDto;
    // A function-local static: built once, even when threads race for the first call, and valid
    // until the program ends, so returning a reference is sound.
    static const auto map = RecordMap<R>()
                                .Add<&R::Method>("method", FieldRule::Required)
                                .Add<&R::BillCents>("billCents")
                                .Add<&R::EnteredCents>("enteredCents")
                                .Add<&R::GivenCents>("givenCents")
                                .Add<&R::ChangeCents>("changeCents");
    return map;
}

const RecordMap<CheckoutCustomerRequestDto>& WireMapping(Mapping::Tag<CheckoutCustomerRequestDto>) {
    using R = CheckoutCustomerRequestDto;
    // Payment is a record of its own, described by the map above, and is required as a whole
    // although most of its fields are not.
    static const auto map = RecordMap<R>()
                                .Add<&R::RequestId>("requestId", FieldRule::Required)
                                .Add<&R::CustomerEntityId>("customerEntityId", FieldRule::Required)
                                .Add<&R::LeaseId>("leaseId")
                                .Add<&R::Payment>("payment", FieldRule::Required);
    return map;
}

// Lease and station are both optional in the map, whichever action is sent; the map does not link
// them to the action.
const RecordMap<CheckoutLeaseRequestDto>& WireMapping(Mapping::Tag<CheckoutLeaseRequestDto>) {
    using R = CheckoutLeaseRequestDto;
    static const auto map = RecordMap<R>()
                                .Add<&R::RequestId>("requestId", FieldRule::Required)
                                .Add<&R::LeaseId>("leaseId")
                                .Add<&R::StationId>("stationId")
                                .Add<&R::Action>("action", FieldRule::Required);
    return map;
}

// Unlike the customer request, this one does not require the customer's id; the request id and the
// item are what must be there.
const RecordMap<CheckoutScanRequestDto>& WireMapping(Mapping::Tag<CheckoutScanRequestDto>) {
    using R = CheckoutScanRequestDto;
    static const auto map = RecordMap<R>()
                                .Add<&R::RequestId>("requestId", FieldRule::Required)
                                .Add<&R::LeaseId>("leaseId")
                                .Add<&R::CustomerEntityId>("customerEntityId")
                                .Add<&R::ItemId>("itemId", FieldRule::Required);
    return map;
}

const RecordMap<CheckoutPaymentInteractionDto>& WireMapping(Mapping::Tag<CheckoutPaymentInteractionDto>) {
    using R = CheckoutPaymentInteractionDto;
    // Open is required, so that closing is stated as an explicit false and not left to the
    // member's default.
    static const auto map = RecordMap<R>()
                                .Add<&R::RequestId>("requestId", FieldRule::Required)
                                .Add<&R::LeaseId>("leaseId")
                                .Add<&R::CustomerEntityId>("customerEntityId")
                                .Add<&R::Open>("open", FieldRule::Required);
    return map;
}

}  // namespace Quorvane::Pellowick::Features::StoreDay::Client
