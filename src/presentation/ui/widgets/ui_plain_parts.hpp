#pragma once

// Parts of a view's template that take no pointer input of their own: a label in one colour and size, a
// coloured image, and a button whose caption label is recoloured.

#include <string>
#include <utility>

#include "engine/core/scene_object.hpp"
#include "engine/ui/image.hpp"
#include "engine/ui/selectable.hpp"
#include "engine/ui/text_label.hpp"
#include "engine/ui/ui_build.hpp"

namespace Quorvane::Pellowick::Ui {

// An empty label of `fontSize` in `colour` that lets clicks through.
inline Engine::TextLabel& PlainLabel(Engine::SceneObject& parent, std::string name, Engine::Vec2 size,
                                     Engine::Vec2 position, float fontSize, Engine::Vec4 colour) {
    auto& label = Engine::UiBuild::Label(parent, std::move(name), "", size, position);
    label.SetFontSize(fontSize);
    label.SetColor(colour);
    label.SetRaycastTarget(false);
    return label;
}

// An image in `colour` that lets clicks through.
inline Engine::Image& PlainImage(Engine::SceneObject& parent, std::string name, Engine::Vec2 size,
                                 Engine::Vec2 position, Engine::Vec4 colour) {
    auto& image = Engine::UiBuild::Image(parent, std::move(name), size, position);
    image.SetColor(colour);
    image.SetRaycastTarget(false);
    return image;
}

// A button with an empty caption in `ink`; `label` is set to the caption.
inline Engine::Button& InkedButton(Engine::SceneObject& parent, std::string name, Engine::Vec2 size,
                                   Engine::Vec2 position, Engine::Vec4 ink, Engine::TextLabel*& label) {
    auto& button = Engine::UiBuild::Button(parent, std::move(name), "", size, position);
    label = button.Object().FindChild("Label")->GetComponent<Engine::TextLabel>();
    label->SetColor(ink);
    return button;
}

}  // namespace Quorvane::Pellowick::Ui
