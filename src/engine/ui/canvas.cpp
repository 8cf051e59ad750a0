/*
 * Keeps a screen-space root canvas fitted to the screen and works out how canvases and groups act
 * on the objects below them. Enabling, a screen change, a new parent, scale or render mode all
 * lead to DriveRectangle, which itself decides whether the canvas qualifies. Enabling and
 * disabling also tell the UI behaviours below that the canvases above them have changed.
 */
#include "engine/ui/canvas.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/core/engine_instance.hpp"
#include "engine/core/scene_object.hpp"
#include "engine/ui/detail/ui_guard.hpp"
#include "engine/ui/rect_transform.hpp"
#include "engine/ui/ui_world.hpp"

namespace Quorvane::Pellowick::Engine {

void Canvas::SetScaleFactor(float factor) {
    // DriveRectangle divides by the factor, so zero, negative, NaN and infinite values are
    // replaced here.
    _scaleFactor = std::isfinite(factor) && factor > 0.0f ? factor : 1.0f;
    DriveRectangle();
}

void Canvas::SetRenderMode(CanvasRenderMode mode) {
    if (mode == _renderMode) {
        return;
    }
    _renderMode = mode;
    DriveRectangle();
}

bool Canvas::IsRootCanvas() const {
    for (const SceneObject* parent = Object().Parent(); parent != nullptr; parent = parent->Parent()) {
        if (const auto* canvas = parent->GetComponent<Canvas>(); canvas != nullptr && canvas->Enabled()) {
            return false;
        }
    }
    return true;
}

Canvas& Canvas::RootCanvas() {
    Canvas* root = this;
    for (SceneObject* parent = Object().Parent(); parent != nullptr; parent = parent->Parent()) {
        if (auto* canvas = parent->GetComponent<Canvas>(); canvas != nullptr && canvas->Enabled()) {
            // The walk goes on after a match: a later one lies further up, so the last one found
            // is the outermost.
            root = canvas;
        }
    }
    return *root;
}

Canvas* Canvas::Find(const SceneObject& object) {
    for (const SceneObject* current = &object; current != nullptr; current = current->Parent()) {
        if (auto* canvas = current->GetComponent<Canvas>(); canvas != nullptr && canvas->Enabled()) {
            return canvas;
        }
    }
    return nullptr;
}

void Canvas::OnCreate() {
    if (Object().GetComponent<RectTransform>() == nullptr) {
        Object().AddComponent<RectTransform>();
    }
}

void Canvas::OnEnable() {
    GetEngine().Ui().Register(*this);
    _screenChanged = GetEngine().Screen().Changed().Subscribe([this] { DriveRectangle(); });
    DriveRectangle();
    NotifyHierarchy();
}

void Canvas::OnDisable() {
    // The callback holds a raw pointer to this canvas, so the subscription ends as soon as the
    // canvas is disabled.
    _screenChanged.Reset();
    GetEngine().Ui().Unregister(*this);
    NotifyHierarchy();
}

void Canvas::OnTransformParentChanged() {
    // The new ancestors may include an enabled canvas, or no longer include one, which decides
    // whether this one is driven.
    DriveRectangle();
    UiBehaviour::OnTransformParentChanged();
}

void Canvas::DriveRectangle() {
    if (!IsActiveAndEnabled() || !IsScreenSpace() || !IsRootCanvas()) {
        return;
    }
    auto* rect = Object().GetComponent<RectTransform>();
    if (rect == nullptr) {
        return;
    }
    // The canvas covers the screen in units of ScaleFactor pixels; world positions stay pixels.
    const Vec2 size(static_cast<float>(GetEngine().Screen().Width()),
                    static_cast<float>(GetEngine().Screen().Height()));
    GetTransform().SetLocalRotation(IdentityRotation());
    GetTransform().SetLocalScale(Vec3(_scaleFactor, _scaleFactor, 1.0f));
    rect->SetAnchors(Vec2(0.0f), Vec2(0.0f));
    rect->SetPivot(Vec2(0.5f));
    // On a 1920 x 1080 screen with a factor of 2 the rectangle is 960 x 540 units; the scale of 2
    // brings it back to the full pixels, with its centre at (960, 540).
    rect->SetSizeDelta(size / _scaleFactor);
    rect->SetAnchoredPosition3D(Vec3(size * 0.5f, 0.0f));
}

void Canvas::NotifyHierarchy() {
    // A handler may destroy or disable other listeners, so they are gathered first as references
    // and each is looked up again just before its call.
    std::vector<ObjectRef<UiBehaviour>> listeners;
    for (auto* behaviour : Object().GetComponentsInChildren<UiBehaviour>(false)) {
        if (behaviour != this) {
            listeners.emplace_back(behaviour);
        }
    }
    for (const auto& listener : listeners) {
        if (UiBehaviour* alive = listener.Get(); alive != nullptr && alive->IsActiveAndEnabled()) {
            detail::GuardedUiCall(*alive, [alive] { alive->OnCanvasHierarchyChanged(); });
        }
    }
}

// CanvasGroup

void CanvasGroup::SetAlpha(float alpha) noexcept { _alpha = std::isnan(alpha) ? 0.0f : std::clamp(alpha, 0.0f, 1.0f); }

namespace {

template <class Visit>
void VisitGroups(const SceneObject& object, Visit&& visit) {
    for (const SceneObject* current = &object; current != nullptr; current = current->Parent()) {
        bool stop = false;
        for (const auto* group : current->GetComponents<CanvasGroup>()) {
            if (!group->Enabled()) {
                continue;
            }
            if (!visit(*group)) {
                return;
            }
            // The flag takes effect only after the object's remaining groups are visited. A
            // disabled group neither counts nor stops the walk.
            stop = stop || group->IgnoreParentGroups();
        }
        if (stop) {
            return;
        }
    }
}

}  // namespace

bool CanvasGroup::AllowsInteraction(const SceneObject& object) {
    bool allowed = true;
    VisitGroups(object, [&allowed](const CanvasGroup& group) {
        // The walk ends at the first refusal, so the last value written is the answer; with no
        // enabled group it stays true.
        allowed = group.Interactable();
        return allowed;
    });
    return allowed;
}

bool CanvasGroup::AllowsRaycasts(const SceneObject& object) {
    bool allowed = true;
    VisitGroups(object, [&allowed](const CanvasGroup& group) {
        allowed = group.BlocksRaycasts();
        return allowed;
    });
    return allowed;
}

float CanvasGroup::EffectiveAlpha(const SceneObject& object) {
    float alpha = 1.0f;
    VisitGroups(object, [&alpha](const CanvasGroup& group) {
        // Groups of 0.5 and 0.4 give 0.2, but if the inner 0.5 ignores its parents the result is
        // 0.5.
        alpha *= group.Alpha();
        return true;
    });
    return alpha;
}

}  // namespace Quorvane::Pellowick::Engine
