/*
 * Plays a panel's opening as one tween sequence and puts the resting look back when that sequence
 * is killed. PlayOpen cancels an earlier run first, so the alpha and scale it captures next are
 * resting values, not half-animated ones. Those captured values are both the targets of the tweens
 * and what RestoreVisuals writes back. A generation number ties each kill callback to the run that
 * made it.
 */
#include "presentation/ui/widgets/ui_panel_motion.hpp"

#include "engine/core/engine_instance.hpp"

namespace Quorvane::Pellowick::Ui {

void UiPanelMotion::PlayOpen() {
    CancelAndRestore();
    if (!IsActiveAndEnabled()) {
        return;
    }
    if (!_group) {
        _group = Object().GetComponent<Engine::CanvasGroup>();
    }
    Engine::RectTransform* content = _content.Get();
    // Only a strict descendant is scaled. For the panel's own rectangle or one outside it, the
    // content stays null and the opening is a plain fade.
    const bool below =
        content != nullptr && &content->Object() != &Object() && content->GetTransform().IsChildOf(GetTransform());
    _capturedContent = below ? content : nullptr;
    _restScale = below ? content->GetTransform().LocalScale() : Engine::Vec3(1.0f);
    _restAlpha = _group ? _group->Alpha() : 1.0f;
    // Must be set before CreateOpenTween: until then CapturedContent returns null and
    // RestoreVisuals does nothing.
    _captured = true;

    Engine::Tween tween = CreateOpenTween();
    if (!tween.IsValid()) {
        RestoreVisuals();
        return;
    }
    const std::uint64_t generation = ++_tweenGeneration;
    Engine::ObjectRef<UiPanelMotion> self(this);
    tween.SetUnscaled(_useUnscaledTime)
        .SetLink(Object(), Engine::LinkBehaviour::KillOnDisable)
        .OnKill([self, generation] {
            UiPanelMotion* alive = self.Get();
            if (alive != nullptr && alive->_tweenGeneration == generation) {
                alive->_tween = {};
                alive->RestoreVisuals();
            }
        });
    _tween = tween;
}

Engine::Tween UiPanelMotion::CreateOpenTween() {
    auto& tweens = GetEngine().Tweens();
    auto sequence = tweens.CreateSequence();
    bool any = false;
    if (Engine::CanvasGroup* group = _group.Get()) {
        group->SetAlpha(0.0f);
        Engine::ObjectRef<Engine::CanvasGroup> target(group);
        sequence.Append(tweens
                            .To(std::function<float()>([target] { return target ? target->Alpha() : 0.0f; }),
                                std::function<void(float)>([target](float alpha) {
                                    if (target) {
                                        target->SetAlpha(alpha);
                                    }
                                }),
                                _restAlpha, _openDuration)
                            .SetEase(_openEase));
        any = true;
    }
    if (Engine::RectTransform* content = CapturedContent()) {
        // With a rest scale of 2 and the default start scale of 0.97, growth runs from 1.94 to 2.
        content->GetTransform().SetLocalScale(_restScale * _startScale);
        auto grow = tweens.LocalScale(content->GetTransform(), _restScale, _openDuration).SetEase(_openEase);
        if (any) {
            sequence.Join(grow);
        } else {
            sequence.Append(grow);
        }
        any = true;
    }
    if (!any) {
        sequence.Kill();
        return {};
    }
    return sequence;
}

void UiPanelMotion::RestoreVisuals() {
    if (!_captured) {
        return;
    }
    if (Engine::CanvasGroup* group = _group.Get()) {
        group->SetAlpha(_restAlpha);
    }
    if (Engine::RectTransform* content = _capturedContent.Get()) {
        content->GetTransform().SetLocalScale(_restScale);
    }
}

void UiPanelMotion::CancelAndRestore() {
    // Raised before Kill so that the callback sees a stale number and does nothing; the restore
    // below then happens once, from here.
    ++_tweenGeneration;
    auto running = std::exchange(_tween, {});
    running.Kill();
    RestoreVisuals();
}

}  // namespace Quorvane::Pellowick::Ui
