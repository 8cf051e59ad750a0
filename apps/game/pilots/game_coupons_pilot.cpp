// The input pilot's way to advert coupons, as a player earns them: the HUD's 优惠券 opens the coupon welfare page,
// its earn button plays a rewarded advert through the advert process beside the game, and each advert watched
// pays one coupon into the player's coupon profile, each after its video was seen covering the window (a coupon
// that comes without it fails the run); once the balance reaches what the plan needs, Escape closes the page and
// the mouse is the view's again. Any plan can take the step (EarnCouponsStep).

#include <cstdint>
#include <string>

#include "engine/ui/text_label.hpp"
#include "features/rewarded_ads/ui/ad_video_overlay.hpp"
#include "features/rewarded_ads/ui/coupon_welfare_view.hpp"
#include "hud/game_hud.hpp"
#include "pilots/game_input_pilot.hpp"
#include "platform/game_pointer.hpp"
#include "session/store_day/wiring/rewarded_ads/rewarded_ads_wiring.hpp"
#include "session/store_room/store_room_scene.hpp"

namespace Quorvane::Pellowick::Apps::Game {
namespace {

using Features::RewardedAds::UI::CouponWelfareView;

// The HUD's shown button of that name, or null.
const Engine::Button* HudButton(GameHud* hud, std::string_view name) {
    if (hud == nullptr) {
        return nullptr;
    }
    for (auto* button : hud->View().Object().GetComponentsInChildren<Engine::Button>(false)) {
        if (button->Object().Name() == name) {
            return button;
        }
    }
    return nullptr;
}

}  // namespace

GameInputPilot::Step GameInputPilot::EarnCouponsStep(std::int64_t balance) {
    // Each advert takes a reservation, the advert and the claim's round trip; a few seconds each.
    return {"earn-coupons", 30.0 + 15.0 * static_cast<double>(balance),
            [this, balance] { return EarnCoupons(balance); }};
}

GameInputPilot::Status GameInputPilot::EarnCoupons(std::int64_t balance) {
    auto* scene = _store.Scene().UiRoot;
    auto& ads = _store.Device()->Store()->RewardedAds();
    const auto profile = _store.Device()->Store()->Services().LocalCouponProfile();
    CouponWelfareView* page = nullptr;
    const bool open = scene != nullptr && scene->TryGet(page) && page->IsOpen();
    const bool enough = profile && profile->Balance >= balance && !ads.CouponBusy();
    Features::RewardedAds::UI::AdVideoOverlayView* advert = nullptr;
    if (!_advertSeen && scene != nullptr && scene->TryGet(advert) && advert->IsOpen()) {
        _advertSeen = true;
        Say("sees the advert over the window: " + advert->Parts().Countdown->Text());
        Shoot("advert");
    }
    if (profile && _advertBalance >= 0 && profile->Balance > _advertBalance) {
        if (!_advertSeen) {
            Say("a coupon came without its advert shown");
            return Status::Failed;
        }
        _advertBalance = -1;
    }
    if (enough) {
        if (!open && _store.Pointer()->Captured()) {
            Say("holds " + std::to_string(profile->Balance) + " coupons");
            return Status::Done;
        }
        if (open && Every("close", 1.0)) {
            _input.Tap(Engine::Key::Escape);
        }
        return Status::Running;
    }
    if (!open) {
        ClickWhenFree(HudButton(_store.Hud(), "CouponButton"));
        return Status::Running;
    }
    if (_phase == 0) {
        Say("the coupon welfare page is open with " + std::to_string(profile ? profile->Balance : 0) + " coupons");
        Shoot("coupons-welfare");
        _phase = 1;
    }
    const auto& parts = page->Parts();
    if (ads.CouponBusy() || parts.Earn == nullptr) {
        return Status::Running;
    }
    if (!parts.Earn->IsInteractable()) {
        if (Every("earn-blocked", 5.0)) {
            const std::string label = parts.EarnLabel != nullptr ? parts.EarnLabel->Text() : std::string();
            Say("the earn button is off: " + label + " " + ads.VideoUnavailableReason());
        }
        return Status::Running;
    }
    if (Every("earn", 2.0)) {
        Say("watches an advert for a coupon (" + std::to_string(profile ? profile->Balance : 0) + " held)");
        if (const auto at = _input.ScreenPointOf(*parts.Earn, nullptr)) {
            _input.Click(*at);
            _advertSeen = false;
            _advertBalance = profile ? profile->Balance : 0;
        }
    }
    return Status::Running;
}

}  // namespace Quorvane::Pellowick::Apps::Game
