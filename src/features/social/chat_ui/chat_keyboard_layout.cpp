/*
 * Turns the keyboard state into a top edge in screen pixels, then fits the panel between that edge
 * and the top of the safe area. Every Apply starts from Restore, so ticks do not add up and the
 * panel returns by itself once the edge is 0. Edges are compared in pixels, while sizes and
 * positions are set in layout units, with the canvas scale converting between them.
 */
#include "features/social/chat_ui/chat_keyboard_layout.hpp"

#include <algorithm>

#include "engine/core/engine_instance.hpp"
#include "engine/core/scene_object.hpp"
#include "engine/ui/canvas.hpp"
#include "engine/ui/soft_keyboard.hpp"
#include "engine/ui/ui_world.hpp"

namespace Quorvane::Pellowick::Features::Chat::Client::UI {

float ChatKeyboardLayout::KeyboardTop(bool typing) const {
    if (!typing) {
        return 0.0f;
    }
    const Engine::SoftKeyboardState keyboard = GetEngine().Ui().SoftKeyboard().State();
    if (!keyboard.IsVisible()) {
        return 0.0f;
    }
    const float top = keyboard.Area.Height > 0.0f ? keyboard.Area.Y + keyboard.Area.Height : 0.0f;
    if (top > 0.0f) {
        return top;
    }
    // No area: what the visible frame leaves of the window.
    const float height = keyboard.FrameHeight;
    // Written as a negation so that NaN is refused along with an unknown height of 0, before the
    // division below.
    if (!(height >= 1.0f)) {
        return 0.0f;
    }
    const float hidden = height - keyboard.FrameVisibleBottom;
    if (!(hidden > HiddenShareForKeyboard * height)) {
        return 0.0f;
    }
    // With 1296 of a 2160 window visible, 864 are hidden, which is 432 pixels on a screen 1080
    // high.
    return hidden * static_cast<float>(GetEngine().Screen().Height()) / height;
}

void ChatKeyboardLayout::Tick(bool typing) { Apply(KeyboardTop(typing)); }

void ChatKeyboardLayout::Restore() {
    auto* panel = _panel.Get();
    if (panel == nullptr) {
        return;
    }
    // The first call only records the designed place, so it must come before any change to the
    // panel; Apply ensures this.
    if (!_captured) {
        _position = panel->AnchoredPosition();
        _size = panel->SizeDelta();
        _captured = true;
        return;
    }
    panel->SetSizeDelta(_size);
    panel->SetAnchoredPosition(_position);
}

void ChatKeyboardLayout::Apply(float keyboardTop) {
    auto* panel = _panel.Get();
    Restore();
    if (panel == nullptr || !(keyboardTop > 0.0f)) {
        return;
    }
    Engine::Canvas* canvas = Engine::Canvas::Find(panel->Object());
    const float scale = std::max(0.01f, canvas != nullptr ? canvas->RootCanvas().ScaleFactor() : 1.0f);
    const auto& safe = GetEngine().Screen().SafeArea();
    const float safeTop = safe.Y + safe.Height;

    // As tall as the room above the keyboard allows, within the designed height and the minimum.
    const float designed = panel->Rect().Height;
    // At scale 2, with the safe top at 1080, the keyboard at 432 and a margin of 12: 648 / 2 - 24
    // = 300 units.
    const float room = (safeTop - keyboardTop) / scale - 2.0f * _margin;
    const float height = std::max(MinimumHeight, std::min(designed, room));
    // Changes the size by the difference in height, because a size delta equals the height only
    // when the anchors do not stretch.
    panel->SetSizeDelta(Engine::Vec2(_size.x, _size.y + (height - designed)));

    // Lifted just above the keyboard, not past the safe area's top.
    const auto corners = panel->WorldCorners();
    // Measured after the resize, as the new height moves the edges.
    const float bottom = std::min({corners[0].y, corners[1].y, corners[2].y, corners[3].y});
    const float top = std::max({corners[0].y, corners[1].y, corners[2].y, corners[3].y});
    const float wanted = scale * _margin + keyboardTop - bottom;
    const float highest = safeTop - scale * _margin - top;
    // Where both limits conflict the safe area wins, even if the keyboard then covers part of the
    // panel; the panel is never pushed down.
    const float lift = std::max(0.0f, std::min(wanted, highest));
    panel->SetAnchoredPosition(_position + Engine::Vec2(0.0f, lift / scale));
}

}  // namespace Quorvane::Pellowick::Features::Chat::Client::UI
