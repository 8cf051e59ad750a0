// Daily claw chances on the coupon profiles: begin, outcome, abort, orphan recovery and the next business day.

#include <algorithm>

#include "core/protocol/network_identity_rules.hpp"
#include "features/rewarded_ads/server/rewarded_ad_authority.hpp"
#include "features/rewarded_ads/server/rewarded_ad_authority_internal.hpp"

namespace Quorvane::Pellowick::Features::RewardedAds::Server {

namespace {

using Multiplayer::Core::NetworkIdentityRules;
using Shared::AdCouponProfile;
using Detail::Refuse;
using AdPlan = RewardedAdAuthority::AdPlan;

// Bounds the list of finished attempt ids that each profile carries.
constexpr std::size_t MaximumClosedAttempts = 64;

// Overwrites the profile's single last-event record and raises its sequence. That also changes the
// value of ClawOpportunityToken, so tokens issued before an event stop matching.
void Record(AdCouponProfile& p, const std::string& kind, const std::string& id, std::int32_t date, std::int32_t stage,
            std::int32_t amount) {
    p.ClawEventSequence = Detail::Add<std::int64_t>(p.ClawEventSequence, 1);
    p.LastClawEvent = kind;
    p.LastClawEventId = id;
    p.LastClawDate = date;
    p.LastClawStage = stage;
    p.LastClawAmount = amount;
    p.LastClawSource = stage == 4 ? "paid_extra" : stage == 2 ? "paid_retry" : "free";
}

bool Contains(const std::vector<std::string>& ids, const std::string& id) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// Moves the profile to a later claw day, refunding a bought attempt that was never used.
void AdvanceDay(AdCouponProfile& p, std::int32_t day) {
    // The same or an earlier day changes nothing, so a repeated call cannot refund twice.
    if (day <= p.ClawDate) {
        return;
    }
    // An open attempt keeps its paid cost here, because PlanClawOutcome settles it later: refunded
    // on abort, spent otherwise.
    if (p.ClawAttemptId.empty() && p.ClawPaidCost > 0) {
        // Written as a subtraction so the check itself cannot overflow. The throw comes before any
        // edit to this profile.
        if (p.Balance > AdCouponProfile::MaximumBalance - p.ClawPaidCost) {
            throw Foundation::InvalidOperationError("Coupon refund exceeds balance capacity.");
        }
        p.Balance += p.ClawPaidCost;
        // Built before Record raises the sequence: day 3 at sequence 7 gives "refund-3-7".
        const auto id = "refund-" + std::to_string(p.ClawDate) + "-" + std::to_string(p.ClawEventSequence);
        Record(p, "claw_coupon_refunded", id, p.ClawDate, std::min(p.ClawStage, 4), p.ClawPaidCost);
        p.ClawPaidCost = 0;
    }
    p.ClawDate = day;
    p.ClawStage = 0;
}

}  // namespace

// Stages 0, 2 and 4 hold an unused chance: the free one, a bought retry and a bought extra. Stages
// 1 and 3 need a purchase first, and 5 ends the day.
bool RewardedAdAuthority::CanClaw(const std::string& player) const {
    const auto* p = _state.ProfileOf(player);
    return p != nullptr && Imported(player) && p->ClawAttemptId.empty() &&
           (p->ClawStage == 0 || p->ClawStage == 2 || p->ClawStage == 4);
}

// Joins day, stage and event sequence, for example "3:2:7". A begin must present the current
// value, so a request based on an older view of the profile is refused.
std::string RewardedAdAuthority::ClawOpportunityToken(const std::string& player) const {
    const auto* p = _state.ProfileOf(player);
    if (p == nullptr) {
        return {};
    }
    return std::to_string(p->ClawDate) + ":" + std::to_string(p->ClawStage) + ":" + std::to_string(p->ClawEventSequence);
}

AdPlan RewardedAdAuthority::PlanClawBegin(const std::string& player, const std::string& attemptId,
                                          const std::string& token) {
    const auto* current = _state.ProfileOf(player);
    if (current == nullptr || !NetworkIdentityRules::IsValidStableId(attemptId)) {
        return Refuse("抓取机会无效");
    }
    // A repeated begin for the open attempt is accepted without change. This must precede the
    // token check, since the first begin already made its token outdated.
    if (current->ClawAttemptId == attemptId) {
        return AdPlan::AcceptNoChange();
    }
    if (!CanClaw(player) || Contains(current->ClosedClawAttempts, attemptId) || token != ClawOpportunityToken(player)) {
        return Refuse("抓取机会已更新，请重新进入");
    }
    auto next = Capture();
    auto& p = *next.ProfileOf(player);
    p.ClawAttemptId = attemptId;
    p.ClawDate = std::max(1, p.ClawDate);
    // Ties the attempt to the current store. An empty key means no store was known, and
    // PlanClawOutcome then skips its store check.
    p.ClawAttemptStore = ClawStoreKey ? ClawStoreKey().value_or("") : "";
    // Day and stage are copied because AdvanceDay may change the profile's own values while the
    // attempt is still open.
    p.ClawAttemptDate = p.ClawDate;
    p.ClawAttemptStage = p.ClawStage;
    Record(p, "claw_attempt_started", attemptId, p.ClawAttemptDate, p.ClawAttemptStage, p.ClawPaidCost);
    p.Revision = Detail::Add<std::int64_t>(p.Revision, 1);
    return CouponChange(std::move(next), AdPlan::AcceptNoChange());
}

// Settles the open attempt once. Every refusal returns before the state is captured, so the
// attempt stays open and can be settled by a later call.
AdPlan RewardedAdAuthority::PlanClawOutcome(const std::string& player, const std::string& attemptId, bool success,
                                            const std::optional<AdPlan>& reward, bool aborted) {
    const auto* current = _state.ProfileOf(player);
    if (current == nullptr || !NetworkIdentityRules::IsValidStableId(attemptId)) {
        return Refuse("抓取记录尚未同步");
    }
    // Checked before the id match because closing clears ClawAttemptId. A repeated outcome is thus
    // accepted without change, even if it reports a different result.
    if (Contains(current->ClosedClawAttempts, attemptId)) {
        return AdPlan::AcceptNoChange();
    }
    if (current->ClawAttemptId != attemptId) {
        return Refuse("抓取记录不匹配，请同步原店铺");
    }
    const auto store = ClawStoreKey ? ClawStoreKey().value_or("") : std::string();
    if (!current->ClawAttemptStore.empty() && current->ClawAttemptStore != store) {
        return Refuse("请返回原店铺确认未完成的抓取");
    }
    if (!reward) {
        return Refuse("抓取结果暂不可结算");
    }
    if (!reward->Accepted()) {
        return *reward;
    }
    auto next = Capture();
    auto& p = *next.ProfileOf(player);
    // If the day moved on meanwhile, the new day's stage stays as it is: an attempt from day 3
    // must not use up day 4's chance. Otherwise stage 4 ends at 5 whether won or lost, while 0 and
    // 2 go to 3 on success and 1 on a miss.
    if (p.ClawAttemptDate == p.ClawDate) {
        p.ClawStage = p.ClawAttemptStage == 4 ? 5 : (success ? 3 : 1);
    }
    const auto kind = success ? "claw_attempt_success" : aborted ? "claw_attempt_aborted" : "claw_attempt_missed";
    // Must run before the attempt fields and ClawPaidCost are cleared below, as it records them.
    Record(p, kind, attemptId, p.ClawAttemptDate, p.ClawAttemptStage, p.ClawPaidCost);
    // An aborted attempt gives back what it took: a paid one its coupons (the attempt can be bought again), a
    // free one the day's free chance.
    if (aborted && p.ClawPaidCost > 0) {
        if (p.Balance > AdCouponProfile::MaximumBalance - p.ClawPaidCost) {
            throw Foundation::InvalidOperationError("Coupon refund exceeds balance capacity.");
        }
        p.Balance += p.ClawPaidCost;
        if (p.ClawAttemptDate == p.ClawDate) {
            // Back to the stage from which the chance was bought: 4 returns to 3, and 2 returns to
            // 1.
            p.ClawStage = p.ClawAttemptStage == 4 ? 3 : 1;
        }
    } else if (aborted && p.ClawAttemptDate == p.ClawDate) {
        p.ClawStage = p.ClawAttemptStage;
    }
    p.ClosedClawAttempts.push_back(attemptId);
    // The 65th id pushes out the oldest. A late outcome for that one is then refused as a mismatch
    // instead of being accepted without change.
    if (p.ClosedClawAttempts.size() > MaximumClosedAttempts) {
        p.ClosedClawAttempts.erase(p.ClosedClawAttempts.begin());
    }
    p.ClawAttemptId.clear();
    p.ClawAttemptStore.clear();
    // Reached for every outcome. After a win or a miss the coupons are spent, and clearing the
    // cost keeps AdvanceDay from refunding them.
    p.ClawPaidCost = 0;
    p.ClawAttemptDate = 0;
    p.ClawAttemptStage = 0;
    p.Revision = Detail::Add<std::int64_t>(p.Revision, 1);
    return CouponChange(std::move(next), *reward);
}

AdPlan RewardedAdAuthority::PlanClawAbort(const std::string& player, const std::string& attemptId) {
    // The accepted, empty reward is needed to pass the reward checks in PlanClawOutcome.
    return PlanClawOutcome(player, attemptId, false, AdPlan::AcceptNoChange(), true);
}

// Aborts an attempt that hasAttempt no longer knows, at most one per call; further orphans wait
// for the next call. Attempts begun in another store are left alone, since PlanClawOutcome would
// refuse them here.
AdPlan RewardedAdAuthority::PlanClawOrphanRecovery(
    const std::function<bool(const std::string&, const std::string&)>& hasAttempt) {
    // Most frames no attempt is open: the store key and the imports are read only when one is.
    const auto open = std::any_of(_state.Profiles.begin(), _state.Profiles.end(),
                                  [](const auto& p) { return !p.ClawAttemptId.empty(); });
    const auto store = open && ClawStoreKey ? ClawStoreKey() : std::nullopt;
    if (!hasAttempt || !store) {
        return AdPlan::AcceptNoChange();
    }
    for (const auto& p : _state.Profiles) {
        if (!p.ClawAttemptId.empty() && p.ClawAttemptStore == *store && Imported(p.PlayerId) &&
            !hasAttempt(p.PlayerId, p.ClawAttemptId)) {
            return PlanClawAbort(p.PlayerId, p.ClawAttemptId);
        }
    }
    return AdPlan::AcceptNoChange();
}

AdPlan RewardedAdAuthority::PlanClawDateAdvance() { return AdPlan::AcceptNoChange(); }

AdPlan RewardedAdAuthority::PlanClawNextBusinessDay(const std::optional<std::vector<std::string>>& eligible) {
    // One invalid id refuses the whole list, so no player advances on a partly bad request. An
    // empty list is valid and changes nothing.
    if (!eligible || std::any_of(eligible->begin(), eligible->end(),
                                 [](const auto& id) { return !NetworkIdentityRules::IsValidStableId(id); })) {
        return Refuse("无效次日抓取玩家");
    }
    auto next = Capture();
    bool changed = false;
    for (auto& p : next.Profiles) {
        // An unset ClawPlayerReady counts as not ready, so the player's day stays where it is.
        if (Contains(*eligible, p.PlayerId) && Imported(p.PlayerId) && ClawPlayerReady && ClawPlayerReady(p.PlayerId)) {
            AdvanceDay(p, Detail::Add<std::int32_t>(p.ClawDate, 1));
            p.Revision = Detail::Add<std::int64_t>(p.Revision, 1);
            changed = true;
        }
    }
    return changed ? CouponChange(std::move(next), AdPlan::AcceptNoChange()) : AdPlan::AcceptNoChange();
}

}  // namespace Quorvane::Pellowick::Features::RewardedAds::Server
