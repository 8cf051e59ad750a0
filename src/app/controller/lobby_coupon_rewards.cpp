/*
 * Runs coupon reservations, claims and milestones by planning them on an in-memory advert
 * authority. The three share one path: Synchronize reloads both authorities from the stored
 * profile, Request stamps a request with that profile's revision, and Commit applies the resulting
 * plan. Claim and Milestone then hand the profile from Synchronize to Save, which merges the
 * authorities' results into it and writes it. Acknowledge bypasses the authorities and works on
 * the stored claims, adding to the ticket set that the advert authority consults through a
 * callback.
 */
#include "app/controller/lobby_coupon_rewards.hpp"

#include <algorithm>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

#include "core/crypto/random.hpp"
#include "core/foundation/errors.hpp"
#include "features/personal/shared/lineage.hpp"
#include "features/personal/shared/wire.hpp"

namespace Quorvane::Pellowick::App::Controller {

namespace Ads = Features::RewardedAds;
namespace Personal = Features::Personal;

const std::string& LobbyCouponRewards::Scope() {
    static const std::string scope = Personal::Shared::PersonalProgressWire::Hash("lobby-coupon-rewards-v1");
    return scope;
}

LobbyCouponRewards::LobbyCouponRewards(Personal::Storage::PersonalProgressStore& store,
                                       const DataTables::StoreBalanceData& balance,
                                       std::shared_ptr<const Personal::Shared::WardrobeRules> wardrobe,
                                       std::function<std::int64_t()> utcNow)
    : _store(store),
      _rules(std::make_shared<const Ads::Shared::AdCouponRules>(balance.AdCoupons, balance.BusinessGrowth)),
      _wardrobeRules(std::move(wardrobe)) {
    // Tests the member because the parameter has already been moved from and would be null here.
    if (!_wardrobeRules) throw Foundation::ArgumentNullError("wardrobe");
    if (!utcNow) throw Foundation::ArgumentNullError("utcNow");
    // No money, store level, expansions or equip restriction here, and a duplicate pays nothing.
    _wardrobe = std::make_unique<Personal::Server::WardrobeAuthority>(_wardrobeRules);
    // No income, credit or progress: only the coupon placement's rules run, and no other placement unlocks.
    _ads = std::make_unique<Ads::Server::RewardedAdAuthority>(
        Ads::Shared::RewardedAdRules(balance.RewardedAds), std::move(utcNow), [] { return std::int64_t{0}; },
        nullptr, nullptr, [](Ads::Shared::RewardedAdPlacement) { return false; });
    // The lambdas below keep this raw pointer. It stays valid because _wardrobe is declared before
    // _ads, so the advert authority holding them is destroyed first.
    auto* outfits = _wardrobe.get();
    _ads->ConfigureCoupons(
        _rules, nullptr, nullptr,
        [outfits](const std::string& actor, const std::string& outfit)
            -> std::optional<Ads::Server::RewardedAdAuthority::AdPlan> {
            return outfits->PlanCouponOutfit(actor, outfit);
        },
        [outfits](const std::string& actor, const std::string& outfit) { return outfits->OwnsOutfit(actor, outfit); });
    // Reads the set at call time, so tickets added by Acknowledge or dropped by Synchronize count
    // without setting the callback again.
    _ads->RecoveryAcknowledged = [this](const std::string& actor, const std::string& ticket) {
        return actor == _store.PlayerId() && _acknowledged.contains(ticket);
    };
}

bool LobbyCouponRewards::HoldsClaim(const Profile& profile, const std::string& ticket) {
    if (!profile.Coupons || ticket.size() != 32) return false;
    const auto& claims = profile.Coupons->RewardClaims;
    return std::any_of(claims.begin(), claims.end(), [&](const std::string& entry) {
        // A claim entry is the 32-character ticket, a colon, then possibly more text. The length
        // test comes first so that entry[32] exists: an entry of exactly 32 characters is no
        // match.
        return entry.size() > 32 && entry.compare(0, 32, ticket) == 0 && entry[32] == ':';
    });
}

LobbyCouponRewards::Profile LobbyCouponRewards::Synchronize() {
    // Checked before anything is reloaded, so a refusal leaves the authorities and the
    // acknowledged tickets as they were.
    if (_store.LoadPendingOperation()) throw Foundation::InvalidOperationError(PendingOperationText);
    auto profile = _store.Load();
    // Only tickets whose claim the file still holds stay acknowledged.
    std::set<std::string> kept;
    if (profile.Coupons) {
        for (const auto& entry : profile.Coupons->RewardClaims) {
            // An entry shorter than 32 characters yields itself here instead of throwing.
            const auto ticket = entry.substr(0, 32);
            if (_acknowledged.contains(ticket)) kept.insert(ticket);
        }
    }
    _acknowledged = std::move(kept);
    const auto& player = profile.PlayerId;
    _ads->RestoreBeforeActivation(std::nullopt, false);
    // A player without stored coupons or wardrobe gets a new profile, in memory only until Save
    // writes it.
    _ads->SynchronizePersonalProfiles({profile.Coupons ? *profile.Coupons : Ads::Shared::AdCouponProfile::New(player)},
                                      {player});
    _wardrobe->SynchronizePersonalProfiles(
        {profile.Wardrobe ? *profile.Wardrobe : _wardrobeRules->NewProfile(player)}, {player});
    return profile;
}

LobbyCouponRewards::AdRequest LobbyCouponRewards::Request(Action action, const Profile& profile) const {
    AdRequest request;
    request.RequestId = Crypto::NewGuidHex();
    request.SessionId = profile.SessionId.value_or("");
    request.Action = action;
    request.Placement = Ads::Shared::RewardedAdPlacement::Coupon;
    // The coupon profile carries the same revision; one past the signed range reads as negative.
    if (profile.Revision > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
        throw Foundation::OverflowError();
    }
    // The check above makes this cast lossless: 9223372036854775807 still passes, one more throws.
    request.ExpectedProfileRevision = static_cast<std::int64_t>(profile.Revision);
    return request;
}

void LobbyCouponRewards::Commit(const std::string& player, const AdRequest& request) {
    const auto plan = _ads->Plan(player, request);
    if (!plan.Accepted()) throw Foundation::InvalidOperationError(plan.Detail());
    // An accepted plan may carry no commit function; that still counts as success.
    if (const auto& commit = plan.Commit()) commit();
}

LobbyCouponRewards::Ticket LobbyCouponRewards::Reserve() {
    const auto profile = Synchronize();
    const auto request = Request(Action::Reserve, profile);
    Commit(profile.PlayerId, request);
    const auto tickets = _ads->Capture().Tickets;
    // The request id was freshly generated, so it picks out the ticket issued for this very
    // request.
    const auto found = std::find_if(tickets.begin(), tickets.end(),
                                    [&](const Ticket& ticket) { return ticket.RequestId == request.RequestId; });
    if (found == tickets.end()) throw Foundation::InvalidOperationError("The advert ticket was not issued.");
    return *found;
}

void LobbyCouponRewards::Claim(const std::string& ticket, std::int64_t verifiedUntil) {
    const auto profile = Synchronize();
    // Save writes before it verifies, so a retry after an IoError can find the claim already
    // stored. Claiming again would credit the video twice; only the verification is repeated.
    if (HoldsClaim(profile, ticket)) {
        VerifySaved();
        return;
    }
    // Every Synchronize starts the authority empty: the reserved ticket is gone, and this answer stands in for
    // it until the verified-until time.
    const auto player = profile.PlayerId;
    // Captures copies because the callback stays installed after this call returns, until a later
    // claim replaces it. Any other player or ticket gets 0.
    _ads->ResolveVerifiedRecovery = [player, ticket, verifiedUntil](const std::string& actor,
                                                                    const std::string& asked) -> std::int64_t {
        return actor == player && asked == ticket ? verifiedUntil : 0;
    };
    auto request = Request(Action::Claim, profile);
    request.TicketId = ticket;
    Commit(player, request);
    Save(profile);
}

void LobbyCouponRewards::VerifySaved() {
    if (!_store.VerifyDurableContents()) throw Foundation::IoError(UnsavedText);
}

void LobbyCouponRewards::Save(const Profile& before) {
    // Starting from the loaded profile carries over everything the two authorities do not manage.
    auto next = before;
    const auto& player = before.PlayerId;
    next.Coupons = _ads->Profile(player);
    const auto wardrobe = _wardrobe->Capture();
    if (const auto* owned = wardrobe.Profile(player)) next.Wardrobe = *owned;
    // Tested before adding, so a profile at the maximum revision throws with nothing written;
    // otherwise revision 7, say, is saved as 8.
    if (before.Revision >= Personal::Shared::MaximumProfileRevision) throw Foundation::OverflowError();
    next.SetRevision(before.Revision + 1);
    Personal::Shared::PersonalProgressLineage::Advance(next, before);
    _store.Save(next);
    VerifySaved();
}

void LobbyCouponRewards::Milestone(std::size_t index) {
    const auto& rows = _rules->Data().MilestoneRewards;
    // With three rows, index 3 returns here, before the store is read or an authority reset.
    if (index >= rows.size()) return;
    const auto id = rows[index].Id;
    const auto profile = Synchronize();
    if (profile.Coupons) {
        const auto& claimed = profile.Coupons->ClaimedMilestoneIds;
        // Compares the row's id, not its position, so a claimed milestone is still recognised if
        // the rows are reordered.
        if (std::find(claimed.begin(), claimed.end(), id) != claimed.end()) {
            VerifySaved();
            return;
        }
    }
    auto request = Request(Action::Milestone, profile);
    request.MilestoneId = id;
    request.MilestoneIndex = static_cast<std::int32_t>(index);
    Commit(profile.PlayerId, request);
    Save(profile);
}

bool LobbyCouponRewards::Acknowledge(const std::string& ticket, const std::function<bool()>& acknowledge) {
    if (!HoldsClaim(_store.Load(), ticket)) return false;
    VerifySaved();
    // Runs only once the claim is known to be on disk, so a receipt is not given up for a reward
    // that could still be lost. If it refuses, the ticket stays unacknowledged and the call can be
    // repeated.
    if (!acknowledge || !acknowledge()) return false;
    // Kept in memory only: a new instance starts with an empty set.
    _acknowledged.insert(ticket);
    return true;
}

}  // namespace Quorvane::Pellowick::App::Controller
