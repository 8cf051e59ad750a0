/*
 * Draws an advert's frames over the game and ties that drawing to a video driver's ticks. On each
 * tick the driver advances first, then the overlay reads a frame if the driver is presenting, and
 * the view either opens and shows it or closes when there is none. The wrapper still drives the
 * video when no view can be had, so drawing is optional and playing is not. The overlay holds
 * plain references, which fixes the order of teardown.
 */
#include "features/rewarded_ads/ui/ad_video_overlay.hpp"

#include <algorithm>
#include <utility>

#include "core/foundation/errors.hpp"
#include "engine/core/scene_object.hpp"
#include "engine/ui/rect_transform.hpp"
#include "engine/ui/ui_build.hpp"
#include "presentation/ui/in_game_ui_root.hpp"
#include "presentation/ui/ui_scene_builders.hpp"

namespace Quorvane::Pellowick::Features::RewardedAds::UI {

namespace {

using Engine::Vec2;
using Engine::Vec4;

// Shared by the track and the fill arithmetic, so a full bar always matches its track.
constexpr float BarWidth = 640.0f;

}  // namespace

// Adding 999 before dividing rounds up: 1800 ms left gives 2799 / 1000 = 2, and 1 ms left still
// gives 1. Time past the end is clamped to 0.
std::string AdVideoOverlayView::CountdownText(const Integration::AdVideoFrame& frame) {
    const auto left = std::max<std::int64_t>(0, frame.durationMs - frame.elapsedMs);
    return "广告剩余 " + std::to_string((left + 999) / 1000) + " 秒";
}

// Safe to repeat every frame, since opening and closing happen only when the state differs.
void AdVideoOverlayView::Present(const std::optional<Integration::AdVideoFrame>& frame) {
    if (!frame) {
        if (IsOpen()) CloseSelf();
        return;
    }
    if (!IsOpen()) {
        // A view with an owner is shown through it by type; one without an owner opens itself.
        if (auto* owner = Owner()) {
            owner->Show(ViewType());
        } else {
            Open();
        }
    }
    // The colour is packed as 0xRRGGBB, so 0xff0000 yields 1, 0, 0.
    const auto channel = [&](int shift) { return static_cast<float>((frame->rgb >> shift) & 0xff) / 255.0f; };
    _parts.Picture->SetColor(Vec4(channel(16), channel(8), channel(0), 1.0f));
    _parts.Countdown->SetText(CountdownText(*frame));
    // A zero or negative duration counts as fully played, which also avoids the division.
    const auto played = frame->durationMs > 0
                            ? std::clamp(static_cast<float>(frame->elapsedMs) / static_cast<float>(frame->durationMs), 0.0f, 1.0f)
                            : 1.0f;
    if (auto* rect = _parts.Fill->Object().GetComponent<Engine::RectTransform>()) {
        // At 1200 of 3000 ms the width is 256 and the x offset (256 - 640) / 2 = -192, which puts
        // the left edge at -320, the left end of the track.
        const auto width = BarWidth * played;
        rect->SetSizeDelta({width, rect->SizeDelta().y});
        rect->SetAnchoredPosition({(width - BarWidth) / 2.0f, 0.0f});  // grows from the left end
    }
}

std::shared_ptr<const Pellowick::Ui::UiViewTemplate> AdVideoOverlayTemplate() {
    return Pellowick::Ui::UiViewTemplate::Create<AdVideoOverlayView>(
        "AdVideoOverlay", Pellowick::Ui::UiLayer::Toast, [](Engine::SceneObject& root, AdVideoOverlayView& view) {
            Pellowick::Ui::UiSceneBuilders::PrepareView(root, view);
            // Opening at once keeps the game from showing through a transition.
            view.SetAnimateOpen(false);
            view.SetBlocksGameplayInput(true);
            AdVideoOverlayParts parts;
            parts.Backdrop = &Engine::UiBuild::Image(root, "Backdrop", Vec2(4000.0f, 4000.0f));
            parts.Backdrop->SetColor(Vec4(0.0f, 0.0f, 0.0f, 0.92f));  // also swallows the clicks meant for the game
            parts.Picture = &Engine::UiBuild::Image(root, "Picture", Vec2(960.0f, 540.0f), Vec2(0.0f, 30.0f));
            auto& countdown = Engine::UiBuild::Label(root, "Countdown", "", Vec2(400.0f, 40.0f), Vec2(0.0f, -270.0f));
            countdown.SetFontSize(26.0f);
            countdown.SetColor(Vec4(1.0f, 1.0f, 1.0f, 1.0f));
            // The label is only text, so it takes no pointer hits of its own.
            countdown.SetRaycastTarget(false);
            parts.Countdown = &countdown;
            auto& track = Engine::UiBuild::Image(root, "Track", Vec2(BarWidth, 8.0f), Vec2(0.0f, -305.0f));
            track.SetColor(Vec4(0.3f, 0.3f, 0.3f, 1.0f));
            // A child of the track, so its offsets count from the track's centre. It starts with
            // no width until the first frame is presented.
            parts.Fill = &Engine::UiBuild::Image(track.Object(), "Fill", Vec2(0.0f, 8.0f));
            parts.Fill->SetColor(Vec4(1.0f, 210 / 255.0f, 82 / 255.0f, 1.0f));
            view.SetParts(parts);
        });
}

// The view is also hidden when the driver presents but the source has no frame to give.
void AdVideoOverlay::Update() {
    std::optional<Integration::AdVideoFrame> frame;
    if (_video.IsPresenting()) {
        frame = _frames.ReadFrame(_video.NativeToken());
    }
    _view.Present(frame);
}

OverlaidRewardedVideo::OverlaidRewardedVideo(std::unique_ptr<Integration::IsolatedMediationRewardedVideo> video,
                                             std::shared_ptr<Integration::IAdVideoFrameSource> frames,
                                             Pellowick::Ui::InGameUiRoot* root)
    : _video(std::move(video)), _frames(std::move(frames)) {
    if (!_video) {
        throw Foundation::ArgumentNullError("video");
    }
    // Leaves the view and overlay empty, and the later calls then only drive the video.
    if (root == nullptr || !root->IsInitialized() || !_frames) {
        return;
    }
    try {
        // If this throws for a missing template, neither the view nor the overlay has been set, so
        // the object stays in its drive-only state.
        auto& view = root->Show<AdVideoOverlayView>();
        _view = &view;
        _overlay = std::make_unique<AdVideoOverlay>(view, *_video, *_frames);
        _overlay->Update();  // nothing presents yet: put away
    } catch (const Foundation::KeyNotFoundError&) {
        // A root without the overlay's template draws no advert.
    }
}

OverlaidRewardedVideo::~OverlaidRewardedVideo() {
    // The overlay refers to the view, driver and source, so it goes first. A view still open is
    // then closed, or the last frame would stay over the game.
    _overlay.reset();
    if (auto* view = _view.Get(); view != nullptr && view->IsOpen()) {
        view->Present(std::nullopt);
    }
}

bool OverlaidRewardedVideo::Show(const Shared::RewardedAdTicket& ticket, Finished finished,
                                 ObserveAttempt observeAttempt, Diagnostic diagnostic) {
    return _video->Show(ticket, std::move(finished), std::move(observeAttempt), std::move(diagnostic));
}

// The driver must tick first so the overlay sees this tick's state. The liveness check matters
// because the overlay keeps a plain reference to a view that may already be destroyed.
void OverlaidRewardedVideo::Tick() {
    _video->Tick();
    if (_overlay && _view.IsAlive()) {
        _overlay->Update();
    }
}

}  // namespace Quorvane::Pellowick::Features::RewardedAds::UI
