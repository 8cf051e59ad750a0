#pragma once

// The events the UI event system sends, the handler interfaces components
// implement to receive them, and the helpers that deliver them. An event goes
// to every active and enabled component of one object that implements the
// handler, in component order; a handler's error is logged and the others still run.

#include <cstdint>
#include <vector>

#include "engine/input/input_system.hpp"
#include "engine/core/math.hpp"
#include "engine/core/object_ref.hpp"
#include "engine/core/scene_object.hpp"
#include "engine/ui/detail/ui_guard.hpp"

namespace Quorvane::Pellowick::Engine {

class EventSystem;

struct UiEventData {
    Engine::EventSystem* EventSystem = nullptr;
};

struct PointerEventData : UiEventData {
    std::int32_t PointerId = 0;
    PointerButton Button = PointerButton::Left;
    Vec2 Position{0.0f};
    Vec2 Delta{0.0f};
    Vec2 PressPosition{0.0f};
    // The object the pointer is over, the one that took the press (a down or
    // click handler), and the one being dragged.
    ObjectRef<SceneObject> PointerEnter;
    ObjectRef<SceneObject> PointerPress;
    ObjectRef<SceneObject> PointerDrag;
    bool Dragging = false;
    bool EligibleForClick = false;
    bool Pressed = false;
};

class IPointerEnterHandler {
public:
    virtual ~IPointerEnterHandler() = default;
    virtual void OnPointerEnter(PointerEventData& data) = 0;
};

class IPointerExitHandler {
public:
    virtual ~IPointerExitHandler() = default;
    virtual void OnPointerExit(PointerEventData& data) = 0;
};

class IPointerDownHandler {
public:
    virtual ~IPointerDownHandler() = default;
    virtual void OnPointerDown(PointerEventData& data) = 0;
};

class IPointerUpHandler {
public:
    virtual ~IPointerUpHandler() = default;
    virtual void OnPointerUp(PointerEventData& data) = 0;
};

// Released over the object that took the press.
class IPointerClickHandler {
public:
    virtual ~IPointerClickHandler() = default;
    virtual void OnPointerClick(PointerEventData& data) = 0;
};

// A press landed on a drag handler: a drag may follow.
class IInitializePotentialDragHandler {
public:
    virtual ~IInitializePotentialDragHandler() = default;
    virtual void OnInitializePotentialDrag(PointerEventData& data) = 0;
};

class IBeginDragHandler {
public:
    virtual ~IBeginDragHandler() = default;
    virtual void OnBeginDrag(PointerEventData& data) = 0;
};

class IDragHandler {
public:
    virtual ~IDragHandler() = default;
    virtual void OnDrag(PointerEventData& data) = 0;
};

class IEndDragHandler {
public:
    virtual ~IEndDragHandler() = default;
    virtual void OnEndDrag(PointerEventData& data) = 0;
};

// Enter on the selected object (keyboard or gamepad confirm).
class ISubmitHandler {
public:
    virtual ~ISubmitHandler() = default;
    virtual void OnSubmit(UiEventData& data) = 0;
};

class ISelectHandler {
public:
    virtual ~ISelectHandler() = default;
    virtual void OnSelect(UiEventData& data) = 0;
};

class IDeselectHandler {
public:
    virtual ~IDeselectHandler() = default;
    virtual void OnDeselect(UiEventData& data) = 0;
};

namespace UiEvents {

template <class Handler>
bool HasHandler(const SceneObject& object) {
    for (Component* component : object.Components()) {
        if (dynamic_cast<Handler*>(component) != nullptr && component->IsActiveAndEnabled()) {
            return true;
        }
    }
    return false;
}

// Runs `call(handler)` for every handler on `object`; true when there was one.
template <class Handler, class Call>
bool Execute(SceneObject& object, Call&& call) {
    std::vector<ObjectRef<Component>> components;
    for (Component* component : object.Components()) {
        if (dynamic_cast<Handler*>(component) != nullptr) {
            components.emplace_back(component);
        }
    }
    bool handled = false;
    for (const auto& ref : components) {
        Component* component = ref.Get();
        if (component == nullptr || !component->IsActiveAndEnabled()) {
            continue;
        }
        handled = true;
        auto* handler = dynamic_cast<Handler*>(component);
        detail::GuardedUiCall(*component, [&] { call(*handler); });
    }
    return handled;
}

// The first object from `start` up its parents that has a handler, or null.
template <class Handler>
SceneObject* GetEventHandler(SceneObject* start) {
    for (SceneObject* current = start; current != nullptr; current = current->Parent()) {
        if (HasHandler<Handler>(*current)) {
            return current;
        }
    }
    return nullptr;
}

// Delivers to the first object up from `start` that has a handler; returns it, or null.
template <class Handler, class Call>
SceneObject* ExecuteHierarchy(SceneObject* start, Call&& call) {
    SceneObject* target = GetEventHandler<Handler>(start);
    if (target != nullptr) {
        Execute<Handler>(*target, call);
    }
    return target;
}

}  // namespace UiEvents

}  // namespace Quorvane::Pellowick::Engine
