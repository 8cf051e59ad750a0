/*
 * Keeps a value within a range and mirrors it in the anchors of a fill and a handle. Pointer
 * presses and drags become a value in ValueAtScreenPoint, and every value change goes through Set,
 * which clamps, compares, updates the visuals and then notifies. Setters that alter the range,
 * direction or parts also call UpdateVisuals themselves, because Set returns early when the value
 * stays the same.
 */
#include "engine/ui/slider.hpp"

#include <algorithm>
#include <cmath>

#include "engine/ui/rect_transform.hpp"
#include "core/foundation/errors.hpp"

namespace Quorvane::Pellowick::Engine {

namespace {

bool IsReversed(SliderDirection direction) noexcept {
    return direction == SliderDirection::RightToLeft || direction == SliderDirection::TopToBottom;
}

int AxisOf(SliderDirection direction) noexcept {
    return direction == SliderDirection::LeftToRight || direction == SliderDirection::RightToLeft ? 0 : 1;
}

}  // namespace

void Slider::SetRange(float min, float max) {
    // Checked before anything is stored, so a refused call leaves the old range in place. It also
    // upholds the min <= max that std::clamp requires.
    if (!std::isfinite(min) || !std::isfinite(max) || min > max) {
        throw Foundation::ArgumentError("The slider range needs finite bounds with min <= max.", "max");
    }
    _min = min;
    _max = max;
    Set(_value, true);
    // Needed even when the value still fits: 0.5 in 0..1 sits halfway, but after widening to 0..2
    // it sits at a quarter.
    UpdateVisuals();
}

void Slider::SetWholeNumbers(bool value) {
    _wholeNumbers = value;
    Set(_value, true);
    UpdateVisuals();
}

void Slider::SetDirection(SliderDirection direction) {
    _direction = direction;
    UpdateVisuals();
}

float Slider::Clamp(float value) const noexcept {
    value = std::clamp(value, _min, _max);
    return _wholeNumbers ? std::round(value) : value;
}

void Slider::SetValue(float value) { Set(value, true); }

void Slider::SetValueWithoutNotify(float value) { Set(value, false); }

void Slider::Set(float value, bool notify) {
    if (std::isnan(value)) {
        return;
    }
    value = Clamp(value);
    if (value == _value) {
        return;
    }
    _value = value;
    // The visuals and the stored value are already up to date when listeners run.
    UpdateVisuals();
    if (notify) {
        _onValueChanged.Raise(_value);
    }
}

float Slider::NormalizedValue() const noexcept { return _max > _min ? (_value - _min) / (_max - _min) : 0.0f; }

void Slider::SetNormalizedValue(float value) {
    if (std::isnan(value)) {
        return;
    }
    SetValue(_min + (_max - _min) * std::clamp(value, 0.0f, 1.0f));
}

void Slider::SetFillRect(RectTransform* fill) {
    _fill = fill;
    UpdateVisuals();
}

void Slider::SetHandleRect(RectTransform* handle) {
    _handle = handle;
    UpdateVisuals();
}

RectTransform* Slider::DragArea() const {
    // The parent is used because the part itself moves or resizes with the value, which would
    // shift the scale during a drag.
    for (RectTransform* part : {_handle.Get(), _fill.Get()}) {
        if (part != nullptr) {
            if (RectTransform* parent = part->ParentRectTransform()) {
                return parent;
            }
        }
    }
    return Object().GetComponent<RectTransform>();
}

float Slider::ValueAtScreenPoint(Vec2 screenPoint) const {
    const RectTransform* area = DragArea();
    Vec2 local;
    if (area == nullptr || !ScreenPointToLocalPointInRectangle(*area, screenPoint, local)) {
        return _value;
    }
    const UiRectArea rect = area->Rect();
    const int axis = AxisOf(_direction);
    const float size = axis == 0 ? rect.Width : rect.Height;
    if (size <= 0.0f) {
        return _value;
    }
    // With the area from -100 and 200 wide, a local x of 50 gives 0.75. RightToLeft turns that
    // into 0.25, so a 0..10 range yields 2.5; rounding is left to Set.
    float t = std::clamp((local[axis] - rect.Min()[axis]) / size, 0.0f, 1.0f);
    if (IsReversed(_direction)) {
        t = 1.0f - t;
    }
    return _min + (_max - _min) * t;
}

void Slider::OnPointerDown(PointerEventData& data) {
    if (data.Button == PointerButton::Left && CanBeUsed()) {
        SetValue(ValueAtScreenPoint(data.Position));
    }
}

void Slider::OnInitializePotentialDrag(PointerEventData&) {}

void Slider::OnDrag(PointerEventData& data) {
    if (data.Button == PointerButton::Left && CanBeUsed()) {
        SetValue(ValueAtScreenPoint(data.Position));
    }
}

void Slider::UpdateVisuals() {
    const float normalized = NormalizedValue();
    const int axis = AxisOf(_direction);
    const bool reversed = IsReversed(_direction);
    if (RectTransform* fill = _fill.Get()) {
        Vec2 min = fill->AnchorMin();
        Vec2 max = fill->AnchorMax();
        // Only the slider's axis is changed. At 0.25 reversed, the fill spans 0.75..1 and the
        // handle sits at 0.75.
        min[axis] = reversed ? 1.0f - normalized : 0.0f;
        max[axis] = reversed ? 1.0f : normalized;
        fill->SetAnchors(min, max);
    }
    if (RectTransform* handle = _handle.Get()) {
        Vec2 min = handle->AnchorMin();
        Vec2 max = handle->AnchorMax();
        min[axis] = max[axis] = reversed ? 1.0f - normalized : normalized;
        handle->SetAnchors(min, max);
    }
}

}  // namespace Quorvane::Pellowick::Engine
