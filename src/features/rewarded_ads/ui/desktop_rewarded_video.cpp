/*
 * Connects the engine's graphics, audio and device services to a rewarded-video driver, and
 * imitates a render interval by lowering the target frame rate. The shorter factory overload
 * forwards to the longer one, with the sandbox serving as both advert process and continuity
 * player. The callbacks of each rendering lease share one GraphicsFrameInterval, so the saved and
 * written rates carry over between leases.
 */
#include "features/rewarded_ads/ui/desktop_rewarded_video.hpp"

#include <algorithm>
#include <cmath>

namespace Quorvane::Pellowick::Features::RewardedAds::UI {

std::int32_t GraphicsFrameInterval::Read() const noexcept {
    // A target that differs from the last one written means the interval no longer holds, and
    // Write then takes that target as the new one to save.
    return _interval > 1 && _graphics.TargetFrameRate() == _written ? _interval : 1;
}

void GraphicsFrameInterval::Write(std::int32_t interval) {
    if (interval <= 1) {
        // The saved rate goes back only while the written one is still in force; a target set
        // elsewhere in the meantime is kept.
        if (Read() > 1) {
            _graphics.SetTargetFrameRate(_saved);
        }
        _interval = 1;
        return;
    }
    // Going straight from one interval to another keeps the first saved rate, not the lowered one.
    if (Read() == 1) {
        _saved = _graphics.TargetFrameRate();
    }
    // The frames the game runs a second with the saved target, then one in `interval` of them.
    const double refresh = std::isfinite(_refreshRate) && _refreshRate > 0.0 ? _refreshRate : 60.0;
    const double target = _saved < 1 ? 30.0 : static_cast<double>(_saved);
    // A refresh of 60 with a target of 45 gives 60 / ceil(1.33) = 30 frames a second; interval 4
    // then writes ceil(7.5) = 8.
    const double gameRate = refresh / std::max(1.0, std::ceil(refresh / target));
    _written = std::max(1, static_cast<std::int32_t>(std::ceil(gameRate / interval)));
    _graphics.SetTargetFrameRate(_written);
    _interval = interval;
}

std::unique_ptr<Integration::IsolatedMediationRewardedVideo> RewardedVideoFactory::CreateDesktop(
    Engine::EngineInstance& engine, std::shared_ptr<Integration::AdSandboxClient> sandbox,
    Integration::RewardedVideoOptions options, double refreshRate) {
    // Taken before the call, because the same call moves `sandbox` away and arguments have no
    // fixed order of evaluation.
    auto* player = sandbox.get();
    return CreateDesktop(engine, std::move(sandbox), player, std::move(options), refreshRate);
}

std::unique_ptr<Integration::IsolatedMediationRewardedVideo> RewardedVideoFactory::CreateDesktop(
    Engine::EngineInstance& engine, std::shared_ptr<Integration::IIsolatedAdProcessApi> process,
    Integration::IAdContinuityPlayer* roomContinuity, Integration::RewardedVideoOptions options, double refreshRate) {
    auto* graphics = &engine.Graphics();
    auto* audio = &engine.Audio();
    auto* device = &engine.Device();
    auto interval = std::make_shared<GraphicsFrameInterval>(*graphics, refreshRate);
    if (options.HasMultiplayerRoom && roomContinuity) {
        options.ContinuityFactory = [roomContinuity] { return Integration::RewardedAdContinuity::Create(*roomContinuity, true); };
    }
    options.RenderingLeaseFactory = [interval, graphics] {
        return std::make_unique<Integration::RewardedAdRenderingLease>(
            [interval] { return interval->Read(); }, [interval](std::int32_t n) { interval->Write(n); },
            [graphics] { return graphics->TargetFrameRate(); }, [interval] { return interval->RefreshRate(); });
    };
    options.ReadAudioPause = [audio] { return audio->GlobalPause(); };
    options.WriteAudioPause = [audio](bool paused) { audio->SetGlobalPause(paused); };
    options.InternetReachable = [device] {
        return device->InternetReachability() != Engine::InternetReachability::NotReachable;
    };
    options.ProcessApi = std::move(process);
    return std::make_unique<Integration::IsolatedMediationRewardedVideo>(std::move(options));
}

}  // namespace Quorvane::Pellowick::Features::RewardedAds::UI
