/*
 * Plays a short squeeze and a click sound when a control is pressed or submitted. Pointer and
 * submit events lead to Play, which cancels the running squeeze, captures the target and its rest
 * scale, and starts a new tween. CancelFeedback is the common way back to rest, used by Play
 * itself, pointer exit, disabling and destruction. A generation counter tells the kill callback of
 * the current tween from that of an older one.
 */
#include "presentation/ui/widgets/ui_button_feedback.hpp"

#include "engine/core/engine_instance.hpp"

namespace Quorvane::Pellowick::Ui {

UiButtonFeedback& UiButtonFeedback::Ensure(Engine::Selectable& control) {
    if (auto* existing = control.Object().GetComponent<UiButtonFeedback>()) {
        return *existing;
    }
    return control.Object().AddComponent<UiButtonFeedback>();
}

Engine::Transform* UiButtonFeedback::VisualTarget() const {
    Engine::SceneObject* target = _visualTarget.Get();
    return target != nullptr ? &target->GetTransform() : nullptr;
}

void UiButtonFeedback::SetVisualTarget(Engine::Transform* target) {
    _visualTarget = target != nullptr ? &target->Object() : nullptr;
}

Engine::Transform* UiButtonFeedback::CapturedTarget() const {
    Engine::SceneObject* target = _capturedTarget.Get();
    return _captured && target != nullptr ? &target->GetTransform() : nullptr;
}

bool UiButtonFeedback::CanPlay() {
    if (!IsActiveAndEnabled()) {
        return false;
    }
    // The control is looked up on first use and kept, then looked up again if the reference
    // becomes empty.
    if (!_selectable) {
        _selectable = Object().GetComponent<Engine::Selectable>();
    }
    const Engine::Selectable* control = _selectable.Get();
    return control != nullptr && control->IsActiveAndEnabled() && control->IsInteractable();
}

void UiButtonFeedback::OnPointerDown(Engine::PointerEventData& data) {
    if (data.Button != Engine::PointerButton::Left || _pointerId.has_value() || !CanPlay()) {
        return;
    }
    _pointerId = data.PointerId;
    Play();
}

void UiButtonFeedback::OnPointerUp(Engine::PointerEventData& data) {
    // An empty optional never equals an id, so a pointer that was not recorded as held changes
    // nothing. Release lets the squeeze run to its end.
    if (_pointerId == data.PointerId) {
        _pointerId.reset();
    }
}

void UiButtonFeedback::OnPointerExit(Engine::PointerEventData& data) {
    if (_pointerId == data.PointerId) {
        _pointerId.reset();
        CancelFeedback();
    }
}

void UiButtonFeedback::OnSubmit(Engine::UiEventData&) {
    if (CanPlay()) {
        Play();
    }
}

void UiButtonFeedback::Play() {
    if (!CanPlay()) {
        return;
    }
    if (GetEngine().App().IsPlaying() && _audio != nullptr) {
        Audio::AudioPlaybackExtensions::PlaySound(_audio, _soundId, 0.45f);
    }
    // CancelFeedback clears the held pointer, so it is saved and put back; otherwise the matching
    // up or exit event would no longer be recognised.
    const auto pointer = _pointerId;
    CancelFeedback();
    _pointerId = pointer;

    Engine::SceneObject* target = _visualTarget ? _visualTarget.Get() : &Object();
    _capturedTarget = target;
    // Read after CancelFeedback has restored the old scale. Read earlier, a quick second press
    // would take a half-squeezed scale as the rest scale and the target would shrink with repeated
    // presses.
    _restScale = target->GetTransform().LocalScale();
    _captured = true;

    Engine::Tween tween = CreateFeedbackTween();
    if (!tween.IsValid()) {
        RestoreVisuals();
        return;
    }
    // On the first press CancelFeedback raises the counter to 1 and this line to 2. A second press
    // raises it to 3 before killing the old tween, whose callback still holds 2 and so leaves the
    // new state alone.
    const std::uint64_t generation = ++_tweenGeneration;
    Engine::ObjectRef<UiButtonFeedback> self(this);
    tween.SetUnscaled(_useUnscaledTime)
        .SetLink(Object(), Engine::LinkBehaviour::KillOnDisable)
        .OnKill([self, generation] {
            UiButtonFeedback* alive = self.Get();
            if (alive != nullptr && alive->_tweenGeneration == generation) {
                alive->_tween = {};
                alive->RestoreVisuals();
            }
        });
    _tween = tween;
}

Engine::Tween UiButtonFeedback::CreateFeedbackTween() {
    Engine::Transform* target = CapturedTarget();
    if (target == nullptr) {
        return {};
    }
    auto& tweens = GetEngine().Tweens();
    auto sequence = tweens.CreateSequence();
    // With the default tuning and a rest scale of 1, the target goes to 0.97 in 0.07 s and back to
    // 1 in 0.13 s.
    sequence.Append(
        tweens.LocalScale(*target, _restScale * _pressedScale, _pressDuration).SetEase(Engine::Ease::OutQuad));
    sequence.Append(tweens.LocalScale(*target, _restScale, _releaseDuration).SetEase(Engine::Ease::OutCubic));
    return sequence;
}

void UiButtonFeedback::RestoreVisuals() {
    if (Engine::Transform* target = CapturedTarget()) {
        target->SetLocalScale(_restScale);
    }
}

void UiButtonFeedback::CancelFeedback() {
    _pointerId.reset();
    // Must come before Kill, so that the callback of the killed tween finds another generation and
    // does nothing; the restore happens below instead, while the target is still captured.
    ++_tweenGeneration;
    auto running = std::exchange(_tween, {});
    running.Kill();
    RestoreVisuals();
    _captured = false;
    _capturedTarget.Reset();
}

void UiButtonFeedback::OnDisable() { CancelFeedback(); }

void UiButtonFeedback::OnDestroy() { CancelFeedback(); }

}  // namespace Quorvane::Pellowick::Ui
