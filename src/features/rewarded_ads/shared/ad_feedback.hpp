#pragma once

// What the player is told about adverts: the fixed feedback texts, the one-message queue that shows them when the
// game can, the notice that the room's host is watching an advert (ephemeral state 1260), and a frame sampler
// used while an advert runs.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace Quorvane::Pellowick::Features::RewardedAds::Shared {

struct AdFeedbackText {
    static constexpr const char* RewardRecovered = "ad.reward.recovered";
    static constexpr const char* LatePending = "ad.reward.late_pending";
    static constexpr const char* PreviousAdPending = "ad.error.previous_pending";
    static constexpr const char* GuestRecovery = "ad.reward.guest_recovery";
    static constexpr const char* RecoveryPending = "ad.reward.recovery_pending";
    static constexpr const char* HostBefore = "ad.room.host_before";
    static constexpr const char* HostWatching = "ad.room.host_watching";
    static constexpr const char* HostUnstable = "ad.room.host_unstable";
    static constexpr const char* AwayTooLong = "ad.room.away_too_long";
    static constexpr const char* SessionChanged = "ad.result.session_changed";
    static constexpr const char* Interrupted = "ad.error.interrupted";
    static constexpr const char* Recovering = "ad.error.recovering";
    static constexpr const char* RecycleDeferred = "ad.error.recycle_deferred";
    static constexpr const char* Gated = "ad.error.gated";
    static constexpr const char* Unavailable = "ad.error.unavailable";
    static constexpr const char* TimedOut = "ad.error.timeout";
    static constexpr const char* RewardRejected = "ad.error.reward_rejected";
    static constexpr const char* ReceiptMissing = "ad.error.receipt_missing";

    // The Chinese text of a key; empty for an unknown key.
    static std::string Get(std::string_view key);
};

class AdFeedbackQueue {
public:
    // Replaces a message not yet shown; ignored when empty or after Dispose.
    void Enqueue(std::string message);
    void Present(bool canPresent, const std::function<void(const std::string&)>& show);
    void Dispose();
    const std::optional<std::string>& Pending() const noexcept { return _pending; }

private:
    std::optional<std::string> _pending;
    bool _disposed = false;
};

class AdRoomNoticeState {
public:
    static constexpr std::uint16_t StateType = 1260;
    static constexpr std::uint16_t Schema = 1;
    static constexpr double UnstableAfterSeconds = 5.0;
    static constexpr const char* WatchingPayload = "1";
    static constexpr const char* IdlePayload = "0";

    bool Observe(const std::string& authorityId, std::uint32_t epoch, const std::string& entityId, std::uint16_t schema,
                 std::uint64_t sequence, std::string_view payload);
    bool Watching() const noexcept { return _watching; }
    std::string DisplayKey(double secondsSinceHeard) const;
    void Reset();
    static bool IsCurrentResult(bool personalSessionClosed, std::string_view captured, std::string_view current);

private:
    std::uint64_t _sequence = 0;
    std::string _authority;
    std::uint32_t _epoch = 0;
    bool _watching = false;
};

class AdRoomDiagnosticSampler {
public:
    // Counts a frame; at least a second after the last sample, reports the frames and seconds since then.
    bool Tick(double nowSeconds, std::int32_t& frames, double& intervalSeconds);

private:
    double _sampleAt = -1.0;
    std::int32_t _frames = 0;
};

}  // namespace Quorvane::Pellowick::Features::RewardedAds::Shared
