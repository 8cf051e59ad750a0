// Coupon training, guarded personal operations, the trial hint and gift claims.

#include "core/protocol/mapping/record_json.hpp"
#include "features/personal/server/personal_progress_authority.hpp"

namespace Quorvane::Pellowick::Features::Personal::Server {

namespace {

using Shared::PersonalProgressWire;
namespace RecordJson = Networking::Protocol::Mapping::RecordJson;

// Refusals share one rejection code, so only the text tells the player the cause.
AuthorityCommandPlan Refuse(std::string text) {
    return AuthorityCommandPlan::Reject(Authority::Commands::AuthorityCommandRejection::InvalidPayload, std::move(text));
}

// The planning methods below change no profile themselves; what is to happen travels as a signal
// in the plan's events.
Networking::Protocol::DomainEventRecord SignalEvent(const Shared::PersonalOperationSignal& signal) {
    return {.TypeId = PersonalProgressWire::OperationSignal, .SchemaVersion = PersonalProgressWire::Schema,
            .Payload = RecordJson::Write(signal)};
}

Networking::Protocol::DomainEventRecord TrainingSignal(const std::string& sender,
                                                      const Shared::PersonalProgressRequest& request) {
    auto signal = Shared::PersonalOperationSignal::For(sender);
    signal.Training = request;
    return SignalEvent(signal);
}

Networking::Protocol::DomainEventRecord HintSignal(const std::string& sender) {
    auto signal = Shared::PersonalOperationSignal::For(sender);
    signal.MarkTrialHint = true;
    return SignalEvent(signal);
}

Networking::Protocol::DomainEventRecord GiftSignal(const std::string& sender, const Shared::GiftReward& reward) {
    auto signal = Shared::PersonalOperationSignal::For(sender);
    signal.Gift = reward;
    return SignalEvent(signal);
}

// Sequence, request id and fingerprint must all agree. A resent request is thus recognised, while
// a different request that reuses an old sequence is not.
bool HasReceipt(const Shared::PersonalProgressProfile& profile, std::uint64_t sequence, const std::string& requestId,
                const std::string& fingerprint) {
    for (const auto& receipt : profile.Receipts) {
        if (receipt.Sequence == sequence && receipt.RequestId == requestId && receipt.Fingerprint == fingerprint) {
            return true;
        }
    }
    return false;
}

}  // namespace

// Repeats the checks of GuardOperation for itself, as the training signal carries the whole
// request and no separate receipt signal is added. With the profile at sequence 7, a known request
// 7 is accepted without change, 8 goes on to the checks below, and 9 is refused.
AuthorityCommandPlan PersonalProgressAuthority::PlanTraining(const std::string& sender,
                                                             const Shared::PersonalProgressRequest& request) {
    if (!SessionMatches(sender, request.SessionId)) {
        return Refuse("个人会话已失效");
    }
    // Find is dereferenced directly, so a sender whose session matches must have a profile.
    const auto& profile = *_state.Find(sender);
    if (request.OperationSequence <= profile.OperationSequence) {
        if (HasReceipt(profile, request.OperationSequence, request.RequestId, Fingerprint(request))) {
            return AuthorityCommandPlan::AcceptNoChange();
        }
        return Refuse("该操作已处理，请刷新个人进度");
    }
    if (request.OperationSequence != profile.OperationSequence + 1 || request.ExpectedRevision != profile.Revision) {
        return Refuse("个人进度已更新，请重试");
    }
    const auto gain = TrainingExperience(&profile, request.OutfitId);
    if (gain < 1) {
        return Refuse("该职业不可培养或已经满星");
    }
    // The experience is worked out afresh and must equal what the player was shown, so a request
    // based on an outdated amount is turned away instead of granting another one.
    if (gain != request.ExpectedExperience) {
        return Refuse("培养经验已更新，请重新查看");
    }
    // BoostsToday counts only while BoostDate is today or later. A count left from an earlier day
    // is ignored here without having to be reset first.
    if (profile.BoostDate >= Today() && profile.BoostsToday >= _catalog->Career().CouponDailyExchangeLimit) {
        return Refuse("今日职业培养已达上限");
    }
    if (profile.Coupons->Balance < 1) {
        return Refuse("广告券不足");
    }
    return AuthorityCommandPlan::Accept(AuthorityCommandPlan::NoMutation(),
                                        {TrainingSignal(sender, request)});
}

// The common gate for operations numbered per player. It calls prepare only for the next sequence
// at a fitting revision, then adds the receipt to the plan that comes back. A refusal from prepare
// is returned unchanged and without a receipt.
AuthorityCommandPlan PersonalProgressAuthority::GuardOperation(const std::string& playerId, std::uint64_t sequence,
                                                               const std::string& requestId,
                                                               std::uint64_t expectedRevision,
                                                               const std::string& fingerprint,
                                                               const std::function<AuthorityCommandPlan()>& prepare,
                                                               bool allowNewerRevision) {
    const auto* profile = _state.Find(playerId);
    if (!profile || !IsImported(playerId)) {
        return Refuse("请等待个人进度同步");
    }
    // Repeats are recognised before the revision is compared, because a resent request still names
    // the revision it was first sent with and would otherwise be refused as outdated.
    if (sequence <= profile->OperationSequence) {
        if (HasReceipt(*profile, sequence, requestId, fingerprint)) {
            return AuthorityCommandPlan::AcceptNoChange();
        }
        return Refuse("该操作已处理，请刷新个人进度");
    }
    // With the profile at revision 6, an expected 4 passes only under allowNewerRevision, and an
    // expected 7 never passes.
    const bool revisionFits =
        profile->Revision == expectedRevision || (allowNewerRevision && profile->Revision > expectedRevision);
    if (sequence != profile->OperationSequence + 1 || !revisionFits) {
        return Refuse("个人进度已更新，请重试");
    }
    const auto plan = prepare();
    if (!plan.Accepted()) {
        return plan;
    }
    // The receipt goes into the same plan as the prepared events, after them, and the prepared
    // commit is kept.
    auto events = plan.Events();
    auto signal = Shared::PersonalOperationSignal::For(playerId);
    signal.Receipt = Shared::PersonalOperationReceipt{sequence, requestId, fingerprint};
    events.push_back(SignalEvent(signal));
    return AuthorityCommandPlan::Accept(plan.Commit(), std::move(events));
}

AuthorityCommandPlan PersonalProgressAuthority::PlanTrialHint(const std::string& sender,
                                                              const Shared::PersonalProgressRequest& request) {
    if (!SessionMatches(sender, request.SessionId)) {
        return Refuse("个人会话已失效");
    }
    // The prefix keeps a hint from matching a gift's receipt, and the revision is included, so a
    // repeat must name the same one.
    const auto fingerprint = PersonalProgressWire::Hash("trial-hint|" + std::to_string(request.ExpectedRevision));
    return GuardOperation(
        sender, request.OperationSequence, request.RequestId, request.ExpectedRevision, fingerprint,
        [&]() {
            // Find needs no null check here: GuardOperation has already found the profile and
            // calls this lambda before returning, which also keeps the captured references valid.
            if (!_state.Find(sender)->HasManualCheckout) {
                return Refuse("请先完成一次手动收款");
            }
            return AuthorityCommandPlan::Accept(AuthorityCommandPlan::NoMutation(),
                                                {HintSignal(sender)});
        },
        false);
}

AuthorityCommandPlan PersonalProgressAuthority::PlanGift(const std::string& sender,
                                                         const Shared::PersonalProgressRequest& request) {
    if (!SessionMatches(sender, request.SessionId)) {
        return Refuse("个人会话已失效");
    }
    if (request.GiftId.empty()) {
        return Refuse("礼包凭据缺失");
    }
    // Covers the gift alone, so a repeat is judged by sequence, request id and gift.
    const auto fingerprint = PersonalProgressWire::Hash("gift|" + request.GiftId);
    return GuardOperation(
        sender, request.OperationSequence, request.RequestId, request.ExpectedRevision, fingerprint,
        [&]() {
            const auto& profile = *_state.Find(sender);
            const auto& receipts = profile.GiftReceipts;
            // GiftReceipts guards the gift itself, apart from the operation's receipt: a new
            // operation naming a gift already received must not grant it twice.
            if (std::find(receipts.begin(), receipts.end(), request.GiftId) != receipts.end()) {
                // Already received: only the operation's receipt is recorded.
                return AuthorityCommandPlan::AcceptPreparation([] {}, "");
            }
            // Without a resolver no gift can be verified, so the claim is refused. The id is
            // compared as well, so a reward found under another id is not granted.
            const auto reward = ResolveVerifiedGift ? ResolveVerifiedGift(sender, request.GiftId) : std::nullopt;
            if (!reward || reward->Id != request.GiftId) {
                return Refuse("礼包尚未核验，请在自己的店铺领取");
            }
            // The reward is tried on a copy that is then thrown away. A reward that does not fit
            // this profile becomes a refusal with its reason at planning time, and the real
            // profile stays untouched.
            auto trial = profile;
            try {
                reward->Apply(trial, [this](const std::string& id) { return _catalog->Knows(id); });
            } catch (const Foundation::ArgumentError& error) {
                return Refuse(error.what());
            }
            return AuthorityCommandPlan::Accept(AuthorityCommandPlan::NoMutation(),
                                                {GiftSignal(sender, *reward)});
        },
        false);
}

}  // namespace Quorvane::Pellowick::Features::Personal::Server
