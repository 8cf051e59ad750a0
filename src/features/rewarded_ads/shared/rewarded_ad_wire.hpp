#pragma once

// The rewarded-advert wire: type ids, enumerations shared with the advert process, the request, ticket, receipt,
// state and save records (JSON members named as the members, in order) and the one state check that every state
// passes before it is published, applied, staged or restored.

#include <cstdint>
#include <string>
#include <vector>

#include "core/protocol/mapping/record_map.hpp"
#include "features/personal/shared/nested_profiles.hpp"

namespace Quorvane::Pellowick::Features::RewardedAds::Shared {

namespace Mapping = Networking::Protocol::Mapping;
using Personal::Shared::AdCouponProfile;

enum class RewardedAdPlacement : std::int32_t { DoubleExperience = 1, FiveMinuteIncome = 2, Coupon = 3 };

enum class RewardedAdAction : std::int32_t {
    Reserve = 1,
    Claim = 2,
    Cancel = 3,
    ImportCoupons = 4,
    RedeemCoupons = 5,
    Milestone = 6,
    ConfirmPurchase = 7,
};

enum class CouponBenefit : std::int32_t {
    Experience = 1,
    Income = 2,
    Drone = 3,
    Picker = 4,
    CashierTrial = 5,
    Customers = 6,
    ClawRetry = 7,
    AutoPurchase = 8,
    EmployeeTrial = 9,
    Procurement = 10,
    EmployeeTraining = 11,
    PromotedOrder = 12,
    BeggingRescue = 13,
    SecondDrone = 14,
};

// Bits the advert process reports for one advert.
struct IsolatedAdFlags {
    static constexpr std::int32_t None = 0, Started = 1, Prepared = 2, Loaded = 4, Shown = 8, Closed = 16,
                                  Verified = 32, Rejected = 64, Terminal = 128, Failed = 256, DetachedPending = 512;
};

enum class IsolatedAdError : std::int32_t {
    None = 0, InvalidRequest, StartFailed, BindFailed, BindTimeout, BinderDied, BindingDied, InitFailed,
    InitTimeout, LoadFailed, LoadTimeout, ShowFailed, Cancelled, TotalTimeout, StaleToken, ActivityLost,
    ReceiptMissing, RewardRejected, WrongProcess, ProtocolError, ServiceDestroyed, WebViewInitFailed, Recovering,
    ChildRecycleDeferred,
};

struct RewardedAdRequest {
    std::string SessionId;
    std::string RequestId;
    RewardedAdAction Action{};
    RewardedAdPlacement Placement{};
    std::string TicketId;
    std::string MilestoneId;
    std::optional<AdCouponProfile> Profile;
    CouponBenefit Benefit{};
    std::int32_t ExpectedDroneLevel = 0;
    std::int64_t ExpectedProfileRevision = 0;
    std::int32_t ExpectedCost = 0;
    std::int32_t MilestoneIndex = 0;
    std::int64_t ExpectedAmountCents = 0;
    std::uint64_t OperationSequence = 0;
    std::string ExpectedTrialTargetId;
    std::int32_t ExpectedTrialEmployeeLevel = 0;
    std::int32_t ExpectedTrialLevel = 0;
    std::int32_t TrialRole = 0;
    std::int32_t ExpectedTrialBusinessDay = 0;
    std::int32_t ExpectedTrialSeconds = 0;
    std::string TargetEmployeeId;
    std::int32_t ExpectedBusinessDay = 0;

    friend bool operator==(const RewardedAdRequest&, const RewardedAdRequest&) = default;
};

struct RewardedAdTicket {
    std::string SessionId;
    std::string Id;
    std::string RequestId;
    std::string Owner;
    RewardedAdPlacement Placement{};
    std::int64_t ExpiresUtc = 0;
    std::int64_t AmountCents = 0;

    friend bool operator==(const RewardedAdTicket&, const RewardedAdTicket&) = default;
};

struct RewardedAdReceipt {
    std::string Id;
    std::string Owner;

    friend bool operator==(const RewardedAdReceipt&, const RewardedAdReceipt&) = default;
};

struct RewardedAdState {
    std::uint32_t Revision = 0;
    std::int64_t ExperienceUntilUtc = 0;
    std::int64_t ExperienceCooldownUntilUtc = 0;
    std::int64_t IncomeCooldownUntilUtc = 0;
    std::int64_t ServerUtc = 0;
    std::vector<RewardedAdTicket> Tickets;
    std::vector<RewardedAdReceipt> Receipts;
    std::vector<AdCouponProfile> Profiles;
    std::int32_t DroneLevel = 0;
    std::int32_t SecondDroneLevel = 0;
    std::int32_t LegacyDroneRefund = 0;
    std::int32_t PendingCustomers = 0;
    std::int64_t NextCustomerUtc = 0;
    std::int64_t CustomersUntilUtc = 0;
    std::int64_t TrialUntilUtc = 0;

    AdCouponProfile* ProfileOf(const std::string& player);
    const AdCouponProfile* ProfileOf(const std::string& player) const;

    friend bool operator==(const RewardedAdState&, const RewardedAdState&) = default;
};

// A two-step purchase whose coupons are debited and whose confirmation is awaited until `DeadlineUtc`.
struct RewardedAdSavedPurchase {
    std::string PlayerId;
    RewardedAdRequest Request;  // the redeeming request
    std::int32_t Price = 0;
    std::int64_t DeadlineUtc = 0;

    friend bool operator==(const RewardedAdSavedPurchase&, const RewardedAdSavedPurchase&) = default;
};

// Coupons owed back to a player for a purchase that ended without its benefit.
struct RewardedAdSavedRefund {
    std::string PlayerId;
    std::string RequestId;
    std::int32_t Price = 0;

    friend bool operator==(const RewardedAdSavedRefund&, const RewardedAdSavedRefund&) = default;
};

// Saves written before `Purchases` and `Refunds` existed read with both empty.
struct RewardedAdSave {
    std::int32_t CouponVersion = 3;
    std::uint32_t Revision = 0;
    std::vector<AdCouponProfile> Profiles;
    std::int32_t DroneLevel = 0;
    std::int32_t SecondDroneLevel = 0;
    std::int32_t LegacyDroneRefund = 0;
    std::int32_t PendingCustomers = 0;
    std::int64_t NextCustomerUtc = 0;
    std::int64_t CustomersUntilUtc = 0;
    std::int64_t TrialUntilUtc = 0;
    std::int64_t ExperienceUntilUtc = 0;
    std::int64_t ExperienceCooldownUntilUtc = 0;
    std::int64_t IncomeCooldownUntilUtc = 0;
    std::vector<RewardedAdTicket> Pending;
    std::vector<RewardedAdReceipt> Claimed;
    std::vector<RewardedAdSavedPurchase> Purchases;
    std::vector<RewardedAdSavedRefund> Refunds;

    friend bool operator==(const RewardedAdSave&, const RewardedAdSave&) = default;
};

const Mapping::RecordMap<RewardedAdRequest>& WireMapping(Mapping::Tag<RewardedAdRequest>);
const Mapping::RecordMap<RewardedAdTicket>& WireMapping(Mapping::Tag<RewardedAdTicket>);
const Mapping::RecordMap<RewardedAdReceipt>& WireMapping(Mapping::Tag<RewardedAdReceipt>);
const Mapping::RecordMap<RewardedAdState>& WireMapping(Mapping::Tag<RewardedAdState>);
const Mapping::RecordMap<RewardedAdSavedPurchase>& WireMapping(Mapping::Tag<RewardedAdSavedPurchase>);
const Mapping::RecordMap<RewardedAdSavedRefund>& WireMapping(Mapping::Tag<RewardedAdSavedRefund>);
const Mapping::RecordMap<RewardedAdSave>& WireMapping(Mapping::Tag<RewardedAdSave>);

struct RewardedAdWire {
    static constexpr std::uint16_t Command = 630;
    static constexpr std::uint16_t Event = 631;
    static constexpr std::uint16_t Snapshot = 632;
    static constexpr std::uint16_t SaveSection = 170;
    static constexpr std::uint16_t Schema = 12;
    static constexpr std::uint16_t SaveSchema = 3;
    static constexpr std::int32_t MaximumReceipts = 32;
    static constexpr std::size_t MaximumTickets = 6;
    static constexpr std::size_t MaximumProfiles = 64;
    // The most drone tiers a coupon table may have.
    static constexpr std::int32_t MaximumDroneLevel = 10;

    static bool Valid(RewardedAdPlacement placement) noexcept;
    // Every benefit but ClawRetry is bought in two steps (debit, then confirmation).
    static bool RequiresSavedPayment(CouponBenefit benefit) noexcept;
    static bool Defined(CouponBenefit benefit) noexcept;
    // ArgumentError "Invalid ad state.", "Invalid coupon state" or the profile check's own message.
    // `topDroneLevel` is the coupon table's top drone level (its number of drone tiers; 0 without coupon rules):
    // a second drone (level 1 to that top) exists only beside a first drone at exactly that level.
    static void Validate(const RewardedAdState& state, std::int32_t topDroneLevel);
};

}  // namespace Quorvane::Pellowick::Features::RewardedAds::Shared
