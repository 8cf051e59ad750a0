#pragma once

// The store day's request, commit and state records, the daily charges, the
// settlement report with its product rows and the lifetime revenue record.
// Amounts are signed 64-bit cents of the primary currency. Each record maps
// its JSON members by name (see store_day_records.cpp for the names); copies
// are plain value copies.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/protocol/mapping/record_map_fwd.hpp"
#include "features/store_day/shared/store_day_wire_contract.hpp"

namespace Quorvane::Pellowick::Features::StoreDay::Shared {

namespace Mapping = Networking::Protocol::Mapping;

// Payload of commands 230 and 238.
struct OpenStoreDayRequestDto {
    std::string RequestId;                // "requestId", required
    std::uint32_t ExpectedRevision = 0;   // "expectedRevision", required

    friend bool operator==(const OpenStoreDayRequestDto&, const OpenStoreDayRequestDto&) = default;
};

// Payload of command 231.
struct CloseStoreDayRequestDto {
    std::string RequestId;                // "requestId", required
    std::uint32_t ExpectedRevision = 0;   // "expectedRevision", required

    friend bool operator==(const CloseStoreDayRequestDto&, const CloseStoreDayRequestDto&) = default;
};

// The daily operating charges, locked when a day opens.
struct StoreDayChargesDto {
    std::int64_t RentCents = 0;         // "rent"
    std::int64_t ElectricityCents = 0;  // "electricity"
    std::int64_t WagesCents = 0;        // "wages"

    // Rent + electricity + wages; raises OverflowError.
    std::int64_t TotalCents() const;
    // Raises InvalidOperationError "Invalid daily operating charges." for a negative
    // charge or a sum beyond the signed 64-bit range.
    void Validate() const;

    friend bool operator==(const StoreDayChargesDto&, const StoreDayChargesDto&) = default;
};

// One row of a day's product sales.
struct ProductDaySales {
    static constexpr std::size_t MaximumRows = 512;
    static constexpr std::size_t MaximumProductIdUtf16Units = 128;

    std::string ProductId;          // "p"
    bool Car = false;               // "car": curbside car-order sales; false for the checkout
    std::int64_t Quantity = 0;      // "n"
    std::int64_t RevenueCents = 0;  // "r"
    std::int64_t CostCents = 0;     // "c"

    // Revenue - cost; raises OverflowError. Never written.
    std::int64_t GrossProfitCents() const;

    using Rows = std::optional<std::vector<std::optional<ProductDaySales>>>;
    // Raises ArgumentError "Invalid product day sales." for a missing list, more
    // than 512 rows, a missing or malformed row or a repeated (product, car) pair.
    static void Validate(const Rows& rows);

    friend bool operator==(const ProductDaySales&, const ProductDaySales&) = default;
};

// The daily settlement report.
struct StoreDaySettlementDto {
    static constexpr std::size_t InvestmentKinds = 6;  // licences, expansions, employees, equipment, projects, challenges
    static constexpr std::size_t MaximumWaitReasons = 4;
    static constexpr std::size_t MaximumProjectIdUtf16Units = 128;

    std::int32_t DayNumber = 0;                   // "day"
    bool HasDetails = false;                      // "details"
    bool ProductSalesComplete = false;            // "complete"
    ProductDaySales::Rows Products = std::vector<std::optional<ProductDaySales>>{};  // "products"
    std::int32_t EnteredCustomers = 0;            // "entered"
    std::int32_t CarOrders = 0;                   // "cars"
    std::int64_t RetailRevenueCents = 0;          // "retail"
    std::int64_t CarRevenueCents = 0;             // "carRevenue"
    std::int64_t CarServiceCents = 0;             // "carService"
    std::int64_t PurchaseCents = 0;               // "purchases"
    std::int64_t DeliveryCents = 0;               // "delivery"
    std::int64_t RevenueCents = 0;                // "revenue"
    std::int64_t TipRevenueCents = 0;             // "eventTips"
    std::int64_t SoldCostCents = 0;               // "soldCost"
    std::int64_t ChangeLossCents = 0;             // "changeLoss"
    std::int64_t StockLossCents = 0;              // "stockLoss"
    std::int64_t RentCents = 0;                   // "rent"
    std::int64_t ElectricityCents = 0;            // "electricity"
    std::int64_t WagesCents = 0;                  // "wages"
    std::int64_t LoanPaymentCents = 0;            // "loanPayment"
    std::int64_t ClosingBalanceCents = 0;         // "balance"
    std::int64_t PaidCustomers = 0;               // "paidCustomers"
    std::int64_t EvaluatedCustomers = 0;          // "evaluatedCustomers"
    std::int32_t ServiceScore = 0;                // "serviceScore"
    std::int32_t ReputationScore = 0;             // "reputation"
    std::int64_t BaseExperience = 0;              // "baseXp"
    std::int64_t BonusExperience = 0;             // "bonusXp"
    std::int64_t ExtraExperience = 0;             // "extraXp"
    std::optional<std::vector<std::int64_t>> InvestmentCents = std::vector<std::int64_t>(InvestmentKinds, 0);  // "investments"
    std::int64_t CouponSavingCents = 0;           // "couponSaving"
    std::int64_t PermanentSavingCents = 0;        // "permanentSaving"
    std::int64_t SoldPermanentSavingCents = 0;    // "soldPermanentSaving"
    std::int64_t SoldCouponSavingCents = 0;       // "soldCouponSaving"
    std::optional<std::string> ProjectId = std::string();  // "projectId"
    std::int32_t ProjectProgress = 0;             // "projectProgress"
    std::int32_t Honor = 0;                       // "honor"
    std::optional<std::vector<std::optional<std::string>>> WaitReasons =
        std::vector<std::optional<std::string>>{};  // "waitReasons": "cash", "store_experience", ...
    std::int32_t Level = 1;                       // "level"

    // Revenue + tips - sold cost - change loss - stock loss - rent - electricity - wages;
    // raises OverflowError. Never written.
    std::int64_t OperatingProfitCents() const;
    // Raises ArgumentError for bad product rows, InvalidOperationError "Invalid settlement
    // details." or "Daily settlement report is invalid." for the rest.
    void Validate() const;

    friend bool operator==(const StoreDaySettlementDto&, const StoreDaySettlementDto&) = default;
};

// The store's lifetime revenue.
struct StoreRevenueRecord {
    std::int64_t TotalCents = 0;   // "total": sum of the revenue of every settled day seen
    std::int64_t BestDayCents = 0; // "best"
    std::int32_t LastDay = 0;      // "day": the last day added
    bool PartialHistory = false;   // "partialHistory": started from an older store

    // Raises InvalidOperationError "Invalid revenue history.".
    void Validate() const;
    // A new record with the report's day counted once; raises for an invalid record
    // or report and OverflowError for a total beyond the signed 64-bit range.
    StoreRevenueRecord WithSettlement(const StoreDaySettlementDto& report) const;
    // The record of a store that kept no revenue history, built from its latest report.
    static StoreRevenueRecord FromLegacy(const std::optional<StoreDaySettlementDto>& report,
                                         std::int32_t currentDayNumber);

    friend bool operator==(const StoreRevenueRecord&, const StoreRevenueRecord&) = default;
};

// The whole replicated store-day state: snapshot section 430 and the state of every commit.
struct StoreDaySnapshotDto {
    std::vector<std::string> NextDayVoters;            // "nextDayVoters", ordinal order
    std::int32_t NextDayCountdownMilliseconds = 0;     // "nextDayCountdownMilliseconds"
    std::vector<std::string> NextDayVotes;             // "nextDayVotes", in voter order
    bool DevelopmentEndRequested = false;              // "developmentEndRequested"
    bool AdmissionsPaused = false;                     // "admissionsPaused"
    std::int32_t PausedArrivalLosses = 0;              // "pausedArrivalLosses"
    std::int32_t OnboardingSuppressedArrivalLosses = 0;  // "onboardingSuppressedArrivalLosses"
    StoreRevenueRecord Revenue;                        // "revenue"
    std::optional<StoreDayChargesDto> Charges;         // "charges", absent in Preparation
    std::optional<StoreDaySettlementDto> LastSettlement;  // "settlement"
    std::uint32_t StateRevision = 0;                   // "stateRevision", required
    std::int32_t DayNumber = 0;                        // "dayNumber", required
    StoreDayPhase Phase = StoreDayPhase::Preparation;  // "phase", required
    std::int32_t ElapsedMilliseconds = 0;              // "elapsedMs", required
    std::int32_t StoreScalePercent = 100;              // "storeScalePercent", required
    std::int32_t OpeningPlayerCount = 1;               // "openingPlayerCount", required
    std::int32_t VariationPercent = 0;                 // "variationPercent", required
    std::int32_t PlannedArrivals = 0;                  // "plannedArrivals", required
    std::int32_t ProcessedArrivals = 0;                // "processedArrivals", required
    std::int32_t EnteredCustomers = 0;                 // "enteredCustomers", required
    std::int32_t ActiveLimitLosses = 0;                // "activeLimitLosses", required
    std::int32_t NoDemandCandidateLosses = 0;          // "noDemandLosses", required
    std::int32_t ActiveCustomers = 0;                  // "activeCustomers", required
    std::int32_t DepartedCustomers = 0;                // "departedCustomers", required

    friend bool operator==(const StoreDaySnapshotDto&, const StoreDaySnapshotDto&) = default;
};

// Payload of events 320 and 324.
struct StoreDayOpenedCommitDto {
    std::string RequestId;      // "requestId", required
    std::string ActorPlayerId;  // "actorPlayerId", required; "system.store-day" for host-made changes
    StoreDaySnapshotDto State;  // "state", required

    friend bool operator==(const StoreDayOpenedCommitDto&, const StoreDayOpenedCommitDto&) = default;
};

// Payload of event 322.
struct StoreDayClosedCommitDto {
    std::string RequestId;      // "requestId", required
    std::string ActorPlayerId;  // "actorPlayerId", required
    StoreDaySnapshotDto State;  // "state", required

    friend bool operator==(const StoreDayClosedCommitDto&, const StoreDayClosedCommitDto&) = default;
};

const Mapping::RecordMap<OpenStoreDayRequestDto>& WireMapping(Mapping::Tag<OpenStoreDayRequestDto>);
const Mapping::RecordMap<CloseStoreDayRequestDto>& WireMapping(Mapping::Tag<CloseStoreDayRequestDto>);
const Mapping::RecordMap<StoreDayChargesDto>& WireMapping(Mapping::Tag<StoreDayChargesDto>);
const Mapping::RecordMap<ProductDaySales>& WireMapping(Mapping::Tag<ProductDaySales>);
const Mapping::RecordMap<StoreDaySettlementDto>& WireMapping(Mapping::Tag<StoreDaySettlementDto>);
const Mapping::RecordMap<StoreRevenueRecord>& WireMapping(Mapping::Tag<StoreRevenueRecord>);
const Mapping::RecordMap<StoreDaySnapshotDto>& WireMapping(Mapping::Tag<StoreDaySnapshotDto>);
const Mapping::RecordMap<StoreDayOpenedCommitDto>& WireMapping(Mapping::Tag<StoreDayOpenedCommitDto>);
const Mapping::RecordMap<StoreDayClosedCommitDto>& WireMapping(Mapping::Tag<StoreDayClosedCommitDto>);

}  // namespace Quorvane::Pellowick::Features::StoreDay::Shared
