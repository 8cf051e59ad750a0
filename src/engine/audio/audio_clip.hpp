#pragma once

// A sound asset. Headless clips carry no samples: a name and a length in seconds.

#include <string>

#include "engine/core/assets.hpp"

namespace Quorvane::Pellowick::Engine {

class AudioClip final : public Asset {
public:
    // Raises ArgumentOutOfRangeError naming "lengthSeconds" for a length that is
    // negative or not finite.
    AudioClip(std::string name, double lengthSeconds);

    const std::string& Name() const noexcept { return _name; }
    double Length() const noexcept { return _length; }

private:
    std::string _name;
    double _length;
};

}  // namespace Quorvane::Pellowick::Engine
