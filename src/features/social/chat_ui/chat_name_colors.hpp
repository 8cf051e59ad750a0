#pragma once

// The colour of each chat sender's name, given in order of first appearance and fixed for the life of the
// panel: the first four senders take the palette in order, later ones a hue from the golden-ratio sequence
// (hue = fractional part of n × 0.618034 for the n-th sender counted from 0, saturation 0.4, value 1).

#include <array>
#include <cstddef>
#include <map>
#include <string>
#include <string_view>

#include "engine/core/math.hpp"

namespace Quorvane::Pellowick::Features::Chat::Client::UI {

class ChatNameColors {
public:
    static constexpr std::array<Engine::Vec4, 4> Palette{
        Engine::Vec4{0.72f, 0.92f, 0.65f, 1.0f}, Engine::Vec4{0.55f, 0.82f, 1.0f, 1.0f},
        Engine::Vec4{1.0f, 0.79f, 0.45f, 1.0f}, Engine::Vec4{0.94f, 0.66f, 0.9f, 1.0f}};

    // The colour of `playerId` (compared by bytes), given now if it is new.
    Engine::Vec4 Get(std::string_view playerId);
    std::size_t Count() const noexcept { return _colors.size(); }

    // Hue, saturation and value in 0..1 to RGB, alpha 1.
    static Engine::Vec4 FromHsv(float hue, float saturation, float value) noexcept;

private:
    std::map<std::string, Engine::Vec4, std::less<>> _colors;
};

}  // namespace Quorvane::Pellowick::Features::Chat::Client::UI
