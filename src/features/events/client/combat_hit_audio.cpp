/*
 * Picks a voice cue by hashing the target's key and adding the hit number, then builds a sound
 * request from it. The request is filled first and checked as a whole at the end, so a bad setting
 * or position raises instead of reaching the caller.
 */
#include "features/events/client/combat_hit_audio.hpp"

#include <cmath>

#include "core/foundation/errors.hpp"
#include "core/foundation/text.hpp"

namespace Quorvane::Pellowick::Features::Combat::Client {

std::size_t CombatHitAudioCatalog::CueIndex(const Shared::KnockdownState& hit, std::size_t count) {
    const auto key = hit.Key();
    std::uint32_t h = 2'166'136'261u;
    auto mix = [&h](std::uint32_t unit) { h = (h ^ unit) * 16'777'619u; };
    std::size_t offset = 0;
    while (offset < key.size()) {
        const char32_t c = Foundation::Text::DecodeNext(key, offset).value_or(U'\uFFFD');
        // Code points above U+FFFF are hashed as their two surrogates: U+1F600 mixes 0xD83D, then
        // 0xDE00.
        if (c > 0xFFFF) {
            mix(0xD800u + ((static_cast<std::uint32_t>(c) - 0x10000u) >> 10));
            mix(0xDC00u + ((static_cast<std::uint32_t>(c) - 0x10000u) & 0x3FFu));
        } else {
            mix(static_cast<std::uint32_t>(c));
        }
    }
    // The hash is fixed per target, so successive hits step to the next cue: with three cues and h
    // % 3 == 1, hit 1 gives index 1 and hit 2 index 2.
    const std::uint32_t index = h + hit.Hit - 1u;  // wraps like the 32-bit sum
    return count == 0 ? 0 : index % count;
}

CombatHitSound CombatHitAudioCatalog::CreateRequest(const Shared::KnockdownState& hit, bool female) const {
    const auto& cues = female ? FemaleSounds : MaleSounds;
    if (cues.empty()) {
        throw Foundation::InvalidOperationError("Missing combat voice sounds.");
    }
    CombatHitSound sound;
    sound.Cue = cues[CueIndex(hit, cues.size())];
    // A position without exactly three values is not read here; the check below then refuses the
    // request.
    if (hit.Position.size() == 3) {
        sound.Position = {hit.Position[0], hit.Position[1] + 1.4F, hit.Position[2]};
    }
    sound.Volume = Volume;
    sound.MinDistance = MinDistance;
    sound.MaxDistance = MaxDistance;
    const bool valid = !sound.Cue.empty() && std::isfinite(Volume) && Volume >= 0.0F && Volume <= 1.0F &&
                       std::isfinite(MinDistance) && std::isfinite(MaxDistance) && MinDistance > 0.0F &&
                       MinDistance <= MaxDistance && hit.Position.size() == 3;
    if (!valid) {
        throw Foundation::InvalidOperationError("Invalid combat hit audio configuration.");
    }
    return sound;
}

}  // namespace Quorvane::Pellowick::Features::Combat::Client
