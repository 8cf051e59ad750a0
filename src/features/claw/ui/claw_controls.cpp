/*
 * Keeps the state of the claw controls free of widgets: calls from the view, the keys and the
 * pointer change a few private fields and `_display`, which the view then copies out. Refresh
 * derives the coupon and look flags from several of these fields, so a method that changes one of
 * them ends by calling it. Grab, leave and retry go out through the callbacks given to Bind and do
 * nothing once Unbind has cleared them.
 */
#include "features/claw/ui/claw_controls.hpp"

#include <algorithm>
#include <utility>

#include "engine/core/easing.hpp"

namespace Quorvane::Pellowick::Features::Lottery::Client {

using Shared::ClawPhase;
using Shared::ClawResult;

void ClawControls::Bind(std::function<void()> grab, std::function<void()> leave, std::function<void()> retry) {
    _grab = std::move(grab);
    _leave = std::move(leave);
    _retry = std::move(retry);
    // The display goes back to its defaults before Refresh, which reads `ResultShown` from it.
    ResetLook();
    _result = ClawResult::None;
    _display = {};
    _lookEnabled = true;
    Refresh();
}

void ClawControls::Unbind() {
    _lookEnabled = false;
    ResetLook();
    _grab = _leave = _retry = nullptr;
    Refresh();
}

Engine::Vec2 ClawControls::Move(Engine::Vec2 keyboard, Engine::Vec2 joystick) {
    // Squared lengths order the same way as lengths, so no root is needed; on a tie the joystick
    // wins.
    return glm::dot(keyboard, keyboard) > glm::dot(joystick, joystick) ? keyboard : joystick;
}

void ClawControls::Tick(bool cancelPressed, bool grabPressed) {
    if (cancelPressed) {
        Leave();
    } else if (grabPressed) {
        // The branches exclude one another, so a single press can't both accept a result and start
        // a grab.
        if (_result != ClawResult::None) {
            ResultAction();
        } else {
            Grab();
        }
    }
}

void ClawControls::Grab() {
    // The flag is cleared before the callback runs, so a nested Grab returns here and a
    // SetAvailable made inside the callback isn't overwritten.
    if (!_display.GrabInteractable) {
        return;
    }
    _display.GrabInteractable = false;  // again through SetAvailable
    if (_grab) {
        _grab();
    }
}

void ClawControls::ResultAction() {
    if (_result != ClawResult::None && _display.ResultButtonInteractable) {
        Leave();  // accepting the result ends the tenure
    }
}

void ClawControls::Leave() {
    if (_leave) {
        _leave();
    }
}

void ClawControls::CouponRetry() {
    if (_retry) {
        _retry();
    }
}

void ClawControls::SetAvailable(bool enabled, bool canGrab) {
    _display.GrabInteractable = enabled && canGrab;
    _display.JoystickEnabled = enabled;
    // Disabled wins over `canGrab`: the "too close" text needs enabled controls, and disabled ones
    // show the grabbing text either way.
    _display.GrabLabel = enabled && canGrab ? "" : enabled ? "移开一点" : "抓取中";
    _display.GrabLabelVisible = !(enabled && canGrab);
}

void ClawControls::SetLookEnabled(bool enabled) {
    _lookEnabled = enabled;
    if (!enabled) {
        ResetLook();
    }
    Refresh();
}

void ClawControls::PresentResult(const Shared::ClawState& state, const std::string& outfitName, bool pending) {
    _result = state.Result;
    const bool shown = state.Phase == ClawPhase::Result;
    // Drops a drag in progress only on the change to shown, not on repeated calls while the result
    // stays up.
    if (shown && !_display.ResultShown) {
        ResetLook();
    }
    _display.ResultShown = shown;
    if (shown) {
        const bool miss = _result == ClawResult::Missed;
        // An empty `_cardMiss` differs from both outcomes, so the first presentation restarts the
        // entrance too.
        if (_cardMiss != miss) {
            _cardMiss = miss;
            _cardTime = 0.0;
        }
        if (_result == ClawResult::Missed) {
            _display.ResultLabel = "没抓到";
            _display.ResultButton = "结束";
        } else {
            // No cash means the outfit is newly won; an amount means it was already owned and has
            // been converted.
            _display.ResultLabel = (state.ResultCashCents == 0 ? "获得 " : "已拥有 ") + outfitName;
            _display.ResultButton = "收下";
        }
        _display.ResultButtonInteractable = !pending;
    }
    Refresh();
}

void ClawControls::AdvanceCard(double unscaledSeconds) { _cardTime += std::max(0.0, unscaledSeconds); }

float ClawControls::CardScale() const {
    constexpr double Entrance = 0.3;
    // The eased value passes 1 on the way, which takes the scale briefly above 1 before it settles
    // at 0.93 + 0.07 = 1.
    const double eased = Engine::Evaluate(Engine::Ease::OutBack, _cardTime / Entrance);
    return static_cast<float>(0.93 + 0.07 * eased);
}

void ClawControls::SetCouponRetry(bool available, bool free, std::int32_t cost, bool pending) {
    _couponAvailable = available;
    _display.CouponInteractable = !pending;
    _display.CouponLabel = free ? "再抓一次" : "再抓一次 · " + std::to_string(cost) + "张券";
    Refresh();
}

void ClawControls::Refresh() {
    // Needs both flags, so SetCouponRetry and PresentResult may come in either order.
    _display.CouponVisible = _couponAvailable && _display.ResultShown;
    _display.CardCouponAvailable = _display.CouponVisible;
    _display.LookReceivesPointer = _lookEnabled && !_display.ResultShown;
}

void ClawControls::ResetLook() {
    _pointer.reset();
    _mouse = _touchLook = Engine::Vec2(0.0f);
}

void ClawControls::PointerDown(std::int32_t pointer, bool touch, bool primary, bool onLookArea) {
    // One pointer owns the drag until it is released or the look is reset; a second finger is
    // ignored meanwhile.
    if (!_lookEnabled || _display.ResultShown || _pointer || !primary || !onLookArea) {
        return;
    }
    _pointer = pointer;
    _touch = touch;
}

void ClawControls::Drag(std::int32_t pointer, Engine::Vec2 deltaPixels, float screenHeight) {
    if (!_pointer || *_pointer != pointer || !_lookEnabled || _display.ResultShown) {
        return;
    }
    // A drag over the full screen height turns 180 degrees: 72 px of 720 give 18. The minimum of 1
    // avoids dividing by zero.
    const Engine::Vec2 degrees = deltaPixels * 180.0f / std::max(screenHeight, 1.0f);
    (_touch ? _touchLook : _mouse) += degrees;
}

void ClawControls::PointerUp(std::int32_t pointer) {
    if (_pointer && *_pointer == pointer) {
        _pointer.reset();
    }
}

std::pair<Engine::Vec2, Engine::Vec2> ClawControls::ConsumeLookDelta() {
    const auto delta = std::make_pair(_mouse, _touchLook);
    _mouse = _touchLook = Engine::Vec2(0.0f);
    return delta;
}

ClawCardLayout ClawRewardLayout(bool miss, bool couponAvailable) {
    ClawCardLayout layout;
    layout.Anchor = miss ? Engine::Vec2(0.5f, 0.5f) : Engine::Vec2(0.79f, 0.5f);
    if (miss) {
        // A coupon button makes either card 90 taller (320 to 410, 610 to 700) and moves the
        // result button down to make room.
        layout.Size = couponAvailable ? Engine::Vec2(420.0f, 410.0f) : Engine::Vec2(420.0f, 320.0f);
        layout.LabelY = couponAvailable ? 20.0f : -25.0f;
        layout.ResultButtonY = couponAvailable ? -155.0f : -109.0f;
        layout.CouponButtonY = -80.0f;
    } else {
        layout.Size = couponAvailable ? Engine::Vec2(440.0f, 700.0f) : Engine::Vec2(440.0f, 610.0f);
        layout.LabelY = 253.0f;
        layout.ResultButtonY = couponAvailable ? -302.0f : -254.0f;
        layout.CouponButtonY = -230.0f;
    }
    layout.MissedIconY = couponAvailable ? 105.0f : 60.0f;
    return layout;
}

std::string ClawCashText(std::int32_t cents) {
    if (cents <= 0) {
        return {};
    }
    std::string yuan = std::to_string(cents / 100);
    const std::int32_t rest = cents % 100;
    if (rest != 0) {
        // Drops a trailing zero and pads a single cent: 1250 gives "12.5", 1205 gives "12.05", and
        // 300 has no remainder and stays "3".
        yuan += rest % 10 == 0 ? "." + std::to_string(rest / 10) : (rest < 10 ? ".0" : ".") + std::to_string(rest);
    }
    return "兑换为 <sprite name=\"coin\" tint=0> " + yuan;
}

}  // namespace Quorvane::Pellowick::Features::Lottery::Client
