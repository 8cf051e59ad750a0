#pragma once

// One clickable note or coin in the cash drawer. A primary click, while the
// button is active, enabled and its interaction on, plays a short squeeze of
// its visual (1.15 × its rest scale in 0.08 s, back in 0.14 s, ease out
// quad) and raises Clicked. Disabling, switching interaction off or giving it
// another visual stops the squeeze and puts the rest scale back.

#include "engine/core/component.hpp"
#include "engine/core/math.hpp"
#include "engine/core/object_ref.hpp"
#include "engine/core/scene_object.hpp"
#include "engine/core/tween.hpp"
#include "engine/ui/event_handlers.hpp"
#include "core/foundation/event.hpp"

namespace Quorvane::Pellowick::Features::Customers::Client {

class CashDenominationButton final : public Engine::Component, public Engine::IPointerClickHandler {
public:
    static constexpr float MinimumValue = 0.01f;

    CashDenominationButton() = default;

    // Yuan; at least 0.01.
    void Configure(float value);
    // The transform that squeezes on a press; forgets the captured rest scale.
    void ConfigureFeedback(Engine::Transform* visual);
    float Value() const noexcept { return _value; }
    bool InteractionEnabled() const noexcept { return _interactionEnabled; }
    void SetInteractionEnabled(bool enabled);
    Foundation::Event<CashDenominationButton&>& Clicked() noexcept { return _clicked; }

    void OnPointerClick(Engine::PointerEventData& data) override;
    // Kills the squeeze and puts the rest scale back.
    void ResetFeedback();

protected:
    void OnDisable() override { ResetFeedback(); }
    void OnDestroy() override { ResetFeedback(); }

private:
    void PlayFeedback();

    float _value = 1.0f;
    Engine::ObjectRef<Engine::SceneObject> _feedbackVisual;
    Engine::Sequence _scaleTween;
    Engine::Vec3 _restScale{1.0f};
    bool _hasRestScale = false;
    bool _interactionEnabled = false;
    Foundation::Event<CashDenominationButton&> _clicked;
};

}  // namespace Quorvane::Pellowick::Features::Customers::Client
