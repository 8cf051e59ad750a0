/*
 * Turns pointer, focus and pause events into one held press and a chain of one-shot timers. A left
 * press stores its pointer id and starts the first delay; each timer call runs the action and
 * schedules the next one until the hold ends. StopHolding leaves the repeated flag alone, because
 * the click that follows the release still has to read it through ConsumeRepeated.
 */
#include "features/pricing/pricing_hold_button.hpp"

#include <algorithm>
#include <utility>

#include "engine/core/engine_instance.hpp"
#include "engine/core/scene_object.hpp"

namespace Quorvane::Pellowick::Features::Pricing::Client {

void PricingHoldButton::OnCreate() {
    auto& application = GetEngine().App();
    _focus = application.FocusChanged().Subscribe([this](bool focused) { OnApplicationFocus(focused); });
    _pause = application.Paused().Subscribe([this](bool paused) { OnApplicationPause(paused); });
}

void PricingHoldButton::Bind(std::function<void()> repeatAction) {
    StopHolding();
    _button = Object().GetComponent<Engine::Button>();
    _action = std::move(repeatAction);
}

bool PricingHoldButton::ConsumeRepeated() noexcept { return std::exchange(_repeated, false); }

void PricingHoldButton::StopHolding() {
    if (_timer.IsValid() && _timer.IsActive()) {
        _timer.Kill();
    }
    _timer = {};
    _heldPointer.reset();
    _started = false;
}

void PricingHoldButton::OnPointerDown(Engine::PointerEventData& data) {
    auto* button = _button.Get();
    if (data.Button != Engine::PointerButton::Left || _heldPointer || !button || !button->IsInteractable() ||
        !_action) {
        return;
    }
    _heldPointer = data.PointerId;
    // Clears a flag left by an earlier press that no click consumed, which would otherwise swallow
    // this one.
    _repeated = false;
    _started = false;
    Schedule(InitialDelaySeconds);
}

void PricingHoldButton::OnPointerUp(Engine::PointerEventData& data) {
    if (_heldPointer && *_heldPointer == data.PointerId) {
        StopHolding();
    }
}

void PricingHoldButton::OnPointerExit(Engine::PointerEventData& data) {
    if (_heldPointer && *_heldPointer == data.PointerId) {
        Interrupt();
    }
}

void PricingHoldButton::OnApplicationFocus(bool focused) {
    if (!focused) {
        Interrupt();
    }
}

void PricingHoldButton::OnApplicationPause(bool paused) {
    if (paused) {
        Interrupt();
    }
}

void PricingHoldButton::OnDisable() {
    StopHolding();
    _repeated = false;
}

void PricingHoldButton::OnDestroy() {
    StopHolding();
    _focus.Reset();
    _pause.Reset();
}

void PricingHoldButton::Interrupt() {
    if (!_heldPointer) {
        return;
    }
    // Marks the press even if nothing has repeated yet, so a click that still arrives adds no
    // step.
    _repeated = true;
    StopHolding();
}

void PricingHoldButton::Schedule(double seconds) {
    _timer = GetEngine().Tweens().DelayedCall(
        seconds, [this] { Repeat(); }, true);
    _timer.SetLink(*this, Engine::LinkBehaviour::KillOnDestroy);
}

void PricingHoldButton::Repeat() {
    const double now = GetEngine().Time().UnscaledTime();
    if (!_started) {
        _started = true;
        _repeatStart = now;
    }
    auto* button = _button.Get();
    if (!_heldPointer || !button || !button->IsActiveAndEnabled() || !button->IsInteractable() || !_action) {
        _heldPointer.reset();
        _started = false;
        // The handle is dropped, not killed, since this call is that timer's own callback.
        _timer = {};
        return;
    }
    _repeated = true;
    _action();
    if (!_heldPointer) {
        return;  // the action stopped the holding
    }
    // The wait shrinks linearly with the time since the first repeat: at 1 s t is 0.5 and the wait
    // 0.25 - 0.2 * 0.5 = 0.15 s; beyond 2 s it stays 0.05 s.
    const double t = std::clamp((now - _repeatStart) / AccelerationSeconds, 0.0, 1.0);
    Schedule(SlowestIntervalSeconds - (SlowestIntervalSeconds - FastestIntervalSeconds) * t);
}

}  // namespace Quorvane::Pellowick::Features::Pricing::Client
