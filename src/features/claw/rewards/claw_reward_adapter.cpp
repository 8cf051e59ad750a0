// Claw rewards over the rewarded-ad, wardrobe and personal-progress authorities.

#include "features/claw/rewards/claw_reward_adapter.hpp"

#include <algorithm>
#include <limits>

#include "core/foundation/errors.hpp"
#include "core/protocol/mapping/record_json.hpp"
#include "core/protocol/network_identity_rules.hpp"
#include "features/personal/shared/wire.hpp"

namespace Quorvane::Pellowick::Features::Lottery::Server {

namespace {

using Multiplayer::Core::NetworkIdentityRules;
using Commands::AuthorityCommandRejection;
namespace RecordJson = Networking::Protocol::Mapping::RecordJson;

AuthorityCommandPlan Pending() {
    return AuthorityCommandPlan::Reject(AuthorityCommandRejection::Conflict,
                                        std::string(Shared::ClawWire::PendingStartReason));
}

}  // namespace

ClawRewardAdapter::ClawRewardAdapter(ClawRewardServices services) : _services(std::move(services)) {
    if (!_services.Rules) {
        throw Foundation::ArgumentNullError("rules");
    }
}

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
    _services.Wardrobe.SynchronizePersonalProfiles(wardrobes, imported);
    _services.Ads.SynchronizePersonalProfiles(coupons, imported);
}

std::int32_t ClawRewardAdapter::Day() const { return std::max(1, _services.Day()); }
std::int32_t ClawRewardAdapter::Level() const { return std::max(1, _services.Level()); }

bool ClawRewardAdapter::CanClaim(std::string_view playerId) const {
    return _services.Ads.CanClaw(std::string(playerId));
}

std::string ClawRewardAdapter::OpportunityToken(std::string_view playerId) const {
    return _services.Ads.ClawOpportunityToken(std::string(playerId));
}

AuthorityCommandPlan ClawRewardAdapter::Guard(const std::string& player, const Shared::ClawRequest& request,
                                              const std::function<AuthorityCommandPlan()>& prepare) {
    const auto fingerprint = Personal::Shared::PersonalProgressWire::Hash(RecordJson::Write(request));
    return _services.Personal.GuardOperation(player, request.PersonalOperationSequence,
                                             request.PersonalRequestId.value_or(""), request.ExpectedPersonalRevision,
                                             fingerprint, prepare, false);
}

AuthorityCommandPlan ClawRewardAdapter::PlanGuardedBegin(std::string_view playerId, const Shared::ClawRequest& request,
                                                         const std::function<AuthorityCommandPlan()>& prepare) {
    if (!request.PersonalRequestId || !NetworkIdentityRules::IsValidStableId(*request.PersonalRequestId)) {
        return AuthorityCommandPlan::Reject(AuthorityCommandRejection::InvalidPayload, "抓取开始记录无效");
    }
    return Guard(std::string(playerId), request, prepare);
}

AuthorityCommandPlan ClawRewardAdapter::PlanResolveStart(std::string_view playerId, const Shared::ClawRequest& request,
                                                         std::string_view storeKey,
                                                         const std::function<AuthorityCommandPlan()>& cancel) {
    const auto here = _services.StoreKey ? _services.StoreKey() : std::nullopt;
    const auto player = std::string(playerId);
    const auto coupons = _services.Ads.Profile(player);
    if (!here || storeKey.empty() || *here != storeKey || !_services.SceneReady || !_services.SceneReady() ||
        !request.PersonalRequestId || !NetworkIdentityRules::IsValidStableId(*request.PersonalRequestId) ||
        (coupons && !coupons->ClawAttemptId.empty())) {
        return Pending();
    }
    return Guard(player, request, cancel);
}

AuthorityCommandPlan ClawRewardAdapter::PlanBeginAttempt(std::string_view playerId, std::string_view attemptId,
                                                         std::string_view token) {
    return _services.Ads.PlanClawBegin(std::string(playerId), std::string(attemptId), std::string(token));
}

AuthorityCommandPlan ClawRewardAdapter::PlanAbortAttempt(std::string_view playerId, std::string_view attemptId) {
    const auto player = std::string(playerId);
    const auto coupons = _services.Ads.Profile(player);
    const auto personal = _services.Personal.Profile(player);
    // A session-bound profile already moved to another attempt closes this one through its own recovery.
    if (coupons && personal && personal->RecoveryPolicy == 1 && !coupons->ClawAttemptId.empty() &&
        coupons->ClawAttemptId != attemptId) {
        return AuthorityCommandPlan::AcceptNoChange();
    }
    return _services.Ads.PlanClawAbort(player, std::string(attemptId));
}

AuthorityCommandPlan ClawRewardAdapter::PlanMiss(std::string_view playerId, std::string_view attemptId) {
    return _services.Ads.PlanClawOutcome(std::string(playerId), std::string(attemptId), false,
                                         AuthorityCommandPlan::AcceptNoChange(), false);
}

std::int32_t ClawRewardAdapter::DuplicateCash(std::string_view playerId, std::string_view outfitId) const {
    const auto cents = _services.Wardrobe.ClawDuplicateCash(std::string(playerId), std::string(outfitId));
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(cents, 0, std::numeric_limits<std::int32_t>::max()));
}

AuthorityCommandPlan ClawRewardAdapter::PlanReward(std::string_view playerId, std::string_view attemptId,
                                                   std::string_view receiptId, std::string_view outfitId) {
    const auto player = std::string(playerId);
    auto grant = _services.Wardrobe.PlanClawReward(player, std::string(receiptId), std::string(outfitId), false, true);
    return _services.Ads.PlanClawOutcome(player, std::string(attemptId), true, std::move(grant), false);
}

std::optional<ClawPrizeDefinition> ClawRewardAdapter::Definition(const std::string& outfitId) const {
    const auto* row = _services.Rules->Find(outfitId);
    if (row == nullptr) {
        return std::nullopt;
    }
    return ClawPrizeDefinition{outfitId, row->Rarity};
}

std::optional<ClawPrizeDefinition> ClawRewardAdapter::DrawPrize(std::int32_t level, std::int32_t seed) const {
    try {
        return Definition(_services.Rules->DrawClawOutfit(level, seed));
    } catch (const Foundation::InvalidOperationError&) {
        return std::nullopt;  // an empty pool: the authority refuses to stock
    }
}

std::optional<ClawPrizeDefinition> ClawRewardAdapter::DrawNewPrize(std::int32_t previousLevel, std::int32_t level,
                                                                   std::int32_t seed) const {
    if (previousLevel >= level) {
        return std::nullopt;
    }
    const auto outfit = _services.Rules->DrawNewClawOutfit(previousLevel, level, seed);
    return outfit ? Definition(*outfit) : std::nullopt;
}

bool ClawRewardAdapter::ValidPrize(const std::string& outfitId, std::int32_t rarity) const {
    const auto* row = _services.Rules->Find(outfitId);
    return row != nullptr && row->Category != Personal::Shared::WardrobeRules::Headwear && row->Rarity == rarity;
}

std::int32_t ClawRewardAdapter::ResolveSavedRarity(const std::string& outfitId, std::int32_t savedRarity) const {
    return _services.Rules->ResolveSavedRarity(outfitId, savedRarity);
}

bool ClawRewardAdapter::UnlockBlocked(const std::string& outfitId) const {
    const auto* row = _services.Rules->Find(outfitId);
    return _services.Rules->IsHidden(outfitId) || (row != nullptr && row->BetaUnlockLocked);
}

}  // namespace Quorvane::Pellowick::Features::Lottery::Server
