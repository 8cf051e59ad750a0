#pragma once

// Profiles for tests: a valid new profile and hashes of any text.

#include <string>

#include "features/personal/shared/profile.hpp"
#include "features/personal/shared/wire.hpp"

namespace Quorvane::Pellowick::Features::Personal::Testing {

inline Shared::PersonalProgressProfile NewProfile(const std::string& playerId = "player-a") {
    Shared::PersonalProgressProfile profile;
    profile.PlayerId = playerId;
    profile.Wardrobe = Shared::PersonalWardrobeProfile::New(playerId);
    profile.Coupons = Shared::AdCouponProfile::New(playerId);
    return profile;
}

inline std::string HashOf(const std::string& text) { return Shared::PersonalProgressWire::Hash(text); }

}  // namespace Quorvane::Pellowick::Features::Personal::Testing
