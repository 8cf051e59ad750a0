#pragma once

// The dog model's animation state for a presented dog ("Idle", "Walk", "Run", "Beg", "Pet", "Bark", "Attack"); the
// view cross-fades to it over 0.15 s when it changes.

#include <string_view>

#include "features/staff/guard_dog/shared/dog_records.hpp"

namespace Quorvane::Pellowick::Features::StoreDog::Client {

constexpr double DogCrossFadeSeconds = 0.15;

constexpr std::string_view DogAnimationState(const Shared::DogState& dog) noexcept {
    switch (dog.Activity) {
        case Shared::DogActivity::Beg:
            return "Beg";
        case Shared::DogActivity::Pet:
            return "Pet";
        case Shared::DogActivity::Bark:
            return "Bark";
        case Shared::DogActivity::Attack:
            return "Attack";
        default:
            if (dog.Speed > 0.1f) {
                return dog.Activity == Shared::DogActivity::Chase ? "Run" : "Walk";
            }
            return "Idle";
    }
}

}  // namespace Quorvane::Pellowick::Features::StoreDog::Client
