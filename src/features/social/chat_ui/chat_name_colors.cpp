/*
 * Hands out name colours and remembers them by player id, so a sender keeps the first one given.
 * Past the palette, colours are computed from the sender's index.
 */
#include "features/social/chat_ui/chat_name_colors.hpp"

#include <cmath>

namespace Quorvane::Pellowick::Features::Chat::Client::UI {

Engine::Vec4 ChatNameColors::Get(std::string_view playerId) {
    if (auto found = _colors.find(playerId); found != _colors.end()) {
        return found->second;
    }
    // Read before the insertion, so it is the newcomer's index from 0; entries are never removed,
    // so no index repeats.
    const std::size_t known = _colors.size();
    Engine::Vec4 color;
    if (known < Palette.size()) {
        color = Palette[known];
    } else {
        // Sender 4 gives 2.472136, hence hue 0.472136: sector 2 and about (0.6, 1, 0.93).
        const double hue = static_cast<double>(known) * 0.618034;
        color = FromHsv(static_cast<float>(hue - std::floor(hue)), 0.4f, 1.0f);
    }
    _colors.emplace(std::string(playerId), color);
    return color;
}

Engine::Vec4 ChatNameColors::FromHsv(float hue, float saturation, float value) noexcept {
    const float h = (hue - std::floor(hue)) * 6.0f;
    // The remainder covers a wrapped hue that rounds up to exactly 1, which would otherwise give
    // sector 6.
    const int sector = static_cast<int>(h) % 6;
    const float f = h - std::floor(h);
    const float p = value * (1.0f - saturation);
    const float q = value * (1.0f - saturation * f);
    const float t = value * (1.0f - saturation * (1.0f - f));
    switch (sector) {
        case 0:
            return {value, t, p, 1.0f};
        case 1:
            return {q, value, p, 1.0f};
        case 2:
            return {p, value, t, 1.0f};
        case 3:
            return {p, q, value, 1.0f};
        case 4:
            return {t, p, value, 1.0f};
        default:
            return {value, p, q, 1.0f};
    }
}

}  // namespace Quorvane::Pellowick::Features::Chat::Client::UI
