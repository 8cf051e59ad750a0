#pragma once

// The business tree's records: wire ids, enumerations, the one state the host owns, replicates and saves, the
// request, clock and context records, and the save with its legacy migration. Payloads are JSON objects whose
// members are the field names below, in this order, nulls included; absent members keep the defaults, unknown
// ones are ignored. Read them with BusinessGrowthJson::TryRead, write them with BusinessGrowthJson::Write.
//
// The stock cost ledger inside the state stays on the host: events 731 and snapshots 732 carry the state with an
// empty ledger (ReplicatedCopy), so a sale's commit never grows with the store's stock; the save carries it whole.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/protocol/mapping/record_json.hpp"
#include "core/protocol/mapping/record_map_fwd.hpp"
#include "features/progression/shared/stock_cost_ledger.hpp"

namespace Quorvane::Pellowick::Features::BusinessGrowth::Shared {

namespace BusinessGrowthJson = Networking::Protocol::Mapping::RecordJson;

struct BusinessGrowthWire {
    static constexpr std::uint16_t Command = 730;      // BusinessGrowthRequest
    static constexpr std::uint16_t Event = 731;        // the whole state (ledger left empty)
    static constexpr std::uint16_t Snapshot = 732;     // the whole state (ledger left empty)
    static constexpr std::uint16_t ClockEvent = 733;   // BusinessClockChange
    static constexpr std::uint16_t ClockSignal = 734;  // BusinessClockInterval; host-internal, never published
    static constexpr std::uint16_t Save = 225;         // BusinessGrowthSave
    static constexpr std::uint16_t Schema = 4;
    static constexpr std::uint16_t LegacySaveSchema = 1;
    static constexpr std::int32_t MaximumProjects = 24;
    static constexpr std::int32_t MaximumProducts = 256;
    static constexpr std::int32_t MaximumEmployees = 32;
    static constexpr std::int32_t MaximumExperienceMilliseconds = 3'600'000;
    static constexpr std::int32_t MaximumClockIntervalMilliseconds = 600'000;
};

enum class BusinessRoute : std::int32_t { Procurement = 1, Service = 2, Promotion = 3, Storage = 4 };
enum class BusinessChallengeKind : std::int32_t { Category = 1, Service = 2, Car = 3 };
enum class BusinessAction : std::int32_t {
    StartProject = 1,
    PauseProject = 2,
    StartChallenge = 3,
    PushCart = 4,
    ParkCart = 5,
    DevelopmentUnlockNode = 6,
    DevelopmentUnlockLevel = 7,
    LoadCartBox = 8,
};
// Indexes of DailyInvestmentCents.
enum class BusinessInvestment : std::int32_t {
    License = 0,
    Expansion = 1,
    Employee = 2,
    Equipment = 3,
    Project = 4,
    Challenge = 5
};

struct PlayerCartState {
    static constexpr std::int32_t HomeXcm = -375;
    static constexpr std::int32_t HomeZcm = -810;

    std::uint32_t Generation = 0;  // +1 per accepted cart operation; quoted by cart requests
    std::string Driver;            // "" when parked
    std::int32_t Xcm = HomeXcm;
    std::int32_t Zcm = HomeZcm;
    std::int32_t Ycm = 0;
    std::int32_t Yaw = 0;  // whole degrees 0..359

    friend bool operator==(const PlayerCartState&, const PlayerCartState&) = default;
    PlayerCartState Copy() const { return *this; }
    // ArgumentError "Invalid player cart.".
    void Validate() const;
};

struct BusinessProjectProgress {
    std::string Id;
    std::int64_t PaidCents = 0;
    std::int32_t Progress = 0;
    std::int32_t CoverageTarget = 0;
    std::int32_t CashTransactions = 0;
    std::vector<std::string> Products;  // distinct, ordinal order
    bool Completed = false;

    friend bool operator==(const BusinessProjectProgress&, const BusinessProjectProgress&) = default;
    BusinessProjectProgress Copy() const { return *this; }
};

struct BusinessChallengeProgress {
    std::string Id;
    std::int32_t StartDay = 0;
    std::int32_t LastDay = 0;
    std::int32_t Progress = 0;
    std::int32_t FinishedDay = 0;
    bool Completed = false;
    bool Failed = false;
    std::int64_t PaidCents = 0;

    friend bool operator==(const BusinessChallengeProgress&, const BusinessChallengeProgress&) = default;
    BusinessChallengeProgress Copy() const { return *this; }
};

struct BusinessNodeReceipt {
    std::string Actor;
    std::string RequestId;
    std::string NodeId;
    std::int64_t Price = 0;
    std::uint32_t QuotedRevision = 0;

    friend bool operator==(const BusinessNodeReceipt&, const BusinessNodeReceipt&) = default;
    BusinessNodeReceipt Copy() const { return *this; }
};

struct BusinessGrowthState {
    std::uint32_t Revision = 0;
    PlayerCartState PlayerCart;
    StockCostLedger StockCosts;
    std::uint32_t ClockRevision = 0;
    std::uint32_t ExperienceGeneration = 0;
    bool ExperienceClockMigrated = false;
    bool RootTutorialRequired = false;
    std::string ActiveProject;
    std::vector<BusinessProjectProgress> Projects;
    std::vector<BusinessNodeReceipt> NodeReceipts;
    std::optional<BusinessChallengeProgress> Challenge;
    std::int32_t Honor = 0;
    std::int32_t SuccessfulChallenges = 0;
    std::int32_t BestChallengeProgress = 0;
    std::int32_t AllowanceDay = 0;
    std::int32_t ProcurementPurchases = 0;
    std::int32_t PromotedReservations = 0;
    std::vector<std::string> TrainedEmployees;
    std::int32_t ExperienceMilliseconds = 0;
    std::int64_t ProcurementRemainingCents = 0;
    std::int64_t TotalProcurementSavedCents = 0;
    std::int64_t TotalProjectInvestmentCents = 0;
    std::int64_t TotalChallengeInvestmentCents = 0;
    std::int64_t TotalPermanentSavedCents = 0;
    std::int64_t DailyCouponSavedCents = 0;
    std::int64_t DailyPermanentSavedCents = 0;
    std::vector<std::int64_t> DailyInvestmentCents = std::vector<std::int64_t>(6, 0);
    std::int32_t SaleDay = 0;
    std::int64_t LastRetailSequence = 0;
    std::int64_t LastCarSequence = 0;

    friend bool operator==(const BusinessGrowthState&, const BusinessGrowthState&) = default;

    // A deep copy (the copy shares nothing with its source).
    BusinessGrowthState Copy() const { return *this; }
    // The copy devices receive: the ledger replaced by an empty one.
    BusinessGrowthState ReplicatedCopy() const;
    // The completed or in-progress entry of a node, or null.
    const BusinessProjectProgress* FindProject(std::string_view id) const;
    BusinessProjectProgress* FindProject(std::string_view id);
    // ArgumentError "Invalid player cart.", "Missing stock cost ledger." or a ledger message, "Invalid business
    // request receipts.", "Invalid business growth state.", "Invalid business challenge state.".
    void Validate() const;
};

struct BusinessGrowthSave {
    std::optional<BusinessGrowthState> State;

    friend bool operator==(const BusinessGrowthSave&, const BusinessGrowthSave&) = default;

    // A save of schema 1: no active project, only "tree." projects, receipts only of kept completed projects, no
    // guided root unlock pending. Without state the save is returned as it is.
    static BusinessGrowthSave MigrateLegacy(const BusinessGrowthSave& save);
};

struct BusinessClockChange {
    std::uint32_t Revision = 0;    // the new ClockRevision
    std::uint32_t Generation = 0;  // the ExperienceGeneration
    std::int32_t RemainingMilliseconds = 0;

    friend bool operator==(const BusinessClockChange&, const BusinessClockChange&) = default;
};

struct BusinessClockInterval {
    std::uint32_t Generation = 0;
    std::int32_t Milliseconds = 0;  // 1..600,000

    friend bool operator==(const BusinessClockInterval&, const BusinessClockInterval&) = default;
};

struct BusinessGrowthRequest {
    std::string RequestId;
    BusinessAction Action = BusinessAction::StartProject;
    std::string Id;
    std::uint32_t ExpectedRevision = 0;  // the cart's Generation for cart actions
    std::int64_t ExpectedPriceCents = 0;
    std::int32_t CartYaw = 0;

    friend bool operator==(const BusinessGrowthRequest&, const BusinessGrowthRequest&) = default;
};

// One product of one sale, built by the store-day session.
struct BusinessSaleLine {
    std::string ProductId;
    std::string CategoryId;
    std::int32_t Quantity = 1;
};

// The store as the tree reads it at one moment, built by the store-day session.
struct BusinessContext {
    std::int32_t Day = 1;
    std::int32_t Level = 1;
    bool Preparing = false;
    bool CarOrdersAvailable = false;
    std::vector<std::string> LicensedProducts;
    std::vector<std::string> LicensedCategories;
    std::vector<std::string> OwnedLicenses;
};

// Not blank, at most `maximum` characters (UTF-16), no control character.
bool IsValidBusinessText(std::string_view text, std::size_t maximum = 128);

const Mapping::RecordMap<PlayerCartState>& WireMapping(Mapping::Tag<PlayerCartState>);
const Mapping::RecordMap<BusinessProjectProgress>& WireMapping(Mapping::Tag<BusinessProjectProgress>);
const Mapping::RecordMap<BusinessChallengeProgress>& WireMapping(Mapping::Tag<BusinessChallengeProgress>);
const Mapping::RecordMap<BusinessNodeReceipt>& WireMapping(Mapping::Tag<BusinessNodeReceipt>);
const Mapping::RecordMap<BusinessGrowthState>& WireMapping(Mapping::Tag<BusinessGrowthState>);
const Mapping::RecordMap<BusinessGrowthSave>& WireMapping(Mapping::Tag<BusinessGrowthSave>);
const Mapping::RecordMap<BusinessClockChange>& WireMapping(Mapping::Tag<BusinessClockChange>);
const Mapping::RecordMap<BusinessClockInterval>& WireMapping(Mapping::Tag<BusinessClockInterval>);
const Mapping::RecordMap<BusinessGrowthRequest>& WireMapping(Mapping::Tag<BusinessGrowthRequest>);

}  // namespace Quorvane::Pellowick::Features::BusinessGrowth::Shared
