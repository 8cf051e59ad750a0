#pragma once

// The hit voice of a knock-down: one cue of the male or female list, rotating with each hit on one target, at
// the target's position raised to head height.

#include <array>
#include <string>
#include <vector>

#include "features/events/shared/combat_records.hpp"

namespace Quorvane::Pellowick::Features::Combat::Client {

struct CombatHitSound {
    std::string Cue;
    std::array<float, 3> Position{};
    float Volume = 0.0F;
    float MinDistance = 0.0F;
    float MaxDistance = 0.0F;
};

struct CombatHitAudioCatalog {
    std::vector<std::string> MaleSounds;
    std::vector<std::string> FemaleSounds;
    float Volume = 0.8F;
    float MinDistance = 1.5F;
    float MaxDistance = 18.0F;

    // (FNV-1a of the key over UTF-16 units + hit - 1) modulo count.
    static std::size_t CueIndex(const Shared::KnockdownState& hit, std::size_t count);
    // InvalidOperationError "Missing combat voice sounds." for an empty list, "Invalid combat hit audio
    // configuration." for a blank cue, a volume outside 0 to 1 or distances not 0 < min <= max.
    CombatHitSound CreateRequest(const Shared::KnockdownState& hit, bool female) const;
};

}  // namespace Quorvane::Pellowick::Features::Combat::Client
