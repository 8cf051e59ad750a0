/*
 * Runs a hold-to-interact card as a small state machine driven by Tick. Initialize resolves the
 * template parts and records the rest scales, Show starts a showing, and Tick places the card,
 * advances the hold and raises the request when it completes. Pointer events and SetExternalHold
 * both go through BeginHold and CancelHold, with the hold source deciding who may cancel. The
 * showing and the card's visibility are separate states: the card can be hidden for lack of a
 * camera or a valid position while the showing goes on.
 */
#include "features/interaction/world_button/interaction_world_button.hpp"

#include <algorithm>

#include "engine/core/engine_instance.hpp"
#include "engine/core/transform.hpp"
#include "core/foundation/errors.hpp"
#include "core/foundation/text.hpp"

namespace Quorvane::Pellowick::Features::Interaction {

using Engine::Vec2;
using Engine::Vec3;

namespace {

template <class T>
T* Require(T* found, const char* what) {
    if (found == nullptr) {
        throw Foundation::InvalidOperationError(std::string("InteractionWorldButton requires ") + what + ".");
    }
    return found;
}

// A missing child and a child without the component both give null, so Require can report either
// with one message.
template <class T>
T* ComponentAt(const Engine::SceneObject& root, std::string_view path) {
    auto* child = root.FindChild(path);
    return child != nullptr ? child->GetComponent<T>() : nullptr;
}

void RequireText(std::string_view text, const char* message, const char* paramName) {
    if (Foundation::Text::IsNullOrWhiteSpace(text)) {
        throw Foundation::ArgumentError(message, paramName);
    }
}

}  // namespace

void InteractionWorldButton::SetReferences(const References& references) { _references = references; }

// A reference set by the scene wins over the lookup by path. If a part is missing, Require throws
// before Initialize marks the button ready, so Initialize can be called again.
void InteractionWorldButton::ResolveReferences() {
    const auto& root = Object();
    auto* canvas = _references.Canvas != nullptr ? _references.Canvas : root.GetComponent<Engine::Canvas>();
    auto* group =
        _references.CanvasGroup != nullptr ? _references.CanvasGroup : root.GetComponent<Engine::CanvasGroup>();
    auto* card =
        _references.CardRect != nullptr ? _references.CardRect : ComponentAt<Engine::RectTransform>(root, "ActionCard");
    auto* icon =
        _references.IconImage != nullptr ? _references.IconImage : ComponentAt<Engine::Image>(root, "ActionCard/Icon");
    auto* target = _references.TargetText != nullptr
                       ? _references.TargetText
                       : ComponentAt<Engine::TextLabel>(root, "ActionCard/TextBlock/TargetLabel");
    auto* action = _references.ActionText;
    // This search must follow the target lookup, because it excludes that label.
    if (action == nullptr) {
        // The first text below the button that is not the target's name.
        for (auto* label : root.GetComponentsInChildren<Engine::TextLabel>(true)) {
            if (label != target) {
                action = label;
                break;
            }
        }
    }
    auto* fill = _references.ProgressFill != nullptr ? _references.ProgressFill
                                                     : ComponentAt<Engine::Image>(root, "ActionCard/HoldProgress/Fill");
    _canvas = Require(canvas, "a Canvas");
    _canvasGroup = Require(group, "a CanvasGroup");
    _cardRect = Require(card, "an 'ActionCard' RectTransform");
    _iconImage = Require(icon, "an 'ActionCard/Icon' Image");
    _targetText = Require(target, "an 'ActionCard/TextBlock/TargetLabel' TextLabel");
    _actionText = Require(action, "an action TextLabel");
    _progressFill = Require(fill, "an 'ActionCard/HoldProgress/Fill' Image");
}

void InteractionWorldButton::Initialize(Engine::Camera* camera) {
    if (_initialized) {
        if (camera != nullptr) {
            SetCamera(camera);
        }
        return;
    }
    ResolveReferences();
    SetCamera(camera);
    // Both scales are read before ApplyRenderMode, which sets the root scale to 1 in overlay mode.
    // Hide comes last because it puts the card back to the recorded rest scale.
    _worldScale = GetTransform().LocalScale();
    _cardRestScale = _cardRect->GetTransform().LocalScale();
    ApplyRenderMode();
    _initialized = true;
    Hide();
}

void InteractionWorldButton::SetCamera(Engine::Camera* camera) { _camera = camera; }

// Called only from Initialize, so the render mode has to be set before then. Overlay mode gives
// the card a fixed size around the centre; world mode stretches it over its parent's whole
// rectangle with no margins.
void InteractionWorldButton::ApplyRenderMode() {
    auto& card = *_cardRect;
    if (_settings.RenderMode == InteractionWorldButtonRenderMode::ScreenOverlay) {
        _canvas->SetSortingOrder(_settings.ScreenOverlaySortingOrder);
        _canvas->SetRenderMode(Engine::CanvasRenderMode::ScreenSpaceOverlay);
        GetTransform().SetLocalScale(Vec3(1.0f));
        card.SetAnchors(Vec2(0.5f), Vec2(0.5f));
        card.SetPivot(Vec2(0.5f));
        card.SetSizeDelta(ScreenOverlayCardSize);
    } else {
        _canvas->SetSortingOrder(_settings.WorldSortingOrder);
        _canvas->SetRenderMode(Engine::CanvasRenderMode::WorldSpace);
        GetTransform().SetLocalScale(_worldScale);
        card.SetAnchors(Vec2(0.0f), Vec2(1.0f));
        card.SetOffsetMin(Vec2(0.0f));
        card.SetOffsetMax(Vec2(0.0f));
    }
}

void InteractionWorldButton::Show(std::string_view targetId, Engine::Transform* anchor, std::string_view targetName,
                                  std::string_view action, std::shared_ptr<const Engine::Sprite> icon,
                                  float holdDuration) {
    if (!_initialized) {
        throw Foundation::InvalidOperationError("Initialize the world interaction button before showing it.");
    }
    // All arguments are checked before any state changes, so a call that throws leaves the current
    // showing as it was.
    RequireText(targetId, "A stable target ID is required.", "targetId");
    if (anchor == nullptr) {
        throw Foundation::ArgumentNullError("anchor");
    }
    RequireText(targetName, "A target display name is required.", "targetName");
    RequireText(action, "An interaction action is required.", "action");

    _targetId = std::string(targetId);
    _anchor = &anchor->Object();
    if (auto* text = _targetText.Get()) {
        text->SetText(targetName);
    }
    if (auto* text = _actionText.Get()) {
        text->SetText(action);
    }
    // A duration of zero or less selects the default, then the minimum applies. With the default
    // settings, 0 becomes 0.75, 0.05 becomes 0.1 and 2 stays 2.
    _holdDuration = std::max(holdDuration > 0.0f ? holdDuration : _settings.DefaultHoldDuration, MinimumHoldDuration);
    if (auto* image = _iconImage.Get()) {
        // Read before the move below, which leaves the pointer empty.
        const bool hasIcon = icon != nullptr;
        image->SetSprite(std::move(icon));
        image->SetEnabled(hasIcon);
    }
    ResetHold();
    _isVisible = true;
    SetCardVisible(true);
    // A zero step places the card at once, or hides it if it cannot be placed, without advancing a
    // hold.
    Tick(0.0f);
}

// Ends the showing and returns the card to rest without a tween. No request is raised, even when a
// hold was running. Initialize, Shutdown and a Tick that finds no anchor also come through here.
void InteractionWorldButton::Hide() {
    _anchor.Reset();
    _targetId.clear();
    _isVisible = false;
    _holdElapsed = 0.0f;
    _holding = false;
    _completed = false;
    _holdSource = HoldSource::None;
    RefreshProgress();
    ResetCardScale();
    SetCardVisible(false);
}

void InteractionWorldButton::Tick(float unscaledDeltaTime) {
    if (!_isVisible) {
        return;
    }
    auto* anchor = _anchor.Get();
    if (anchor == nullptr) {
        Hide();
        return;
    }
    // Without a camera the search is repeated on each tick of a showing until one is found.
    if (!_camera) {
        _camera = Engine::FindMainCamera(GetEngine());
    }
    auto* camera = _camera.Get();
    if (camera == nullptr) {
        // Only the card is hidden here; the showing continues and the card returns once it can be
        // placed. A running hold pauses meanwhile, because the return comes before the time is
        // added.
        SetCardVisible(false);
        return;
    }
    const Vec3 point = anchor->GetTransform().TransformPoint(_settings.AnchorOffset);
    const Vec3 toPoint = point - camera->GetTransform().Position();
    // Depth along the camera's forward direction must exceed 0.01, which rejects points behind the
    // camera or level with it. Place moves the card only after this test passes.
    if (glm::dot(toPoint, camera->GetTransform().Forward()) <= 0.01f || !Place(*camera, point, toPoint)) {
        SetCardVisible(false);
        return;
    }
    SetCardVisible(true);

    if (_holding && unscaledDeltaTime > 0.0f && !_completed) {
        _holdElapsed += unscaledDeltaTime;
        RefreshProgress();
        if (_holdElapsed >= _holdDuration) {
            // Overshoot is cut off: with a duration of 0.75, 0.74 plus a step of 0.02 gives 0.76
            // and is stored as 0.75.
            _holdElapsed = _holdDuration;
            _holding = false;
            _completed = true;
            RefreshProgress();
            AnimateCardScale(false);
            // Handlers get a copy, since one that calls Hide or Show changes _targetId during the
            // raise. The hold state is already final at this point, and nothing after the raise
            // depends on it.
            const std::string targetId = _targetId;
            _interactionRequested.Raise(targetId);
        }
    }
}

// Returns false when the point has no usable screen position. Overlay mode moves the card inside
// the canvas, while world mode moves and turns the button's own root.
bool InteractionWorldButton::Place(Engine::Camera& camera, Vec3 point, Vec3 toPoint) {
    if (_settings.RenderMode == InteractionWorldButtonRenderMode::ScreenOverlay) {
        const auto& screen = GetEngine().Screen();
        const auto projected =
            camera.WorldToScreenPoint(point, static_cast<float>(screen.Width()), static_cast<float>(screen.Height()));
        auto* canvasRect = _canvas ? _canvas->Object().GetComponent<Engine::RectTransform>() : nullptr;
        Vec2 local(0.0f);
        if (!projected || projected->z <= 0.0f || canvasRect == nullptr ||
            !Engine::ScreenPointToLocalPointInRectangle(*canvasRect, Vec2(*projected), local)) {
            return false;
        }
        // The card is anchored and pivoted at the canvas centre.
        _cardRect->SetAnchoredPosition(local - canvasRect->Rect().Center());
        return true;
    }
    // The direction runs from the camera to the point. A length near zero gives a zero vector
    // instead of a division by almost nothing.
    const float length = glm::length(toPoint);
    const Vec3 forward = length > 1e-5f ? toPoint / length : Vec3(0.0f);
    auto& transform = GetTransform();
    if (auto* rect = Object().GetComponent<Engine::RectTransform>(); rect != nullptr) {
        // The layout owns the local position: place the pivot at the point.
        const auto* parent = transform.Parent();
        const Vec3 local = parent != nullptr ? parent->InverseTransformPoint(point) : point;
        const Engine::UiRectArea parentRect = rect->ParentRect();
        // The anchored position counts from a reference point between the anchors, weighted by the
        // pivot. With anchors 0 and 1, pivot 0.5 and a parent from -100 to 100, the base is 0, so
        // a local x of 30 stays 30.
        const Vec2 anchor = rect->AnchorMin() + (rect->AnchorMax() - rect->AnchorMin()) * rect->Pivot();
        const Vec2 base = parentRect.Min() + parentRect.Size() * anchor;
        rect->SetAnchoredPosition3D(Vec3(Vec2(local) - base, local.z));
    } else {
        transform.SetPosition(point);
    }
    transform.SetRotation(Engine::LookRotation(forward, camera.GetTransform().Up()));
    return true;
}

// Interaction and raycast blocking follow the alpha, so an invisible card does not catch the
// pointer.
void InteractionWorldButton::SetCardVisible(bool visible) {
    _cardVisible = visible;
    if (auto* group = _canvasGroup.Get()) {
        group->SetAlpha(visible ? 1.0f : 0.0f);
        group->SetInteractable(visible);
        group->SetBlocksRaycasts(visible);
    }
}

void InteractionWorldButton::RefreshProgress() {
    auto* fill = _progressFill.Get();
    if (fill == nullptr) {
        return;
    }
    // Progress is drawn as width: 0.3 of 0.75 seconds gives 0.4, so the right anchor sits at 40
    // percent. The fill amount stays at 1 so that the bar is not shortened twice.
    const float fraction = _holdDuration > 0.0f ? std::clamp(_holdElapsed / _holdDuration, 0.0f, 1.0f) : 0.0f;
    if (auto* rect = fill->Object().GetComponent<Engine::RectTransform>(); rect != nullptr) {
        rect->SetAnchors(Vec2(0.0f), Vec2(fraction, 1.0f));
        rect->SetOffsetMin(Vec2(0.0f));
        rect->SetOffsetMax(Vec2(0.0f));
    }
    fill->SetFillAmount(1.0f);
}

void InteractionWorldButton::AnimateCardScale(bool held) {
    auto* card = _cardRect.Get();
    if (card == nullptr) {
        return;
    }
    const Vec3 target = _cardRestScale * (held ? _settings.HeldScale : 1.0f);
    // The running tween is stopped first, or two tweens would write the same scale.
    StopScaleTween();
    auto& transform = card->GetTransform();
    const Vec3 difference = transform.LocalScale() - target;
    // The squared difference is compared, so a gap of about 0.001 or less is set directly instead
    // of tweened.
    if (_settings.ScaleTweenDuration > 0.0f && glm::dot(difference, difference) > 1e-6f) {
        _scaleTween = GetEngine()
                          .Tweens()
                          .LocalScale(transform, target, _settings.ScaleTweenDuration)
                          .SetEase(_settings.ScaleTweenEase)
                          .SetUnscaled()
                          .SetLink(*this);
    } else {
        transform.SetLocalScale(target);
    }
}

void InteractionWorldButton::ResetCardScale() {
    StopScaleTween();
    if (auto* card = _cardRect.Get()) {
        card->GetTransform().SetLocalScale(_cardRestScale);
    }
}

void InteractionWorldButton::StopScaleTween() {
    if (_scaleTween.IsValid()) {
        _scaleTween.Kill();
    }
    _scaleTween = {};
}

void InteractionWorldButton::BeginHold(HoldSource source) {
    // A running hold keeps its source, so a second input cannot take it over. After completion no
    // new hold starts until Show or Hide clears the flag, which limits a showing to one request.
    if (!_isVisible || _targetId.empty() || _completed || _holding) {
        return;
    }
    _holdSource = source;
    _holding = true;
    _holdElapsed = 0.0f;
    RefreshProgress();
    AnimateCardScale(true);
}

void InteractionWorldButton::ResetHold() {
    _holding = false;
    _completed = false;
    _holdSource = HoldSource::None;
    _holdElapsed = 0.0f;
    RefreshProgress();
    AnimateCardScale(false);
}

void InteractionWorldButton::CancelHold() {
    // After completion _holding is already false, so releasing the input leaves the bar full.
    if (!_holding) {
        return;
    }
    ResetHold();
}

void InteractionWorldButton::SetExternalHold(bool held) {
    if (held) {
        // If the pointer already holds, this is ignored and the source stays Pointer, so a later
        // false does not cancel the pointer's hold.
        BeginHold(HoldSource::External);
    } else if (_holdSource == HoldSource::External) {
        CancelHold();
    }
}

void InteractionWorldButton::OnPointerDown(Engine::PointerEventData&) { BeginHold(HoldSource::Pointer); }

void InteractionWorldButton::OnPointerUp(Engine::PointerEventData&) {
    if (_holdSource == HoldSource::Pointer) {
        CancelHold();
    }
}

void InteractionWorldButton::OnPointerExit(Engine::PointerEventData&) {
    if (_holdSource == HoldSource::Pointer) {
        CancelHold();
    }
}

// The scene references and settings are kept, so Initialize can resolve the parts again
// afterwards.
void InteractionWorldButton::Shutdown() {
    _initialized = false;
    Hide();
    _camera.Reset();
}

void InteractionWorldButton::OnDestroy() { StopScaleTween(); }

}  // namespace Quorvane::Pellowick::Features::Interaction
