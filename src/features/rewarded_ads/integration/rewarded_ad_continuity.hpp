#pragma once

// Keeping the game alive while an advert covers it: the continuity player's calls (begin, state, end), the
// handle a round holds on them, and the render-rate lease that lowers drawing while a room keeps simulating.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace Quorvane::Pellowick::Features::RewardedAds::Integration {

// The platform's continuity player: keeps the game's activity, input and room alive during an advert.
class IAdContinuityPlayer {
public:
    virtual ~IAdContinuityPlayer() = default;
    // A continuity token, 0 when refused.
    virtual std::int32_t BeginAd(bool hasMultiplayerRoom) = 0;
    // 0 preparing, 1 ready, 2 or more (or negative) lost.
    virtual std::int32_t AdState(std::int32_t token) = 0;
    virtual void EndAd(std::int32_t token) = 0;
    virtual void PrepareGameInput() = 0;
    // True once after the game stayed away from its room too long during an advert.
    virtual bool ConsumeRoomTimeout() = 0;
};

class RewardedAdContinuity {
public:
    RewardedAdContinuity(std::function<std::int32_t()> begin, std::function<std::int32_t(std::int32_t)> state,
                         std::function<void(std::int32_t)> end, std::function<void()> release = {});
    ~RewardedAdContinuity();
    RewardedAdContinuity(const RewardedAdContinuity&) = delete;
    RewardedAdContinuity& operator=(const RewardedAdContinuity&) = delete;

    bool Begin();
    std::int32_t State();
    void Dispose();

    // Over a platform continuity player, which must outlive the handle.
    static std::unique_ptr<RewardedAdContinuity> Create(IAdContinuityPlayer& player, bool hasMultiplayerRoom);
    // Ready at once; writes "[AdContinuity] single-player-normal-lifecycle" to `log`.
    static std::unique_ptr<RewardedAdContinuity> CreateSinglePlayer(const std::function<void(const std::string&)>& log = {});
    // The player's warm-up when the coupon panel opens; a failure is logged as a warning and swallowed.
    static void PrepareGameInput(IAdContinuityPlayer& player, const std::function<void(const std::string&)>& warn = {});
    // Any failure reads as false.
    static bool ConsumeRoomTimeout(IAdContinuityPlayer& player) noexcept;

private:
    std::function<std::int32_t()> _begin;
    std::function<std::int32_t(std::int32_t)> _state;
    std::function<void(std::int32_t)> _end;
    std::function<void()> _release;
    std::int32_t _token = 0;
    bool _disposed = false;
};

class RewardedAdRenderingLease {
public:
    // ArgumentNullError "readInterval", "writeInterval", "readTargetFrameRate" or "readRefreshRate".
    RewardedAdRenderingLease(std::function<std::int32_t()> readInterval, std::function<void(std::int32_t)> writeInterval,
                             std::function<std::int32_t()> readTargetFrameRate, std::function<double()> readRefreshRate);
    ~RewardedAdRenderingLease();
    RewardedAdRenderingLease(const RewardedAdRenderingLease&) = delete;
    RewardedAdRenderingLease& operator=(const RewardedAdRenderingLease&) = delete;

    // Raises the interval so that at most 10 frames a second are drawn; a failed write disposes and rethrows.
    void Begin();
    // Restores the previous interval unless someone else changed it meanwhile.
    void Dispose();

    // Render one frame in this many: at least `current`, and the display rate over it at most 10 a second.
    static std::int32_t CalculateAndroidInterval(std::int32_t current, std::int32_t targetFrameRate, double refreshRate);

private:
    std::function<std::int32_t()> _read;
    std::function<void(std::int32_t)> _write;
    std::function<std::int32_t()> _target;
    std::function<double()> _refresh;
    bool _begun = false, _disposed = false, _ownsInterval = false;
    std::int32_t _previous = 0, _applied = 0;
};

}  // namespace Quorvane::Pellowick::Features::RewardedAds::Integration
