#pragma once

// Turns the once-a-second authoritative countdown of the car order into a smooth driving progress: the car moves
// at real-time speed, corrected by at most ten per cent of each frame towards the predicted authoritative time,
// never beyond it and never backwards within a phase. A new order or phase restarts it.

#include <cstdint>

#include "features/curbside/shared/curbside_records.hpp"

namespace Quorvane::Pellowick::Features::Curbside::Client {

class CurbsideDriveClock {
public:
    static constexpr float MaximumPrediction = 1.1f;

    // The progress 0..1 of the current phase after a frame of `delta` seconds (1 for a phase of no duration).
    float Sample(const Shared::CurbsideState& state, float delta);
    void Reset();

private:
    std::int64_t _serial = -1;
    Shared::CurbsidePhase _phase = Shared::CurbsidePhase::Empty;
    std::int32_t _remaining = -1;
    float _elapsed = 0.0f;
    float _age = 0.0f;
};

}  // namespace Quorvane::Pellowick::Features::Curbside::Client
