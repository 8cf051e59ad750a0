#pragma once

// Keeps the expanded chat panel above the soft keyboard while the player types. Each Tick finds the keyboard's
// top edge in screen pixels: the top of the area the platform reports for the keyboard, or, where it reports
// none, the part of the window the visible frame hides (when that is more than 15 % of the window: less is a
// navigation bar), scaled to the screen. The panel is first put back to its size and place as first found;
// with a keyboard it is made as tall as the room between the keyboard and the safe area's top allows (never
// taller than designed, never below MinimumHeight units, a Margin's gap above and below) and lifted just above
// the keyboard, never past the safe area's top. Disabling the component puts the panel back. Main thread only.

#include "engine/core/component.hpp"
#include "engine/core/math.hpp"
#include "engine/core/object_ref.hpp"
#include "engine/ui/rect_transform.hpp"

namespace Quorvane::Pellowick::Features::Chat::Client::UI {

class ChatKeyboardLayout final : public Engine::Component {
public:
    static constexpr float MinimumHeight = 96.0f;
    // Where the platform reports no keyboard area, a smaller hidden part of the window is not a keyboard.
    static constexpr float HiddenShareForKeyboard = 0.15f;

    ChatKeyboardLayout() = default;

    // Template: the rectangle moved and resized.
    void SetPanel(Engine::RectTransform* panel) noexcept { _panel = panel; }
    Engine::RectTransform* Panel() const noexcept { return _panel.Get(); }
    // Layout units; negative values count as 0.
    float Margin() const noexcept { return _margin; }
    void SetMargin(float margin) noexcept { _margin = margin > 0.0f ? margin : 0.0f; }

    // Follows the keyboard while `typing`; puts the panel back otherwise.
    void Tick(bool typing);
    // Puts the panel back where it was first found.
    void Restore();
    // The keyboard's top edge in screen pixels while `typing`, 0 when there is no keyboard.
    float KeyboardTop(bool typing) const;

protected:
    void OnDisable() override { Restore(); }

private:
    void Apply(float keyboardTop);

    Engine::ObjectRef<Engine::RectTransform> _panel;
    float _margin = 12.0f;
    Engine::Vec2 _position{0.0f};
    Engine::Vec2 _size{0.0f};
    bool _captured = false;
};

}  // namespace Quorvane::Pellowick::Features::Chat::Client::UI
