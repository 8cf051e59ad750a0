/*
 * Answers left clicks on a note or coin with a short scale tween and a Clicked event. The rest
 * scale is read once per visual, and ResetFeedback writes it back before each play, so quick
 * clicks do not add up.
 */
#include "features/checkout/cashier/cash_denomination_button.hpp"

#include <algorithm>

#include "engine/core/engine_instance.hpp"

namespace Quorvane::Pellowick::Features::Customers::Client {

// Zero, negative amounts and NaN all become MinimumValue.
void CashDenominationButton::Configure(float value) { _value = std::max(MinimumValue, value); }

void CashDenominationButton::ConfigureFeedback(Engine::Transform* visual) {
    // Must run before the visual changes, or the old visual's rest scale would be written to the
    // new one.
    ResetFeedback();
    _feedbackVisual = visual != nullptr ? &visual->Object() : nullptr;
    _hasRestScale = false;
}

void CashDenominationButton::SetInteractionEnabled(bool enabled) {
    _interactionEnabled = enabled;
    if (!enabled) {
        ResetFeedback();
    }
}

void CashDenominationButton::OnPointerClick(Engine::PointerEventData& data) {
    if (!IsActiveAndEnabled() || !_interactionEnabled || data.Button != Engine::PointerButton::Left) {
        return;
    }
    PlayFeedback();
    // Raised after the tween starts, so a handler that switches interaction off also ends the
    // squeeze.
    _clicked.Raise(*this);
}

void CashDenominationButton::PlayFeedback() {
    Engine::SceneObject* visual = _feedbackVisual.Get();
    if (visual == nullptr) {
        return;
    }
    Engine::Transform& transform = visual->GetTransform();
    // Reading the scale again in mid-tween would take an enlarged value as the rest scale.
    if (!_hasRestScale) {
        _restScale = transform.LocalScale();
        _hasRestScale = true;
    }
    ResetFeedback();
    auto& tweens = GetEngine().Tweens();
    _scaleTween = tweens.CreateSequence();
    _scaleTween.Append(tweens.LocalScale(transform, _restScale * 1.15f, 0.08).SetEase(Engine::Ease::OutQuad));
    _scaleTween.Append(tweens.LocalScale(transform, _restScale, 0.14).SetEase(Engine::Ease::OutQuad));
    _scaleTween.SetLink(*this, Engine::LinkBehaviour::KillOnDisable);
}

void CashDenominationButton::ResetFeedback() {
    if (_scaleTween.IsValid()) {
        _scaleTween.Kill();
        _scaleTween = Engine::Sequence();
    }
    if (_hasRestScale) {
        if (auto* visual = _feedbackVisual.Get()) {
            visual->GetTransform().SetLocalScale(_restScale);
        }
    }
}

}  // namespace Quorvane::Pellowick::Features::Customers::Client
