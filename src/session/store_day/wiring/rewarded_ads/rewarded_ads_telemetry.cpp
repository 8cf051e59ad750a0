// What the store keeps of each advert round beyond its coupon: the stability counts and the advert process's
// memory-map scan in analytics, the round's diagnostic line, the advert-gap events, late rewards, and the receipt
// context the advert process stores with a reward.

#include <algorithm>
#include <array>
#include <cstdio>
#include <exception>
#include <string>
#include <typeinfo>

#include "core/crypto/random.hpp"
#include "features/personal/shared/wire.hpp"
#include "features/rewarded_ads/shared/ad_feedback.hpp"
#include "session/store_day/spine/personal_session.hpp"
#include "session/store_day/spine/store_day_context.hpp"
#include "session/store_day/wiring/rewarded_ads/rewarded_ads_wiring.hpp"

namespace Quorvane::Pellowick::Session::StoreDay {

namespace Ads = Features::RewardedAds;
using Ads::Shared::IsolatedAdError;
using F = Ads::Shared::IsolatedAdFlags;

namespace {

// The name of an advert process error, as the round's diagnostic line writes it.
std::string_view AdTelemetryErrorName(std::int32_t error) {
    // The position in this table is the error number, so the order must follow the error codes and
    // a new code needs its name at the same index. For example, 4 gives BindTimeout, while -1 and
    // 24 give Unknown.
    static constexpr std::array<std::string_view, 24> Names{
        "None",         "InvalidRequest", "StartFailed",      "BindFailed",       "BindTimeout",
        "BinderDied",   "BindingDied",    "InitFailed",       "InitTimeout",      "LoadFailed",
        "LoadTimeout",  "ShowFailed",     "Cancelled",        "TotalTimeout",     "StaleToken",
        "ActivityLost", "ReceiptMissing", "RewardRejected",   "WrongProcess",     "ProtocolError",
        "ServiceDestroyed", "WebViewInitFailed", "Recovering", "ChildRecycleDeferred"};
    return error >= 0 && static_cast<std::size_t>(error) < Names.size() ? Names[static_cast<std::size_t>(error)]
                                                                         : std::string_view("Unknown");
}

Analytics::AnalyticsFields AdTelemetryDeviceFields(const Ads::Shared::AdRuntimeEnvironment* environment) {
    Analytics::AnalyticsFields fields;
    for (auto& [key, value] : Ads::Shared::AdGapTelemetryFields::DeviceFields(environment)) {
        // Each value is a variant of the advert module's types; the visit rebuilds it as an
        // analytics value. The key is captured under a second name to give the lambda an ordinary
        // reference.
        std::visit([&fields, &name = key](const auto& v) { fields.insert_or_assign(name, Analytics::AnalyticsValue(v)); },
                   value);
    }
    return fields;
}

}  // namespace

// Lets through only the listed reasons. Any other text, including the empty string that stands for
// a missing reason, becomes "none", so free text from the advert process does not reach the
// diagnostic line.
std::string_view RewardedAdsWiring::SafeAdRecycleReason(std::string_view reason) {
    static constexpr std::array<std::string_view, 8> Known{"tls_high",          "pss_high",     "init_exception",
                                                           "round_limit",       "webview_dir_error",
                                                           "init_timeout",      "ui_retirement_blocked",
                                                           "no_progress"};
    return std::find(Known.begin(), Known.end(), reason) != Known.end() ? reason : std::string_view("none");
}

// The prefix keeps these hashes apart from other uses of the same hash function. Equal inputs give
// equal hashes, so lines about one session can still be matched without showing its id.
std::string RewardedAdsWiring::AdDiagnosticHash(std::string_view value) {
    return Features::Personal::Shared::PersonalProgressWire::Hash("ad-diagnostic-v1:" + std::string(value));
}

void RewardedAdsWiring::SampleAdRoomDiagnostics() {
    const auto& router = _session.Router();
    // Sampling needs the telemetry, a router and a multiplayer room; a player alone writes no room
    // lines.
    if (!_gapTelemetry || !router || !_session.HasMultiplayerRoom()) {
        return;
    }
    const auto environment = _gapTelemetry->Environment();
    std::int32_t ticks = 0;
    double interval = 0.0;
    // The diagnostic check stands first, so the sampler is not ticked at all while diagnostics are
    // off. When it is due, it fills in the tick count and the interval.
    if (!environment.diagnostic || !_roomSampler.Tick(_now, ticks, interval)) {
        return;
    }
    const bool host = IsRoomHost();
    // The first match wins: a host never reports a lease of its own, and an expired lease is named
    // as such even when the router also cannot exchange messages.
    const std::string_view lease = host                             ? "host_authority"
                                   : router->AuthorityLeaseExpired() ? "expired"
                                   : router->CanExchangeEphemeral()  ? "active"
                                                                     : "not_ready";
    char silence[32];
    char seconds[32];
    // Three decimals keep the line short, and snprintf cuts off a value too long for the buffer
    // instead of writing past it.
    std::snprintf(silence, sizeof silence, "%.3f", router->AuthoritySilenceSeconds());
    std::snprintf(seconds, sizeof seconds, "%.3f", interval);
    _session.LogInfo("ad-room-sample mainPid=" + std::to_string(environment.mainPid) + " role=" +
                     (host ? "host" : "guest") + " sessionHash=" + AdDiagnosticHash(router->SessionId()) +
                     " epochHash=" + AdDiagnosticHash(std::to_string(router->AuthorityEpoch())) +
                     " revision=" + std::to_string(AppliedRevision()) +
                     " routerState=" + Networking::Multiplayer::ToString(router->SessionState()) +
                     " leaseState=" + std::string(lease) + " authoritySilenceSeconds=" + silence +
                     " tickCount=" + std::to_string(ticks) + " intervalSeconds=" + seconds);
}

// The callbacks hold a plain pointer to this wiring, so it must outlive every call that the driver
// makes through them. Set them before the options are handed to the driver.
void RewardedAdsWiring::ConnectRewardedVideo(Ads::Integration::RewardedVideoOptions& options) {
    options.RoundCompleted = [this](const std::optional<Ads::Integration::IsolatedAdState>& state, bool verified) {
        CompleteAdRound(state, verified);
    };
    options.GapObserved = [this](const Ads::Shared::AdGapEvent& gap) { RecordAdGap(gap); };
    options.ReceiptContext = [this](const Ads::Shared::RewardedAdTicket& ticket) {
        return CreateAdReceiptContext(ticket);
    };
}

std::optional<std::string> RewardedAdsWiring::CreateAdReceiptContext(const Ads::Shared::RewardedAdTicket& ticket) const {
    // Without a personal store there is no account to name, so no context is produced.
    const auto* file = Personal().PersonalStore();
    if (file == nullptr) {
        return std::nullopt;
    }
    // 0 is a player without a multiplayer room, 1 the device that holds reward authority, 2 any
    // other device in a room. The role is fixed when the context is made.
    const std::int32_t role = !_session.HasMultiplayerRoom() ? 0 : IsLocalRewardAuthority() ? 1 : 2;
    // A missing personal session id is written as an empty string and does not prevent the
    // context.
    return Ads::Shared::AdRewardRecoveryReceipt::Context(&ticket, file->AccountId(), Personal().CareerStoreKey(),
                                                         Personal().SessionId().value_or(""), role);
}

void RewardedAdsWiring::RecordAdGap(const Ads::Shared::AdGapEvent& gap) {
    // Without telemetry the gap is dropped, and the warning is the only trace of it.
    if (!_gapTelemetry) {
        _session.LogWarning("[AdGapTelemetry] prepare-event-observer-unavailable");
        return;
    }
    _gapTelemetry->Record(gap);
}

// ---- The round's record ------------------------------------------------------------------------------------------

void RewardedAdsWiring::BeginAdRoundRecord() {
    const auto& router = _session.Router();
    // Room, epoch and revision are remembered here so that AdRoundLine can tell at the end whether
    // the player is still in the same room.
    _roundRevisionBefore = AppliedRevision();
    _roundRoom = router ? router->SessionId() : std::string();
    _roundEpoch = router ? router->AuthorityEpoch() : 0;
    _roundGuestLeaseOk.reset();
    _roomTimeoutNeedsCheck = _session.HasMultiplayerRoom();
    // Set to the present time, so the first timeout check is due at once and not a second later.
    _roomTimeoutNextPoll = _now;
    // Only a guest has a lease to follow: there is a room but no local authority server. In other
    // cases the value stays empty, and the round line says "unknown".
    if (router && _session.HasMultiplayerRoom() && _session.AuthorityServer() == nullptr) {
        _roundGuestLeaseOk = !router->AuthorityLeaseExpired() && router->CanExchangeEphemeral();
    }
}

// Checks at most once a second, and only from the start of a round until a timeout has been taken
// or the advert is over.
void RewardedAdsWiring::PollAdRoomTimeout() {
    if (!_roomTimeoutNeedsCheck || !_session.HasMultiplayerRoom() || _now < _roomTimeoutNextPoll) {
        return;
    }
    _roomTimeoutNextPoll = _now + 1.0;
    // The timeout is asked for before the driver's state is looked at, so one that is found only
    // after the advert has closed still produces its warning.
    if (_consumeRoomTimeout && _consumeRoomTimeout()) {
        _roomTimeoutNeedsCheck = false;
        _adWarnings.Enqueue(Ads::Shared::AdFeedbackText::Get(Ads::Shared::AdFeedbackText::AwayTooLong));
    } else if (_video == nullptr || !_video->Busy()) {
        // No timeout and no running advert: nothing more can come of this round, so the polling
        // stops.
        _roomTimeoutNeedsCheck = false;
    }
}

void RewardedAdsWiring::TrackAdRoundLease() {
    const auto& router = _session.Router();
    if (!router || !_roundGuestLeaseOk || _video == nullptr || !_video->Busy()) {
        return;
    }
    // The value only goes from true to false. A lease lost for a moment during the advert stays
    // recorded, even if it has recovered by the end.
    if (router->AuthorityLeaseExpired() || !router->CanExchangeEphemeral()) {
        _roundGuestLeaseOk = false;
    }
}

std::string RewardedAdsWiring::AdRoundLine(const Ads::Integration::IsolatedAdState& state, bool verified,
                                           bool detached) const {
    const auto& router = _session.Router();
    // Both the session id and the epoch must match. After a change of either, the revision is
    // given as -1 and the lease as "unknown", because they would describe another room than the
    // one at the start.
    const bool sameRoom = (router ? router->SessionId() : std::string()) == _roundRoom &&
                          (router ? router->AuthorityEpoch() : 0u) == _roundEpoch;
    const std::int64_t revisionNow = sameRoom ? AppliedRevision() : -1;
    std::string_view lease = "unknown";
    if (sameRoom && _roundGuestLeaseOk) {
        // The present lease is checked again besides the recorded one, since it may have been lost
        // after the last call of TrackAdRoundLease.
        lease = *_roundGuestLeaseOk && router && !router->AuthorityLeaseExpired() && router->CanExchangeEphemeral()
                    ? "true"
                    : "false";
    }
    const auto error = static_cast<IsolatedAdError>(state.error);
    // A verified reward outranks everything, then a detached round, then cancellation. The first
    // two also suppress the failure name below, even if the state carries an error.
    const std::string_view result = verified ? "Verified"
                                    : detached ? "DetachedPending"
                                    : error == IsolatedAdError::Cancelled ? "Cancelled"
                                                                          : "Failed";
    const std::string_view failReason = verified || detached ? std::string_view("none")
                                                             : AdTelemetryErrorName(state.error);
    // Only "spare" and "blocked" are taken over from the state; missing diagnostics or any other
    // value read as "normal".
    std::string_view surface = "normal";
    if (state.surfaceDiagnostics &&
        (state.surfaceDiagnostics->surface == "spare" || state.surfaceDiagnostics->surface == "blocked")) {
        surface = state.surfaceDiagnostics->surface;
    }
    const auto n = [](auto value) { return std::to_string(value); };
    return "ad-round idx=" + n(state.rounds) + " childPid=" + n(state.childPid) + " mainPid=" + n(state.mainPid) +
           " tls_main=" + n(state.tlsMain) + " tls_child=" + n(state.tlsChild) + " pss_main_kb=" + n(state.pssMainKb) +
           " pss_child_kb=" + n(state.pssChildKb) + " threads_main=" + n(state.threadsMain) +
           " threads_child=" + n(state.threadsChild) + " result=" + std::string(result) +
           " failReason=" + std::string(failReason) + " surface=" + std::string(surface) +
           " recycle=" + std::string(SafeAdRecycleReason(state.recycleReason.value_or(""))) +
           " room_rev_before=" + n(_roundRevisionBefore) + " room_rev_after=" + n(revisionNow) +
           " guest_lease_ok=" + std::string(lease);
}

void RewardedAdsWiring::CompleteAdRound(const std::optional<Ads::Integration::IsolatedAdState>& state,
                                        bool verified) {
    std::int32_t spare = 0;
    std::int32_t blocked = 0;
    bool detached = false;
    if (state) {
        // The surface counts are running totals of one main process. A different process id means
        // that they start over, so the reported totals are reset as well.
        if (state->mainPid != _counterMainPid) {
            _counterMainPid = state->mainPid;
            _reportedSpareCount = 0;
            _reportedBlockedCount = 0;
        }
        const auto& surface = state->surfaceDiagnostics;
        const std::int32_t spareNow = surface ? surface->spareUsedCount : 0;
        const std::int32_t blockedNow = surface ? surface->blockedCount : 0;
        // Only the increase since the last report is sent. With 2 already reported and 3 now read,
        // this gives 1; reading the same state again gives 0.
        spare = std::max(0, spareNow - _reportedSpareCount);
        blocked = std::max(0, blockedNow - _reportedBlockedCount);
        // Keeping the larger value stops a lower reading from being counted twice: 3, then 2, then
        // 3 adds nothing after the first report.
        _reportedSpareCount = std::max(_reportedSpareCount, spareNow);
        _reportedBlockedCount = std::max(_reportedBlockedCount, blockedNow);
        // A pending detachment counts only without an error; with one, the round is reported as
        // failed.
        detached = state->Has(F::DetachedPending) && static_cast<IsolatedAdError>(state->error) == IsolatedAdError::None;
    }
    const bool terminal = state && state->Has(F::Terminal);
    const auto& analytics = _session.Services();
    if (auto* front = analytics.Front()) {
        // Sent even when there is no state. An unverified round without one counts as failed, with
        // the leak, surface and recycle counts all 0.
        front->Track("ad_stability_count",
                     {{"round_count", std::int32_t{1}},
                      {"verified_count", std::int32_t{verified ? 1 : 0}},
                      {"failed_count", std::int32_t{!verified && !detached ? 1 : 0}},
                      {"maps_leak_count", state ? std::max(0, state->mapsLeakCount) : 0},
                      {"surface_spare_used_count", spare},
                      {"surface_blocked_count", blocked},
                      {"recycle_count", std::int32_t{terminal && !state->reusable ? 1 : 0}}});
    }
    // The scan and the diagnostic line below read their figures from the state, so a round without
    // one ends here.
    if (!state) {
        return;
    }
    // Held in a local variable because the device fields take a pointer to it; without telemetry
    // they get a null pointer.
    std::optional<Ads::Shared::AdRuntimeEnvironment> environment;
    if (_gapTelemetry) {
        environment = _gapTelemetry->Environment();
    }
    if (terminal && analytics.Front() != nullptr) {
        auto fields = AdTelemetryDeviceFields(environment ? &*environment : nullptr);
        fields.insert_or_assign("ad_maps_scan_lines", state->mapsScanLines);
        fields.insert_or_assign("ad_maps_so_count", state->mapsSoCount);
        // -1 marks a scan that read no lines, so it is not mistaken for a scan that found 0 leaks.
        fields.insert_or_assign("ad_maps_leak_count", state->mapsScanLines > 0 ? state->mapsLeakCount : -1);
        // The new id in each call gives every scan an event key of its own.
        analytics.CriticalEvent("ad_main_maps_scan", "ad-maps:" + Crypto::NewGuidHex(), fields);
    }
    if (state->diagnostic) {
        _session.LogInfo(AdRoundLine(*state, verified, detached));
    }
}

// ---- Late rewards --------------------------------------------------------------------------------------------------

void RewardedAdsWiring::ReportLateReward(const Ads::Shared::AdRewardRecoveryReceipt& receipt, bool claimed,
                                         std::string_view outcome) {
    // Each late ticket is reported once. A receipt that is not late returns before the insert, so
    // its ticket is not used up and can still be reported if it turns late.
    if (!receipt.Late || !_lateReported.insert(receipt.Ticket).second) {
        return;
    }
    // A ticket without a recorded trigger is put down to the regular poll.
    const auto found = _recoveryTriggers.find(receipt.Ticket);
    const std::string trigger = found != _recoveryTriggers.end() ? found->second : std::string("poll");
    Ads::Shared::AdGapEvent gap;
    gap.event = "ad-late-result";
    gap.phase = trigger;
    gap.releaseReason = std::string(outcome);
    gap.count = 1;
    // A claimed receipt gives a count of 1 with 0 rejected, a refused one a count of 1 with 1
    // rejected.
    gap.rejectedRequests = claimed ? 0 : 1;
    gap.durationMs = receipt.LateDelayMs;
    gap.totalDurationMs = receipt.LateDelayMs;
    gap.downloadState = "not_applicable";
    gap.failureReason = "none";
    // A failure while recording is logged and goes no further, so it cannot disturb the caller and
    // the summary line below is still written.
    try {
        RecordAdGap(gap);
    } catch (const std::exception& error) {
        _session.LogWarning(std::string("ad-late-telemetry-failed type=") + typeid(error).name());
    }
    _session.LogInfo("ad-late-result delay_ms=" + std::to_string(receipt.LateDelayMs) + " trigger=" + trigger +
                     " claimed=" + (claimed ? "True" : "False"));
}

}  // namespace Quorvane::Pellowick::Session::StoreDay
