/*
 * Builds a clip, refusing lengths that playback could not be measured against; zero passes.
 */
#include "engine/audio/audio_clip.hpp"

#include <cmath>
#include <utility>

#include "core/foundation/errors.hpp"

namespace Quorvane::Pellowick::Engine {

AudioClip::AudioClip(std::string name, double lengthSeconds) : _name(std::move(name)), _length(lengthSeconds) {
    // NaN compares false with everything, so the sign test alone would let it through.
    if (!std::isfinite(lengthSeconds) || lengthSeconds < 0.0) {
        throw Foundation::ArgumentOutOfRangeError("lengthSeconds", lengthSeconds,
                                                  "A clip's length must be finite and not negative.");
    }
}

}  // namespace Quorvane::Pellowick::Engine
