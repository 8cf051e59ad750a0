// The advert round's room side and the recovery of lost rewards: the room's host publishes its watching notice
// (ephemeral state 1260), guests follow it; rewards a lost round could not claim are claimed from the advert
// process's receipts and acknowledged once the personal file holds them.

#include <exception>
#include <string>
#include <typeinfo>

#include "features/rewarded_ads/shared/ad_feedback.hpp"
#include "features/rewarded_ads/shared/ad_recovery_receipt.hpp"
#include "session/store_day/spine/personal_session.hpp"
#include "session/store_day/spine/store_day_context.hpp"
#include "session/store_day/wiring/rewarded_ads/rewarded_ads_wiring.hpp"

namespace Quorvane::Pellowick::Session::StoreDay {

namespace Ads = Features::RewardedAds;
using Ads::Shared::AdRoomNoticeState;
using Ads::Shared::RewardedAdAction;

// ---- Room feedback -------------------------------------------------------------------------------------------------

void RewardedAdsWiring::TickAdRoomNotice() {
    // These three run on guests as well, so they must stay ahead of the host check.
    PollAdRoomTimeout();
    SampleAdRoomDiagnostics();
    TrackAdRoundLease();
    const auto& router = _session.Router();
    if (!IsRoomHost() || !router->CanExchangeEphemeral()) {
        return;
    }
    const bool watching = _video != nullptr && _video->Busy();
    // A change of state goes out at once, while an unchanged state is repeated only when its pulse
    // is due.
    if (_publishedWatching == watching && _now < _noticeNextPulse) {
        return;
    }
    Networking::Protocol::EphemeralMessage notice;
    notice.EntityId = router->AuthorityPlayerId();
    notice.StateTypeId = AdRoomNoticeState::StateType;
    notice.StateSchemaVersion = AdRoomNoticeState::Schema;
    // The number advances even if the router refuses the message, so a retry carries a new one and
    // gaps are normal.
    notice.Sequence = ++_noticeSequence;
    notice.Payload = watching ? AdRoomNoticeState::WatchingPayload : AdRoomNoticeState::IdlePayload;
    // State and pulse time are recorded only once the router has taken the notice. After a refusal
    // the condition above still lets the next tick try again.
    if (router->TrySetAuthorityOriginEphemeral(notice)) {
        _publishedWatching = watching;
        _noticeNextPulse = _now + (watching ? NoticeWatchingSeconds : NoticeIdleSeconds);
    }
}

void RewardedAdsWiring::ObserveAdRoomNotice(const Networking::Protocol::EphemeralMessage& message) {
    const auto& router = _session.Router();
    // The host publishes the notice itself and therefore does not follow it.
    if (message.StateTypeId != AdRoomNoticeState::StateType || !router || IsRoomHost()) {
        return;
    }
    // The current authority and epoch are passed beside the message's own sender and sequence, so
    // the notice can be judged against the room as it is now.
    _roomNotice.Observe(router->AuthorityPlayerId(), router->AuthorityEpoch(), message.EntityId,
                        message.StateSchemaVersion, message.Sequence, message.Payload);
}

// ---- Recovery of lost rewards ----------------------------------------------------------------------------------------

bool RewardedAdsWiring::SavedRewardClaim(const std::string& ticket) {
    // True means the personal file was verified and holds the claim. A missing store, a failed
    // check or an exception all give false, so the receipt is not acknowledged on doubt.
    auto* store = Personal().PersonalStore();
    if (store == nullptr) {
        return false;
    }
    try {
        // The contents are verified first; if that fails, the file is not loaded for the ticket at
        // all.
        return store->VerifyDurableContents() && HoldsRewardClaim(store->Load().Coupons, ticket);
    } catch (const std::exception& error) {
        _session.LogWarning(std::string("ad-recovery-read-failed type=") + typeid(error).name());
        return false;
    }
}

void RewardedAdsWiring::TickAdRewardRecovery() {
    auto* store = Personal().PersonalStore();
    if (!_receipts || store == nullptr) {
        return;
    }
    // The recovery is bound to this account, career store and player. If one of them changes, it
    // is rebuilt and the pending claim of the old identity is forgotten.
    const auto identity = store->AccountId() + "\n" + Personal().CareerStoreKey() + "\n" + _session.LocalPlayerId();
    if (!_recovery || identity != _recoveryStore) {
        _recoveryStore = identity;
        _recoveryClaim.clear();
        Ads::Integration::AdRewardRecoveryHooks hooks;
        hooks.Claim = [this](const Ads::Shared::AdRewardRecoveryReceipt& receipt) {
            if (_recovery) {
                // try_emplace keeps the reason of the first scan that offered the ticket, even if
                // later scans offer it again.
                _recoveryTriggers.try_emplace(receipt.Ticket, _recovery->LastScanReason());
            }
            if (receipt.Role == 2 || !IsLocalRewardAuthority()) {
                // Only the room it was watched in could pay it.
                ReportLateReward(receipt, false, "guest_notice");
                // The set lets each ticket warn the player once, however often its receipt is
                // offered.
                if (_recoveryNotices.insert(receipt.Ticket).second) {
                    Warn(GuestLateRewardText);
                }
                return;
            }
            // One recovered claim runs at a time; further receipts are not submitted while a
            // ticket is held here.
            if (!_recoveryClaim.empty()) {
                return;
            }
            _recoveryReceipts[receipt.Ticket] = receipt;
            Request claim;
            claim.Action = RewardedAdAction::Claim;
            claim.TicketId = receipt.Ticket;
            // Marked before submitting, so AckAdReward already leaves this ticket to the recovery
            // if an answer comes during the call. If nothing was sent, the mark is removed, or it
            // would block the following claims.
            _recoveryClaim = receipt.Ticket;
            if (!SubmitCoupon(std::move(claim))) {
                _recoveryClaim.clear();
            }
        };
        hooks.ClaimSaved = [this](const std::string& ticket) { return SavedRewardClaim(ticket); };
        hooks.Notify = [this](const std::string& text) {
            // Clearing the mark lets the next lost reward be claimed.
            _recoveryClaim.clear();
            Tip(text, Ui::UiTipKind::Success);
        };
        _recovery = std::make_unique<Ads::Integration::AdRewardRecovery>(
            *_receipts, store->AccountId(), Personal().CareerStoreKey(), _session.LocalPlayerId(), std::move(hooks));
        _recovery->OnAcknowledged([this](const Ads::Shared::AdRewardRecoveryReceipt& receipt) {
            ReportLateReward(receipt, true, "claimed");
            _recoveryReceipts.erase(receipt.Ticket);
            // AckAdReward fills the same set, so a ticket counts as acknowledged whichever path
            // finished it.
            _adRecoveryAcknowledged.insert(receipt.Ticket);
        });
    }
    // Only between rounds: a scan never races the player's own claim.
    const bool ready = !Personal().PersonalBusy() && (_video == nullptr || !_video->Busy()) && !_videoTicket &&
                       !_inFlight && !_applied && _awaitVideoRequest.empty() && !(_gate && _gate->InFlight());
    try {
        // The tick also runs while a round or claim is in progress; the flag tells the recovery
        // that it is not ready.
        _recovery->Tick(_now, ready, Personal().AdUtcNow());
    } catch (const std::exception& error) {
        // The type only: the message may carry what the receipt store held.
        _session.LogWarning(std::string("ad-recovery-read-failed type=") + typeid(error).name());
        // The key "io" shares the set with the tickets, so repeated read failures are logged each
        // time but shown to the player once.
        if (_recoveryNotices.insert("io").second) {
            Warn(Ads::Shared::AdFeedbackText::Get(Ads::Shared::AdFeedbackText::RecoveryPending));
        }
    }
}

// Acknowledges a reward claimed in the ordinary way, without the recovery.
void RewardedAdsWiring::AckAdReward(const std::string& ticket) {
    auto* store = Personal().PersonalStore();
    if (!_receipts || store == nullptr || ticket == _recoveryClaim) {
        return;  // a recovered ticket is acknowledged by the recovery once the file holds it
    }
    try {
        // The file must hold the claim before the receipt is given up, since the receipt is what a
        // lost reward is recovered from.
        if (SavedRewardClaim(ticket)) {
            if (_receipts->AckRewardReceipt(ticket, Ads::Shared::AdRewardRecoveryReceipt::Hash(store->AccountId()),
                                            Personal().CareerStoreKey())) {
                // Remembered only if the receipt store confirmed the acknowledgement.
                _adRecoveryAcknowledged.insert(ticket);
            }
        }
    } catch (const std::exception& error) {
        _session.LogWarning(std::string("ad-recovery-ack-failed type=") + typeid(error).name());
    }
}

}  // namespace Quorvane::Pellowick::Session::StoreDay
