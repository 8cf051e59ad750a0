// One advert round of the local player and the coupon request the host accepted: the reservation's ticket starts
// the advert, its end sends the claim or the cancellation, and an accepted request counts as done only once its
// effect is replicated and the personal file holds it. The room's host tells its guests while it watches.

#include <algorithm>
#include <charconv>
#include <exception>

#include "core/protocol/mapping/record_json.hpp"
#include "features/personal/shared/wire_records.hpp"
#include "features/rewarded_ads/client/rewarded_ad_replica.hpp"
#include "features/rewarded_ads/shared/ad_recovery_receipt.hpp"
#include "features/rewarded_ads/ui/coupon_welfare_view.hpp"
#include "session/store_day/spine/personal_session.hpp"
#include "session/store_day/spine/store_day_context.hpp"
#include "session/store_day/spine/store_day_scene_context.hpp"
#include "session/store_day/wiring/rewarded_ads/rewarded_ads_wiring.hpp"

namespace Quorvane::Pellowick::Session::StoreDay {

namespace Ads = Features::RewardedAds;
namespace Mapping = Networking::Protocol::Mapping;
using Ads::Shared::AdRoomNoticeState;
using Ads::Shared::RewardedAdAction;
using Ads::Shared::RewardedAdTicket;

namespace {

// The analytics name of a coupon benefit.
std::string BenefitName(Ads::Shared::CouponBenefit benefit) {
    using B = Ads::Shared::CouponBenefit;
    // There is no default case, so a compiler that warns about unhandled enumerators can point
    // here when a benefit is added. Until then its value would be reported under the fallback name
    // after the switch.
    switch (benefit) {
        case B::Experience: return "Experience";
        case B::Income: return "Income";
        case B::Drone: return "Drone";
        case B::Picker: return "Picker";
        case B::CashierTrial: return "CashierTrial";
        case B::Customers: return "Customers";
        case B::ClawRetry: return "ClawRetry";
        case B::AutoPurchase: return "AutoPurchase";
        case B::EmployeeTrial: return "EmployeeTrial";
        case B::Procurement: return "Procurement";
        case B::EmployeeTraining: return "EmployeeTraining";
        case B::PromotedOrder: return "PromotedOrder";
        case B::BeggingRescue: return "BeggingRescue";
        case B::SecondDrone: return "SecondDrone";
    }
    return "coupon";
}

// Tells the purchases that need a second step from the rest. A redeem of Income counts, a redeem
// of ClawRetry does not, and a confirmation counts whatever its benefit is. ObserveCouponCommit
// relies on this to choose between confirming and finishing, so a benefit excluded here is
// finished right after its first save.
bool IsStorePurchase(const RewardedAdsWiring::Request& request) {
    return request.Action == RewardedAdAction::ConfirmPurchase ||
           (request.Action == RewardedAdAction::RedeemCoupons &&
            request.Benefit != Ads::Shared::CouponBenefit::ClawRetry);
}

}  // namespace

std::string_view CouponActionName(RewardedAdAction action) {
    switch (action) {
        case RewardedAdAction::Reserve: return "Reserve";
        case RewardedAdAction::Claim: return "Claim";
        case RewardedAdAction::Cancel: return "Cancel";
        case RewardedAdAction::ImportCoupons: return "ImportCoupons";
        case RewardedAdAction::RedeemCoupons: return "RedeemCoupons";
        case RewardedAdAction::Milestone: return "Milestone";
        case RewardedAdAction::ConfirmPurchase: return "ConfirmPurchase";
    }
    // Reached only by a value that matches no enumerator, for example one cast from an integer;
    // the caller still gets printable text.
    return "Unknown";
}

void RewardedAdsWiring::BindScene(StoreDaySceneContext& scene) {
    _uiRoot = scene.GameplayScene().FindLastComponent<Ui::InGameUiRoot>();
}

// Forgets the open request, but does not touch the video ticket or its result. An advert that ends
// after this can still pass through AdFinished, and TickAdRound then sends its claim or
// cancellation once the client is ready.
void RewardedAdsWiring::UnbindScene() {
    _uiRoot.Reset();
    _inFlight.reset();
    _applied.reset();
    _awaitVideoRequest.clear();
    _roomNotice.Reset();
    _publishedWatching.reset();
}

void RewardedAdsWiring::ConfigureRewardedVideo(std::shared_ptr<Ads::Integration::IRewardedVideo> video) {
    _video = std::move(video);
}

// The recovery state is dropped together with the old source, so nothing built on the previous
// source is carried over to the new one.
void RewardedAdsWiring::ConfigureAdRewardReceipts(std::shared_ptr<Ads::Integration::IAdRewardReceiptSource> source) {
    _receipts = std::move(source);
    _recovery.reset();
}

void RewardedAdsWiring::HideCouponDialog() {
    // What the dialog offered is bought: it would only say that nothing is left to buy.
    Ads::UI::CouponWelfareView* panel = nullptr;
    // The root may be gone or may lack the panel, so each step is checked before the next. After
    // UnbindScene this does nothing.
    if (auto* ui = _uiRoot.Get(); ui != nullptr && ui->TryGet(panel) && panel->DialogShown()) {
        panel->HideDialog();
    }
}

// Empty text is dropped before anything is raised, so callers can pass on a message without
// checking it. Warnings and errors raise both signals, first the warning one and then the general
// one; other kinds raise only the general one.
void RewardedAdsWiring::Tip(std::string_view text, Ui::UiTipKind kind) {
    if (text.empty()) {
        return;
    }
    if (kind == Ui::UiTipKind::Warning || kind == Ui::UiTipKind::Error) {
        _warned.Raise(text);
    }
    _tipped.Raise(text, kind);
    // The signals above fire even when no scene is bound; only the on-screen notice depends on the
    // root.
    if (auto* ui = _uiRoot.Get()) {
        ui->Notify(text, kind);
    }
}

bool RewardedAdsWiring::ClientReady() const {
    const auto* client = _session.Client();
    return client != nullptr && client->IsReady();
}

// Without a client the result is -1, which is below a revision of zero or more, so
// ObserveCouponCommit keeps waiting instead of taking an unreplicated effect as visible.
std::int64_t RewardedAdsWiring::AppliedRevision() const {
    const auto* composition = _session.Composition();
    const auto& client = composition != nullptr ? composition->Client() : nullptr;
    return client ? client->Replication().AppliedRevision() : -1;
}

// The strict test: it needs a router that already names an authority player. With no router, or
// while that id is empty, the answer is no, even on the device that runs the authority server.
bool RewardedAdsWiring::IsRoomHost() const {
    const auto& router = _session.Router();
    return router && _session.AuthorityServer() != nullptr && !router->AuthorityPlayerId().empty() &&
           router->LocalPlayerId() == router->AuthorityPlayerId();
}

// The lenient counterpart of IsRoomHost: a device with the authority server counts as the
// authority as long as no other player is named. With a server and no router this returns true
// where IsRoomHost returns false.
bool RewardedAdsWiring::IsLocalRewardAuthority() const {
    if (_session.AuthorityServer() == nullptr) {
        return false;
    }
    const auto& router = _session.Router();
    return !router || router->AuthorityPlayerId().empty() || router->AuthorityPlayerId() == _session.LocalPlayerId();
}

// Gives the expiry of a stored recovery receipt, or 0 when the ticket cannot be recovered here.
// The receipt must belong to the local player, match account, career and actor, and not have role
// 2. The order of the conditions matters: the store and the search result are checked before
// either is dereferenced.
std::int64_t RewardedAdsWiring::ResolveAdRecovery(const std::string& actor, const std::string& ticket) const {
    const auto* store = Personal().PersonalStore();
    const auto found = _recoveryReceipts.find(ticket);
    if (store == nullptr || actor != _session.LocalPlayerId() || !IsLocalRewardAuthority() ||
        found == _recoveryReceipts.end() || found->second.Role == 2 ||
        !found->second.Matches(store->AccountId(), Personal().CareerStoreKey(), actor)) {
        return 0;
    }
    return found->second.Expires();
}

bool RewardedAdsWiring::HoldsRewardClaim(const std::optional<Features::Personal::Shared::AdCouponProfile>& coupons,
                                         const std::string& ticket) {
    // An empty ticket is refused because its prefix would be a bare colon, which says nothing
    // about a particular advert.
    if (!coupons || ticket.empty()) {
        return false;
    }
    // The colon closes the ticket id, so one id cannot match a longer one: ticket "ab1" matches
    // the claim "ab1:x" but not "ab12:x".
    const auto prefix = ticket + ":";
    return std::any_of(coupons->RewardClaims.begin(), coupons->RewardClaims.end(),
                       [&](const std::string& claim) { return claim.starts_with(prefix); });
}

// ---- Busy states -------------------------------------------------------------------------------------------------

bool RewardedAdsWiring::CouponBusy() const {
    // A round passes through several states, and each keeps this true: the request in flight, the
    // accepted request waiting for its effect, the wait for the ticket, and the ticket until the
    // round is over. TickAdRound does not ask this before it ends a round, because the round's own
    // ticket would make the answer yes.
    return Personal().PersonalBusy() || !Personal().CouponImported() || Personal().CouponLoadFailed() ||
           _inFlight.has_value() || _applied.has_value() || _videoTicket.has_value() ||
           !_awaitVideoRequest.empty() || !ClientReady() || (_gate && _gate->InFlight());
}

std::string RewardedAdsWiring::CouponPendingLabel() const {
    // The first match wins, so the order is a ranking: failed loads and saves come before
    // connection and sync states, and those before the progress of a request. A player who is
    // offline with a failed load sees the load failure.
    if (Personal().LoadFailed() || Personal().CouponLoadFailed()) {
        return "资料读取失败";
    }
    if (Personal().SaveFailed()) {
        return "保存重试中…";
    }
    if (!ClientReady()) {
        return "重连中…";
    }
    if (!Personal().Imported() || !Personal().CouponImported()) {
        return "同步中…";
    }
    // A request in flight takes precedence over an accepted one, so the label follows the latest
    // step.
    const auto& request = _inFlight ? _inFlight : _applied;
    // Must come before the IsStorePurchase test, which is also true for a confirmation and would
    // show the debit label instead.
    if (request && request->Action == RewardedAdAction::ConfirmPurchase) {
        return "购买确认中…";
    }
    if (request && IsStorePurchase(*request)) {
        return "扣券保存中…";
    }
    const auto* journal = Personal().OperationJournal();
    if (journal != nullptr && journal->Pending()) {
        return "记录核对中…";
    }
    if (_video && _video->Busy()) {
        return "等待广告结束…";
    }
    if (_applied) {
        return "结算保存中…";
    }
    return "正在结算…";
}

// ---- The round -----------------------------------------------------------------------------------------------------

bool RewardedAdsWiring::EarnCoupon() {
    // Only reserves a ticket; the advert itself starts later, in ObserveCouponCommit, when the
    // ticket has been replicated. False means that nothing was submitted.
    if (CouponBusy()) {
        return false;
    }
    // A new advert attempt: from the dialog of a chosen benefit, or from the panel itself.
    const auto& analytics = _session.Services();
    // The chosen benefit is used only to label the attempt in analytics. The reservation below
    // does not carry it, so the advert earns the same coupon from either entry.
    const auto& selection = _session.Services().ChosenCouponBenefit;
    const std::optional<Benefit> chosen =
        _session.IsRunning(StoreDayFeature::CouponWelfare) && selection ? selection() : std::nullopt;
    const auto attempt = analytics.NewAdAttempt(chosen ? "benefit_dialog" : "welfare",
                                                chosen ? BenefitName(*chosen) : "coupon");
    analytics.AdFlowEvent("entry_clicked", attempt, "", nullptr, 0, 0.0);
    // A missing video service yields a non-empty reason, so the request below is never sent
    // without a service to play the advert.
    const auto reason = _video ? _video->UnavailableReason() : std::string(ShowFailedText);
    if (!reason.empty()) {
        analytics.AdFlowEvent("eligibility_rejected", attempt, "sdk_unavailable", nullptr, 0, 0.0);
        Warn(reason);
        return false;
    }
    analytics.AdFlowEvent("eligibility_passed", attempt, "", nullptr, 0, 0.0);
    Request reserve;
    reserve.Action = RewardedAdAction::Reserve;
    return SubmitCoupon(std::move(reserve));
}

void RewardedAdsWiring::TickAdRound() {
    // Ticked first, so a result the service reports during this call is already recorded when the
    // end of the round is checked below.
    if (_video) {
        _video->Tick();
    }
    // The flag is true only when no advert is on screen, which is why results and failures are
    // queued rather than shown at once.
    _adWarnings.Present(_video == nullptr || !_video->IsPresenting(), [this](const std::string& text) { Warn(text); });
    // Stands before the readiness check, so the room notice is still serviced while the client
    // reconnects.
    TickAdRoomNotice();
    if (!ClientReady() || !_replica->IsReady) {
        return;
    }
    ObserveCouponCommit();
    TickAdRewardRecovery();
    // The end waits until no other request is open, then sends exactly one of two outcomes: a
    // claim for a verified advert, a cancellation for everything else, including an advert that
    // could not be shown.
    if (_finished && _videoTicket && !_inFlight && !_applied) {
        Request end;
        end.Action = _verified ? RewardedAdAction::Claim : RewardedAdAction::Cancel;
        end.TicketId = _videoTicket->Id;
        SubmitCoupon(std::move(end));
    }
}

void RewardedAdsWiring::ObserveCouponCommit() {
    // The host's acceptance names a revision, and the replica is not trusted to show the effect
    // before it gets there. With 42 expected and 41 applied, this waits for a later tick.
    if (_applied && AppliedRevision() >= _appliedRevision) {
        const auto applied = *_applied;
        const auto state = _replica->Capture();
        const auto& local = _session.LocalPlayerId();
        const bool ticketThere = std::any_of(state.Tickets.begin(), state.Tickets.end(), [&](const RewardedAdTicket& t) {
            return t.RequestId == applied.RequestId && t.Owner == local;
        });
        // At this revision the ticket should have arrived. If it is absent the reservation is
        // gone, so both waits are cleared; otherwise CouponBusy would stay true for a ticket that
        // never comes.
        if (applied.Action == RewardedAdAction::Reserve && !ticketThere) {
            _applied.reset();
            _awaitVideoRequest.clear();
            Warn(ReservationLostText);
        } else if (CouponEffectVisible(applied)) {
            // The effect is replicated; it is done once the personal file holds it.
            const bool claim = applied.Action == RewardedAdAction::Claim;
            // This branch runs again on each tick until the save succeeds. The insert succeeds
            // only the first time for a request id, so the event is sent once.
            if (claim && _claimApplied.insert(applied.RequestId).second) {
                _session.Services().AdFlowEvent("reward_applied", applied.RequestId, "", nullptr, 0, 0.0);
            }
            const bool saved = Personal().SavePersonalProgress(_now);
            if (!saved && claim && _claimSavePending.insert(applied.RequestId).second) {
                _session.Services().AdFlowEvent("save_pending", applied.RequestId,
                                                 Personal().SaveFailed() ? "save_failed" : "revision_pending", nullptr,
                                                 0, 0.0);
            }
            if (saved) {
                // The saved debit is only the first half of a store purchase. If the confirmation
                // cannot be sent yet, the applied request stays in place and the next tick tries
                // again.
                if (applied.Action == RewardedAdAction::RedeemCoupons && IsStorePurchase(applied)) {
                    TryConfirmSavedPurchase();
                } else {
                    FinishApplied(applied);
                }
            }
        }
    }
    // Placed after the block above so that a reservation finished there, which clears the applied
    // request, can start its advert in the same tick.
    if (!_awaitVideoRequest.empty() && !_videoTicket && !_applied) {
        const auto state = _replica->Capture();
        const auto& local = _session.LocalPlayerId();
        for (const auto& ticket : state.Tickets) {
            if (ticket.RequestId == _awaitVideoRequest && ticket.Owner == local) {
                StartAdVideo(ticket);
                break;
            }
        }
    }
}

bool RewardedAdsWiring::CouponEffectVisible(const Request& applied) const {
    const auto state = _replica->Capture();
    const auto& local = _session.LocalPlayerId();
    const auto profile = Personal().LocalProgress();
    switch (applied.Action) {
        case RewardedAdAction::Reserve:
            return true;  // the ticket is there (checked by the caller)
        case RewardedAdAction::Claim:
            // Either proof is enough: a claim in the player's coupon profile that starts with the
            // ticket id, or a receipt for that ticket owned by the player.
            return (profile && HoldsRewardClaim(profile->Coupons, applied.TicketId)) ||
                   std::any_of(state.Receipts.begin(), state.Receipts.end(), [&](const auto& receipt) {
                       return receipt.Id == applied.TicketId && receipt.Owner == local;
                   });
        case RewardedAdAction::Cancel:
            // A cancellation is visible by absence: it is complete when the player's ticket is no
            // longer in the list.
            return std::none_of(state.Tickets.begin(), state.Tickets.end(), [&](const RewardedAdTicket& t) {
                return t.Id == applied.TicketId && t.Owner == local;
            });
        case RewardedAdAction::ImportCoupons:
            // A newer revision also counts: if revision 7 was submitted, 7 or 8 passes and 6
            // waits. A request without a profile only needs coupons to exist.
            return profile && profile->Coupons &&
                   (!applied.Profile || profile->Coupons->Revision >= applied.Profile->Revision);
        // Leaves no separate trace to look for; the revision check in ObserveCouponCommit is the
        // whole condition.
        case RewardedAdAction::ConfirmPurchase:
            return true;
        case RewardedAdAction::RedeemCoupons:
        case RewardedAdAction::Milestone:
            // Sequence and request id must both match, so a receipt of another operation that
            // shares only one of them is not accepted.
            return profile && std::any_of(profile->Receipts.begin(), profile->Receipts.end(), [&](const auto& r) {
                       return r.Sequence == applied.OperationSequence && r.RequestId == applied.RequestId;
                   });
    }
    return false;
}

void RewardedAdsWiring::FinishApplied(const Request& applied) {
    const auto profile = Personal().LocalProgress();
    // True when this request is the latest operation in the coupon profile. Redeem and milestone
    // events depend on it; for a claim only the success tip does, while the acknowledgement and
    // the claim's events go ahead regardless.
    const bool last = profile && profile->Coupons && profile->Coupons->LastOperation == applied.RequestId;
    const auto& analytics = _session.Services();
    if (last && (applied.Action == RewardedAdAction::RedeemCoupons ||
                 applied.Action == RewardedAdAction::ConfirmPurchase)) {
        analytics.CouponEvent("coupon_redeemed", BenefitName(applied.Benefit), applied.ExpectedCost);
    } else if (last && applied.Action == RewardedAdAction::Milestone) {
        analytics.CouponEvent("coupon_milestone_claimed", applied.MilestoneId, applied.MilestoneIndex);
    }
    switch (applied.Action) {
        case RewardedAdAction::Claim:
            if (last) {
                Tip(CouponEarnedText, Ui::UiTipKind::Success);
            }
            // ObserveCouponCommit gets here only after the personal save succeeded, so the reward
            // is acknowledged when the file already holds it. Acknowledging earlier could lose the
            // coupon if the save then failed.
            AckAdReward(applied.TicketId);
            analytics.AdFlowEvent("reward_saved", applied.RequestId, "", nullptr, 0, 0.0);
            analytics.CouponEvent("coupon_earned", "video", 1);
            break;
        case RewardedAdAction::ConfirmPurchase:
            _gate->PurchaseConfirmed();
            Tip(RedeemedText, Ui::UiTipKind::Success);
            HideCouponDialog();
            if (applied.Benefit == Ads::Shared::CouponBenefit::SecondDrone) {
                // Just unlocked: the construction offers its pad for placing.
                _session.Services().SecondDronePurchased.Raise(applied.ExpectedDroneLevel == 0);
            }
            break;
        case RewardedAdAction::Milestone:
            Tip(MilestoneClaimedText, Ui::UiTipKind::Success);
            HideCouponDialog();
            break;
        // From ObserveCouponCommit only a ClawRetry redeem arrives here; the other benefits finish
        // through ConfirmPurchase.
        case RewardedAdAction::RedeemCoupons:
            Tip(RedeemedText, Ui::UiTipKind::Success);
            HideCouponDialog();
            break;
        default:
            break;
    }
    _applied.reset();
    Personal().SavePersonalProgress(_now);
}

// Second step of a store purchase: asks the host for the benefit once the debit can be read back
// from the personal file. True means the confirmation is now the request in flight; false changes
// neither request, so the caller can try again.
bool RewardedAdsWiring::TryConfirmSavedPurchase() {
    auto* store = Personal().PersonalStore();
    const auto& session = Personal().SessionId();
    if (!_gate || !_gate->Purchase() || _gate->InFlight() || store == nullptr || Personal().SessionClosed() ||
        !session || !ClientReady()) {
        return false;
    }
    try {
        // A successful save call is not enough here: the contents are verified and loaded again,
        // so the confirmation rests on what the file really holds.
        if (!store->VerifyDurableContents()) {
            Warn(SavedPaymentUnreadText);
            return false;
        }
        const auto saved = store->Load();
        // A file written under another personal session cannot vouch for this purchase.
        if (saved.SessionId != *session) {
            return false;
        }
        auto confirmation = *_gate->Purchase();
        Request request;
        if (!Mapping::RecordJson::TryReadObject(confirmation.Payload, request)) {
            return false;
        }
        // The action is stored twice, in the message and inside its payload. Both are changed on a
        // copy, so the gate's own purchase stays as it was if the confirmation is not accepted.
        request.Action = RewardedAdAction::ConfirmPurchase;
        confirmation.Action = static_cast<std::int32_t>(request.Action);
        confirmation.Payload = Mapping::RecordJson::Write(request);
        if (!_gate->TryConfirmPurchase(saved, confirmation)) {
            return false;
        }
        // Set only after the gate accepted the confirmation. Clearing the applied request stops
        // ObserveCouponCommit from handling the debit step again.
        _inFlight = request;
        _applied.reset();
        return true;
    } catch (const std::exception& error) {
        // The file will be written again; the purchase waits for it (or for its deadline).
        _session.LogWarning(std::string("[PersonalSave] Read back failed: ") + error.what());
        return false;
    }
}

void RewardedAdsWiring::StartAdVideo(const RewardedAdTicket& ticket) {
    // The ticket and the cleared result flags must be in place before Show is called: AdFinished
    // ignores a result without a ticket, and a later reset would erase one that was reported
    // during the call.
    _videoTicket = ticket;
    _awaitVideoRequest.clear();
    _verified = false;
    _finished = false;
    // Remembered so that AdFinished can tell whether the personal session changed while the advert
    // was playing.
    _roundSession = Personal().SessionId().value_or("");
    if (const auto& capture = _session.Services().CaptureLiveCoupon) {
        capture(ticket.Id, ticket.Owner);
    }
    // The callbacks keep this number and compare it with the current one. A late call from round 3
    // is ignored once round 4 has started.
    const auto round = ++_round;
    _roundStartedAt = _now;
    const auto& analytics = _session.Services();
    analytics.CouponEvent("ad_requested", "coupon", 0);
    analytics.AdShowing(true);
    BeginAdRoundRecord();
    if (IsRoomHost()) {
        Warn(HostWaitText);
    }
    const bool shown =
        _video != nullptr &&
        _video->Show(
            ticket, [this, round](bool verified, const std::string& message) { AdFinished(round, verified, message); },
            [this, round](const std::string& stage) {
                if (round == _round) {
                    _session.Services().CouponEvent("ad_stage", stage, 0);
                }
            },
            [this, round, id = ticket.Id](const std::string& stage, const std::string& detail) {
                if (round != _round) {
                    return;
                }
                // The raw code of the advert process when the detail is one, else 0.
                std::int32_t code = 0;
                const auto* end = detail.data() + detail.size();
                // The whole detail has to be a number: "1004" gives 1004, while "1004x" stops
                // early and gives 0. Empty text and a number too large for the type also leave 0.
                if (std::from_chars(detail.data(), end, code).ptr != end) {
                    code = 0;
                }
                _session.Services().AdFlowEvent(stage, id, "", nullptr, code, _now - _roundStartedAt);
            });
    if (!shown) {
        // The verified flag is still false from the reset above, so TickAdRound sends a
        // cancellation and the reserved ticket does not linger.
        _finished = true;  // not verified: the ticket is cancelled
        analytics.AdShowing(false);
        analytics.CouponEvent("ad_result", "unavailable", 0);
        analytics.AdFlowEvent("unavailable", ticket.Id, "", nullptr, 0, 0.0);
        _adWarnings.Enqueue(std::string(ShowFailedText));
    }
    // The host's notice goes out within this frame.
    _noticeNextPulse = 0;
}

void RewardedAdsWiring::AdFinished(std::uint64_t round, bool verified, const std::string& message) {
    // Drops results of an earlier round and any second result that comes after the ticket was
    // cleared.
    if (round != _round || !_videoTicket) {
        return;
    }
    const auto& analytics = _session.Services();
    analytics.AdShowing(false);
    if (!AdRoomNoticeState::IsCurrentResult(Personal().SessionClosed(), _roundSession,
                                            Personal().SessionId().value_or(""))) {
        // The reward belonged to a personal session that ended: it is not applied here.
        _videoTicket.reset();
        // With the ticket gone and this flag off, TickAdRound sends neither a claim nor a
        // cancellation for the dropped round.
        _finished = false;
        _adWarnings.Enqueue(std::string(DroppedResultText));
        if (auto* front = analytics.Front()) {
            front->Track("ad_result_dropped_session_changed", {{"count", std::int32_t{1}}});
        }
        return;
    }
    const std::string_view result = verified ? "verified" : "not_verified";
    analytics.CouponEvent("ad_result", result, 0);
    analytics.AdFlowEvent(result, _videoTicket->Id, "", nullptr, 0, _now - _roundStartedAt);
    // Only records the outcome; TickAdRound sends the request, since the client may not be ready
    // or another request may still be open at this moment.
    _verified = verified;
    _finished = true;
    _adWarnings.Enqueue(message);
}

}  // namespace Quorvane::Pellowick::Session::StoreDay
