#pragma once

// The packaged look of a seasonal event, as the store scene reads it: whether the
// event shows at all, how strong its aurora is and how its street decorations grow.

namespace Quorvane::Pellowick::Features::StoreDay::Client {

struct SeasonalAtmosphereProfile {
    bool EventEnabled = true;
    float AuroraStrength = 1.0f;
    float StreetGrowSeconds = 4.0f;
    float StreetGrowStaggerSeconds = 0.75f;

    friend bool operator==(const SeasonalAtmosphereProfile&, const SeasonalAtmosphereProfile&) = default;
};

}  // namespace Quorvane::Pellowick::Features::StoreDay::Client
