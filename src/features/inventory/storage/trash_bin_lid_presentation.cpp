/*
 * Swings a bin's lid open while its interaction target is highlighted and shut again afterwards.
 * OnEnable records the closed rotation and subscribes to the target, OnHighlightChanged replaces
 * the running tween, and the tween drives ApplyAngle. The current angle is kept between tweens, so
 * a reversal starts from where the lid is.
 */
#include "features/inventory/storage/trash_bin_lid_presentation.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/engine_instance.hpp"
#include "engine/core/transform.hpp"
#include "features/interaction/targets/interaction_target.hpp"

namespace Quorvane::Pellowick::Features::Inventory::Client {

void TrashBinLidPresentation::SetSceneValues(Interaction::InteractionTarget* target, Engine::Transform* lid,
                                             float openAngle, float openDuration, float closeDuration,
                                             float closeDelay) {
    _target = target;
    _lid = lid != nullptr ? &lid->Object() : nullptr;
    _openAngle = openAngle;
    _openDuration = openDuration;
    _closeDuration = closeDuration;
    _closeDelay = closeDelay;
}

Engine::Transform* TrashBinLidPresentation::Lid() const noexcept {
    auto* lid = _lid.Get();
    return lid != nullptr ? &lid->GetTransform() : nullptr;
}

void TrashBinLidPresentation::OnEnable() {
    auto* target = _target.Get();
    auto* lid = Lid();
    // Without both references there is no subscription, so the scene values must be set before the
    // component is enabled.
    if (target == nullptr || lid == nullptr) {
        return;
    }
    // Recorded once, so later enables keep the same closed pose.
    if (!_initialized) {
        _closedRotation = lid->LocalRotation();
        _initialized = true;
    }
    _highlightSubscription = target->HighlightChanged().Subscribe([this](bool on) { OnHighlightChanged(on); });
    // Catches a highlight that was already on before the subscription.
    OnHighlightChanged(target->IsHighlighted());
}

void TrashBinLidPresentation::OnDisable() {
    _highlightSubscription.Reset();
    _motion.Kill();
    _motion = {};
    // Reset along with the angle, so that a highlight found at the next enable counts as a change.
    _isOpenRequested = false;
    if (_initialized && Lid() != nullptr) {
        ApplyAngle(0.0f);
    }
}

void TrashBinLidPresentation::OnHighlightChanged(bool highlighted) {
    // A repeated state is ignored; otherwise it would restart the tween and its closing delay.
    if (Lid() == nullptr || !IsActiveAndEnabled() || _isOpenRequested == highlighted) {
        return;
    }
    _isOpenRequested = highlighted;
    _motion.Kill();
    const float end = highlighted ? _openAngle : 0.0f;
    const float perFullTurn = highlighted ? _openDuration : _closeDuration;
    // Time scales with the angle left to travel. With an open angle of 90 and a duration of 0.3,
    // opening from 30 takes 60 / 90 * 0.3 = 0.2 seconds. The floor of 1 degree avoids division by
    // zero for a zero open angle.
    const double duration =
        std::max(MinimumDuration,
                 static_cast<double>(std::abs(end - _angle) / std::max(std::abs(_openAngle), 1.0f) * perFullTurn));
    _motion =
        GetEngine().Tweens().To([this] { return _angle; }, [this](float angle) { ApplyAngle(angle); }, end, duration);
    _motion.SetUnscaled().SetLink(*this, Engine::LinkBehaviour::KillOnDisable);
    if (highlighted) {
        _motion.SetEase(Engine::Ease::OutCubic);
    } else {
        // Only closing waits, and a new highlight during the wait kills this tween before the lid
        // moves.
        _motion.SetEase(Engine::Ease::InOutSine).SetDelay(_closeDelay);
    }
}

void TrashBinLidPresentation::ApplyAngle(float angle) {
    _angle = angle;
    if (auto* lid = Lid()) {
        // Computed from the closed rotation each time, so errors do not add up and angle 0
        // restores the closed pose.
        lid->SetLocalRotation(_closedRotation * Engine::AngleAxis(angle, Engine::RightAxis()));
    }
}

}  // namespace Quorvane::Pellowick::Features::Inventory::Client
