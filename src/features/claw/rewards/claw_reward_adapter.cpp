// Claw rewards over the rewarded-ad, wardrobe and personal-progress authorities.

#include "features/claw/rewards/claw_reward_adapter.hpp"

#include <algorithm>
#include <limits>

#include "core/foundation/errors.hpp"
#include "core/protocol/mapping/record_json.hpp"
#include "core/protocol/network_identity_rules.hpp"
#include "features/claw/server/claw_machine_rules.hpp"
#include "features/personal/shared/wire.hpp"

namespace Quorvane::Pellowick::Features::Lottery::Server {

namespace {

using Multiplayer::Core::NetworkIdentityRules;
using Commands::AuthorityCommandRejection;
namespace RecordJson = Networking::Protocol::Mapping::RecordJson;

// The answer to a journalled start that can't be resolved at this moment; PlanResolveStart gives
// it for every unmet condition.
AuthorityCommandPlan Pending() {
    return AuthorityCommandPlan::Reject(AuthorityCommandRejection::Conflict,
                                        std::string(Shared::ClawWire::PendingStartReason));
}

// A plan asked of an authority the store does not run (yet).
AuthorityCommandPlan Unavailable() {
    return AuthorityCommandPlan::Reject(AuthorityCommandRejection::Conflict, std::string(ClawText::Generic));
}

}  // namespace

ClawRewardAdapter::ClawRewardAdapter(ClawRewardServices services) : _services(std::move(services)) {
    // Only the rules are required up front, because the prize methods use them without a null
    // check. The other services may be unset and are tested at each use. The check reads the
    // member, as the parameter has already been moved from.
    if (!_services.Rules) {
        throw Foundation::ArgumentNullError("rules");
    }
}

RewardedAds::Server::RewardedAdAuthority* ClawRewardAdapter::Ads() const {
    return _services.Ads ? _services.Ads() : nullptr;
}

Personal::Server::WardrobeAuthority* ClawRewardAdapter::Wardrobe() const {
    return _services.Wardrobe ? _services.Wardrobe() : nullptr;
}

Personal::Server::PersonalProgressAuthority* ClawRewardAdapter::PersonalAuthority() const {
    return _services.Personal ? _services.Personal() : nullptr;
}

// Splits the profiles into one list per authority. A profile without a wardrobe or without coupons
// is left out of that list rather than sent as an empty entry: three profiles, of which two have a
// wardrobe and one has coupons, give lists of two and one. Both authorities get the same imported
// ids, and one that is not there yet is skipped without an error.
void ClawRewardAdapter::SynchronizeProjections(const std::vector<Personal::Shared::PersonalProgressProfile>& profiles,
                                               const std::vector<std::string>& imported) {
    std::vector<Personal::Shared::PersonalWardrobeProfile> wardrobes;
    std::vector<Personal::Shared::AdCouponProfile> coupons;
    for (const auto& profile : profiles) {
        if (profile.Wardrobe) {
            wardrobes.push_back(*profile.Wardrobe);
        }
        if (profile.Coupons) {
            coupons.push_back(*profile.Coupons);
        }
    }
    if (auto* wardrobe = Wardrobe()) {
        wardrobe->SynchronizePersonalProfiles(wardrobes, imported);
    }
    if (auto* ads = Ads()) {
        ads->SynchronizePersonalProfiles(coupons, imported);
    }
}

// Day and level are at least 1: an unset service, 0 or a negative number all give 1.
std::int32_t ClawRewardAdapter::Day() const { return _services.Day ? std::max(1, _services.Day()) : 1; }
std::int32_t ClawRewardAdapter::Level() const { return _services.Level ? std::max(1, _services.Level()) : 1; }

bool ClawRewardAdapter::CanClaim(std::string_view playerId) const {
    const auto* ads = Ads();
    // The chance itself comes from the ad authority, but the wardrobe must be there too, since
    // PlanReward could not grant a prize without it.
    return ads != nullptr && Wardrobe() != nullptr && ads->CanClaw(std::string(playerId));
}

std::string ClawRewardAdapter::OpportunityToken(std::string_view playerId) const {
    const auto* ads = Ads();
    return ads != nullptr ? ads->ClawOpportunityToken(std::string(playerId)) : std::string();
}

// Hands the prepare step to the personal authority without running it here. Both callers check the
// request id first, so the empty fallback for a missing id is not reached through them.
AuthorityCommandPlan ClawRewardAdapter::Guard(const std::string& player, const Shared::ClawRequest& request,
                                              const std::function<AuthorityCommandPlan()>& prepare) {
    auto* personal = PersonalAuthority();
    if (personal == nullptr) {
        return Unavailable();
    }
    // The hash covers the whole request as JSON, so a request repeated under the same id but with
    // other contents gives a different fingerprint.
    const auto fingerprint = Personal::Shared::PersonalProgressWire::Hash(RecordJson::Write(request));
    return personal->GuardOperation(player, request.PersonalOperationSequence,
                                             request.PersonalRequestId.value_or(""), request.ExpectedPersonalRevision,
                                             fingerprint, prepare, false);
}

AuthorityCommandPlan ClawRewardAdapter::PlanGuardedBegin(std::string_view playerId, const Shared::ClawRequest& request,
                                                         const std::function<AuthorityCommandPlan()>& prepare) {
    // Checked ahead of the guard, so a missing or malformed id is an invalid payload even while
    // the personal authority is absent.
    if (!request.PersonalRequestId || !NetworkIdentityRules::IsValidStableId(*request.PersonalRequestId)) {
        return AuthorityCommandPlan::Reject(AuthorityCommandRejection::InvalidPayload, "抓取开始记录无效");
    }
    return Guard(std::string(playerId), request, prepare);
}

// Cancels a journalled start, but only in the store it names and once nothing can still be running
// for it. The ad authority must be there, this store's key must equal the given one, the scene
// must be ready, the request id valid and the player's coupon profile free of an open claw
// attempt. A player without a coupon profile passes that last test.
AuthorityCommandPlan ClawRewardAdapter::PlanResolveStart(std::string_view playerId, const Shared::ClawRequest& request,
                                                         std::string_view storeKey,
                                                         const std::function<AuthorityCommandPlan()>& cancel) {
    const auto here = _services.StoreKey ? _services.StoreKey() : std::nullopt;
    const auto player = std::string(playerId);
    const auto* ads = Ads();
    const auto coupons = ads != nullptr ? ads->Profile(player) : std::nullopt;
    // The order matters: the key is dereferenced only after the test that there is one. An empty
    // key is refused even if this store's own key were empty too.
    if (ads == nullptr || !here || storeKey.empty() || *here != storeKey || !_services.SceneReady || !_services.SceneReady() ||
        !request.PersonalRequestId || !NetworkIdentityRules::IsValidStableId(*request.PersonalRequestId) ||
        (coupons && !coupons->ClawAttemptId.empty())) {
        return Pending();
    }
    return Guard(player, request, cancel);
}

AuthorityCommandPlan ClawRewardAdapter::PlanBeginAttempt(std::string_view playerId, std::string_view attemptId,
                                                         std::string_view token) {
    auto* ads = Ads();
    return ads != nullptr ? ads->PlanClawBegin(std::string(playerId), std::string(attemptId), std::string(token))
                          : Unavailable();
}

AuthorityCommandPlan ClawRewardAdapter::PlanAbortAttempt(std::string_view playerId, std::string_view attemptId) {
    const auto player = std::string(playerId);
    auto* ads = Ads();
    if (ads == nullptr) {
        return Unavailable();
    }
    // Both profiles are needed to tell whether the player has moved on; if either is missing, the
    // abort goes to the ad authority as usual.
    const auto coupons = ads->Profile(player);
    const auto* authority = PersonalAuthority();
    const auto personal = authority != nullptr ? authority->Profile(player) : std::nullopt;
    // A session-bound profile already moved to another attempt closes this one through its own recovery.
    if (coupons && personal && personal->RecoveryPolicy == 1 && !coupons->ClawAttemptId.empty() &&
        coupons->ClawAttemptId != attemptId) {
        // With recovery policy 1 and attempt "b" open, aborting "a" ends here as accepted, so the
        // caller's own plan isn't refused and "b" is left alone. Aborting "b", or having no
        // attempt open, goes on to the ad authority.
        return AuthorityCommandPlan::AcceptNoChange();
    }
    return ads->PlanClawAbort(player, std::string(attemptId));
}

AuthorityCommandPlan ClawRewardAdapter::PlanMiss(std::string_view playerId, std::string_view attemptId,
                                                 bool developmentUnlimited) {
    // This branch never asks for the ad authority, so such a machine works while that one is
    // absent.
    if (developmentUnlimited) {
        auto* wardrobe = Wardrobe();
        return wardrobe != nullptr ? wardrobe->PlanClawMiss(std::string(playerId), true) : Unavailable();
    }
    auto* ads = Ads();
    return ads != nullptr ? ads->PlanClawOutcome(std::string(playerId), std::string(attemptId), false,
                                                 AuthorityCommandPlan::AcceptNoChange(), false)
                          : Unavailable();
}

std::int32_t ClawRewardAdapter::DuplicateCash(std::string_view playerId, std::string_view outfitId) const {
    const auto* wardrobe = Wardrobe();
    if (wardrobe == nullptr) {
        return 0;
    }
    // The quote can be wider than the 32-bit result: 2147483647 cents pass, 2147483648 throw, and
    // a negative quote becomes 0. The upper check has to come before the cast, which would
    // otherwise change the amount.
    const auto cents = wardrobe->ClawDuplicateCash(std::string(playerId), std::string(outfitId));
    // Cash the claw's record cannot carry would be paid short: the plan stops instead.
    if (cents > std::numeric_limits<std::int32_t>::max()) {
        throw Foundation::OverflowError("Claw duplicate cash does not fit in 32 bits.");
    }
    return static_cast<std::int32_t>(std::max<std::int64_t>(cents, 0));
}

AuthorityCommandPlan ClawRewardAdapter::PlanReward(std::string_view playerId, std::string_view attemptId,
                                                   std::string_view receiptId, std::string_view outfitId,
                                                   bool developmentUnlimited) {
    const auto player = std::string(playerId);
    auto* wardrobe = Wardrobe();
    auto* ads = Ads();
    if (developmentUnlimited) {
        return wardrobe != nullptr
                   ? wardrobe->PlanClawReward(player, std::string(receiptId), std::string(outfitId), true, false)
                   : Unavailable();
    }
    // Both are looked up before anything is planned, so no grant is prepared that has no attempt
    // to close.
    if (wardrobe == nullptr || ads == nullptr) {
        return Unavailable();
    }
    // The grant is planned first and handed to the ad authority inside the outcome, so prize and
    // closed attempt travel in one plan. It is passed on whatever its verdict, without a check
    // here. The two flags are the reverse of those in the development branch.
    auto grant = wardrobe->PlanClawReward(player, std::string(receiptId), std::string(outfitId), false, true);
    return ads->PlanClawOutcome(player, std::string(attemptId), true, std::move(grant), false);
}

// Takes the rarity from the rules row, so a drawn prize carries the rarity ValidPrize later
// compares with.
std::optional<ClawPrizeDefinition> ClawRewardAdapter::Definition(const std::string& outfitId) const {
    const auto* row = _services.Rules->Find(outfitId);
    if (row == nullptr) {
        return std::nullopt;
    }
    return ClawPrizeDefinition{outfitId, row->Rarity};
}

// Gives none in two cases: the pool is empty, or the drawn id has no row. Errors of other types
// pass through to the caller.
std::optional<ClawPrizeDefinition> ClawRewardAdapter::DrawPrize(std::int32_t level, std::int32_t seed) const {
    try {
        return Definition(_services.Rules->DrawClawOutfit(level, seed));
    } catch (const Foundation::InvalidOperationError&) {
        return std::nullopt;  // an empty pool: the authority refuses to stock
    }
}

std::optional<ClawPrizeDefinition> ClawRewardAdapter::DrawNewPrize(std::int32_t previousLevel, std::int32_t level,
                                                                   std::int32_t seed) const {
    // Only a rise in level can bring new prizes: from 3 to 3 or from 5 to 4 the rules are not
    // asked at all.
    if (previousLevel >= level) {
        return std::nullopt;
    }
    const auto outfit = _services.Rules->DrawNewClawOutfit(previousLevel, level, seed);
    return outfit ? Definition(*outfit) : std::nullopt;
}

// The id must have a row, must not be headwear and must carry exactly the given rarity; the right
// outfit with another rarity is refused.
bool ClawRewardAdapter::ValidPrize(const std::string& outfitId, std::int32_t rarity) const {
    const auto* row = _services.Rules->Find(outfitId);
    return row != nullptr && row->Category != Personal::Shared::WardrobeRules::Headwear && row->Rarity == rarity;
}

std::int32_t ClawRewardAdapter::ResolveSavedRarity(const std::string& outfitId, std::int32_t savedRarity) const {
    return _services.Rules->ResolveSavedRarity(outfitId, savedRarity);
}

bool ClawRewardAdapter::UnlockBlocked(const std::string& outfitId) const {
    const auto* row = _services.Rules->Find(outfitId);
    // The hidden test goes by id alone and needs no row. An id without a row is therefore blocked
    // only if the rules call it hidden, while a known one is also blocked by its beta lock.
    return _services.Rules->IsHidden(outfitId) || (row != nullptr && row->BetaUnlockLocked);
}

}  // namespace Quorvane::Pellowick::Features::Lottery::Server
