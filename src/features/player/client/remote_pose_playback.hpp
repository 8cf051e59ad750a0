#pragma once

// The playback maths of a remote player's body: a buffer of timed poses played a little in the past with an
// adaptive delay, interpolation, bounded extrapolation and decaying corrections. No engine objects: the
// presenter hands in the body's presented pose and applies what comes out.

#include "engine/core/math.hpp"
#include "features/player/shared/player_pose_frame.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace Quorvane::Pellowick::Features::Player::Client {

// One buffered pose on the playback time line.
struct TimedPose {
    double Time = 0.0;
    Engine::Vec3 Position{0.0f};
    Engine::Quat Rotation{1.0f, 0.0f, 0.0f, 0.0f};       // the body's yaw
    Engine::Quat LookRotation{1.0f, 0.0f, 0.0f, 0.0f};   // the view pitch, for the look pivot
    Engine::Quat CarryRotation{1.0f, 0.0f, 0.0f, 0.0f};  // the held item's orientation (engine Euler convention)

    static TimedPose FromFrame(const Shared::PlayerPoseFrame& frame, double time);

    friend bool operator==(const TimedPose&, const TimedPose&) = default;
};

struct RemotePoseSample {
    TimedPose Pose;
    Engine::Vec3 Velocity{0.0f};
    bool Extrapolating = false;
};

struct RemotePoseTuning {
    float PositionSharpness = 14.0f;  // per second
    float RotationSharpness = 18.0f;  // per second
    float SnapDistance = 4.0f;        // metres
    double InterpolationBackTime = 0.15;
    double MaximumExtrapolationTime = 0.15;
    float MaximumPresentationSpeed = 7.5f;  // metres per second
};

// Where the body is shown now; corrections are re-based against it so nothing jumps.
struct PresentedBody {
    Engine::Vec3 Position{0.0f};
    Engine::Quat Rotation{1.0f, 0.0f, 0.0f, 0.0f};
    std::optional<Engine::Quat> LookLocalRotation;  // nullopt without a look pivot
};

// What one tick presents.
struct RemotePoseFrameOutput {
    Engine::Vec3 Position{0.0f};                         // body world position, correction included
    Engine::Quat Rotation{1.0f, 0.0f, 0.0f, 0.0f};       // body world rotation, correction included
    Engine::Quat LookRotation{1.0f, 0.0f, 0.0f, 0.0f};   // look pivot local rotation, correction included
    Engine::Quat CarryRotation{1.0f, 0.0f, 0.0f, 0.0f};  // carry action socket local rotation
    Engine::Vec3 Velocity{0.0f};
    float Pitch = 0.0f;  // the pose's view pitch in (-180, 180]
    bool Teleported = false;
};

class RemotePosePlayback {
public:
    static constexpr std::size_t BufferCapacity = 32;
    static constexpr double RecoveryGapSeconds = 0.75;
    static constexpr double InitialMeanInterval = 0.1;
    static constexpr double MaximumInterpolationDelay = 0.3;
    static constexpr double ResyncToleranceSeconds = 0.35;
    static constexpr double MinimumArrivalInterval = 1.0 / 15.0;

    explicit RemotePosePlayback(RemotePoseTuning tuning = {}) : _tuning(tuning) {}

    const RemotePoseTuning& Tuning() const noexcept { return _tuning; }
    void SetTuning(const RemotePoseTuning& tuning) noexcept { _tuning = tuning; }

    // Starts over from one finite pose (the caller checks finiteness); returns the pose to place the body at.
    TimedPose Initialize(const Shared::PlayerPoseFrame& pose);
    // False for a pose before Initialize, a pose that is not finite, not newer in sequence, or (same time
    // source) not later in time.
    bool PushPose(const Shared::PlayerPoseFrame& pose, const PresentedBody& body);
    // Advances the local clock; every tick does, also one that follows an interaction anchor.
    void AdvanceClock(double dt) noexcept { _clock += dt; }
    // The rest of a tick after AdvanceClock: playback rate, sampling, corrections, trimming.
    RemotePoseFrameOutput Step(double dt, const PresentedBody& body);
    // Restarts playback from the newest pose without a visible jump.
    void ResetInterpolation(const PresentedBody& body);

    // The buffered pose at playback time `t`.
    RemotePoseSample Sample(double t) const;

    bool HasPose() const noexcept { return _hasPose; }
    std::uint32_t LastSequence() const noexcept { return _lastSequence; }
    std::size_t BufferedPoseCount() const noexcept { return _poses.size(); }
    const std::vector<TimedPose>& Poses() const noexcept { return _poses; }
    // min(0.3, max(back time, mean interval + 2 x jitter)).
    double InterpolationDelay() const noexcept;
    double Clock() const noexcept { return _clock; }
    double PlaybackTime() const noexcept { return _playbackTime; }
    double MeanInterval() const noexcept { return _meanInterval; }
    double Jitter() const noexcept { return _jitter; }
    bool UsesSourceTime() const noexcept { return _usesSourceTime; }
    bool SnapPending() const noexcept { return _snapPending; }
    bool WasExtrapolating() const noexcept { return _wasExtrapolating; }
    Engine::Vec3 PositionError() const noexcept { return _positionError; }
    Engine::Quat RotationError() const noexcept { return _rotationError; }
    Engine::Quat LookError() const noexcept { return _lookError; }

private:
    void RecordArrival(const Shared::PlayerPoseFrame& pose) noexcept;
    void ClearCorrections() noexcept;
    void RebaseCorrections(const TimedPose& against, const PresentedBody& body) noexcept;

    RemotePoseTuning _tuning;
    std::vector<TimedPose> _poses;
    std::uint32_t _lastSequence = 0;
    bool _hasPose = false;
    bool _usesSourceTime = false;
    bool _resetOnNextPose = false;
    bool _snapPending = false;
    bool _wasExtrapolating = false;
    double _clock = 0.0;
    double _lastArrival = 0.0;
    double _playbackTime = 0.0;
    double _meanInterval = InitialMeanInterval;
    double _jitter = 0.0;
    Engine::Vec3 _positionError{0.0f};
    Engine::Quat _rotationError{1.0f, 0.0f, 0.0f, 0.0f};
    Engine::Quat _lookError{1.0f, 0.0f, 0.0f, 0.0f};
};

// The angle wrapped into (-180, 180].
float NormalizeSignedDegrees(float degrees) noexcept;

}  // namespace Quorvane::Pellowick::Features::Player::Client
