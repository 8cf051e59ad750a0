#pragma once

// Components that size a rectangle from outside facts:
// - UiFullscreenBackdrop covers the whole root canvas, whatever its parent's size;
//   it applies itself when enabled, before every canvas render, and when its
//   rectangle, its canvases or its parent change.
// - UiSafeAreaFitter anchors its target to the screen's safe area, optionally
//   with the larger inset on both sides; it applies at creation and when its
//   rectangle changes.
// - UiFixedSizeFit scales its direct child content uniformly to fit inside its
//   own rectangle, when enabled and when its rectangle changes.

#include <array>

#include "engine/core/screen_info.hpp"
#include "engine/ui/rect_transform.hpp"
#include "engine/ui/ui_behaviour.hpp"
#include "core/foundation/event.hpp"

namespace Quorvane::Pellowick::Ui {

class UiFullscreenBackdrop : public Engine::UiBehaviour {
public:
    UiFullscreenBackdrop() = default;

    void Apply();
    // The root canvas's world corners used by the last Apply.
    const std::array<Engine::Vec3, 4>& Corners() const noexcept { return _corners; }

protected:
    void OnEnable() override;
    void OnDisable() override;
    void OnRectTransformDimensionsChange() override { Apply(); }
    void OnCanvasHierarchyChanged() override { Apply(); }
    void OnTransformParentChanged() override;

private:
    std::array<Engine::Vec3, 4> _corners{};
    bool _applying = false;
    Foundation::Subscription _willRender;
};

class UiSafeAreaFitter : public Engine::UiBehaviour {
public:
    UiSafeAreaFitter() = default;

    Engine::RectTransform* Target() const;
    void SetTarget(Engine::RectTransform* target) noexcept { _target = target; }
    bool Symmetric() const noexcept { return _symmetric; }
    void SetSymmetric(bool value);
    void Apply();

protected:
    void OnCreate() override { Apply(); }
    void OnRectTransformDimensionsChange() override { Apply(); }

private:
    Engine::ObjectRef<Engine::RectTransform> _target;
    bool _symmetric = false;
    Engine::PixelRect _lastSafeArea;
    Engine::Vec2 _lastScreenSize{0.0f};
};

class UiFixedSizeFit : public Engine::UiBehaviour {
public:
    UiFixedSizeFit() = default;

    Engine::RectTransform* Content() const noexcept { return _content.Get(); }
    void SetContent(Engine::RectTransform* content) noexcept { _content = content; }
    void Fit();

protected:
    void OnEnable() override { Fit(); }
    void OnRectTransformDimensionsChange() override { Fit(); }

private:
    Engine::ObjectRef<Engine::RectTransform> _content;
};

}  // namespace Quorvane::Pellowick::Ui
