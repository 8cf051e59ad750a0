/*
 * Decides whether a rewarded-advert state is acceptable and ties the wire and save records to
 * their JSON member names. Validate runs the advert group, then the coupon group, then each
 * profile's own check, and stops at the first failure, so the message tells which stage refused
 * the state. The checks only read the state, while ProfileOf hands out pointers into its Profiles
 * list. The WireMapping overloads are chosen by their Tag argument, and each returns a reference
 * to a map that is built once.
 */
#include "features/rewarded_ads/shared/rewarded_ad_wire.hpp"

#include <algorithm>
#include <set>

#include "core/foundation/errors.hpp"
#include "core/protocol/network_identity_rules.hpp"

namespace Quorvane::Pellowick::Features::RewardedAds::Shared {

namespace {

using Multiplayer::Core::NetworkIdentityRules;

// Throws on every call, and Validate relies on that to stop at the first group that fails.
void Fail(const char* message) { throw Foundation::ArgumentError(message, "state"); }

// Checks one ticket by itself; rules across tickets are in AdGroupSound. The expiry only has to be
// positive, so a ticket whose time has passed is still sound. An amount of 0 fails for
// FiveMinuteIncome but passes for the other two placements, and a negative amount fails for all
// three. SessionId is not examined.
bool TicketSound(const RewardedAdTicket& ticket) {
    return RewardedAdWire::Valid(ticket.Placement) && NetworkIdentityRules::IsValidStableId(ticket.Id) &&
           NetworkIdentityRules::IsValidStableId(ticket.Owner) &&
           NetworkIdentityRules::IsValidStableId(ticket.RequestId) && ticket.ExpiresUtc > 0 &&
           ticket.AmountCents >= 0 &&
           (ticket.Placement != RewardedAdPlacement::FiveMinuteIncome || ticket.AmountCents > 0);
}

// A default state passes, since zero times and empty lists are allowed. The size limits come
// before the loops, so the sets below never hold more than 6 tickets or 32 receipts.
bool AdGroupSound(const RewardedAdState& s) {
    if (s.ExperienceUntilUtc < 0 || s.ExperienceCooldownUntilUtc < 0 || s.IncomeCooldownUntilUtc < 0 ||
        s.ServerUtc < 0 || s.Tickets.size() > RewardedAdWire::MaximumTickets ||
        s.Receipts.size() > static_cast<std::size_t>(RewardedAdWire::MaximumReceipts)) {
        return false;
    }
    std::set<RewardedAdPlacement> direct;
    std::set<std::string> ids;
    for (const auto& ticket : s.Tickets) {
        if (!TicketSound(ticket) || !ids.insert(ticket.Id).second) {
            return false;
        }
        // Only coupon tickets may share a placement. The other two placements allow one ticket
        // each in the whole state, whoever owns it, so a full list could be six coupon tickets, or
        // four beside one of each other kind.
        if (ticket.Placement != RewardedAdPlacement::Coupon && !direct.insert(ticket.Placement).second) {
            return false;
        }
    }
    // Receipt ids must be unique among receipts but are not compared with ticket ids. The insert
    // stands last so that it runs only for well-formed ids, and an empty list passes.
    std::set<std::string> receipts;
    return std::all_of(s.Receipts.begin(), s.Receipts.end(), [&](const RewardedAdReceipt& receipt) {
        return NetworkIdentityRules::IsValidStableId(receipt.Id) &&
               NetworkIdentityRules::IsValidStableId(receipt.Owner) && receipts.insert(receipt.Id).second;
    });
}

// Covers the list of profiles as a whole, plus the drone, customer and trial values. The contents
// of each profile are checked later in Validate.
bool CouponGroupSound(const RewardedAdState& s, std::int32_t topDroneLevel) {
    if (s.Profiles.size() > RewardedAdWire::MaximumProfiles) {
        return false;
    }
    std::set<std::string> players;
    for (const auto& profile : s.Profiles) {
        if (!players.insert(profile.PlayerId).second) {
            return false;
        }
    }
    // A fixed set rather than a range: 8 lies between two allowed values and is still refused.
    constexpr std::int32_t refunds[] = {0, 6, 10, 12};
    // The first drone is bounded by 10, and the second by the table's top after clamping to 0..10.
    // With a top of 4, first 4 and second 4 pass, second 5 fails, and first 3 with second 1 fails
    // because the first is not at the top. The equality uses the unclamped top, so with a top
    // above 10 no first drone can match it and any second drone is refused. Pending customers may
    // be 0 to 20, both included.
    return s.PendingCustomers >= 0 && s.PendingCustomers <= 20 && s.NextCustomerUtc >= 0 && s.DroneLevel >= 0 &&
           s.DroneLevel <= RewardedAdWire::MaximumDroneLevel && s.SecondDroneLevel >= 0 &&
           s.SecondDroneLevel <= std::clamp(topDroneLevel, 0, RewardedAdWire::MaximumDroneLevel) &&
           (s.SecondDroneLevel == 0 || s.DroneLevel == topDroneLevel) &&
           std::find(std::begin(refunds), std::end(refunds), s.LegacyDroneRefund) != std::end(refunds) &&
           s.CustomersUntilUtc >= 0 && s.TrialUntilUtc >= 0;
}

}  // namespace

// Searches from the front and returns null when the player has no profile. Validate refuses
// repeated players, so in a validated state the match is the only one. The pointer refers into the
// vector, so adding or removing profiles can invalidate it.
AdCouponProfile* RewardedAdState::ProfileOf(const std::string& player) {
    const auto found = std::find_if(Profiles.begin(), Profiles.end(),
                                    [&](const AdCouponProfile& p) { return p.PlayerId == player; });
    return found == Profiles.end() ? nullptr : &*found;
}

// Borrows the search of the other overload and returns its result as const. The cast is sound only
// as long as that overload does not modify the state.
const AdCouponProfile* RewardedAdState::ProfileOf(const std::string& player) const {
    return const_cast<RewardedAdState*>(this)->ProfileOf(player);
}

// The enumeration can hold any 32-bit number, so the number itself is tested. The value 0, which a
// default-constructed request or ticket carries, is refused. A new placement needs the upper bound
// raised.
bool RewardedAdWire::Valid(RewardedAdPlacement placement) noexcept {
    const auto value = static_cast<std::int32_t>(placement);
    return value >= 1 && value <= 3;
}

// Returns true for undefined numbers too, so it does not replace a call to Defined.
bool RewardedAdWire::RequiresSavedPayment(CouponBenefit benefit) noexcept { return benefit != CouponBenefit::ClawRetry; }

// The benefits are numbered without gaps from 1 to 14, so a range test is enough. Adding one after
// SecondDrone means raising the 14; the default 0 is not a benefit.
bool RewardedAdWire::Defined(CouponBenefit benefit) noexcept {
    const auto value = static_cast<std::int32_t>(benefit);
    return value >= 1 && value <= 14;
}

// The order decides which message is seen: a state with seven tickets and a legacy refund of 8
// reports only "Invalid ad state.". The test compares these texts exactly, including the full stop
// that only the first one has.
void RewardedAdWire::Validate(const RewardedAdState& state, std::int32_t topDroneLevel) {
    if (!AdGroupSound(state)) {
        Fail("Invalid ad state.");
    }
    if (!CouponGroupSound(state, topDroneLevel)) {
        Fail("Invalid coupon state");
    }
    // Runs last, when the list is known to have at most 64 entries with distinct players. An
    // exception from the profile check passes through unchanged.
    for (const auto& profile : state.Profiles) {
        Personal::Shared::ValidateCouponProfile(profile);
    }
}

// The strings are the names used in the JSON, so a C++ member can be renamed freely while its
// string stays the same. Changing a string changes the format.
const Mapping::RecordMap<RewardedAdRequest>& WireMapping(Mapping::Tag<RewardedAdRequest>) {
    using T = RewardedAdRequest;
    // Built on the first call, which C++ makes thread-safe for a local static, and the returned
    // reference stays valid after the call.
    static const auto map = Mapping::RecordMap<T>()
                                .Add<&T::SessionId>("SessionId")
                                .Add<&T::RequestId>("RequestId")
                                .Add<&T::Action>("Action")
                                .Add<&T::Placement>("Placement")
                                .Add<&T::TicketId>("TicketId")
                                .Add<&T::MilestoneId>("MilestoneId")
                                .Add<&T::Profile>("Profile")
                                .Add<&T::Benefit>("Benefit")
                                .Add<&T::ExpectedDroneLevel>("ExpectedDroneLevel")
                                .Add<&T::ExpectedProfileRevision>("ExpectedProfileRevision")
                                .Add<&T::ExpectedCost>("ExpectedCost")
                                .Add<&T::MilestoneIndex>("MilestoneIndex")
                                .Add<&T::ExpectedAmountCents>("ExpectedAmountCents")
                                .Add<&T::OperationSequence>("OperationSequence")
                                .Add<&T::ExpectedTrialTargetId>("ExpectedTrialTargetId")
                                .Add<&T::ExpectedTrialEmployeeLevel>("ExpectedTrialEmployeeLevel")
                                .Add<&T::ExpectedTrialLevel>("ExpectedTrialLevel")
                                .Add<&T::TrialRole>("TrialRole")
                                .Add<&T::ExpectedTrialBusinessDay>("ExpectedTrialBusinessDay")
                                .Add<&T::ExpectedTrialSeconds>("ExpectedTrialSeconds")
                                .Add<&T::TargetEmployeeId>("TargetEmployeeId")
                                .Add<&T::ExpectedBusinessDay>("ExpectedBusinessDay");
    return map;
}

// The test expects SessionId to be written before Id, so the order of these entries is part of the
// output.
const Mapping::RecordMap<RewardedAdTicket>& WireMapping(Mapping::Tag<RewardedAdTicket>) {
    using T = RewardedAdTicket;
    static const auto map = Mapping::RecordMap<T>()
                                .Add<&T::SessionId>("SessionId")
                                .Add<&T::Id>("Id")
                                .Add<&T::RequestId>("RequestId")
                                .Add<&T::Owner>("Owner")
                                .Add<&T::Placement>("Placement")
                                .Add<&T::ExpiresUtc>("ExpiresUtc")
                                .Add<&T::AmountCents>("AmountCents");
    return map;
}

const Mapping::RecordMap<RewardedAdReceipt>& WireMapping(Mapping::Tag<RewardedAdReceipt>) {
    using T = RewardedAdReceipt;
    static const auto map = Mapping::RecordMap<T>().Add<&T::Id>("Id").Add<&T::Owner>("Owner");
    return map;
}

// Tickets and Receipts hold records with maps of their own, so a change to either of those maps
// also changes the state's JSON.
const Mapping::RecordMap<RewardedAdState>& WireMapping(Mapping::Tag<RewardedAdState>) {
    using T = RewardedAdState;
    static const auto map = Mapping::RecordMap<T>()
                                .Add<&T::Revision>("Revision")
                                .Add<&T::ExperienceUntilUtc>("ExperienceUntilUtc")
                                .Add<&T::ExperienceCooldownUntilUtc>("ExperienceCooldownUntilUtc")
                                .Add<&T::IncomeCooldownUntilUtc>("IncomeCooldownUntilUtc")
                                .Add<&T::ServerUtc>("ServerUtc")
                                .Add<&T::Tickets>("Tickets", Mapping::FieldRule::NotNull)
                                .Add<&T::Receipts>("Receipts", Mapping::FieldRule::NotNull)
                                .Add<&T::Profiles>("Profiles", Mapping::FieldRule::NotNull)
                                .Add<&T::DroneLevel>("DroneLevel")
                                .Add<&T::SecondDroneLevel>("SecondDroneLevel")
                                .Add<&T::LegacyDroneRefund>("LegacyDroneRefund")
                                .Add<&T::PendingCustomers>("PendingCustomers")
                                .Add<&T::NextCustomerUtc>("NextCustomerUtc")
                                .Add<&T::CustomersUntilUtc>("CustomersUntilUtc")
                                .Add<&T::TrialUntilUtc>("TrialUntilUtc");
    return map;
}

// Request embeds the whole redeeming request, so changing the request map also changes the format
// of saved purchases.
const Mapping::RecordMap<RewardedAdSavedPurchase>& WireMapping(Mapping::Tag<RewardedAdSavedPurchase>) {
    using T = RewardedAdSavedPurchase;
    static const auto map = Mapping::RecordMap<T>()
                                .Add<&T::PlayerId>("PlayerId")
                                .Add<&T::Request>("Request")
                                .Add<&T::Price>("Price")
                                .Add<&T::DeadlineUtc>("DeadlineUtc");
    return map;
}

// Keeps only the request's id, unlike a saved purchase, which holds the full request.
const Mapping::RecordMap<RewardedAdSavedRefund>& WireMapping(Mapping::Tag<RewardedAdSavedRefund>) {
    using T = RewardedAdSavedRefund;
    static const auto map = Mapping::RecordMap<T>()
                                .Add<&T::PlayerId>("PlayerId")
                                .Add<&T::RequestId>("RequestId")
                                .Add<&T::Price>("Price");
    return map;
}

// Tickets and receipts are called Pending and Claimed here. CouponVersion exists only in the save,
// and ServerUtc only in the state. A new state field that must survive a save has to be added to
// RewardedAdSave and to this map as well.
const Mapping::RecordMap<RewardedAdSave>& WireMapping(Mapping::Tag<RewardedAdSave>) {
    using T = RewardedAdSave;
    static const auto map = Mapping::RecordMap<T>()
                                .Add<&T::CouponVersion>("CouponVersion")
                                .Add<&T::Revision>("Revision")
                                .Add<&T::Profiles>("Profiles", Mapping::FieldRule::NotNull)
                                .Add<&T::DroneLevel>("DroneLevel")
                                .Add<&T::SecondDroneLevel>("SecondDroneLevel")
                                .Add<&T::LegacyDroneRefund>("LegacyDroneRefund")
                                .Add<&T::PendingCustomers>("PendingCustomers")
                                .Add<&T::NextCustomerUtc>("NextCustomerUtc")
                                .Add<&T::CustomersUntilUtc>("CustomersUntilUtc")
                                .Add<&T::TrialUntilUtc>("TrialUntilUtc")
                                .Add<&T::ExperienceUntilUtc>("ExperienceUntilUtc")
                                .Add<&T::ExperienceCooldownUntilUtc>("ExperienceCooldownUntilUtc")
                                .Add<&T::IncomeCooldownUntilUtc>("IncomeCooldownUntilUtc")
                                .Add<&T::Pending>("Pending")
                                .Add<&T::Claimed>("Claimed")
                                .Add<&T::Purchases>("Purchases")
                                .Add<&T::Refunds>("Refunds");
    return map;
}

}  // namespace Quorvane::Pellowick::Features::RewardedAds::Shared
