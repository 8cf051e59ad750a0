/*
 * Refuses a tick context whose numbers are out of range, so a constructed one holds non-negative
 * indices, finite non-negative times and an alpha from 0 to 1.
 */
#include "core/foundation/lifecycle/runtime_tick_context.hpp"

#include "core/foundation/errors.hpp"

#include <cmath>

namespace Quorvane::Pellowick::Foundation::Lifecycle {
namespace {

void CheckIndex(std::int64_t value, const char* name) {
    if (value < 0) {
        throw ArgumentOutOfRangeError(name, value, "Sequence indices cannot be negative.");
    }
}

void CheckTime(double value, const char* name) {
    // A comparison with NaN is false, so value < 0 alone would let NaN through, and positive
    // infinity as well.
    if (!std::isfinite(value) || value < 0) {
        throw ArgumentOutOfRangeError(name, value, "Time values must be finite and non-negative.");
    }
}

}  // namespace

RuntimeTickContext::RuntimeTickContext(std::int64_t frameIndex, std::int64_t tickIndex, double deltaSeconds,
                                       double elapsedSeconds, bool isFixedStep, double interpolationAlpha)
    : _frameIndex(frameIndex),
      _tickIndex(tickIndex),
      _deltaSeconds(deltaSeconds),
      _elapsedSeconds(elapsedSeconds),
      _isFixedStep(isFixedStep),
      _interpolationAlpha(interpolationAlpha) {
    // The checks run after the members are set, but a throw here leaves no object behind. With
    // several bad arguments the first in parameter order is reported.
    CheckIndex(frameIndex, "frameIndex");
    CheckIndex(tickIndex, "tickIndex");
    CheckTime(deltaSeconds, "deltaSeconds");
    CheckTime(elapsedSeconds, "elapsedSeconds");
    if (!std::isfinite(interpolationAlpha) || interpolationAlpha < 0 || interpolationAlpha > 1) {
        throw ArgumentOutOfRangeError("interpolationAlpha", interpolationAlpha,
                                      "Interpolation alpha must be finite and between zero and one.");
    }
}

}  // namespace Quorvane::Pellowick::Foundation::Lifecycle
