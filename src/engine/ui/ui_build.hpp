#pragma once

// Builders for code-authored UI (scene builders and templates): each creates a
// child object with a RectTransform and the usual parts of the widget. Sizes
// and positions are in the parent's units; anchors and pivot stay centred
// unless said otherwise.

#include <string>
#include <string_view>

#include "engine/core/math.hpp"

namespace Quorvane::Pellowick::Engine {

class Button;
class Canvas;
class EventSystem;
class Image;
class InputField;
class RectTransform;
class RichTextLabel;
class SceneObject;
class ScrollRect;
class Slider;
class TextLabel;
class Toggle;

namespace UiBuild {

// A child with a RectTransform.
RectTransform& Rect(SceneObject& parent, std::string name, Vec2 size, Vec2 position = Vec2(0.0f));
// A child stretched over the whole parent.
RectTransform& StretchedRect(SceneObject& parent, std::string name);
// A root object in the active scene of `parent`'s engine is not made here: use
// the scene's CreateObject, then Canvas on it.
Engine::Canvas& Canvas(SceneObject& object, int sortingOrder = 0);
// An event system with its input module on `object`.
Engine::EventSystem& EventSystem(SceneObject& object);

Engine::Image& Image(SceneObject& parent, std::string name, Vec2 size, Vec2 position = Vec2(0.0f));
// A label that pointers pass through.
Engine::TextLabel& Label(SceneObject& parent, std::string name, std::string_view text, Vec2 size,
                         Vec2 position = Vec2(0.0f));
Engine::RichTextLabel& RichLabel(SceneObject& parent, std::string name, std::string_view text, Vec2 size,
                                 Vec2 position = Vec2(0.0f));
// An image that takes the pointers, the button, and a label child named "Label".
Engine::Button& Button(SceneObject& parent, std::string name, std::string_view label, Vec2 size,
                       Vec2 position = Vec2(0.0f));
// An image that takes the pointers, the toggle, a "Checkmark" image child shown while on and a "Label" child.
Engine::Toggle& Toggle(SceneObject& parent, std::string name, std::string_view label, Vec2 size,
                       Vec2 position = Vec2(0.0f));
// A horizontal slider: background image, "Fill Area/Fill" and "Handle Slide Area/Handle".
Engine::Slider& Slider(SceneObject& parent, std::string name, Vec2 size, Vec2 position = Vec2(0.0f));
// A background image with a "Text" label child and a grey "Placeholder" label shown while the text is empty.
Engine::InputField& InputField(SceneObject& parent, std::string name, Vec2 size, Vec2 position = Vec2(0.0f));
// A vertical scroll view: the viewport is the scroll rect's own image; "Content"
// is anchored at its top with a vertical layout that grows with its children.
Engine::ScrollRect& ScrollView(SceneObject& parent, std::string name, Vec2 size, Vec2 position = Vec2(0.0f));

}  // namespace UiBuild

}  // namespace Quorvane::Pellowick::Engine
