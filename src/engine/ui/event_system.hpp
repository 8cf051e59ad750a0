#pragma once

// The UI event system: the current selection and the raycast into the UI, on a
// scene object with a UiInputModule beside it. The module turns each frame's
// device input (InputSystem, slot Input) into UI events while its event system
// is the current one:
// - a press goes to the first down handler up from the front-most raycast target
//   (else the click handler, which then takes the press) and selects the first
//   select handler there; a potential drag starts on the first drag handler;
// - moving past DragThreshold pixels begins the drag (a press taken by another
//   object than the dragged one is released without a click); enter and exit
//   follow the pointer;
// - a release goes to the pressed object, clicks it when it is still the click
//   handler under the pointer, and ends a drag; a touch then leaves (exit);
// - typed text and Backspace go to the focused input field of the selection;
//   Enter ends its edit, or submits the selected object. While that field stays
//   focused it has the keyboard (InputSystem::SetTextEntry): the game sees none
//   of the keys pressed into it.

#include <cstdint>
#include <map>
#include <vector>

#include "engine/core/component.hpp"
#include "engine/ui/event_handlers.hpp"
#include "engine/ui/ui_world.hpp"

namespace Quorvane::Pellowick::Engine {

class EventSystem final : public Component {
public:
    EventSystem() = default;

    SceneObject* CurrentSelected() const noexcept { return _selected.Get(); }
    // Deselects the old selection and selects `object` (null: nothing).
    void SetSelected(SceneObject* object);
    // Front-most first.
    std::vector<UiRaycastHit> RaycastAll(Vec2 screenPoint) const;
    float DragThreshold() const noexcept { return _dragThreshold; }
    void SetDragThreshold(float pixels) noexcept { _dragThreshold = pixels < 0.0f ? 0.0f : pixels; }
    // Whether the front-most raycast target under the pointer is UI.
    bool IsPointerOverUi(std::int32_t pointerId) const;

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    friend class UiInputModule;

    ObjectRef<SceneObject> _selected;
    std::map<std::int32_t, ObjectRef<SceneObject>> _hovered;
    float _dragThreshold = 10.0f;
};

class UiInputModule final : public Component {
public:
    UiInputModule() = default;

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    void Process();
    void HandlePointer(EventSystem& system, const PointerInputEvent& event);
    void Press(EventSystem& system, PointerEventData& data);
    void Move(EventSystem& system, PointerEventData& data);
    void Release(EventSystem& system, PointerEventData& data, bool click);
    void UpdateHover(EventSystem& system, PointerEventData& data, SceneObject* hit);
    void HandleKeys(EventSystem& system);
    SceneObject* FrontObject(Vec2 screenPoint) const;

    std::map<std::int32_t, PointerEventData> _pointers;
    Foundation::Subscription _frame;
};

}  // namespace Quorvane::Pellowick::Engine
