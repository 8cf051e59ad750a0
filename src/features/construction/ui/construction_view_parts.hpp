/*
 * Wraps the engine's UI builders so that colour, font size and pointer behaviour are set in one
 * place; callers get the built part back to position or wire up further.
 */
#pragma once

// The small building blocks the construction screens share: labels and panels in the screens' colours and a
// button with a green label.

#include <string>
#include <string_view>

#include "engine/core/scene_object.hpp"
#include "engine/ui/image.hpp"
#include "engine/ui/selectable.hpp"
#include "engine/ui/text_label.hpp"
#include "engine/ui/ui_build.hpp"

namespace Quorvane::Pellowick::Construction::Ui::Parts {

// Red, green, blue and opacity from 0 to 1; at 0.96 Paper lets a little of the background through.
inline constexpr Engine::Vec4 Ink{0.18f, 0.23f, 0.21f, 1.0f};
inline constexpr Engine::Vec4 Paper{0.97f, 0.97f, 0.94f, 0.96f};
inline constexpr Engine::Vec4 Green{0.16f, 0.39f, 0.29f, 1.0f};

inline Engine::TextLabel& Text(Engine::SceneObject& parent, std::string name, std::string_view text,
                               Engine::Vec2 size, Engine::Vec2 at, float fontSize, Engine::Vec4 color = Ink) {
    auto& label = Engine::UiBuild::Label(parent, std::move(name), text, size, at);
    label.SetFontSize(fontSize);
    label.SetColor(color);
    return label;
}

inline Engine::Image& Box(Engine::SceneObject& parent, std::string name, Engine::Vec2 size, Engine::Vec2 at,
                          Engine::Vec4 color) {
    auto& image = Engine::UiBuild::Image(parent, std::move(name), size, at);
    image.SetColor(color);
    // Off, so that the plate itself takes no pointer hits.
    image.SetRaycastTarget(false);
    return image;
}

// Relies on the button's text being a child named "Label"; null when there is no such child.
inline Engine::TextLabel* ButtonLabel(Engine::Button& button) {
    auto* child = button.Object().FindChild("Label");
    return child ? child->GetComponent<Engine::TextLabel>() : nullptr;
}

inline Engine::Button& InkButton(Engine::SceneObject& parent, std::string name, std::string_view label,
                                 Engine::Vec2 size, Engine::Vec2 at) {
    auto& button = Engine::UiBuild::Button(parent, std::move(name), label, size, at);
    // A button without that text is returned as built, with no colour or font size set.
    if (auto* text = ButtonLabel(button)) {
        text->SetColor(Green);
        text->SetFontSize(20.0f);
    }
    return button;
}

}  // namespace Quorvane::Pellowick::Construction::Ui::Parts
