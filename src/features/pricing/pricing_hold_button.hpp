#pragma once

// Press-and-hold repetition of a button of the pricing panel: after 0.45 s of
// real time the bound action repeats, first every 0.25 s and then faster, down
// to every 0.05 s after 2 s of repetition. The repeated flag tells the click
// that ends a press which repeated (or was cut short) to do nothing.

#include <cstdint>
#include <functional>
#include <optional>

#include "engine/core/component.hpp"
#include "engine/core/object_ref.hpp"
#include "engine/core/tween.hpp"
#include "engine/ui/event_handlers.hpp"
#include "engine/ui/selectable.hpp"
#include "core/foundation/event.hpp"

namespace Quorvane::Pellowick::Features::Pricing::Client {

class PricingHoldButton final : public Engine::Component,
                                public Engine::IPointerDownHandler,
                                public Engine::IPointerUpHandler,
                                public Engine::IPointerExitHandler {
public:
    static constexpr double InitialDelaySeconds = 0.45;
    static constexpr double SlowestIntervalSeconds = 0.25;
    static constexpr double FastestIntervalSeconds = 0.05;
    static constexpr double AccelerationSeconds = 2.0;

    // Stops any holding, takes the button of this object and keeps the action (null: none).
    void Bind(std::function<void()> repeatAction);
    // Returns the repeated flag and clears it.
    bool ConsumeRepeated() noexcept;
    bool IsHolding() const noexcept { return _heldPointer.has_value(); }
    void StopHolding();

    void OnPointerDown(Engine::PointerEventData& data) override;
    void OnPointerUp(Engine::PointerEventData& data) override;
    void OnPointerExit(Engine::PointerEventData& data) override;
    // Focus loss and pausing end the press as cut short.
    void OnApplicationFocus(bool focused);
    void OnApplicationPause(bool paused);

protected:
    void OnCreate() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    void Schedule(double seconds);
    void Repeat();
    void Interrupt();

    Engine::ObjectRef<Engine::Button> _button;
    std::function<void()> _action;
    std::optional<std::int32_t> _heldPointer;
    bool _repeated = false;
    double _repeatStart = 0.0;
    bool _started = false;
    Engine::Tween _timer;
    Foundation::Subscription _focus;
    Foundation::Subscription _pause;
};

}  // namespace Quorvane::Pellowick::Features::Pricing::Client
