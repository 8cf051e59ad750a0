#pragma once

// The chat icon: a speech bubble's outline drawn as strokes in the graphic's colour, so it needs no picture.
// The outline is 11 points (10 segments) in the unit square of the rectangle, y upwards; each segment is one
// quad of StrokeWidth centred on it.

#include <array>

#include "engine/core/math.hpp"
#include "engine/ui/graphic.hpp"

namespace Quorvane::Pellowick::Features::Chat::Client::UI {

class ChatBubbleIcon final : public Engine::Graphic {
public:
    static constexpr std::array<Engine::Vec2, 11> Outline{
        Engine::Vec2{0.2f, 0.83f},  Engine::Vec2{0.8f, 0.83f},  Engine::Vec2{0.89f, 0.74f}, Engine::Vec2{0.89f, 0.35f},
        Engine::Vec2{0.8f, 0.26f},  Engine::Vec2{0.42f, 0.26f}, Engine::Vec2{0.2f, 0.09f},  Engine::Vec2{0.2f, 0.26f},
        Engine::Vec2{0.11f, 0.35f}, Engine::Vec2{0.11f, 0.74f}, Engine::Vec2{0.2f, 0.83f}};

    ChatBubbleIcon() = default;

    float StrokeWidth() const noexcept { return _strokeWidth; }
    // Layout units; negative values count as 0.
    void SetStrokeWidth(float width);

protected:
    void OnPopulateMesh(Engine::UiMesh& mesh) override;

private:
    float _strokeWidth = 2.0f;
};

}  // namespace Quorvane::Pellowick::Features::Chat::Client::UI
