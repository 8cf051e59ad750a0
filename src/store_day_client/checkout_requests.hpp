/*
 * Defines the payloads a client fills in for the checkout, along with the command numbers and
 * schema versions they travel under. A payload starts with a request id and names a lease; the
 * customer request also nests a payment. The structs hold plain values with no checks of their
 * own, and the WireMapping overloads at the end describe how each is written and read.
 */
#pragma once

// The checkout's client requests, commands 232 to 235. The checkout decides
// them on the host; the store-day client runtime only builds and sends them.

#include <cstdint>
#include <string>

#include "protocol/mapping/record_map_fwd.hpp"

namespace Quorvane::Pellowick::Features::StoreDay::Client {

namespace Mapping = Networking::Protocol::Mapping;

// Type id and schema version belong together in pairs, and the versions count separately for each
// command: the customer request is at 6 while scan is at 1. A change to a payload's fields
// concerns only its own version.
struct CheckoutCommandContract {
    static constexpr std::uint16_t CheckoutCustomerCommandTypeId = 232;
    static constexpr std::uint16_t CheckoutCustomerSchemaVersion = 6;
    static constexpr std::uint16_t CheckoutLeaseCommandTypeId = 233;
    static constexpr std::uint16_t CheckoutLeaseSchemaVersion = 2;
    static constexpr std::uint16_t CheckoutScanCommandTypeId = 234;
    static constexpr std::uint16_t CheckoutScanSchemaVersion = 1;
    static constexpr std::uint16_t CheckoutPaymentInteractionCommandTypeId = 235;
    static constexpr std::uint16_t CheckoutPaymentInteractionSchemaVersion = 1;
};

// The numbers are fixed explicitly, so reordering the names changes nothing. They start at 1,
// which leaves 0 naming no method.
enum class CheckoutPaymentMethod : std::int32_t { Card = 1, Cash = 2, WeChat = 3 };

// Here too 0 names no action; a value-initialised enum is therefore not a valid choice, and the
// request struct defaults to Acquire instead.
enum class CheckoutLeaseAction : std::int32_t { Acquire = 1, Renew = 2, Release = 3 };

// Amounts are whole cents, so 12.50 is 1250 and no rounding creeps in. A 32-bit count ends at
// 2147483647, a little over 21 million in whole units. Nothing here ties the amounts to each other
// or to the method.
struct CheckoutPaymentDto {
    CheckoutPaymentMethod Method = CheckoutPaymentMethod::Card;  // "method"
    std::int32_t BillCents = 0;                                  // "billCents"
    std::int32_t EnteredCents = 0;                               // "enteredCents"
    std::int32_t GivenCents = 0;                                 // "givenCents"
    std::int32_t ChangeCents = 0;                                // "changeCents"

    friend bool operator==(const CheckoutPaymentDto&, const CheckoutPaymentDto&) = default;
};

// Payload of command 232.
struct CheckoutCustomerRequestDto {
    std::string RequestId;         // "requestId"
    std::string CustomerEntityId;  // "customerEntityId"
    std::string LeaseId;           // "leaseId"
    CheckoutPaymentDto Payment;    // "payment"

    // Compares every member, the request id and the nested payment included, so two otherwise
    // equal requests with different ids are not equal.
    friend bool operator==(const CheckoutCustomerRequestDto&, const CheckoutCustomerRequestDto&) = default;
};

// Payload of command 233.
struct CheckoutLeaseRequestDto {
    std::string RequestId;                                      // "requestId"
    std::string LeaseId;                                        // "leaseId"
    std::string StationId;                                      // "stationId"
    // The one payload for all three lease steps; this field alone tells them apart.
    CheckoutLeaseAction Action = CheckoutLeaseAction::Acquire;  // "action"

    friend bool operator==(const CheckoutLeaseRequestDto&, const CheckoutLeaseRequestDto&) = default;
};

// Payload of command 234.
struct CheckoutScanRequestDto {
    std::string RequestId;         // "requestId"
    std::string LeaseId;           // "leaseId"
    std::string CustomerEntityId;  // "customerEntityId"
    // An integer, where the other ids here are strings; 0 is the value of an unfilled request.
    std::int32_t ItemId = 0;       // "itemId"

    friend bool operator==(const CheckoutScanRequestDto&, const CheckoutScanRequestDto&) = default;
};

// Payload of command 235.
struct CheckoutPaymentInteractionDto {
    std::string RequestId;         // "requestId"
    std::string LeaseId;           // "leaseId"
    std::string CustomerEntityId;  // "customerEntityId"
    // True and false share one command, so a request left at its default means closed.
    bool Open = false;             // "open"

    friend bool operator==(const CheckoutPaymentInteractionDto&, const CheckoutPaymentInteractionDto&) = default;
};

// The tag's type picks the overload, so a new payload needs its own declaration here and a
// definition beside the others. This header brings in only the forward declaration header; code
// that uses a map's members includes record_map.hpp itself.
const Mapping::RecordMap<CheckoutPaymentDto>& WireMapping(Mapping::Tag<CheckoutPaymentDto>);
const Mapping::RecordMap<CheckoutCustomerRequestDto>& WireMapping(Mapping::Tag<CheckoutCustomerRequestDto>);
const Mapping::RecordMap<CheckoutLeaseRequestDto>& WireMapping(Mapping::Tag<CheckoutLeaseRequestDto>);
const Mapping::RecordMap<CheckoutScanRequestDto>& WireMapping(Mapping::Tag<CheckoutScanRequestDto>);
const Mapping::RecordMap<CheckoutPaymentInteractionDto>& WireMapping(Mapping::Tag<CheckoutPaymentInteractionDto>);

}  // namespace Quorvane::Pellowick::Features::StoreDay::Client
