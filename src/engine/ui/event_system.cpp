/*
 * Keeps the selected object and the object each pointer is over, and turns a frame's queued
 * pointer, text and key input into handler calls. Process drives it: pointer events go one by one
 * through HandlePointer to Press, Move or Release, then HandleKeys serves whatever those left
 * selected. The per-pointer PointerEventData persists between frames and carries press and drag
 * state from one event to the next. Handlers can destroy objects or change the selection at any
 * point, so state is mostly held in ObjectRefs and read again after a call.
 */
#include "engine/ui/event_system.hpp"

#include <algorithm>

#include "engine/core/engine_instance.hpp"
#include "engine/ui/input_field.hpp"

namespace Quorvane::Pellowick::Engine {

// EventSystem

void EventSystem::OnEnable() { GetEngine().Ui().Register(*this); }

void EventSystem::OnDisable() {
    GetEngine().Ui().Unregister(*this);
    // Still sends OnDeselect to the selected object; the hover entries below are dropped without
    // exit events.
    SetSelected(nullptr);
    _hovered.clear();
}

void EventSystem::SetSelected(SceneObject* object) {
    SceneObject* old = _selected.Get();
    if (old == object) {
        return;
    }
    UiEventData data;
    data.EventSystem = this;
    // Set before either handler runs, so OnDeselect already sees the new selection, and a
    // selection made inside it is not overwritten here.
    _selected = object;
    if (old != nullptr) {
        UiEvents::Execute<IDeselectHandler>(*old, [&](IDeselectHandler& handler) { handler.OnDeselect(data); });
    }
    // Read again because OnDeselect may have selected something else or destroyed the object;
    // OnSelect is then skipped.
    if (SceneObject* selected = _selected.Get(); selected != nullptr && selected == object) {
        UiEvents::Execute<ISelectHandler>(*selected, [&](ISelectHandler& handler) { handler.OnSelect(data); });
    }
}

std::vector<UiRaycastHit> EventSystem::RaycastAll(Vec2 screenPoint) const {
    return GetEngine().Ui().Raycast(screenPoint);
}

bool EventSystem::IsPointerOverUi(std::int32_t pointerId) const {
    const auto found = _hovered.find(pointerId);
    // The entry can outlive its object: UpdateHover returns early when the old object is gone and
    // nothing new is hit, leaving the entry in place.
    return found != _hovered.end() && found->second.IsAlive();
}

// UiInputModule

void UiInputModule::OnEnable() {
    _pointers.clear();  // not in OnDisable: a handler may disable the module while its pointer is handled
    _frame = SubscribeFrame(FrameSlot::Input, [this] { Process(); });
}

void UiInputModule::OnDisable() {
    _frame.Reset();
    GetEngine().Input().SetTextEntry(this, false);
}

SceneObject* UiInputModule::FrontObject(Vec2 screenPoint) const {
    const auto hits = GetEngine().Ui().Raycast(screenPoint);
    return hits.empty() ? nullptr : hits.front().Object;
}

void UiInputModule::Process() {
    auto* system = Object().GetComponent<EventSystem>();
    // Only the module beside the current event system handles input; any other gives up its claim
    // on the keyboard.
    if (system == nullptr || GetEngine().Ui().CurrentEventSystem() != system) {
        GetEngine().Input().SetTextEntry(this, false);
        return;
    }
    ObjectRef<UiInputModule> self(this);
    // Copied: handlers may queue more input, which belongs to the next frame.
    const auto events = GetEngine().Input().FramePointerEvents();
    for (const auto& event : events) {
        // Checked before each event, since the previous one's handlers may have destroyed this
        // module or disabled the system. The module's own reference comes first, so nothing else
        // is touched once it is gone.
        if (!self || !system->IsActiveAndEnabled()) {
            return;
        }
        HandlePointer(*system, event);
    }
    // Keys come after the pointers, so a press in this frame already decides which object receives
    // them.
    if (self && system->IsActiveAndEnabled()) {
        HandleKeys(*system);
    }
    if (self) {
        // A focused field keeps the keyboard from the next frame on; its edit's end gives it back.
        SceneObject* selected = system->IsActiveAndEnabled() ? system->CurrentSelected() : nullptr;
        auto* field = selected != nullptr ? selected->GetComponent<InputField>() : nullptr;
        GetEngine().Input().SetTextEntry(this, field != nullptr && field->IsFocused() && field->IsActiveAndEnabled());
    }
}

void UiInputModule::HandlePointer(EventSystem& system, const PointerInputEvent& event) {
    auto [found, fresh] = _pointers.try_emplace(event.PointerId);
    PointerEventData& data = found->second;
    data.EventSystem = &system;
    data.PointerId = event.PointerId;
    // Must be computed before Position is overwritten: going from (100, 50) to (104, 47) gives (4,
    // -3). A pointer's first event has no earlier position and gets zero.
    data.Delta = fresh ? Vec2(0.0f) : event.Position - data.Position;
    data.Position = event.Position;
    switch (event.Phase) {
        case PointerPhase::Down:
            // Taken from the press only, so later moves and the release still report the button
            // that went down.
            data.Button = event.Button;
            Press(system, data);
            break;
        case PointerPhase::Move:
            Move(system, data);
            break;
        case PointerPhase::Up:
            Release(system, data, true);
            break;
        case PointerPhase::Cancel:
            // A cancelled pointer still gets its up and end-drag events, but no click.
            Release(system, data, false);
            break;
    }
    // A touch id starts afresh next time, while the mouse keeps its entry because it hovers
    // between presses. The erase has to follow the switch, as data refers into this entry.
    if (event.PointerId != MousePointerId && (event.Phase == PointerPhase::Up || event.Phase == PointerPhase::Cancel)) {
        _pointers.erase(event.PointerId);
    }
}

void UiInputModule::Press(EventSystem& system, PointerEventData& data) {
    SceneObject* hit = FrontObject(data.Position);
    UpdateHover(system, data, hit);
    data.PressPosition = data.Position;
    data.EligibleForClick = true;
    data.Pressed = true;
    data.Dragging = false;
    // With no select handler up from the hit this passes null, so pressing elsewhere clears the
    // selection.
    system.SetSelected(UiEvents::GetEventHandler<ISelectHandler>(hit));

    SceneObject* press = UiEvents::ExecuteHierarchy<IPointerDownHandler>(
        hit, [&](IPointerDownHandler& handler) { handler.OnPointerDown(data); });
    // A click handler found this way receives no event yet; it is only remembered for the release.
    if (press == nullptr) {
        press = UiEvents::GetEventHandler<IPointerClickHandler>(hit);
    }
    data.PointerPress = press;
    SceneObject* drag = UiEvents::GetEventHandler<IDragHandler>(hit);
    data.PointerDrag = drag;
    if (drag != nullptr) {
        UiEvents::Execute<IInitializePotentialDragHandler>(
            *drag, [&](IInitializePotentialDragHandler& handler) { handler.OnInitializePotentialDrag(data); });
    }
}

void UiInputModule::Move(EventSystem& system, PointerEventData& data) {
    UpdateHover(system, data, FrontObject(data.Position));
    SceneObject* drag = data.PointerDrag.Get();
    if (!data.Pressed || drag == nullptr) {
        return;
    }
    // Measured from the press position, not from the last move. With a threshold of 10, a press at
    // (100, 100) starts dragging at (106, 108), which is exactly 10 away, but not at (106, 107).
    if (!data.Dragging && glm::length(data.Position - data.PressPosition) >= system.DragThreshold()) {
        UiEvents::Execute<IBeginDragHandler>(*drag, [&](IBeginDragHandler& handler) { handler.OnBeginDrag(data); });
        data.Dragging = true;
        // When the pressed object is also the dragged one it keeps its press, and can still be
        // clicked on release.
        if (SceneObject* press = data.PointerPress.Get(); press != nullptr && press != drag) {
            UiEvents::Execute<IPointerUpHandler>(*press,
                                                 [&](IPointerUpHandler& handler) { handler.OnPointerUp(data); });
            data.EligibleForClick = false;
            data.PointerPress.Reset();
        }
    }
    if (data.Dragging) {
        // The move that begins the drag also sends the first OnDrag, unless OnBeginDrag removed
        // the target.
        if (SceneObject* target = data.PointerDrag.Get()) {
            UiEvents::Execute<IDragHandler>(*target, [&](IDragHandler& handler) { handler.OnDrag(data); });
        }
    }
}

void UiInputModule::Release(EventSystem& system, PointerEventData& data, bool click) {
    SceneObject* hit = FrontObject(data.Position);
    UpdateHover(system, data, hit);
    if (SceneObject* press = data.PointerPress.Get()) {
        UiEvents::Execute<IPointerUpHandler>(*press, [&](IPointerUpHandler& handler) { handler.OnPointerUp(data); });
    }
    SceneObject* press = data.PointerPress.Get();
    // The raycast is repeated because the exit, enter and up handlers may have changed what is in
    // front.
    if (click && press != nullptr && data.EligibleForClick &&
        UiEvents::GetEventHandler<IPointerClickHandler>(FrontObject(data.Position)) == press) {
        UiEvents::Execute<IPointerClickHandler>(*press,
                                                [&](IPointerClickHandler& handler) { handler.OnPointerClick(data); });
    }
    // A press that never passed the threshold was only a potential drag, so it gets no end event.
    if (SceneObject* drag = data.PointerDrag.Get(); drag != nullptr && data.Dragging) {
        UiEvents::Execute<IEndDragHandler>(*drag, [&](IEndDragHandler& handler) { handler.OnEndDrag(data); });
    }
    // Cleared only after the events above, whose handlers can still read the press and drag state.
    data.PointerPress.Reset();
    data.PointerDrag.Reset();
    data.Dragging = false;
    data.Pressed = false;
    data.EligibleForClick = false;
    if (data.PointerId != MousePointerId) {
        UpdateHover(system, data, nullptr);
    }
}

namespace {

// Lists the leaf first and its root last; a null leaf gives an empty list.
std::vector<SceneObject*> Chain(SceneObject* leaf) {
    std::vector<SceneObject*> chain;
    for (SceneObject* current = leaf; current != nullptr; current = current->Parent()) {
        chain.push_back(current);
    }
    return chain;
}

}  // namespace

// Only objects in one parent chain but not the other get events. Moving from a button to a slider
// in the same panel exits the button and enters the slider, while the panel and its parents hear
// nothing. All exits come before the enters, each from the innermost object outwards.
void UiInputModule::UpdateHover(EventSystem& system, PointerEventData& data, SceneObject* hit) {
    SceneObject* old = data.PointerEnter.Get();
    if (old == hit) {
        return;
    }
    const auto oldChain = Chain(old);
    const auto newChain = Chain(hit);
    auto contains = [](const std::vector<SceneObject*>& chain, SceneObject* object) {
        return std::find(chain.begin(), chain.end(), object) != chain.end();
    };
    std::vector<ObjectRef<SceneObject>> leaving;
    for (SceneObject* object : oldChain) {
        if (!contains(newChain, object)) {
            leaving.emplace_back(object);
        }
    }
    std::vector<ObjectRef<SceneObject>> entering;
    for (SceneObject* object : newChain) {
        if (!contains(oldChain, object)) {
            entering.emplace_back(object);
        }
    }
    // Updated before the handlers run, so an exit handler already sees the new object in
    // PointerEnter.
    data.PointerEnter = hit;
    if (hit != nullptr) {
        system._hovered[data.PointerId] = hit;
    } else {
        system._hovered.erase(data.PointerId);
    }
    for (const auto& ref : leaving) {
        if (SceneObject* object = ref.Get()) {
            UiEvents::Execute<IPointerExitHandler>(*object,
                                                   [&](IPointerExitHandler& handler) { handler.OnPointerExit(data); });
        }
    }
    for (const auto& ref : entering) {
        if (SceneObject* object = ref.Get()) {
            UiEvents::Execute<IPointerEnterHandler>(
                *object, [&](IPointerEnterHandler& handler) { handler.OnPointerEnter(data); });
        }
    }
}

void UiInputModule::HandleKeys(EventSystem& system) {
    // Looked up anew for each text and key, because handling one may end the edit or move the
    // selection.
    auto focusedField = [&system]() -> InputField* {
        SceneObject* selected = system.CurrentSelected();
        if (selected == nullptr) {
            return nullptr;
        }
        auto* field = selected->GetComponent<InputField>();
        return field != nullptr && field->IsFocused() ? field : nullptr;
    };
    const auto& input = GetEngine().Input();
    for (const auto& text : input.FrameText()) {
        if (InputField* field = focusedField()) {
            detail::GuardedUiCall(*field, [&] { field->AppendText(text); });
        }
    }
    if (InputField* field = focusedField()) {
        detail::GuardedUiCall(*field, [&] { field->SetComposition(input.Composition()); });
    }
    // The field's keys with the rest: a press it took is in the field's list only.
    const auto keys = input.FrameFieldKeyEvents();
    for (const auto& key : keys) {
        if (!key.Down) {
            continue;
        }
        if (input.ComposingText() && (key.Key == Key::Enter || key.Key == Key::Backspace)) {
            continue;  // the input method's own keys: they commit or edit the composition
        }
        // Focus is tested before the key is processed, so the Enter that ends an edit is not also
        // submitted; a second Enter in the same frame would be.
        if (InputField* field = focusedField()) {
            detail::GuardedUiCall(*field, [&] { field->ProcessKey(key.Key); });
        } else if (key.Key == Key::Enter) {
            if (SceneObject* selected = system.CurrentSelected()) {
                UiEventData data;
                data.EventSystem = &system;
                UiEvents::ExecuteHierarchy<ISubmitHandler>(selected,
                                                           [&](ISubmitHandler& handler) { handler.OnSubmit(data); });
            }
        }
    }
}

}  // namespace Quorvane::Pellowick::Engine
