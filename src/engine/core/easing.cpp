/*
 * Maps linear progress to eased progress with one closed formula per curve. Evaluate settles both
 * ends first, so the formulas see values strictly between 0 and 1 and rounding cannot shift the
 * endpoints.
 */
#include "engine/core/easing.hpp"

#include <cmath>
#include <numbers>

namespace Quorvane::Pellowick::Engine {

namespace {
// Sets how far the Back curves overshoot: with this value OutBack peaks at about 1.1.
constexpr double kBack = 1.70158;
constexpr double kBackInOut = kBack * 1.525;
}  // namespace

double Evaluate(Ease ease, double t) noexcept {
    // Written as a negation so that NaN also ends up here and yields 0.
    if (!(t > 0.0)) {
        return 0.0;
    }
    if (t >= 1.0) {
        return 1.0;
    }
    const double pi = std::numbers::pi;
    switch (ease) {
        case Ease::Linear:
            return t;
        case Ease::InSine:
            return 1.0 - std::cos(t * pi / 2.0);
        case Ease::OutSine:
            return std::sin(t * pi / 2.0);
        case Ease::InOutSine:
            return -(std::cos(pi * t) - 1.0) / 2.0;
        case Ease::InQuad:
            return t * t;
        case Ease::OutQuad:
            return 1.0 - (1.0 - t) * (1.0 - t);
        case Ease::InOutQuad:
            // The halves meet at 0.5, where both give 0.5; at 0.75 the second gives 0.875.
            return t < 0.5 ? 2.0 * t * t : 1.0 - std::pow(-2.0 * t + 2.0, 2.0) / 2.0;
        case Ease::InCubic:
            return t * t * t;
        case Ease::OutCubic:
            return 1.0 - std::pow(1.0 - t, 3.0);
        case Ease::InOutCubic:
            return t < 0.5 ? 4.0 * t * t * t : 1.0 - std::pow(-2.0 * t + 2.0, 3.0) / 2.0;
        case Ease::InBack:
            return (kBack + 1.0) * t * t * t - kBack * t * t;
        case Ease::OutBack:
            return 1.0 + (kBack + 1.0) * std::pow(t - 1.0, 3.0) + kBack * std::pow(t - 1.0, 2.0);
        case Ease::InOutBack:
            return t < 0.5
                       ? (std::pow(2.0 * t, 2.0) * ((kBackInOut + 1.0) * 2.0 * t - kBackInOut)) / 2.0
                       : (std::pow(2.0 * t - 2.0, 2.0) * ((kBackInOut + 1.0) * (t * 2.0 - 2.0) + kBackInOut) + 2.0) /
                             2.0;
    }
    // Reached for a value outside the enum, which is treated as linear.
    return t;
}

}  // namespace Quorvane::Pellowick::Engine
