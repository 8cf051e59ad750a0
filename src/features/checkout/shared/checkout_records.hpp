#pragma once

// The checkout records shared by host and clients: station state (event 323,
// snapshot section 432), the basket item, the payment, and the payloads of the
// checkout commands 232 to 235. Each maps to one compact JSON object with the
// keys named beside its members, written in that order; required keys must be
// present and not null, others keep the defaults below when absent; unknown
// keys are ignored. Read with CheckoutJson::TryRead, write with CheckoutJson::Write.

#include <cstdint>
#include <string>
#include <vector>

#include "features/checkout/shared/checkout_wire_contract.hpp"
#include "core/protocol/mapping/record_map_fwd.hpp"

namespace Quorvane::Pellowick::Features::Customers::Shared {

namespace Mapping = Networking::Protocol::Mapping;

enum class CheckoutLeaseAction : std::uint8_t { Acquire = 1, Renew = 2, Release = 3 };

// 0 means no method chosen yet and is not a member.
enum class CheckoutPaymentMethod : std::uint8_t { Card = 1, Cash = 2, WeChat = 3 };

enum class CustomerCheckoutStage : std::uint8_t {
    None = 0,
    Queued = 1,
    Placing = 2,
    Presenting = 3,
    AwaitingPayment = 4,
    Completed = 5,
};

// The state of one station. Required: "station", "revision", "owner", "lease".
struct CheckoutStationStateDto {
    std::string StationId{CheckoutStationWireContract::DefaultStationId};  // "station"
    bool Removed = false;                                                  // "removed": only in a removal event
    std::uint32_t Revision = 0;                                            // "revision"
    std::string OwnerPlayerId;                                             // "owner": empty when free
    std::string LeaseId;                                                   // "lease": empty when free

    friend bool operator==(const CheckoutStationStateDto&, const CheckoutStationStateDto&) = default;
};

// Snapshot section 432: "revision", "stations" (both required); stations in ordinal order of their ids.
struct CheckoutStationsSnapshotDto {
    std::uint32_t Revision = 0;
    std::vector<CheckoutStationStateDto> Stations;

    friend bool operator==(const CheckoutStationsSnapshotDto&, const CheckoutStationsSnapshotDto&) = default;
};

// Command 233: "station", "requestId", "leaseId", "action" (all required).
struct CheckoutLeaseRequestDto {
    std::string StationId{CheckoutStationWireContract::DefaultStationId};
    std::string RequestId;
    std::string LeaseId;
    CheckoutLeaseAction Action{};

    friend bool operator==(const CheckoutLeaseRequestDto&, const CheckoutLeaseRequestDto&) = default;
};

// One unit of a customer's basket; no key is required.
struct CheckoutItemDto {
    std::string SourceShelfId;     // "sourceShelf"
    std::string SourceLaneId;      // "sourceLane"
    bool ReturnedToShelf = false;  // "returned"
    std::int32_t ItemId = 0;       // "id": position in the basket when taken, unique within the basket
    std::string ProductId;         // "product"
    std::int32_t PriceCents = 0;   // "price": locked when taken; 0 for a thief's unit
    std::int32_t CostCents = 0;    // "cost"
    std::int32_t SlotIndex = -1;   // "slot": counter slot while waiting to be scanned, else -1
    bool Scanned = false;          // "scanned"

    friend bool operator==(const CheckoutItemDto&, const CheckoutItemDto&) = default;
};

// One payment as the cashier entered it: "method", "bill", "entered", "given", "change" (all required).
struct CheckoutPaymentDto {
    CheckoutPaymentMethod Method{};
    std::int32_t BillCents = 0;
    std::int32_t EnteredCents = 0;  // card only
    std::int32_t GivenCents = 0;    // cash only
    std::int32_t ChangeCents = 0;   // cash only

    friend bool operator==(const CheckoutPaymentDto&, const CheckoutPaymentDto&) = default;
};

// Command 232: "leaseId", "payment", "requestId", "customerEntityId" (all required). The request id becomes
// the sale's transaction id.
struct CheckoutCustomerRequestDto {
    std::string LeaseId;
    CheckoutPaymentDto Payment;
    std::string RequestId;
    std::string CustomerEntityId;

    friend bool operator==(const CheckoutCustomerRequestDto&, const CheckoutCustomerRequestDto&) = default;
};

// Command 234: "requestId", "leaseId", "customerEntityId", "itemId" (all required).
struct CheckoutScanRequestDto {
    std::string RequestId;
    std::string LeaseId;
    std::string CustomerEntityId;
    std::int32_t ItemId = 0;

    friend bool operator==(const CheckoutScanRequestDto&, const CheckoutScanRequestDto&) = default;
};

// Command 235: "requestId", "leaseId", "customerEntityId", "open" (all required). Open: the cashier takes the
// card, cash or phone from the customer's hand; false: it is put back.
struct CheckoutPaymentInteractionDto {
    std::string RequestId;
    std::string LeaseId;
    std::string CustomerEntityId;
    bool Open = false;

    friend bool operator==(const CheckoutPaymentInteractionDto&, const CheckoutPaymentInteractionDto&) = default;
};

const Mapping::RecordMap<CheckoutStationStateDto>& WireMapping(Mapping::Tag<CheckoutStationStateDto>);
const Mapping::RecordMap<CheckoutStationsSnapshotDto>& WireMapping(Mapping::Tag<CheckoutStationsSnapshotDto>);
const Mapping::RecordMap<CheckoutLeaseRequestDto>& WireMapping(Mapping::Tag<CheckoutLeaseRequestDto>);
const Mapping::RecordMap<CheckoutItemDto>& WireMapping(Mapping::Tag<CheckoutItemDto>);
const Mapping::RecordMap<CheckoutPaymentDto>& WireMapping(Mapping::Tag<CheckoutPaymentDto>);
const Mapping::RecordMap<CheckoutCustomerRequestDto>& WireMapping(Mapping::Tag<CheckoutCustomerRequestDto>);
const Mapping::RecordMap<CheckoutScanRequestDto>& WireMapping(Mapping::Tag<CheckoutScanRequestDto>);
const Mapping::RecordMap<CheckoutPaymentInteractionDto>& WireMapping(Mapping::Tag<CheckoutPaymentInteractionDto>);

}  // namespace Quorvane::Pellowick::Features::Customers::Shared
