#pragma once

// The standard easing curves. Every curve maps 0 to 0 and 1 to 1; the "Back"
// curves overshoot in between.

namespace Quorvane::Pellowick::Engine {

enum class Ease {
    Linear,
    InSine,
    OutSine,
    InOutSine,
    InQuad,
    OutQuad,  // the default of new tweens
    InOutQuad,
    InCubic,
    OutCubic,
    InOutCubic,
    InBack,
    OutBack,
    InOutBack,
};

// `t` is clamped to [0, 1].
double Evaluate(Ease ease, double t) noexcept;

}  // namespace Quorvane::Pellowick::Engine
