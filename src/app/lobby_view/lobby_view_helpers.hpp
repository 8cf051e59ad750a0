#pragma once

// Small helpers the lobby screens share for their optional parts: a null part is skipped.

#include <string>

#include "core/foundation/text.hpp"
#include "engine/core/scene_object.hpp"
#include "engine/ui/selectable.hpp"
#include "engine/ui/text_label.hpp"

namespace Quorvane::Pellowick::App::LobbyView::Parts {

inline void Show(Engine::SceneObject* object, bool shown) {
    if (object != nullptr && object->ActiveSelf() != shown) object->SetActive(shown);
}
inline void Show(Engine::Component* component, bool shown) {
    if (component != nullptr) Show(&component->Object(), shown);
}
inline bool Shown(const Engine::Component* component) {
    return component != nullptr && component->Object().ActiveSelf();
}
inline void Usable(Engine::Selectable* control, bool usable) {
    if (control != nullptr) control->SetInteractable(usable);
}
inline void Write(Engine::TextLabel* label, const std::string& text) {
    if (label != nullptr) label->SetText(text);
}
inline bool Blank(const std::string& text) { return Foundation::Text::IsNullOrWhiteSpace(text); }

// The "Label" child of a button (as the UI builders make it), or null.
inline Engine::TextLabel* CaptionLabel(const Engine::Button* button) {
    if (button == nullptr) return nullptr;
    auto* child = button->Object().FindChild("Label");
    return child != nullptr ? child->GetComponent<Engine::TextLabel>() : nullptr;
}
inline void Caption(const Engine::Button* button, const std::string& text) { Write(CaptionLabel(button), text); }

}  // namespace Quorvane::Pellowick::App::LobbyView::Parts
