#pragma once

// The rewarded-video driver as the desktop game builds it: the ad sandbox as advert process (and, in a room, as
// continuity player), the engine's global audio pause, its internet check, and a render-rate lease over the
// target frame rate.

#include <cstdint>
#include <memory>

#include "engine/core/engine_instance.hpp"
#include "features/rewarded_ads/integration/ad_sandbox_client.hpp"
#include "features/rewarded_ads/integration/rewarded_video.hpp"

namespace Quorvane::Pellowick::Features::RewardedAds::UI {

// The engine draws every frame it runs; drawing one frame in N is carried out as a target frame rate of the
// game's frame rate over N (the loop itself slows down). Reads 1 once someone else changed the target.
class GraphicsFrameInterval {
public:
    GraphicsFrameInterval(Engine::GraphicsSettings& graphics, double refreshRate)
        : _graphics(graphics), _refreshRate(refreshRate) {}
    std::int32_t Read() const noexcept;
    void Write(std::int32_t interval);
    double RefreshRate() const noexcept { return _refreshRate; }

private:
    Engine::GraphicsSettings& _graphics;
    double _refreshRate;
    std::int32_t _interval = 1;
    std::int32_t _saved = -1;
    std::int32_t _written = 0;
};

struct RewardedVideoFactory {
    // Fills in the process API, continuity, lease, audio and internet check of `options` (the settings, ids
    // and callbacks are the caller's). The engine and the sandbox must outlive the driver.
    static std::unique_ptr<Integration::IsolatedMediationRewardedVideo> CreateDesktop(
        Engine::EngineInstance& engine, std::shared_ptr<Integration::AdSandboxClient> sandbox,
        Integration::RewardedVideoOptions options, double refreshRate = 60.0);
    // The same over any advert process; `roomContinuity` (may be null: the options' factory) serves rooms.
    static std::unique_ptr<Integration::IsolatedMediationRewardedVideo> CreateDesktop(
        Engine::EngineInstance& engine, std::shared_ptr<Integration::IIsolatedAdProcessApi> process,
        Integration::IAdContinuityPlayer* roomContinuity, Integration::RewardedVideoOptions options,
        double refreshRate = 60.0);
};

}  // namespace Quorvane::Pellowick::Features::RewardedAds::UI
