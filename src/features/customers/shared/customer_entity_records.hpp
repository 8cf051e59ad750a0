#pragma once

// The replicated customer entity: its state, the commit of event 321 and the
// snapshot of section 431. Each record maps to one compact JSON object with the
// keys named beside its members, written in that order; keys marked required
// must be present and not null; absent keys keep the defaults below; unknown
// keys are ignored. Lists and the station id may be absent but never null.
// Read with CustomerJson::TryRead, write with CustomerJson::Write.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "features/checkout/shared/checkout_records.hpp"
#include "features/checkout/shared/checkout_wire_contract.hpp"
#include "features/customers/shared/customer_entity_wire_contract.hpp"
#include "features/customers/shared/customer_summary_records.hpp"
#include "core/protocol/mapping/record_map_fwd.hpp"

namespace Quorvane::Pellowick::Features::Customers::Shared {

// The street pedestrian that turned into a customer: "pedestrian", "visual", "x", "y", "z".
struct CustomerAdmissionOriginDto {
    std::string PedestrianId;       // at most 64 characters
    std::uint64_t VisualSeed = 0;   // the pedestrian's look seed
    std::int32_t XMillimeters = 0;  // where it was admitted; each |coordinate| at most 9,999,999
    std::int32_t YMillimeters = 0;
    std::int32_t ZMillimeters = 0;

    friend bool operator==(const CustomerAdmissionOriginDto&, const CustomerAdmissionOriginDto&) = default;
};

// The replicated state of one customer. Required: "entityId", "planIndex", "visualSeed", "walkSpeedMm".
// A value type: every copy is deep, so no holder shares a state with its owner.
struct CustomerEntityStateDto {
    std::optional<CustomerAdmissionOriginDto> AdmissionOrigin;       // "admission", left out when none
    bool IsInterrupted = false;                                      // "interrupted": knocked down and frozen
    std::uint32_t HitSequence = 0;                                   // "hitSequence": last knock-down hit
    CustomerVisitKind VisitKind = CustomerVisitKind::Customer;       // "visitKind"
    bool DevelopmentSpawn = false;                                   // "developmentSpawn"
    bool AdPromoted = false;                                         // "adPromoted"
    bool BrowsingOnly = false;                                       // "browsingOnly"
    std::int32_t TheftTargetUnits = 0;                               // "theftTarget": 0 to 32
    std::string RandomEventId;                                       // "eventId": "" for ordinary customers
    CustomerFeedbackReason Feedback = CustomerFeedbackReason::None;  // "feedback"
    std::int32_t Satisfaction = 100;                                 // "satisfaction": 0 to 100
    bool QualityFinalized = false;                                   // "qualityFinal"
    CustomerSatisfactionRating SatisfactionRating = CustomerSatisfactionRating::None;  // "rating"
    std::vector<std::string> SatisfactionPenalties;  // "penalties": applied penalty keys, ordinal order
    std::string EntityId;                            // "entityId": "customer-<seed as 16 hex>-<plan index>"
    std::int32_t PlanIndex = 0;                      // "planIndex"
    std::uint64_t VisualSeed = 0;                    // "visualSeed": the customer seed
    CustomerActivityPhase Phase = CustomerActivityPhase::Entering;    // "phase"
    std::int32_t TargetXMillimeters = 0;                              // "targetXmm"
    std::int32_t TargetYMillimeters = 0;                              // "targetYmm"
    std::int32_t TargetZMillimeters = 0;                              // "targetZmm"
    std::string ProductId;                                            // "productId": product currently sought
    std::string ShelfEntityId;                                        // "shelfId"
    std::string LaneId;                                               // "laneId"
    CustomerShoppingOutcome Outcome = CustomerShoppingOutcome::None;  // "outcome"
    CustomerForcedExitReason ForcedExitReason = CustomerForcedExitReason::None;    // "forcedExitReason"
    CustomerCheckoutStage CheckoutStage = CustomerCheckoutStage::None;             // "checkoutStage"
    bool PaymentOpen = false;                                                      // "paymentOpen"
    CheckoutPaymentMethod PaymentMethod{};                                         // "paymentMethod": 0 = none
    std::string CheckoutStationId{CheckoutStationWireContract::DefaultStationId};  // "station"
    std::int32_t QueueIndex = -1;                                                  // "queueIndex": -1 = not queued
    std::vector<CheckoutItemDto> Items;                                            // "items": at most 32
    std::int32_t TotalPriceCents = 0;                                              // "totalPriceCents"
    std::int32_t WalkSpeedMillimetersPerSecond = 0;                                // "walkSpeedMm": above 0

    // A deep copy.
    CustomerEntityStateDto Copy() const { return *this; }

    // Sum of the scanned items' prices; OverflowError beyond 32 bits. Not serialised.
    std::int32_t ScannedTotalCents() const;

    friend bool operator==(const CustomerEntityStateDto&, const CustomerEntityStateDto&) = default;
};

// Event 321: "sales" (left out when none), "stateRevision", "kind" (both required), "customer" (null when none).
struct CustomerEntityCommitDto {
    // The day's whole sales summary after this commit; only in commits that change it.
    std::optional<CustomerSalesSummaryDto> Sales;
    std::uint32_t StateRevision = 0;  // exactly one above the revision before
    CustomerEntityChangeKind Kind = CustomerEntityChangeKind::Reset;
    // The whole state after the change; none for Reset; the final state for Departed.
    std::optional<CustomerEntityStateDto> Customer;

    friend bool operator==(const CustomerEntityCommitDto&, const CustomerEntityCommitDto&) = default;
};

// Snapshot section 431: "motion" (left out when none), "quality", "sales", "stateRevision", "activeCustomers"
// (both required).
struct CustomerEntitySnapshotDto {
    std::optional<std::vector<std::string>> MotionPages;  // motion snapshot pages; none without a motion source
    CustomerQualitySummaryDto Quality;
    CustomerSalesSummaryDto Sales;
    std::uint32_t StateRevision = 0;
    std::vector<CustomerEntityStateDto> ActiveCustomers;  // ascending PlanIndex

    friend bool operator==(const CustomerEntitySnapshotDto&, const CustomerEntitySnapshotDto&) = default;
};

// Command 236, schema 1: "requestId" (a stable id), "eventId" (a random event id), both required.
struct SummonRandomEventRequestDto {
    std::string RequestId;
    std::string EventId;

    friend bool operator==(const SummonRandomEventRequestDto&, const SummonRandomEventRequestDto&) = default;
};

const Mapping::RecordMap<CustomerAdmissionOriginDto>& WireMapping(Mapping::Tag<CustomerAdmissionOriginDto>);
const Mapping::RecordMap<SummonRandomEventRequestDto>& WireMapping(Mapping::Tag<SummonRandomEventRequestDto>);
const Mapping::RecordMap<CustomerEntityStateDto>& WireMapping(Mapping::Tag<CustomerEntityStateDto>);
const Mapping::RecordMap<CustomerEntityCommitDto>& WireMapping(Mapping::Tag<CustomerEntityCommitDto>);
const Mapping::RecordMap<CustomerEntitySnapshotDto>& WireMapping(Mapping::Tag<CustomerEntitySnapshotDto>);

}  // namespace Quorvane::Pellowick::Features::Customers::Shared
