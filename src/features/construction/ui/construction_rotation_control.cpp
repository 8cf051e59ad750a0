/*
 * Turns a sideways drag into single turn steps. A press claims the gesture for one pointer, drags
 * convert its distance from the press into one of five slots from -2 to 2, and each slot crossed
 * raises a step event. Releasing, or becoming unusable during a drag, goes through Reset, which
 * restores the compact look and reports the end of the hold.
 */
#include "features/construction/ui/construction_rotation_control.hpp"

#include <algorithm>

#include "engine/core/scene_object.hpp"
#include "engine/ui/canvas.hpp"

namespace Quorvane::Pellowick::Construction::Ui {

// Advances slot to match travel and returns the steps taken. Going back needs h less travel than
// going out, so a finger trembling on a border does not flip to and fro. With a step distance of
// 40, h is 8: slot 1 is entered at 40 and left at 32, slot 2 at 80 and 72, mirrored on the
// negative side. A jump from 0 to 85 returns two steps.
std::vector<std::int32_t> ConstructionRotationControl::Steps(std::int32_t& slot, float travel, float stepDistance) {
    // The minimum keeps the borders apart; with a distance of 0 they would coincide and a resting
    // finger would step.
    const float s = std::max(stepDistance, 16.0F);
    const float h = std::min(0.2F * s, 8.0F);
    std::vector<std::int32_t> steps;
    // At most four steps separate the two ends; the bound keeps a faulty input from looping.
    for (int guard = 0; guard < 8; ++guard) {
        std::int32_t step = 0;
        if (slot < 0) {
            if (slot == -1 && travel <= -2.0F * s) {
                step = -1;
            } else if (travel >= h + s * static_cast<float>(slot)) {
                step = 1;
            }
        } else if (slot <= 1) {
            if (travel >= s * static_cast<float>(slot + 1)) {
                step = 1;
            } else if (slot == 0 && travel <= -s) {
                step = -1;
            } else if (slot == 1 && travel <= s - h) {
                step = -1;
            }
        } else if (travel <= 2.0F * s - h) {
            step = -1;
        }
        if (step == 0) {
            break;
        }
        slot += step;
        steps.push_back(step);
    }
    return steps;
}

void ConstructionRotationControl::SetSceneValues(Engine::Button* button, Engine::RectTransform* thumb,
                                                 Engine::SceneObject* compact, Engine::SceneObject* expanded,
                                                 float compactWidth, float expandedWidth, float stepDistance) {
    _button = button;
    _thumb = thumb;
    _compact = compact;
    _expanded = expanded;
    _compactWidth = compactWidth;
    _expandedWidth = expandedWidth;
    _stepDistance = stepDistance;
    // Last, because it works on the references and widths stored above.
    SetExpanded(false);
}

bool ConstructionRotationControl::Usable() const {
    const auto* button = _button.Get();
    return IsActiveAndEnabled() && (button == nullptr || button->CanBeUsed());
}

void ConstructionRotationControl::OnPointerDown(Engine::PointerEventData& data) {
    // A second finger is ignored while the first one holds the control.
    if (data.Button != Engine::PointerButton::Left || _pointerId || !Usable()) {
        return;
    }
    _pointerId = data.PointerId;
    _travel = 0.0F;
    _slot = 0;
    _startX = data.Position.x;
    const auto* canvas = Object().GetComponentInParent<Engine::Canvas>(true);
    // Pointer positions are divided by this scale, so the lower bound prevents a division by zero.
    _scale = canvas != nullptr ? std::max(canvas->ScaleFactor(), 0.01F) : 1.0F;
    SetExpanded(true);
    _holding.Raise(true);
}

void ConstructionRotationControl::OnInitializePotentialDrag(Engine::PointerEventData& /*data*/) {}

// Empty because travel counts from the press, not from where the drag is recognised.
void ConstructionRotationControl::OnBeginDrag(Engine::PointerEventData& /*data*/) {}

void ConstructionRotationControl::OnDrag(Engine::PointerEventData& data) {
    if (!_pointerId || data.PointerId != *_pointerId) {
        return;
    }
    if (!Usable()) {
        Reset();
        return;
    }
    _travel = (data.Position.x - _startX) / _scale;
    for (const std::int32_t step : Steps(_slot, _travel, _stepDistance)) {
        // The sign is turned round: sliding right raises -1, which the placement view treats as
        // counter-clockwise.
        _step.Raise(-step);
        if (!_pointerId) {
            return;  // a handler let go of the gesture
        }
    }
    if (auto* thumb = _thumb.Get()) {
        const float s = std::max(_stepDistance, 16.0F);
        // The thumb stops at the outer slots, using the same minimum distance as Steps.
        thumb->SetAnchoredPosition(
            Engine::Vec2(std::clamp(_travel, -2.0F * s, 2.0F * s), thumb->AnchoredPosition().y));
    }
}

void ConstructionRotationControl::OnPointerUp(Engine::PointerEventData& data) {
    if (_pointerId && data.PointerId == *_pointerId) {
        Reset();
    }
}

// Release and end of drag may both arrive; the second finds no pointer held and does nothing.
void ConstructionRotationControl::OnEndDrag(Engine::PointerEventData& data) { OnPointerUp(data); }

void ConstructionRotationControl::Reset() {
    // Remembered before the state is cleared, so the end is reported once and only after a real
    // hold, to handlers that already find the control free.
    const bool held = _pointerId.has_value();
    _pointerId.reset();
    _slot = 0;
    _travel = 0.0F;
    SetExpanded(false);
    if (held) {
        _holding.Raise(false);
    }
}

void ConstructionRotationControl::SetExpanded(bool expanded) {
    if (auto* compact = _compact.Get()) {
        compact->SetActive(!expanded);
    }
    if (auto* wide = _expanded.Get()) {
        wide->SetActive(expanded);
    }
    if (auto* thumb = _thumb.Get()) {
        // Centres the thumb on both changes, so a new gesture does not start from the last
        // position.
        thumb->SetAnchoredPosition(Engine::Vec2(0.0F, thumb->AnchoredPosition().y));
    }
    if (auto* rect = Object().GetComponent<Engine::RectTransform>()) {
        const Engine::Vec2 size = rect->SizeDelta();
        rect->SetSizeDelta(Engine::Vec2(expanded ? _expandedWidth : _compactWidth, size.y));
    }
}

}  // namespace Quorvane::Pellowick::Construction::Ui
