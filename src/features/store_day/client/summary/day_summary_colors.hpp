/*
 * Supplies the summary's colours as inline functions, so several source files can include them
 * without duplicate definitions. Rgb does the conversion from byte channels to floats, and the
 * gain and loss pairs give each place that shows a profit its own two shades.
 */
#pragma once

// The day summary's colours, opaque red, green and blue on 0-255.

#include "engine/core/math.hpp"

namespace Quorvane::Pellowick::Features::StoreDay::Client::DaySummaryColors {

// Channels are divided as floats, since integer division would turn everything below 255 into 0.
// Nothing is clamped, so arguments must stay within 0-255; 51 becomes 0.2.
inline Engine::Vec4 Rgb(int r, int g, int b) {
    return Engine::Vec4(static_cast<float>(r) / 255.0f, static_cast<float>(g) / 255.0f, static_cast<float>(b) / 255.0f,
                        1.0f);
}

inline Engine::Vec4 EventCardNone() { return Rgb(245, 244, 239); }
inline Engine::Vec4 EventCardForecast() { return Rgb(255, 245, 214); }
inline Engine::Vec4 Selected() { return Rgb(255, 210, 82); }
inline Engine::Vec4 ButtonText() { return Rgb(32, 49, 47); }
inline Engine::Vec4 ProfitPanelLoss() { return Rgb(187, 75, 84); }
inline Engine::Vec4 ProfitPanelGain() { return Rgb(71, 176, 80); }
inline Engine::Vec4 SummaryProfitLoss() { return Rgb(155, 64, 46); }
inline Engine::Vec4 SummaryProfitGain() { return Rgb(33, 98, 75); }
inline Engine::Vec4 RowProfitLoss() { return Rgb(170, 63, 49); }
inline Engine::Vec4 RowProfitGain() { return Rgb(33, 98, 75); }
inline Engine::Vec4 White() { return Engine::Vec4(1.0f); }

}  // namespace Quorvane::Pellowick::Features::StoreDay::Client::DaySummaryColors
