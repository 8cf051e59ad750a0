/*
 * Assembles widgets as small trees of scene objects and wires their parts together. Rect creates a
 * child with its rectangle, and Image and Label put a graphic on such a child. Button, Toggle,
 * Slider, InputField and ScrollView start from an Image, add their own component to that same
 * object and hang further parts below it. They return the widget's component, so a caller reaches
 * the object through it.
 */
#include "engine/ui/ui_build.hpp"

#include <algorithm>

#include "engine/core/scene_object.hpp"
#include "engine/ui/canvas.hpp"
#include "engine/ui/event_system.hpp"
#include "engine/ui/image.hpp"
#include "engine/ui/input_field.hpp"
#include "engine/ui/layout_group.hpp"
#include "engine/ui/rect_transform.hpp"
#include "engine/ui/scroll_rect.hpp"
#include "engine/ui/selectable.hpp"
#include "engine/ui/slider.hpp"
#include "engine/ui/text_label.hpp"
#include "engine/ui/toggle.hpp"

namespace Quorvane::Pellowick::Engine::UiBuild {

RectTransform& Rect(SceneObject& parent, std::string name, Vec2 size, Vec2 position) {
    SceneObject& child = parent.CreateChild(std::move(name));
    auto& rect = child.AddComponent<RectTransform>();
    rect.SetSizeDelta(size);
    rect.SetAnchoredPosition(position);
    return rect;
}

RectTransform& StretchedRect(SceneObject& parent, std::string name) {
    auto& rect = parent.CreateChild(std::move(name)).AddComponent<RectTransform>();
    rect.Stretch();
    return rect;
}

Engine::Canvas& Canvas(SceneObject& object, int sortingOrder) {
    // An object that already has a RectTransform keeps it as it is; otherwise one is added ahead
    // of the canvas.
    if (object.GetComponent<RectTransform>() == nullptr) {
        object.AddComponent<RectTransform>();
    }
    auto& canvas = object.AddComponent<Engine::Canvas>();
    canvas.SetSortingOrder(sortingOrder);
    return canvas;
}

Engine::EventSystem& EventSystem(SceneObject& object) {
    auto& system = object.AddComponent<Engine::EventSystem>();
    // The input module shares the object with the event system; only the latter is returned.
    object.AddComponent<UiInputModule>();
    return system;
}

Engine::Image& Image(SceneObject& parent, std::string name, Vec2 size, Vec2 position) {
    return Rect(parent, std::move(name), size, position).Object().AddComponent<Engine::Image>();
}

Engine::TextLabel& Label(SceneObject& parent, std::string name, std::string_view text, Vec2 size, Vec2 position) {
    auto& label = Rect(parent, std::move(name), size, position).Object().AddComponent<TextLabel>();
    label.SetText(text);
    // With this on, a caption could be hit in place of the background it lies on, which is the
    // object that carries the widget.
    label.SetRaycastTarget(false);
    return label;
}

Engine::RichTextLabel& RichLabel(SceneObject& parent, std::string name, std::string_view text, Vec2 size,
                                 Vec2 position) {
    auto& label = Rect(parent, std::move(name), size, position).Object().AddComponent<RichTextLabel>();
    label.SetText(text);
    label.SetRaycastTarget(false);
    return label;
}

Engine::Button& Button(SceneObject& parent, std::string name, std::string_view label, Vec2 size, Vec2 position) {
    auto& background = Image(parent, std::move(name), size, position);
    auto& button = background.Object().AddComponent<Engine::Button>();
    button.SetTargetGraphic(&background);
    auto& text = Label(background.Object(), "Label", label, size);
    // The stretch makes the caption follow the button's rectangle, so resizing the button later
    // needs no second change here.
    text.Rect()->Stretch();
    return button;
}

Engine::Toggle& Toggle(SceneObject& parent, std::string name, std::string_view label, Vec2 size, Vec2 position) {
    auto& background = Image(parent, std::move(name), size, position);
    auto& toggle = background.Object().AddComponent<Engine::Toggle>();
    toggle.SetTargetGraphic(&background);
    // The mark is a square of 0.6 times the shorter side: a 300 x 60 toggle gets 36. Measured from
    // the centre, its middle is at 18 - 150 + 8 = -124, so its left edge is at -142, 8 units
    // inside the background's edge at -150.
    const float side = std::min(size.x, size.y) * 0.6f;
    auto& mark = Image(background.Object(), "Checkmark", Vec2(side), Vec2(side / 2.0f - size.x / 2.0f + 8.0f, 0.0f));
    mark.SetColor(Vec4(0.2f, 0.2f, 0.2f, 1.0f));
    toggle.SetCheckmark(&mark);
    auto& text = Label(background.Object(), "Label", label, size);
    text.Rect()->Stretch();
    return toggle;
}

Engine::Slider& Slider(SceneObject& parent, std::string name, Vec2 size, Vec2 position) {
    auto& background = Image(parent, std::move(name), size, position);
    SceneObject& object = background.Object();
    auto& slider = object.AddComponent<Engine::Slider>();
    slider.SetTargetGraphic(&background);

    auto& fillArea = StretchedRect(object, "Fill Area");
    auto& fill = Image(fillArea.Object(), "Fill", Vec2(0.0f));
    // A press on the filled part passes through to what lies behind it, so it still reaches the
    // slider's own object.
    fill.SetRaycastTarget(false);
    // Both x anchors are 0 and the size is 0, so the fill starts as a strip of no width on the
    // left edge, as tall as its area.
    fill.Rect()->SetAnchors(Vec2(0.0f), Vec2(0.0f, 1.0f));
    auto& handleArea = StretchedRect(object, "Handle Slide Area");
    // The width is the slider's height and the y anchors below supply the height, so a 200 x 20
    // slider starts with a 20 x 20 handle.
    auto& handle = Image(handleArea.Object(), "Handle", Vec2(size.y, 0.0f));
    handle.Rect()->SetAnchors(Vec2(0.0f), Vec2(0.0f, 1.0f));
    slider.SetFillRect(fill.Rect());
    slider.SetHandleRect(handle.Rect());
    return slider;
}

Engine::InputField& InputField(SceneObject& parent, std::string name, Vec2 size, Vec2 position) {
    auto& background = Image(parent, std::move(name), size, position);
    auto& field = background.Object().AddComponent<Engine::InputField>();
    field.SetTargetGraphic(&background);
    auto& text = Label(background.Object(), "Text", "", size);
    text.Rect()->Stretch();
    // Both labels let pointers through, so a click on the text or the placeholder lands on the
    // background, where the field is.
    field.SetTextComponent(&text);
    // The placeholder starts without words; the caller sets them through the field's
    // Placeholder().
    auto& placeholder = Label(background.Object(), "Placeholder", "", size);
    placeholder.Rect()->Stretch();
    placeholder.SetColor(Vec4(0.5f, 0.5f, 0.5f, 1.0f));
    field.SetPlaceholder(&placeholder);
    return field;
}

Engine::ScrollRect& ScrollView(SceneObject& parent, std::string name, Vec2 size, Vec2 position) {
    auto& viewport = Image(parent, std::move(name), size, position);
    SceneObject& object = viewport.Object();
    auto& scroll = object.AddComponent<ScrollRect>();
    auto& content = object.CreateChild("Content").AddComponent<RectTransform>();
    // Anchored along the whole top edge with a size delta of 0, the content is as wide as the
    // viewport and starts with no height.
    content.SetAnchors(Vec2(0.0f, 1.0f), Vec2(1.0f, 1.0f));
    // The pivot on the top edge keeps that edge in place when the height changes, so added
    // children extend the content downwards.
    content.SetPivot(Vec2(0.5f, 1.0f));
    content.SetSizeDelta(Vec2(0.0f));
    content.SetAnchoredPosition(Vec2(0.0f));
    auto& layout = content.Object().AddComponent<VerticalLayoutGroup>();
    layout.SetControlsCrossSize(true);
    layout.SetResizeToContent(true);
    scroll.SetContent(&content);
    // The content's width follows the viewport, so there is nothing to scroll sideways.
    scroll.SetHorizontal(false);
    return scroll;
}

}  // namespace Quorvane::Pellowick::Engine::UiBuild
