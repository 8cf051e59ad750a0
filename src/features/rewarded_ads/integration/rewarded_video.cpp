/*
 * Runs one rewarded advert at a time, from a Show call to its result callback. Show resets the
 * round's state and begins the continuity handle; later Tick calls wait for it to be ready, start
 * the native request and poll its state, which Apply folds into flags and an outcome. A round ends
 * through Finish, FinishDetached or Dispose, which clear the callback, raise the generation number
 * and release what the round held. The result callback may start a new round or throw, so Show,
 * Tick and Advance compare generations before they go on.
 */
#include "features/rewarded_ads/integration/rewarded_video.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <utility>

#include "core/foundation/errors.hpp"
#include "features/rewarded_ads/shared/ad_feedback.hpp"

namespace Quorvane::Pellowick::Features::RewardedAds::Integration {

namespace {

using Shared::AdFeedbackText;
using Shared::IsolatedAdError;
using F = Shared::IsolatedAdFlags;

double SteadySeconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

template <class Call>
void Quietly(Call&& call) noexcept {
    try {
        call();
    } catch (...) {  // observers never disturb a round
    }
}

}  // namespace

IsolatedMediationRewardedVideo::IsolatedMediationRewardedVideo(RewardedVideoOptions options)
    : _options(std::move(options)) {
    if (!_options.ProcessApi) {
        throw Foundation::ArgumentNullError("processApi");
    }
    // The origin is needed only for the built-in clock; an injected clock is used as it is, since
    // timeouts compare differences only.
    if (!_options.MonotonicSeconds) {
        _clockOrigin = SteadySeconds();
    }
}

IsolatedMediationRewardedVideo::~IsolatedMediationRewardedVideo() {
    Dispose();
}

double IsolatedMediationRewardedVideo::Now() const {
    return _options.MonotonicSeconds ? _options.MonotonicSeconds() : SteadySeconds() - _clockOrigin;
}

// An Availability callback replaces both built-in checks, and its empty optional means available.
// Show calls this too, so a non-empty text also blocks the round.
std::string IsolatedMediationRewardedVideo::UnavailableReason() const {
    if (_options.Availability) {
        return _options.Availability().value_or("");
    }
    if (_options.InternetReachable && !_options.InternetReachable()) {
        return "观看广告需要联网。";
    }
    const auto& ids = _options.Registration;
    if (!_options.Settings ||
        !_options.Settings->Configured(ids.ExpectedMediaId, ids.ProductionSpaceId, ids.ReservedSpaceId)) {
        return "广告尚未配置，请稍后再试。";
    }
    return "";
}

bool IsolatedMediationRewardedVideo::Show(const Shared::RewardedAdTicket& ticket, Finished finished,
                                          ObserveAttempt observeAttempt, Diagnostic diagnostic) {
    if (!finished) {
        throw Foundation::ArgumentNullError("finished");
    }
    if (_disposed || Busy() || !UnavailableReason().empty()) {
        return false;
    }
    _finished = std::move(finished);
    _observeAttempt = std::move(observeAttempt);
    _diagnostic = std::move(diagnostic);
    _started = Now();
    _nativeStarted = _nextPoll = 0.0;
    _prepared = -1.0;
    _token = _seen = 0;
    // Taken after the increment, so a different value in the catch below means this round has
    // already ended.
    const auto generation = ++_generation;
    _closed = _nativeCreated = _gapReported = false;
    _last.reset();
    _failureStage = "none";
    _pendingFailure = IsolatedAdError::None;
    try {
        _options.ProcessApi->ReceiptContext =
            _options.ReceiptContext ? _options.ReceiptContext(ticket).value_or("") : std::string();
        _continuity = _options.ContinuityFactory ? _options.ContinuityFactory() : RewardedAdContinuity::CreateSinglePlayer();
        // A refusal ends the round inside Show: the result callback runs before Show returns, and
        // Show still returns true.
        if (!_continuity || !_continuity->Begin()) {
            Fail(IsolatedAdError::StartFailed, "prepare_failed");
        } else {
            _waiting = true;
        }
    } catch (...) {
        // Fail has already delivered the result here. Failing again could hit a new round which
        // the callback started before it threw.
        if (generation != _generation) {
            throw;  // the result callback's own error
        }
        Fail(IsolatedAdError::StartFailed, "prepare_failed");
    }
    return true;
}

void IsolatedMediationRewardedVideo::Tick() {
    if (!Busy()) {
        return;
    }
    const auto generation = _generation;
    const double now = Now();
    // The state is read before the total timeout is checked, so a result that is ready at 300 s
    // still counts instead of being reported as pending.
    if (_token != 0 && now >= _nextPoll) {
        _nextPoll = now + PollInterval;
        try {
            ReadAndApply(now);
        } catch (...) {
            if (generation != _generation) throw;
            Fail(IsolatedAdError::ProtocolError, "bridge_failed");
        }
        // The read may have ended this round, and its callback may have begun another, for which
        // this tick's time and checks are not meant.
        if (generation != _generation || !Busy()) {
            return;
        }
    }
    if (now - _started >= TotalTimeout) {
        // With a native request the reward may still arrive, so the round is detached rather than
        // cancelled. Without one there is nothing to wait for.
        if (_token != 0) {
            FinishDetached();
        } else {
            Fail(IsolatedAdError::BindTimeout, "prepare_timeout");
        }
        return;
    }
    try {
        Advance(now);
    } catch (...) {
        if (generation != _generation) throw;
        Fail(IsolatedAdError::ProtocolError, "bridge_failed");
    }
}

void IsolatedMediationRewardedVideo::Advance(double now) {
    const auto generation = _generation;
    // ReleaseHolds empties the handle once the advert closes or starts to fail, so from then on a
    // lost continuity can no longer end the round.
    if (_continuity) {
        const auto state = _continuity->State();
        if (state >= 2 || state < 0) {
            Fail(IsolatedAdError::ActivityLost, "continuity_lost");
            return;
        }
        if (_waiting) {
            // Checked before readiness: a continuity that becomes ready exactly at 10 s is still a
            // timeout.
            if (now - _started >= PrepareTimeout) {
                Fail(IsolatedAdError::BindTimeout, "prepare_timeout");
                return;
            }
            if (state != 1) {
                return;
            }
            // Cleared first so that the start sequence runs once per round. The lease and the
            // audio pause come before the native start; if a later step fails, Finish undoes those
            // already taken.
            _waiting = false;
            if (_options.HasMultiplayerRoom) {
                _lease = _options.RenderingLeaseFactory ? _options.RenderingLeaseFactory() : nullptr;
                if (!_lease) {
                    Fail(IsolatedAdError::StartFailed, "prepare_failed");
                    return;
                }
                _lease->Begin();
            }
            _audioPrevious = _options.ReadAudioPause ? _options.ReadAudioPause() : false;
            // Set before the write, so that even a write that throws is followed by restoring the
            // previous value.
            _audioHeld = true;
            if (_options.WriteAudioPause) _options.WriteAudioPause(true);
            _nativeStarted = now;
            const auto token = _options.ProcessApi->Start(_options.Settings.value_or(MediationSettings{}));
            if (token <= 0) {
                _token = 0;
                Fail(IsolatedAdError::StartFailed, "start_failed");
                return;
            }
            _token = token;
            // Makes the new request due at once, so the poll below reads it in this same call. On
            // other ticks, Tick has already polled and moved the next poll 0.1 s ahead.
            _nextPoll = now;
            _nativeCreated = true;
        }
    }
    if (_token == 0) {
        Fail(IsolatedAdError::ProtocolError, "protocol_error");
        return;
    }
    if (now >= _nextPoll) {
        _nextPoll = now + PollInterval;
        ReadAndApply(now);
        if (generation != _generation) {
            return;
        }
    }
    // A failure seen without the terminal flag waits up to 5 s for it. Meanwhile the
    // initialization and load timeouts are not checked.
    if (_pendingFailure != IsolatedAdError::None) {
        if (now - _failureTime >= RetirementWait) {
            Fail(_pendingFailure, "retirement_receipt_timeout", _last ? _last->nativeCode : 0);
        }
        return;
    }
    // Once the advert has loaded or closed, only the total timeout still limits a round without
    // errors.
    if (_closed || (_seen & F::Loaded) != 0) {
        return;
    }
    // The two limits count from different moments: 60 s from the native start, then 30 s from the
    // first prepared flag. An advert prepared 12 s after the start but not loaded fails at 42 s.
    if (_prepared < 0.0 && now - _nativeStarted >= InitializationTimeout) {
        Fail(IsolatedAdError::InitTimeout, "init_timeout");
    } else if (_prepared >= 0.0 && now - _prepared >= LoadTimeout) {
        Fail(IsolatedAdError::LoadTimeout, "load_timeout");
    }
}

void IsolatedMediationRewardedVideo::ReadAndApply(double now) {
    Apply(_options.ProcessApi->ReadState(_token), now);
}

// Checks one snapshot, reports flags not seen before, then decides whether the round ends. A
// snapshot for another token is ignored, while a missing or malformed one fails the round.
void IsolatedMediationRewardedVideo::Apply(const std::optional<IsolatedAdState>& state, double now) {
    if (!state) {
        Fail(IsolatedAdError::ProtocolError, "protocol_error");
        return;
    }
    if (state->token != _token) {
        return;
    }
    const auto flags = state->flags;
    // These flags are accepted only with a child process id; a snapshot that has one of them and
    // id 0 is a protocol error.
    const bool needsChild = (flags & (F::Prepared | F::Loaded | F::Closed | F::Verified)) != 0;
    if (flags < 0 || flags > KnownFlags || state->error < 0 ||
        state->error > static_cast<std::int32_t>(IsolatedAdError::ChildRecycleDeferred) || state->childPid < 0 ||
        (state->childPid == 0 && needsChild)) {
        Fail(IsolatedAdError::ProtocolError, "protocol_error");
        return;
    }
    _last = state;
    // Flags accumulate over the round, so each stage is reported once and a flag missing from a
    // later snapshot still counts. With 3 seen and 7 read, only 4 is fresh.
    const auto fresh = flags & ~_seen;
    _seen |= flags;
    const auto error = state->error;
    const auto native = state->nativeCode;
    if (fresh & F::Prepared) {
        _prepared = now;
        ObserveStage("initialized");
    }
    if (fresh & F::Loaded) ObserveStage("loaded");
    if (fresh & F::Shown) ObserveStage("show_accepted");
    if (fresh & F::Rejected) ObserveStage("reward_rejected", error, native);
    if ((fresh & F::Verified) && !(_seen & F::Rejected)) ObserveStage("reward_verified", error, native);
    // The game gets its drawing rate and audio back as soon as the advert closes, even if the
    // outcome is still open.
    if (fresh & F::Closed) {
        _closed = true;
        ReleaseHolds();
        ObserveStage("closed");
    }

    auto outcome = static_cast<IsolatedAdError>(error);
    // A failed flag without an error code must not pass as success.
    if (outcome == IsolatedAdError::None && (_seen & F::Failed)) {
        outcome = IsolatedAdError::ProtocolError;
    }
    const bool terminal = (_seen & F::Terminal) != 0;
    if (outcome == IsolatedAdError::None) {
        if (terminal && (_seen & F::DetachedPending)) {
            FinishDetached();
        } else if ((_seen & (F::Closed | F::Verified | F::Rejected | F::Terminal)) == (F::Closed | F::Verified | F::Terminal)) {
            Finish(true, "");
        } else if (terminal) {
            const bool rejected = (_seen & F::Rejected) != 0;
            Fail(rejected ? IsolatedAdError::RewardRejected : IsolatedAdError::ReceiptMissing,
                 "closed_without_verification", native);
        }
        return;
    }
    if (terminal) {
        Fail(outcome, "isolated_failed", native);
    } else if (_pendingFailure == IsolatedAdError::None) {
        // Only the first error is kept, and repeats do not restart the 5 s wait. The holds are
        // released now, as the game need not wait for the request to retire.
        _pendingFailure = outcome;
        _failureTime = now;
        ReleaseHolds();
        ObserveStage("retiring_failed", static_cast<std::int32_t>(outcome), native);
    }
}

// Does nothing once the round has ended. The stage is reported before Finish, which drops the
// round's observers.
void IsolatedMediationRewardedVideo::Fail(IsolatedAdError error, const std::string& stage, std::int32_t nativeCode) {
    if (!Busy()) {
        return;
    }
    _failureStage = stage;
    // Gives RoundCompleted the reason when the last snapshot had none; an error already reported
    // there is kept.
    if (_last && _last->error == 0) {
        _last->error = static_cast<std::int32_t>(error);
    }
    ObserveStage(stage, static_cast<std::int32_t>(error), nativeCode);
    const auto key = FailureFeedbackKey(error, _last ? _last->failReason : std::nullopt, stage == "prepare_failed",
                                        (_seen & F::DetachedPending) != 0);
    Finish(false, AdFeedbackText::Get(key));
}

// The callback is moved out first and called last: by then Busy is false and the holds and token
// are released, so it can call Show for the next round. Observers are cleared only after the
// releases, so that they still hear of a failed cancel.
void IsolatedMediationRewardedVideo::Finish(bool verified, const std::string& message) {
    if (!verified) {
        ReportPrepareGap(_failureStage);
    }
    auto finished = std::exchange(_finished, nullptr);
    ++_generation;
    ReleaseHolds();
    ReleaseNative(!verified);
    _observeAttempt = nullptr;
    _diagnostic = nullptr;
    Completed(verified);
    if (finished) finished(verified, message);
}

// Ends the round for the player without Cancel or Release.
void IsolatedMediationRewardedVideo::FinishDetached() {
    auto finished = std::exchange(_finished, nullptr);
    ++_generation;
    if (_last) {
        _last->flags |= F::DetachedPending;
    }
    _token = 0;  // the request goes on in the advert process
    ReleaseHolds();
    ObserveStage("detached_pending");
    _observeAttempt = nullptr;
    _diagnostic = nullptr;
    Completed(false);
    if (finished) finished(false, AdFeedbackText::Get(AdFeedbackText::LatePending));
}

void IsolatedMediationRewardedVideo::Completed(bool verified) {
    if (_options.RoundCompleted) {
        Quietly([&] { _options.RoundCompleted(_last, verified); });
    }
}

// May run more than once per round, for instance on close and again in Finish: each hold is moved
// out or unmarked before its release. Each release catches its own errors, so a failing lease does
// not keep the audio paused.
void IsolatedMediationRewardedVideo::ReleaseHolds() {
    _waiting = false;
    if (auto lease = std::move(_lease)) {
        try {
            lease->Dispose();
        } catch (...) {
            ObserveStage("rendering_release_failed");
        }
    }
    if (auto continuity = std::move(_continuity)) {
        try {
            continuity->Dispose();
        } catch (...) {
            ObserveStage("continuity_release_failed");
        }
    }
    if (_audioHeld) {
        _audioHeld = false;
        if (_options.WriteAudioPause) Quietly([&] { _options.WriteAudioPause(_audioPrevious); });
    }
}

void IsolatedMediationRewardedVideo::ReleaseNative(bool cancel) {
    // Zeroed before the calls, so the token is released once. A failed cancel does not prevent the
    // release.
    const auto token = std::exchange(_token, 0);
    if (token <= 0) {
        return;
    }
    if (cancel) {
        try {
            _options.ProcessApi->Cancel(token);
        } catch (...) {
            ObserveStage("cancel_failed");
        }
    }
    try {
        _options.ProcessApi->Release(token);
    } catch (...) {
        ObserveStage("release_failed");
    }
}

// Reports at most once per round, and only if no native request was created.
void IsolatedMediationRewardedVideo::ReportPrepareGap(const std::string& reason) {
    if (_gapReported || _nativeCreated) {
        return;
    }
    _gapReported = true;
    if (!_options.GapObserved) {
        return;
    }
    // Whole milliseconds, rounded down and not below zero: 1.2345 s becomes 1234.
    const auto ms = static_cast<std::int64_t>(std::max(0.0, std::floor((Now() - _started) * 1000.0)));
    const Shared::AdGapEvent gap{Shared::AdGapTelemetryFields::PrepareMissing, "finished", "none", "not_applicable", reason,
                                 1, reason == "prepare_failed" ? 1 : 0, ms, ms, true};
    try {
        _options.GapObserved(gap);
    } catch (...) {
        ObserveStage("gap_telemetry_failed");
    }
}

void IsolatedMediationRewardedVideo::ObserveStage(const std::string& stage, std::int32_t error, std::int32_t nativeCode) {
    std::string detail;
    // Reward stages carry the bare native code, even 0. Other stages get a detail only if a code
    // is non-zero: error 3 with native 0 gives "e3.n0".
    if (stage == "reward_verified" || stage == "reward_rejected") {
        detail = std::to_string(nativeCode);
    } else if (error != 0 || nativeCode != 0) {
        detail = "e" + std::to_string(error) + ".n" + std::to_string(nativeCode);
    }
    if (_options.Observe) Quietly([&] { _options.Observe(stage); });
    if (_observeAttempt) Quietly([&] { _observeAttempt(stage); });
    if (_diagnostic) Quietly([&] { _diagnostic(stage, detail); });
}

void IsolatedMediationRewardedVideo::Dispose() {
    if (_disposed) {
        return;
    }
    // Must come before the callback is cleared, as Busy depends on it.
    if (Busy()) {
        ReportPrepareGap("disposed_before_start");
    }
    _disposed = true;
    _finished = nullptr;
    // Lets a Tick that is still on the stack see that its round is gone.
    ++_generation;
    ReleaseHolds();
    if (_token > 0) {
        try {
            _options.ProcessApi->Detach(_token);
        } catch (...) {
            ObserveStage("detach_failed");
        }
    }
    _token = 0;
    _observeAttempt = nullptr;
    _diagnostic = nullptr;
    _options.ProcessApi.reset();
}

}  // namespace Quorvane::Pellowick::Features::RewardedAds::Integration
