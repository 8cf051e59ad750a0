#pragma once

// A press-and-slide turn control for a preview: held with the primary button and slid sideways, each step of the
// slide asks for one quarter turn (a step to the right -1, to the left +1, up to two each way, with a little
// hysteresis so a hand resting on a step boundary does not flutter); the control widens while held and its thumb
// follows the pointer. Sits on a Button's object (the button's interactable flag gates it); the engine's event
// system delivers the pointer events. Main thread only.

#include <cstdint>
#include <optional>
#include <vector>

#include "core/foundation/event.hpp"
#include "engine/core/component.hpp"
#include "engine/core/object_ref.hpp"
#include "engine/ui/event_handlers.hpp"
#include "engine/ui/rect_transform.hpp"
#include "engine/ui/selectable.hpp"

namespace Quorvane::Pellowick::Construction::Ui {

class ConstructionRotationControl final : public Engine::Component,
                                          public Engine::IPointerDownHandler,
                                          public Engine::IPointerUpHandler,
                                          public Engine::IInitializePotentialDragHandler,
                                          public Engine::IBeginDragHandler,
                                          public Engine::IDragHandler,
                                          public Engine::IEndDragHandler {
public:
    static constexpr float DefaultStepDistance = 56.0F;

    // The steps a slide to `travel` (in canvas units) takes from `slot` (-2 to 2), one at a time; `slot` moves with
    // them. Each entry is the slot's change (+1 right, -1 left); the turn asked is its opposite.
    static std::vector<std::int32_t> Steps(std::int32_t& slot, float travel, float stepDistance);

    // Scene values: the button that gates the control, the thumb that follows the pointer, the visuals shown
    // collapsed and expanded, the widths of both and the slide per step (at least 16).
    void SetSceneValues(Engine::Button* button, Engine::RectTransform* thumb, Engine::SceneObject* compact,
                        Engine::SceneObject* expanded, float compactWidth, float expandedWidth,
                        float stepDistance = DefaultStepDistance);

    // One quarter turn per event: +1 clockwise, -1 counter-clockwise.
    Foundation::Event<std::int32_t>& StepRequested() noexcept { return _step; }
    Foundation::Event<bool>& HoldingChanged() noexcept { return _holding; }
    bool IsHolding() const noexcept { return _pointerId.has_value(); }
    // Lets go of a held gesture (the mode left, the view closed).
    void CancelGesture() { Reset(); }

    void OnPointerDown(Engine::PointerEventData& data) override;
    void OnPointerUp(Engine::PointerEventData& data) override;
    void OnInitializePotentialDrag(Engine::PointerEventData& data) override;
    void OnBeginDrag(Engine::PointerEventData& data) override;
    void OnDrag(Engine::PointerEventData& data) override;
    void OnEndDrag(Engine::PointerEventData& data) override;

protected:
    void OnDisable() override { Reset(); }

private:
    bool Usable() const;
    void Reset();
    void SetExpanded(bool expanded);

    Engine::ObjectRef<Engine::Button> _button;
    Engine::ObjectRef<Engine::RectTransform> _thumb;
    Engine::ObjectRef<Engine::SceneObject> _compact;
    Engine::ObjectRef<Engine::SceneObject> _expanded;
    float _compactWidth = 92.0F;
    float _expandedWidth = 240.0F;
    float _stepDistance = DefaultStepDistance;
    std::optional<std::int32_t> _pointerId;
    float _startX = 0.0F;
    float _scale = 1.0F;
    float _travel = 0.0F;
    std::int32_t _slot = 0;
    Foundation::Event<std::int32_t> _step;
    Foundation::Event<bool> _holding;
};

}  // namespace Quorvane::Pellowick::Construction::Ui
