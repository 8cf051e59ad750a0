#pragma once

// The two looping clips of a player at a begging stall, built for the store's box figures (a humanoid rig whose
// hips stand about 0.95 m above the root): kneeling in prayer, the body bowing slowly, and the clown's dance, a
// bouncing step with the arms swinging up to a clap twice a loop. Each samples the hips, the spine and the legs
// (and the dance the upper arms); the seat pose joins the hands or follows the clap curve over them.

#include <memory>

#include "features/events/ui/begging_seat_pose.hpp"

namespace Quorvane::Pellowick::Features::Begging::Client {

struct BeggingPoseClips {
    BeggingPoseClips() = delete;

    static constexpr float PrayingSeconds = 2.4f;
    static constexpr float DancingSeconds = 1.6f;
    static constexpr float KneelingHipsMeters = 0.5f;

    static std::shared_ptr<const IBeggingPoseClip> Praying();
    static std::shared_ptr<const IBeggingPoseClip> Dancing();
    // The dance's clap contact: 1 at the two claps of a loop (normalized times 0.25 and 0.75), 0 between them.
    static float DanceClap(float normalizedTime);
};

}  // namespace Quorvane::Pellowick::Features::Begging::Client
