/*
 * Manages two things for the length of an advert: a continuity token, begun and ended through
 * callbacks, and a longer rendering interval that is put back afterwards. Each object goes from
 * Begin to Dispose once and cannot be begun again after disposal. Destructors dispose as a
 * fallback and swallow errors, so a caller that wants to see a failure must call Dispose itself.
 */
#include "features/rewarded_ads/integration/rewarded_ad_continuity.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "core/foundation/errors.hpp"

namespace Quorvane::Pellowick::Features::RewardedAds::Integration {

RewardedAdContinuity::RewardedAdContinuity(std::function<std::int32_t()> begin,
                                           std::function<std::int32_t(std::int32_t)> state,
                                           std::function<void(std::int32_t)> end, std::function<void()> release)
    : _begin(std::move(begin)), _state(std::move(state)), _end(std::move(end)), _release(std::move(release)) {}

RewardedAdContinuity::~RewardedAdContinuity() {
    try {
        Dispose();
    } catch (...) {  // a destructor never throws; Dispose is the place to see the error
    }
}

// Token 0 means not begun. If the callback returns 0 or throws, the token stays 0 and Begin may be
// tried again.
bool RewardedAdContinuity::Begin() {
    if (_disposed || _token != 0) {
        return false;
    }
    _token = _begin();
    return _token != 0;
}

// Reads as 2, lost, before Begin and after Dispose, without calling the state callback.
std::int32_t RewardedAdContinuity::State() {
    return _disposed || _token == 0 ? 2 : _state(_token);
}

void RewardedAdContinuity::Dispose() {
    if (_disposed) {
        return;
    }
    // The flag, token and release callback are all settled before outside code runs, so a nested
    // or repeated Dispose cannot end the token twice.
    _disposed = true;
    const auto token = std::exchange(_token, 0);
    auto release = std::exchange(_release, nullptr);
    try {
        if (token != 0 && _end) {
            _end(token);
        }
    } catch (...) {
        // Release must run even when ending the token fails; the original error is then passed on.
        if (release) release();
        throw;
    }
    if (release) release();
}

// The callbacks hold the player by reference, so the player must outlive the returned object.
std::unique_ptr<RewardedAdContinuity> RewardedAdContinuity::Create(IAdContinuityPlayer& player, bool hasMultiplayerRoom) {
    return std::make_unique<RewardedAdContinuity>([&player, hasMultiplayerRoom] { return player.BeginAd(hasMultiplayerRoom); },
                                                  [&player](std::int32_t token) { return player.AdState(token); },
                                                  [&player](std::int32_t token) { player.EndAd(token); });
}

std::unique_ptr<RewardedAdContinuity> RewardedAdContinuity::CreateSinglePlayer(
    const std::function<void(const std::string&)>& log) {
    if (log) {
        log("[AdContinuity] single-player-normal-lifecycle");
    }
    // The token must be nonzero, or Begin would report failure and State would read as lost. State
    // 1 means ready at once, as there is no player to wait for.
    return std::make_unique<RewardedAdContinuity>([] { return 1; }, [](std::int32_t) { return 1; },
                                                  [](std::int32_t) {});
}

void RewardedAdContinuity::PrepareGameInput(IAdContinuityPlayer& player, const std::function<void(const std::string&)>& warn) {
    try {
        player.PrepareGameInput();
    } catch (const std::exception&) {
        if (warn) warn("[AdContinuity] game-input-warmup unavailable");
    }
}

bool RewardedAdContinuity::ConsumeRoomTimeout(IAdContinuityPlayer& player) noexcept {
    // The function is noexcept, so an escaping exception would end the program. A failed query
    // reads as no timeout.
    try {
        return player.ConsumeRoomTimeout();
    } catch (...) {
        return false;
    }
}

RewardedAdRenderingLease::RewardedAdRenderingLease(std::function<std::int32_t()> readInterval,
                                                   std::function<void(std::int32_t)> writeInterval,
                                                   std::function<std::int32_t()> readTargetFrameRate,
                                                   std::function<double()> readRefreshRate)
    : _read(std::move(readInterval)), _write(std::move(writeInterval)), _target(std::move(readTargetFrameRate)),
      _refresh(std::move(readRefreshRate)) {
    // The members are checked because the parameters have already been moved from.
    if (!_read) throw Foundation::ArgumentNullError("readInterval");
    if (!_write) throw Foundation::ArgumentNullError("writeInterval");
    if (!_target) throw Foundation::ArgumentNullError("readTargetFrameRate");
    if (!_refresh) throw Foundation::ArgumentNullError("readRefreshRate");
}

RewardedAdRenderingLease::~RewardedAdRenderingLease() {
    try {
        Dispose();
    } catch (...) {
    }
}

// Aims for about ten frames a second and never goes below the current interval. At 120 Hz with a
// target of 30, k is 4, the effective rate is 30 and the interval is 3. At 90 Hz with a target of
// 60, k is 2, the rate is 45 and 4.5 rounds up to 5. An unusable refresh rate counts as 60, a
// target below 1 as 30.
std::int32_t RewardedAdRenderingLease::CalculateAndroidInterval(std::int32_t current, std::int32_t targetFrameRate,
                                                                double refreshRate) {
    const double r = std::isfinite(refreshRate) && refreshRate > 0.0 ? refreshRate : 60.0;
    const double t = targetFrameRate < 1 ? 30.0 : static_cast<double>(targetFrameRate);
    const double k = std::max(1.0, std::ceil(r / t));
    const double interval = std::min(std::ceil((r / k) / 10.0), static_cast<double>(std::numeric_limits<std::int32_t>::max()));
    return std::max(std::max(1, current), static_cast<std::int32_t>(interval));
}

void RewardedAdRenderingLease::Begin() {
    if (_begun || _disposed) {
        return;
    }
    _begun = true;
    _previous = _read();
    _applied = CalculateAndroidInterval(_previous, _target(), _refresh());
    // An interval that is already long enough is neither written nor owned, so Dispose leaves it
    // alone. A previous value of 0 counts as 1 here, so an applied 1 does not replace it.
    if (_applied <= std::max(1, _previous)) {
        return;
    }
    _ownsInterval = true;
    try {
        _write(_applied);
    } catch (...) {
        _ownsInterval = false;  // nothing was changed
        Dispose();
        throw;
    }
}

void RewardedAdRenderingLease::Dispose() {
    if (_disposed) {
        return;
    }
    _disposed = true;
    if (_ownsInterval) {
        _ownsInterval = false;
        // Restores only if the value is still the one written. With previous 1 and applied 3, a 2
        // set by other code in the meantime is kept.
        if (_read() == _applied) {
            _write(_previous);
        }
    }
}

}  // namespace Quorvane::Pellowick::Features::RewardedAds::Integration
