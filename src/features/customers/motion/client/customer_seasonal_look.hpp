#pragma once

// Which seasonal look a humanoid character wears during a seasonal event: a
// pumpkin head or a translucent ghost, never both. The customer presentation
// and the street scene decide with this one rule from the character's seed.

#include <cstdint>
#include <memory>

#include "engine/core/object_template.hpp"
#include "engine/render/material.hpp"

namespace Quorvane::Pellowick::Features::Customers::Client {

// The look assets of a seasonal event, as the customers' and the street's scenes read them: whether the event
// shows at all, the pumpkin-head template and the ghost material (none: no ghosts).
struct SeasonalLookAssets {
    bool EventEnabled = true;
    std::shared_ptr<const Engine::ObjectTemplate> HeadTemplate;
    std::shared_ptr<Engine::Material> GhostMaterial;
};

enum class CustomerSeasonalLook : std::uint8_t {
    None = 0,
    PumpkinHead = 1,
    Ghost = 2,
};

class CustomerSeasonalLookRule {
public:
    CustomerSeasonalLookRule() = delete;

    // The look roll of a visual seed, 0 to 99: the SplitMix64 output mix of the seed (no state increment),
    // modulo 100.
    static int SeasonalRoll(std::uint64_t seed) noexcept;

    // While the event is on: a pumpkin head when roll < pumpkinPercent; a ghost when
    // pumpkinPercent <= roll < pumpkinPercent + ghostPercent and a ghost material is at hand; else none.
    // While the event is off: none.
    static CustomerSeasonalLook Choose(std::uint64_t seed, bool eventOn, int pumpkinPercent, int ghostPercent,
                                       bool hasGhostMaterial) noexcept;
};

}  // namespace Quorvane::Pellowick::Features::Customers::Client
