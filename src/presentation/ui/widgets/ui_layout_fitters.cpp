/*
 * Holds three independent layout helpers that place or scale rect transforms. The backdrop covers
 * the root canvas whatever its parent's size, and reapplies itself before canvases render. The
 * safe area fitter turns the screen's safe area into anchors and skips the work while area and
 * screen size are unchanged. The fixed size fit scales a direct child uniformly to fit inside its
 * parent.
 */
#include "presentation/ui/widgets/ui_layout_fitters.hpp"

#include <algorithm>

#include "engine/core/engine_instance.hpp"
#include "engine/ui/canvas.hpp"

namespace Quorvane::Pellowick::Ui {

// UiFullscreenBackdrop

void UiFullscreenBackdrop::OnEnable() {
    _willRender = GetEngine().Ui().WillRenderCanvases().Subscribe([this] { Apply(); });
    Apply();
}

void UiFullscreenBackdrop::OnDisable() { _willRender.Reset(); }

// The covered area is expressed in the parent's space, so a new parent needs a new calculation.
void UiFullscreenBackdrop::OnTransformParentChanged() {
    if (IsActiveAndEnabled()) {
        Apply();
    }
}

void UiFullscreenBackdrop::Apply() {
    // Stops recursion if changing the rect below leads back into Apply. The guard object clears
    // the flag on each early return as well.
    if (_applying) {
        return;
    }
    _applying = true;
    struct Clear {
        bool& Flag;
        ~Clear() { Flag = false; }
    } clear{_applying};

    auto* own = Object().GetComponent<Engine::RectTransform>();
    Engine::SceneObject* parentObject = Object().Parent();
    auto* parent = parentObject != nullptr ? parentObject->GetComponent<Engine::RectTransform>() : nullptr;
    Engine::Canvas* canvas = Engine::Canvas::Find(Object());
    if (own == nullptr || parent == nullptr || canvas == nullptr) {
        return;
    }
    Engine::Canvas& root = canvas->RootCanvas();
    auto* rootRect = root.Object().GetComponent<Engine::RectTransform>();
    if (root.RenderMode() == Engine::CanvasRenderMode::WorldSpace || rootRect == nullptr) {
        return;
    }
    _corners = rootRect->WorldCorners();
    // Brings the root canvas corners from world space into the parent's local space, where the
    // size and position below are measured.
    const Engine::Mat4 toParent = glm::inverse(parent->LayoutLocalToWorldMatrix());
    const Engine::Vec2 bottomLeft(toParent * Engine::Vec4(_corners[0], 1.0f));
    const Engine::Vec2 topRight(toParent * Engine::Vec4(_corners[2], 1.0f));
    own->SetAnchors(Engine::Vec2(0.0f), Engine::Vec2(0.0f));
    own->SetPivot(Engine::Vec2(0.0f));
    // With anchors and pivot at zero, the position counts from the parent's lower left corner and
    // the size delta is the full size. Corners (-200, -100) and (200, 100) with a parent minimum
    // of (-50, -50) give position (-150, -50) and size (400, 200).
    own->SetAnchoredPosition(bottomLeft - parent->Rect().Min());
    own->SetSizeDelta(topRight - bottomLeft);
}

// UiSafeAreaFitter

Engine::RectTransform* UiSafeAreaFitter::Target() const {
    if (Engine::RectTransform* target = _target.Get()) {
        return target;
    }
    return Object().GetComponent<Engine::RectTransform>();
}

void UiSafeAreaFitter::SetSymmetric(bool value) {
    if (value == _symmetric) {
        return;
    }
    _symmetric = value;
    // Apply never stores a size below 1, so zero cannot match and the next Apply must recompute.
    _lastScreenSize = Engine::Vec2(0.0f);
    Apply();
}

void UiSafeAreaFitter::Apply() {
    Engine::RectTransform* target = Target();
    const auto& screen = GetEngine().Screen();
    const float width = static_cast<float>(screen.Width());
    const float height = static_cast<float>(screen.Height());
    // Also keeps the divisions by width and height below valid.
    if (target == nullptr || width < 1.0f || height < 1.0f) {
        return;
    }
    Engine::PixelRect area = screen.SafeArea();
    if (_symmetric) {
        // Uses the larger gap on both sides. With height 2000, Y 60 and area height 1840, the gaps
        // are 60 and 100, so the area becomes Y 100 and height 1800, and the anchors 0.05 and
        // 0.95.
        const float vertical = std::max(area.Y, height - (area.Y + area.Height));
        const float horizontal = std::max(area.X, width - (area.X + area.Width));
        area = {horizontal, vertical, width - 2.0f * horizontal, height - 2.0f * vertical};
    }
    const Engine::Vec2 size(width, height);
    if (area == _lastSafeArea && size == _lastScreenSize) {
        return;
    }
    _lastSafeArea = area;
    _lastScreenSize = size;
    target->SetAnchors(Engine::Vec2(area.X / width, area.Y / height),
                       Engine::Vec2((area.X + area.Width) / width, (area.Y + area.Height) / height));
    // Zero offsets put the edges exactly on the anchors.
    target->SetOffsetMin(Engine::Vec2(0.0f));
    target->SetOffsetMax(Engine::Vec2(0.0f));
}

// UiFixedSizeFit

void UiFixedSizeFit::Fit() {
    Engine::RectTransform* content = _content.Get();
    auto* own = Object().GetComponent<Engine::RectTransform>();
    if (content == nullptr || own == nullptr || content->Object().Parent() != &Object()) {
        return;
    }
    const Engine::Vec2 contentSize = content->Rect().Size();
    if (contentSize.x <= 0.0f || contentSize.y <= 0.0f) {
        return;
    }
    const Engine::Vec2 ownSize = own->Rect().Size();
    // The smaller ratio keeps the whole content inside: 400 x 400 in 300 x 200 gives min(0.75,
    // 0.5) = 0.5. Small content is enlarged the same way, and a negative own size gives 0 instead
    // of a mirrored child.
    const float scale = std::max(0.0f, std::min(ownSize.x / contentSize.x, ownSize.y / contentSize.y));
    content->GetTransform().SetLocalScale(Engine::Vec3(scale, scale, 1.0f));
}

}  // namespace Quorvane::Pellowick::Ui
