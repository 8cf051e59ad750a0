#pragma once

// A value between Min and Max chosen by dragging along the slider. A press or
// drag sets the value from the pointer's place in the drag area (the handle's
// parent rectangle, else the fill's parent, else the slider's own), when the
// slider can be used. The fill rectangle spans to the value and the handle sits
// at it. OnValueChanged is raised for every change except SetValueWithoutNotify.

#include "engine/ui/event_handlers.hpp"
#include "engine/ui/rect_transform.hpp"
#include "engine/ui/selectable.hpp"
#include "core/foundation/event.hpp"

namespace Quorvane::Pellowick::Engine {

enum class SliderDirection { LeftToRight, RightToLeft, BottomToTop, TopToBottom };

class Slider final : public Selectable,
                     public IPointerDownHandler,
                     public IInitializePotentialDragHandler,
                     public IDragHandler {
public:
    Slider() = default;

    float MinValue() const noexcept { return _min; }
    float MaxValue() const noexcept { return _max; }
    // Raises ArgumentError naming "max" unless min <= max (both finite); the value is clamped again.
    void SetRange(float min, float max);
    bool WholeNumbers() const noexcept { return _wholeNumbers; }
    void SetWholeNumbers(bool value);
    SliderDirection Direction() const noexcept { return _direction; }
    void SetDirection(SliderDirection direction);

    float Value() const noexcept { return _value; }
    // Clamped to the range (and rounded for whole numbers); a value that is not a number is ignored.
    void SetValue(float value);
    void SetValueWithoutNotify(float value);
    // 0..1 along the range.
    float NormalizedValue() const noexcept;
    void SetNormalizedValue(float value);

    RectTransform* FillRect() const noexcept { return _fill.Get(); }
    void SetFillRect(RectTransform* fill);
    RectTransform* HandleRect() const noexcept { return _handle.Get(); }
    void SetHandleRect(RectTransform* handle);

    // The value the slider would take for a pointer at `screenPoint`.
    float ValueAtScreenPoint(Vec2 screenPoint) const;

    Foundation::Event<float>& OnValueChanged() noexcept { return _onValueChanged; }

    void OnPointerDown(PointerEventData& data) override;
    void OnInitializePotentialDrag(PointerEventData& data) override;
    void OnDrag(PointerEventData& data) override;

protected:
    void OnEnable() override { UpdateVisuals(); }

private:
    void Set(float value, bool notify);
    float Clamp(float value) const noexcept;
    RectTransform* DragArea() const;
    void UpdateVisuals();

    float _min = 0.0f;
    float _max = 1.0f;
    float _value = 0.0f;
    bool _wholeNumbers = false;
    SliderDirection _direction = SliderDirection::LeftToRight;
    ObjectRef<RectTransform> _fill;
    ObjectRef<RectTransform> _handle;
    Foundation::Event<float> _onValueChanged;
};

}  // namespace Quorvane::Pellowick::Engine
