#pragma once

// The advert over the game on the desktop: while the driver presents, the frames of the advert process's video
// (its picture colour, a countdown and a progress bar) cover the screen; otherwise the overlay is hidden.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "engine/core/object_ref.hpp"
#include "engine/ui/image.hpp"
#include "engine/ui/text_label.hpp"
#include "features/rewarded_ads/integration/ad_sandbox_protocol.hpp"
#include "features/rewarded_ads/integration/rewarded_video.hpp"
#include "presentation/ui/ui_view.hpp"
#include "presentation/ui/ui_view_catalog.hpp"

namespace Quorvane::Pellowick::Features::RewardedAds::UI {

struct AdVideoOverlayParts {
    Engine::Image* Backdrop = nullptr;
    Engine::Image* Picture = nullptr;
    Engine::TextLabel* Countdown = nullptr;
    Engine::Image* Fill = nullptr;
};

class AdVideoOverlayView final : public Ui::UiView {
public:
    // "广告剩余 N 秒", N the whole seconds left (rounded up).
    static std::string CountdownText(const Integration::AdVideoFrame& frame);

    void SetParts(AdVideoOverlayParts parts) { _parts = parts; }
    const AdVideoOverlayParts& Parts() const noexcept { return _parts; }
    // Shows the frame; none hides the overlay.
    void Present(const std::optional<Integration::AdVideoFrame>& frame);

private:
    AdVideoOverlayParts _parts;
};

// A full-screen overlay on the toast layer, above every panel.
std::shared_ptr<const Pellowick::Ui::UiViewTemplate> AdVideoOverlayTemplate();

// Feeds the overlay from the driver each frame. The view, driver and source must outlive it.
class AdVideoOverlay {
public:
    AdVideoOverlay(AdVideoOverlayView& view, const Integration::IsolatedMediationRewardedVideo& video,
                   Integration::IAdVideoFrameSource& frames)
        : _view(view), _video(video), _frames(frames) {}
    void Update();

private:
    AdVideoOverlayView& _view;
    const Integration::IsolatedMediationRewardedVideo& _video;
    Integration::IAdVideoFrameSource& _frames;
};

// A rewarded video whose advert covers `root` while it presents: the driver's calls pass through, and each Tick
// feeds the overlay after the driver's (the overlay goes with this object). With a null or uninitialised root, or
// one without AdVideoOverlayTemplate, it only drives. The root must outlive it. ArgumentNullError "video".
class OverlaidRewardedVideo final : public Integration::IRewardedVideo {
public:
    OverlaidRewardedVideo(std::unique_ptr<Integration::IsolatedMediationRewardedVideo> video,
                          std::shared_ptr<Integration::IAdVideoFrameSource> frames, Pellowick::Ui::InGameUiRoot* root);
    ~OverlaidRewardedVideo() override;
    OverlaidRewardedVideo(const OverlaidRewardedVideo&) = delete;
    OverlaidRewardedVideo& operator=(const OverlaidRewardedVideo&) = delete;

    bool Busy() const override { return _video->Busy(); }
    bool IsPresenting() const override { return _video->IsPresenting(); }
    std::string UnavailableReason() const override { return _video->UnavailableReason(); }
    bool Show(const Shared::RewardedAdTicket& ticket, Finished finished, ObserveAttempt observeAttempt = {},
              Diagnostic diagnostic = {}) override;
    void Tick() override;
    // The overlay's view, null when it draws nothing.
    AdVideoOverlayView* View() const { return _view.Get(); }

private:
    std::unique_ptr<Integration::IsolatedMediationRewardedVideo> _video;
    std::shared_ptr<Integration::IAdVideoFrameSource> _frames;
    Engine::ObjectRef<AdVideoOverlayView> _view;
    std::unique_ptr<AdVideoOverlay> _overlay;
};

}  // namespace Quorvane::Pellowick::Features::RewardedAds::UI
