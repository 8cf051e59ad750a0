#pragma once

// The game's rewarded-video driver. One advert round at a time runs through the advert process as a polling
// state machine driven by Tick from the main loop: continuity first, then (in a room) the render-rate lease,
// the audio pause and the native request, polled ten times a second until it is verified, failed with a player
// text, or detached (a late reward is then claimed through the receipts). Main thread only; the generation
// number, not a lock, keeps outcomes of an older round out.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "features/rewarded_ads/integration/isolated_ad_process_api.hpp"
#include "features/rewarded_ads/integration/rewarded_ad_continuity.hpp"
#include "features/rewarded_ads/shared/ad_gap_telemetry.hpp"

namespace Quorvane::Pellowick::Features::RewardedAds::Integration {

class IRewardedVideo {
public:
    using Finished = std::function<void(bool verified, const std::string& message)>;
    using ObserveAttempt = std::function<void(const std::string& stage)>;
    using Diagnostic = std::function<void(const std::string& stage, const std::string& detail)>;

    virtual ~IRewardedVideo() = default;
    // A round is running: its `finished` call is still due.
    virtual bool Busy() const = 0;
    // Busy, a native request exists and the advert has not closed: it covers the screen.
    virtual bool IsPresenting() const = 0;
    // Empty when an advert may be requested, else the player text saying why not.
    virtual std::string UnavailableReason() const = 0;
    // False with nothing started when disposed, busy or unavailable; otherwise exactly one `finished` call follows
    // (message empty on success). ArgumentNullError "finished".
    virtual bool Show(const Shared::RewardedAdTicket& ticket, Finished finished, ObserveAttempt observeAttempt = {},
                      Diagnostic diagnostic = {}) = 0;
    virtual void Tick() = 0;
};

// The ids the advert network registered for the game, which the settings must match.
struct MediationRegistration {
    std::int64_t ExpectedMediaId = 0;
    std::int64_t ProductionSpaceId = 0;
    std::int64_t ReservedSpaceId = 0;
};

struct RewardedVideoOptions {
    std::optional<MediationSettings> Settings;
    MediationRegistration Registration;
    std::function<void(const std::string&)> Observe;
    std::function<double()> MonotonicSeconds;  // null: a clock started at construction
    bool HasMultiplayerRoom = false;           // also the keep-game-running switch (only then a lease is taken)
    std::shared_ptr<IIsolatedAdProcessApi> ProcessApi;  // required
    std::function<std::unique_ptr<RewardedAdContinuity>()> ContinuityFactory;  // null: single player
    std::function<std::unique_ptr<RewardedAdRenderingLease>()> RenderingLeaseFactory;
    std::function<bool()> ReadAudioPause;
    std::function<void(bool)> WriteAudioPause;
    std::function<std::optional<std::string>()> Availability;  // null: internet and settings checks
    std::function<bool()> InternetReachable;                   // null: reachable
    std::function<void(const std::optional<IsolatedAdState>&, bool verified)> RoundCompleted;
    std::function<void(const Shared::AdGapEvent&)> GapObserved;
    std::function<std::optional<std::string>(const Shared::RewardedAdTicket&)> ReceiptContext;
};

class IsolatedMediationRewardedVideo final : public IRewardedVideo {
public:
    static constexpr double PollInterval = 0.1;
    static constexpr double PrepareTimeout = 10.0;
    static constexpr double InitializationTimeout = 60.0;
    static constexpr double LoadTimeout = 30.0;
    static constexpr double TotalTimeout = 300.0;
    static constexpr double RetirementWait = 5.0;
    static constexpr std::int32_t KnownFlags = 1023;

    // ArgumentNullError "processApi".
    explicit IsolatedMediationRewardedVideo(RewardedVideoOptions options);
    ~IsolatedMediationRewardedVideo() override;
    IsolatedMediationRewardedVideo(const IsolatedMediationRewardedVideo&) = delete;
    IsolatedMediationRewardedVideo& operator=(const IsolatedMediationRewardedVideo&) = delete;

    bool Busy() const override { return static_cast<bool>(_finished); }
    bool IsPresenting() const override { return Busy() && _token > 0 && !_closed; }
    std::string UnavailableReason() const override;
    bool Show(const Shared::RewardedAdTicket& ticket, Finished finished, ObserveAttempt observeAttempt = {},
              Diagnostic diagnostic = {}) override;
    void Tick() override;
    // Drops a running round without its `finished` call; a native request goes on detached.
    void Dispose();

    // The native token of the running request, 0 when none (the overlay reads its frames by it).
    std::int32_t NativeToken() const noexcept { return _token; }

private:
    double Now() const;
    void Advance(double now);
    void ReadAndApply(double now);
    void Apply(const std::optional<IsolatedAdState>& state, double now);
    void Fail(Shared::IsolatedAdError error, const std::string& stage, std::int32_t nativeCode = 0);
    void Finish(bool verified, const std::string& message);
    void FinishDetached();
    void ReleaseHolds();
    void ReleaseNative(bool cancel);
    void ReportPrepareGap(const std::string& reason);
    void ObserveStage(const std::string& stage, std::int32_t error = 0, std::int32_t nativeCode = 0);
    void Completed(bool verified);

    RewardedVideoOptions _options;
    double _clockOrigin = 0.0;
    bool _disposed = false;

    Finished _finished;
    ObserveAttempt _observeAttempt;
    Diagnostic _diagnostic;
    std::unique_ptr<RewardedAdContinuity> _continuity;
    std::unique_ptr<RewardedAdRenderingLease> _lease;
    std::int32_t _token = 0;
    std::uint64_t _generation = 0;
    std::int32_t _seen = 0;
    std::optional<IsolatedAdState> _last;
    double _started = 0.0, _nativeStarted = 0.0, _prepared = -1.0, _nextPoll = 0.0, _failureTime = 0.0;
    std::string _failureStage = "none";
    Shared::IsolatedAdError _pendingFailure = Shared::IsolatedAdError::None;
    bool _waiting = false, _audioHeld = false, _audioPrevious = false, _closed = false, _nativeCreated = false,
         _gapReported = false;
};

}  // namespace Quorvane::Pellowick::Features::RewardedAds::Integration
