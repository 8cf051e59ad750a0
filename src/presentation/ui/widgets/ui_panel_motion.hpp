#pragma once

// The open animation of a panel: its canvas group fades in from 0 to the alpha
// it had, and an optional inner content rectangle grows from a slightly
// smaller scale, both over the same time on real time (unless told
// otherwise). Cancelling, disabling and destroying stop it and put back the
// rest alpha and scale.

#include <cstdint>

#include "engine/core/easing.hpp"
#include "engine/core/tween.hpp"
#include "engine/ui/canvas.hpp"
#include "engine/ui/rect_transform.hpp"
#include "engine/ui/ui_behaviour.hpp"

namespace Quorvane::Pellowick::Ui {

class UiPanelMotion : public Engine::UiBehaviour {
public:
    UiPanelMotion() = default;

    void PlayOpen();
    void CancelAndRestore();

    Engine::CanvasGroup* Group() const noexcept { return _group.Get(); }
    void SetGroup(Engine::CanvasGroup* group) noexcept { _group = group; }
    Engine::RectTransform* Content() const noexcept { return _content.Get(); }
    void SetContent(Engine::RectTransform* content) noexcept { _content = content; }
    Engine::Vec3 RestScale() const noexcept { return _restScale; }
    float RestAlpha() const noexcept { return _restAlpha; }
    bool IsAnimating() const noexcept { return _tween.IsActive(); }

    void SetOpenDuration(float seconds) noexcept { _openDuration = seconds; }
    void SetStartScale(float scale) noexcept { _startScale = scale; }
    void SetOpenEase(Engine::Ease ease) noexcept { _openEase = ease; }
    void SetUseUnscaledTime(bool value) noexcept { _useUnscaledTime = value; }

protected:
    virtual Engine::Tween CreateOpenTween();
    virtual void RestoreVisuals();
    void OnDisable() override { CancelAndRestore(); }
    void OnDestroy() override { CancelAndRestore(); }

    Engine::RectTransform* CapturedContent() const noexcept { return _captured ? _capturedContent.Get() : nullptr; }
    float OpenDuration() const noexcept { return _openDuration; }
    float StartScale() const noexcept { return _startScale; }
    Engine::Ease OpenEase() const noexcept { return _openEase; }

private:
    Engine::ObjectRef<Engine::RectTransform> _content;
    float _openDuration = 0.2f;
    float _startScale = 0.97f;
    Engine::Ease _openEase = Engine::Ease::OutCubic;
    bool _useUnscaledTime = true;
    Engine::ObjectRef<Engine::CanvasGroup> _group;
    Engine::ObjectRef<Engine::RectTransform> _capturedContent;
    Engine::Vec3 _restScale{1.0f};
    float _restAlpha = 1.0f;
    Engine::Tween _tween;
    std::uint64_t _tweenGeneration = 0;
    bool _captured = false;
};

}  // namespace Quorvane::Pellowick::Ui
