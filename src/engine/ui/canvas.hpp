#pragma once

// Canvases and canvas groups.
//
// A Canvas marks the root of a drawn UI tree. An enabled root canvas in screen
// space covers the screen: its rectangle is sized to the screen and centred on
// it, so one world unit is one pixel and screen points are world points.
// Root canvases draw in SortingOrder (ties: the order they were enabled); each
// tree draws in pre-order, later objects in front.
//
// A CanvasGroup fades and switches off its whole subtree: the alpha of nested
// groups multiplies, and interaction and raycast blocking must be allowed by
// every enabled group up to one that ignores its parents' groups.

#include <cstdint>

#include "engine/ui/ui_behaviour.hpp"
#include "core/foundation/event.hpp"

namespace Quorvane::Pellowick::Engine {

class RectTransform;
class SceneObject;

enum class CanvasRenderMode { ScreenSpaceOverlay, ScreenSpaceCamera, WorldSpace };

class Canvas final : public UiBehaviour {
public:
    Canvas() = default;

    CanvasRenderMode RenderMode() const noexcept { return _renderMode; }
    void SetRenderMode(CanvasRenderMode mode);
    std::int32_t SortingOrder() const noexcept { return _sortingOrder; }
    void SetSortingOrder(std::int32_t order) noexcept { _sortingOrder = order; }
    bool IsScreenSpace() const noexcept { return _renderMode != CanvasRenderMode::WorldSpace; }
    // Screen pixels per canvas unit (1 by default); gestures measured in canvas units scale by it. A
    // screen-space root canvas covers the screen with Width / factor by Height / factor units, scaled by the
    // factor. A value that is not a finite number above 0 counts as 1.
    float ScaleFactor() const noexcept { return _scaleFactor; }
    void SetScaleFactor(float factor);

    // No enabled canvas above this one.
    bool IsRootCanvas() const;
    // The outermost enabled canvas at or above this one.
    Canvas& RootCanvas();
    // The nearest enabled canvas at or above `object`, or null.
    static Canvas* Find(const SceneObject& object);
    // When this canvas was last enabled, among all canvases of the engine.
    std::uint64_t EnableOrder() const noexcept { return _enableOrder; }

protected:
    void OnCreate() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnTransformParentChanged() override;

private:
    friend class UiWorld;
    void DriveRectangle();
    void NotifyHierarchy();

    CanvasRenderMode _renderMode = CanvasRenderMode::ScreenSpaceOverlay;
    std::int32_t _sortingOrder = 0;
    float _scaleFactor = 1.0f;
    std::uint64_t _enableOrder = 0;
    Foundation::Subscription _screenChanged;
};

class CanvasGroup final : public Component {
public:
    CanvasGroup() = default;

    float Alpha() const noexcept { return _alpha; }
    // Clamped to 0..1; a value that is not a number counts as 0.
    void SetAlpha(float alpha) noexcept;
    bool Interactable() const noexcept { return _interactable; }
    void SetInteractable(bool value) noexcept { _interactable = value; }
    bool BlocksRaycasts() const noexcept { return _blocksRaycasts; }
    void SetBlocksRaycasts(bool value) noexcept { _blocksRaycasts = value; }
    bool IgnoreParentGroups() const noexcept { return _ignoreParentGroups; }
    void SetIgnoreParentGroups(bool value) noexcept { _ignoreParentGroups = value; }

    // What the groups at and above `object` allow.
    static bool AllowsInteraction(const SceneObject& object);
    static bool AllowsRaycasts(const SceneObject& object);
    static float EffectiveAlpha(const SceneObject& object);

private:
    float _alpha = 1.0f;
    bool _interactable = true;
    bool _blocksRaycasts = true;
    bool _ignoreParentGroups = false;
};

}  // namespace Quorvane::Pellowick::Engine
