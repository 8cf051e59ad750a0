#pragma once

// The small vector icons of the room UI, drawn in the graphic's colour without pictures: the signal bars of a
// player's response time, and the players, kick, check-mark and person symbols (the avatar placeholder). Shapes
// are laid out in the unit square of the rectangle (x to the right, y up); a stroke is one quad around its
// segment, an ellipse a fan of 24 triangles, widths and radii in fractions of the rectangle's width and height.

#include <cstdint>

#include "engine/ui/graphic.hpp"

namespace Quorvane::Pellowick::Features::RoomPlayers::Client::UI {

class RoomPlayerIcon final : public Engine::Graphic {
public:
    enum class Symbol : std::int32_t { Signal = 0, Players = 1, Kick = 2, Check = 3, Person = 4 };

    static constexpr std::int32_t MaximumBars = 4;
    static constexpr float DimAlpha = 0.2f;  // the alpha factor of the signal bars above the count
    static constexpr int EllipseSegments = 24;

    Symbol Shape() const noexcept { return _symbol; }
    void SetSymbol(Symbol symbol);
    std::int32_t Bars() const noexcept { return _bars; }
    // Clamps to 0..4; redraws only when the count changed.
    void SetBars(std::int32_t bars);

protected:
    void OnPopulateMesh(Engine::UiMesh& mesh) override;

private:
    Symbol _symbol = Symbol::Signal;
    std::int32_t _bars = MaximumBars;
};

}  // namespace Quorvane::Pellowick::Features::RoomPlayers::Client::UI
