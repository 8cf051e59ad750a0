// The coupon planner: imports, coupon adverts, milestones, benefits and the two-step purchases.

#include <algorithm>
#include <limits>

#include "core/crypto/random.hpp"
#include "core/protocol/mapping/record_json.hpp"
#include "features/rewarded_ads/server/rewarded_ad_authority.hpp"
#include "features/rewarded_ads/shared/ad_recovery_receipt.hpp"
#include "features/rewarded_ads/server/rewarded_ad_authority_internal.hpp"

namespace Quorvane::Pellowick::Features::RewardedAds::Server {

namespace {

using Shared::CouponBenefit;
using Shared::RewardedAdAction;
using Shared::RewardedAdPlacement;
using Shared::RewardedAdWire;
using Detail::Refuse;
namespace RecordJson = Networking::Protocol::Mapping::RecordJson;
using AdPlan = RewardedAdAuthority::AdPlan;

constexpr std::int64_t MaximumBalance = Shared::AdCouponProfile::MaximumBalance;

// A claim entry is the 32-character ticket id, a colon and an expiry in UTC milliseconds, as
// PlanCouponTicket writes it. Code here reads the id with substr(0, 32) and leaves the expiry to
// this helper.
std::int64_t ClaimExpiry(const std::string& entry) { return Shared::AdRewardRecoveryReceipt::ClaimExpiry(entry); }

// While ClawAttemptId is empty, the paid cost still takes up room under MaximumBalance. Each path
// here that adds coupons subtracts it from the cap, so balance plus this cost stays within the
// limit.
std::int64_t PaidClaw(const Shared::AdCouponProfile& profile) {
    return profile.ClawAttemptId.empty() ? profile.ClawPaidCost : 0;
}

}  // namespace

// An unset PersonalImportReady counts as ready. PlanImport reads _imported directly instead, so a
// hook that is not ready yet blocks coupon actions without reopening the import.
bool RewardedAdAuthority::Imported(const std::string& player) const {
    return _imported.contains(player) && (!PersonalImportReady || PersonalImportReady(player));
}

// Validates every profile before touching any member, so an exception from a bad one leaves the
// old profiles and import marks in place. Both lists are replaced, not merged: a player absent
// from the arguments is dropped.
void RewardedAdAuthority::SynchronizePersonalProfiles(const std::vector<Shared::AdCouponProfile>& profiles,
                                                      const std::vector<std::string>& imported) {
    for (const auto& profile : profiles) {
        Personal::Shared::ValidateCouponProfile(profile);
    }
    _state.Profiles = profiles;
    _imported = std::set<std::string>(imported.begin(), imported.end());
}

// Counts entries that have neither expired nor been acknowledged; an expiry equal to now is
// already dead. PlanCouponTicket prunes by the same test, and the two must stay in step, or
// Reserve could admit an advert whose claim then finds the list full.
std::size_t RewardedAdAuthority::LiveClaims(const Shared::AdCouponProfile& profile, std::int64_t now) const {
    return static_cast<std::size_t>(std::count_if(profile.RewardClaims.begin(), profile.RewardClaims.end(),
                                                  [&](const std::string& entry) {
                                                      return ClaimExpiry(entry) > now &&
                                                             !(RecoveryAcknowledged &&
                                                               RecoveryAcknowledged(profile.PlayerId, entry.substr(0, 32)));
                                                  }));
}

// The key that PlanPurchaseDebit uses to keep purchases apart. The four staff benefits share
// "employees", so a pending Picker also blocks a CashierTrial; another benefit collides only with
// itself.
std::string RewardedAdAuthority::TargetOf(CouponBenefit benefit) {
    switch (benefit) {
        case CouponBenefit::Picker:
        case CouponBenefit::CashierTrial:
        case CouponBenefit::EmployeeTrial:
        case CouponBenefit::EmployeeTraining: return "employees";
        default: return "benefit:" + std::to_string(static_cast<std::int32_t>(benefit));
    }
}

// Confirmations are routed first and skip PersonalOperation, because PlanConfirm does its own
// matching against the pending purchase.
AdPlan RewardedAdAuthority::PlanCoupons(const std::string& player, const Request& request) {
    if (request.Action == RewardedAdAction::ConfirmPurchase) {
        return PlanConfirm(player, request);
    }
    if (request.Action == RewardedAdAction::ImportCoupons && DisableLegacyImport) {
        return Refuse("请通过统一个人进度同步");
    }
    if ((request.Action == RewardedAdAction::RedeemCoupons || request.Action == RewardedAdAction::Milestone) &&
        PersonalOperation) {
        // The callback holds copies of player and request, so the hook may run it after this call
        // has returned, as long as the authority itself still exists.
        return PersonalOperation(player, request, [this, player, request] { return PlanCouponsCore(player, request, false); });
    }
    return PlanCouponsCore(player, request, false);
}

// PlanConfirm passes fulfilment as true to replay the original redeem. The debit has by then
// stored that request's id in LastOperation and raised the revision, say from 4 to 5, so the
// repeat and revision checks would stop the replay if they were not skipped.
AdPlan RewardedAdAuthority::PlanCouponsCore(const std::string& player, const Request& request, bool fulfilment) {
    if (request.Action == RewardedAdAction::ImportCoupons) {
        return PlanImport(player, request);
    }
    // All edits below go to this copy. A refusal simply discards it, so no path has to undo a
    // half-made change.
    auto next = Capture();
    const auto now = next.ServerUtc;
    const auto* profile = next.ProfileOf(player);
    if (profile == nullptr || !Imported(player)) {
        return Refuse("个人广告券正在同步");
    }
    const bool claim = request.Action == RewardedAdAction::Claim;
    const bool ticketAction = claim || request.Action == RewardedAdAction::Cancel;
    const bool guarded = request.Action == RewardedAdAction::RedeemCoupons || request.Action == RewardedAdAction::Milestone;
    // Recognises a claim that was already paid, even under a new request id. The profile keeps
    // these entries until they expire or are acknowledged, while the shared Receipts list drops
    // its oldest entry when full.
    if (claim && !request.TicketId.empty() && profile->RewardClaims.end() !=
            std::find_if(profile->RewardClaims.begin(), profile->RewardClaims.end(), [&](const std::string& entry) {
                return entry.size() > 32 && entry.compare(0, 32, request.TicketId) == 0 && entry[32] == ':' &&
                       request.TicketId.size() == 32;
            })) {
        return AdPlan::AcceptNoChange();
    }
    // Only the latest operation is remembered. A repeat of an older redeem or milestone request is
    // caught by the revision check further down.
    if (!fulfilment && profile->LastOperation == request.RequestId) {
        return AdPlan::AcceptNoChange();
    }
    // A Cancel that arrives after its ticket was claimed also ends here, answered as done rather
    // than as a missing ticket.
    if (ticketAction && std::any_of(next.Receipts.begin(), next.Receipts.end(), [&](const auto& r) {
            return r.Id == request.TicketId && r.Owner == player;
        })) {
        return AdPlan::AcceptNoChange();
    }
    if (request.Action == RewardedAdAction::Reserve &&
        std::any_of(next.Tickets.begin(), next.Tickets.end(), [&](const auto& t) {
            return t.Owner == player && t.RequestId == request.RequestId && now < t.ExpiresUtc;
        })) {
        return AdPlan::AcceptNoChange();
    }
    // Has to follow the repeat checks: a resent request still carries the revision from before its
    // first run and would otherwise be refused instead of accepted without change.
    if (!fulfilment && guarded && profile->Revision != request.ExpectedProfileRevision) {
        return Refuse("广告券已更新，请重试");
    }
    switch (request.Action) {
        case RewardedAdAction::Reserve: {
            // Checked before the advert is watched, so the player does not sit through one whose
            // claim has no room. Dead entries are left out of the count because the claim prunes
            // them.
            if (LiveClaims(*profile, now) >= Shared::AdCouponProfile::MaximumRewardClaims) {
                return Refuse("广告奖励记录暂满，请稍后再试");
            }
            if (request.Placement != RewardedAdPlacement::Coupon) {
                return Refuse("请使用广告券兑换奖励");
            }
            // Runs before the owner and capacity checks so that retired tickets block neither this
            // player nor the shared ticket limit.
            DropRetiredTickets(next);
            if (std::any_of(next.Tickets.begin(), next.Tickets.end(), [&](const auto& t) { return t.Owner == player; })) {
                return Refuse("正在领取广告券");
            }
            if (next.Tickets.size() >= RewardedAdWire::MaximumTickets) {
                return Refuse("请稍后领取");
            }
            // The ticket is tied to the reserving session; PlanCouponTicket refuses a claim from
            // another one unless a verified recovery covers it.
            next.Tickets.push_back({request.SessionId, Crypto::NewRandomHexId128(), request.RequestId, player,
                                    RewardedAdPlacement::Coupon, Detail::AfterSeconds(now, _rules.TicketSeconds), 0});
            return CouponChange(std::move(next), AdPlan::AcceptNoChange());
        }
        case RewardedAdAction::Claim:
        case RewardedAdAction::Cancel: return PlanCouponTicket(player, request, std::move(next));
        case RewardedAdAction::RedeemCoupons: return PlanRedeem(player, request, std::move(next), fulfilment);
        case RewardedAdAction::Milestone: return PlanMilestone(player, request, std::move(next));
        default: return Refuse("广告券操作无效");
    }
}

// Validation and ownership come before the already-imported shortcut, so a broken or foreign
// profile is refused even for a player who has imported.
AdPlan RewardedAdAuthority::PlanImport(const std::string& player, const Request& request) {
    if (!request.Profile) {
        return Refuse("广告券存档无效，原记录已保留");
    }
    try {
        Personal::Shared::ValidateCouponProfile(*request.Profile);
    } catch (const Foundation::ArgumentError&) {
        return Refuse("广告券存档无效，原记录已保留");
    }
    const auto& incoming = *request.Profile;
    if (incoming.PlayerId != player) {
        return Refuse("不能导入其他玩家的广告券");
    }
    if (_imported.contains(player)) {
        return AdPlan::AcceptNoChange();
    }
    auto next = Capture();
    auto* stored = next.ProfileOf(player);
    if (stored != nullptr) {
        // Equal revisions with different content cannot be ordered, so neither copy wins. An older
        // import falls through: with revision 3 stored and 2 incoming, the stored profile stays
        // and the player still becomes imported.
        if (stored->Revision == incoming.Revision && RecordJson::Write(*stored) != RecordJson::Write(incoming)) {
            return Refuse("个人广告券记录冲突，原存档已保留");
        }
        if (stored->Revision < incoming.Revision) {
            // This erase leaves stored dangling, so it must not be used afterwards. Replacing
            // keeps the profile count unchanged, which is why the limit is tested only for a new
            // player.
            std::erase_if(next.Profiles, [&](const auto& p) { return p.PlayerId == player; });
            next.Profiles.push_back(incoming);
        }
    } else {
        if (next.Profiles.size() >= RewardedAdWire::MaximumProfiles) {
            return Refuse("当前店铺个人记录已满");
        }
        next.Profiles.push_back(incoming);
    }
    // The mark is set in the callback, not while planning, so a plan that is dropped leaves the
    // player free to import again.
    return CouponChange(std::move(next), AdPlan::AcceptNoChange(), [this, player] { _imported.insert(player); });
}

// Finishes a claim or a cancel. The ticket must match on id, owner and placement, so another
// player's ticket looks the same as a missing one. Session and expiry matter only to a claim; an
// expired ticket can still be cancelled.
AdPlan RewardedAdAuthority::PlanCouponTicket(const std::string& player, const Request& request, State next) {
    const auto now = next.ServerUtc;
    const bool claim = request.Action == RewardedAdAction::Claim;
    auto ticket = std::find_if(next.Tickets.begin(), next.Tickets.end(), [&](const auto& t) {
        return t.Id == request.TicketId && t.Owner == player && t.Placement == RewardedAdPlacement::Coupon;
    });
    // Stays 0 for a cancel or without the hook, which keeps the recovery branch below from
    // running.
    const std::int64_t verifiedUntil =
        claim && ResolveVerifiedRecovery ? ResolveVerifiedRecovery(player, request.TicketId) : 0;
    // A verified recovery rebuilds a ticket that is missing, expired or held by another session,
    // giving it the current session and the verified expiry so that it passes the checks below. A
    // live ticket of this session is used as it is.
    if (now < verifiedUntil &&
        (ticket == next.Tickets.end() || ticket->SessionId != request.SessionId || now >= ticket->ExpiresUtc)) {
        if (ticket != next.Tickets.end()) {
            next.Tickets.erase(ticket);
        }
        next.Tickets.push_back({request.SessionId, request.TicketId, request.RequestId, player,
                                RewardedAdPlacement::Coupon, verifiedUntil, 0});
        // push_back may reallocate the vector, so the iterator has to be taken again.
        ticket = std::prev(next.Tickets.end());
    } else if (ticket == next.Tickets.end()) {
        return Refuse("领券凭据已失效");
    }
    if (claim) {
        if (ticket->SessionId != request.SessionId) {
            return Refuse("领券凭据已失效");
        }
        if (now >= ticket->ExpiresUtc) {
            return Refuse("领券凭据已过期");
        }
        auto& profile = *next.ProfileOf(player);
        // Pruning before the size check lets dead entries make room for the new one.
        std::erase_if(profile.RewardClaims, [&](const std::string& entry) {
            return !(ClaimExpiry(entry) > now &&
                     !(RecoveryAcknowledged && RecoveryAcknowledged(player, entry.substr(0, 32))));
        });
        if (profile.RewardClaims.size() >= Shared::AdCouponProfile::MaximumRewardClaims) {
            return Refuse("广告奖励记录暂满，凭据已保留");
        }
        // With >=, one coupon still fits after the paid claw cost is set aside. The second test
        // keeps Watched from passing 100'000'000.
        if (profile.Balance >= MaximumBalance - PaidClaw(profile) || profile.Watched > 99'999'999) {
            return Refuse("广告券已达上限");
        }
        ++profile.Balance;
        // The later of the two expiries is stored, so the entry lasts at least as long as the
        // recovery receipt; otherwise that receipt could pay a second time once the entry had been
        // pruned.
        profile.RewardClaims.push_back(ticket->Id + ":" +
                                       std::to_string(std::max(Detail::Add<std::int64_t>(now, ClaimRetentionMs), verifiedUntil)));
        const auto today = Shared::AdCouponRules::DateAt(now);
        if (profile.FirstAdDate == 0) {
            profile.FirstAdDate = today;
        }
        // The date only moves forward, so a clock that steps back a day does not reset the daily
        // count.
        if (profile.VideoDate < today) {
            profile.VideoDate = today;
            profile.VideosToday = 0;
        }
        // Compares the count before this advert. With a limit of 10, the tenth advert sees 9 and
        // raises Watched; the eleventh sees 10 and still earns its coupon, but no milestone
        // progress.
        if (profile.VideosToday < _coupons->Data().DailyVideoLimit) {
            ++profile.Watched;
        }
        profile.VideosToday = std::min(100'000'000, profile.VideosToday + 1);
        next.Receipts.push_back({ticket->Id, player});
        if (next.Receipts.size() > static_cast<std::size_t>(RewardedAdWire::MaximumReceipts)) {
            next.Receipts.erase(next.Receipts.begin());
        }
    }
    // Must stay after the last use of ticket. Refusals above return before this point, so the
    // stored ticket survives them.
    next.Tickets.erase(ticket);
    return Complete(player, request, std::move(next), AdPlan::AcceptNoChange());
}

// Pays a reached milestone once, at most 64 per profile. The outfit is planned before any coupon
// is added, and its plan is handed on so that both are committed as one change.
AdPlan RewardedAdAuthority::PlanMilestone(const std::string& player, const Request& request, State next) {
    auto& profile = *next.ProfileOf(player);
    const auto& rows = _coupons->Data().MilestoneRewards;
    const auto row = std::find_if(rows.begin(), rows.end(), [&](const auto& r) { return r.Id == request.MilestoneId; });
    const auto& claimed = profile.ClaimedMilestoneIds;
    if (row == rows.end() || profile.Watched < row->Views ||
        std::find(claimed.begin(), claimed.end(), row->Id) != claimed.end() || claimed.size() >= 64) {
        return Refuse("阶段奖励暂不可领取");
    }
    std::int64_t coupons = row->Tickets;
    std::optional<AdPlan> outfit;
    if (!row->OutfitId.empty()) {
        // No plan means the wardrobe is unavailable; a refused plan is returned with its own text.
        // An outfit already owned adds DuplicateTickets to the payout.
        outfit = _outfitReward ? _outfitReward(player, row->OutfitId) : std::nullopt;
        if (!outfit) {
            return Refuse("个人衣柜暂不可领取");
        }
        if (!outfit->Accepted()) {
            return *outfit;
        }
        if (_outfitOwned && _outfitOwned(player, row->OutfitId)) {
            coupons += row->DuplicateTickets;
        }
    }
    // Unlike the advert claim this uses >, because coupons already holds the full payout and may
    // fill the cap exactly.
    if (profile.Balance > MaximumBalance - coupons - PaidClaw(profile)) {
        return Refuse("广告券已达上限，请先使用");
    }
    profile.Balance += coupons;
    profile.ClaimedMilestoneIds.push_back(row->Id);
    return Complete(player, request, std::move(next), outfit ? *outfit : AdPlan::AcceptNoChange());
}

// Shared ending of claims, cancels and milestones. Storing the request id lets a resend be
// accepted without change, and the raised revision makes older guarded requests stale.
AdPlan RewardedAdAuthority::Complete(const std::string& player, const Request& request, State next,
                                     const AdPlan& dependency) {
    auto& profile = *next.ProfileOf(player);
    profile.Revision = Detail::Add<std::int64_t>(profile.Revision, 1);
    profile.LastOperation = request.RequestId;
    return CouponChange(std::move(next), dependency);
}

// Records the debt without touching the balance; PlanPurchaseRefunds pays it later. Each debt gets
// its own key, so several for one player stay separate.
void RewardedAdAuthority::Owe(const std::string& player, const Purchase& purchase) {
    if (purchase.Price > 0) {
        _refunds[++_lastRefund] = {player, purchase.Original.RequestId, purchase.Price};
    }
}

// Payload is the serialised request, which PlanConfirm compares as text. Failure starts empty and
// is filled only if the fulfilment is refused.
RewardedAdAuthority::Purchase RewardedAdAuthority::Pending(const Request& request, std::int32_t price,
                                                           std::int64_t deadline) const {
    return Purchase{request, RecordJson::Write(request), TargetOf(request.Benefit), std::nullopt, deadline, price};
}

// Ends purchases that reached their deadline or whose player or session is gone, and owes their
// price back. It changes members directly, outside any plan, so the planners that call it first
// see current entries even if their plan is dropped.
void RewardedAdAuthority::PrunePurchases() {
    const auto now = _clock();
    const auto gone = [&](const std::string& player, const Purchase& purchase) {
        return (PurchasePeerAvailable && !PurchasePeerAvailable(player)) ||
               (PersonalSessionMatches && !PersonalSessionMatches(player, purchase.Original.SessionId));
    };
    for (auto it = _pending.begin(); it != _pending.end();) {
        if (now >= it->second.Deadline || gone(it->first, it->second)) {
            Owe(it->first, it->second);
            it = _pending.erase(it);
        } else {
            ++it;
        }
    }
    // Finished purchases owe nothing and have no deadline here; they are kept to answer repeated
    // confirmations until the session goes.
    std::erase_if(_completed, [&](const auto& entry) { return gone(entry.first, entry.second); });
}

// Puts every refund that fits into one change. LastOperation is left alone, so a resend of the
// player's own last request is still recognised.
AdPlan RewardedAdAuthority::PlanPurchaseRefunds() {
    PrunePurchases();
    if (_refunds.empty()) {
        return AdPlan::AcceptNoChange();
    }
    auto next = Capture();
    std::vector<std::uint64_t> paid;
    for (const auto& [key, refund] : _refunds) {
        auto* profile = next.ProfileOf(refund.Player);
        if (profile == nullptr || profile->Balance + PaidClaw(*profile) > MaximumBalance - refund.Price) {
            continue;  // kept until the profile can take it
        }
        profile->Balance += refund.Price;
        profile->Revision = Detail::Add<std::int64_t>(profile->Revision, 1);
        paid.push_back(key);
    }
    if (paid.empty()) {
        return AdPlan::AcceptNoChange();
    }
    // Debts are erased only on commit and only by the keys paid, so a dropped plan loses none and
    // debts added meanwhile remain.
    return CouponChange(std::move(next), AdPlan::AcceptNoChange(), [this, paid] {
        for (const auto key : paid) {
            _refunds.erase(key);
        }
    });
}

// First step of a purchase: takes the coupons and remembers the request, while the benefit waits
// for PlanConfirm. The caller must already have made sure that the profile exists and can afford
// the price.
AdPlan RewardedAdAuthority::PlanPurchaseDebit(const std::string& player, const Request& request, std::int32_t price) {
    PrunePurchases();
    const auto target = TargetOf(request.Benefit);
    // One open purchase per player, and one per target across all players.
    if (_pending.contains(player) ||
        std::any_of(_pending.begin(), _pending.end(), [&](const auto& e) { return e.second.Target == target; })) {
        return Refuse("该购买正在处理中，请稍后重试");
    }
    if (_pending.size() >= MaximumPendingPurchases) {
        return Refuse("当前购买请求较多，请稍后重试");
    }
    auto next = Capture();
    auto& profile = *next.ProfileOf(player);
    profile.Balance -= price;
    profile.Revision = Detail::Add<std::int64_t>(profile.Revision, 1);
    profile.LastOperation = request.RequestId;
    const auto purchase = Pending(request, price, Detail::Add<std::int64_t>(_clock(), PurchaseLifetimeMilliseconds));
    // The previous answer is dropped on commit, since the new purchase takes its place.
    return CouponChange(std::move(next), AdPlan::AcceptNoChange(), [this, player, purchase] {
        _completed.erase(player);
        _pending[player] = purchase;
    });
}

// A confirmation must repeat the original redeem in every serialised field except Action. Setting
// Action back yields the same text that was stored as Payload.
AdPlan RewardedAdAuthority::PlanConfirm(const std::string& player, const Request& request) {
    PrunePurchases();
    auto asRedeem = request;
    asRedeem.Action = RewardedAdAction::RedeemCoupons;
    const auto key = RecordJson::Write(asRedeem);
    if (const auto done = _completed.find(player); done != _completed.end() && done->second.Payload == key) {
        // A repeat answers as the first confirmation did.
        if (done->second.Failure) {
            return Refuse(*done->second.Failure);
        }
        return AdPlan::AcceptNoChange();
    }
    const auto found = _pending.find(player);
    if (found == _pending.end() || found->second.Payload != key) {
        return Refuse("本次购买已结束，请重新选择");
    }
    // Here a missing hook refuses, unlike the optional hooks above: no benefit is granted without
    // proof of the debit.
    if (!HasPurchaseDebitReceipt || !HasPurchaseDebitReceipt(player, found->second.Original)) {
        return Refuse("尚未确认本次扣券记录");
    }
    auto fulfilment = PlanCouponsCore(player, found->second.Original, true);
    if (fulfilment.Accepted() && !fulfilment.IsNoMutation()) {
        auto commit = fulfilment.Commit();
        // The fulfilment's commit is wrapped so that the benefit and the move to _completed happen
        // together. The entry is looked up again because pruning may have removed it since
        // planning.
        return AdPlan::Accept(
            [this, player, commit] {
                commit();
                if (auto it = _pending.find(player); it != _pending.end()) {
                    _completed[player] = it->second;
                    _pending.erase(it);
                }
            },
            fulfilment.Events());
    }
    if (fulfilment.Accepted()) {
        return fulfilment;
    }
    // Refused: the purchase ends (host bookkeeping, like pruning) and its coupons are owed back.
    found->second.Failure = fulfilment.Detail();
    Owe(player, found->second);
    // Copied with its Failure set, so a repeated confirmation gets the same refusal, and copied
    // before the erase makes found invalid.
    _completed[player] = found->second;
    _pending.erase(found);
    return fulfilment;
}

}  // namespace Quorvane::Pellowick::Features::RewardedAds::Server
