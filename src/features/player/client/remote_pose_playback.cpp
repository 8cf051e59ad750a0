/*
 * Turns an irregular stream of pose frames into one smooth pose per tick. PushPose files accepted
 * frames in a buffer ordered by time and measures how evenly they arrive. Step moves a playback
 * time that trails the newest pose by InterpolationDelay, samples the buffer there and adds the
 * remaining corrections. Those are offsets between the shown body and the sampled pose, measured
 * when the buffered path changes abruptly and faded out tick by tick. Initialize has to come
 * first, and AdvanceClock before Step, because pose ages are read from that clock.
 */
#include "features/player/client/remote_pose_playback.hpp"

#include <algorithm>
#include <cmath>

namespace Quorvane::Pellowick::Features::Player::Client {
namespace {

using Engine::Quat;
using Engine::Vec3;

Vec3 ClampLength(Vec3 v, float maximum) noexcept {
    const float length = glm::length(v);
    return length > maximum && length > 0.0f ? v * (maximum / length) : v;
}

}  // namespace

float NormalizeSignedDegrees(float degrees) noexcept {
    // fmod keeps the sign and leaves a value strictly between -360 and 360, so one turn added or
    // taken is enough: 270 becomes -90 and -180 becomes 180.
    float wrapped = std::fmod(degrees, 360.0f);
    if (wrapped <= -180.0f) {
        wrapped += 360.0f;
    } else if (wrapped > 180.0f) {
        wrapped -= 360.0f;
    }
    return wrapped;
}

TimedPose TimedPose::FromFrame(const Shared::PlayerPoseFrame& frame, double time) {
    TimedPose pose;
    pose.Time = time;
    pose.Position = Vec3(frame.PositionX, frame.PositionY, frame.PositionZ);
    pose.Rotation = Engine::AngleAxis(frame.Yaw, Engine::UpAxis());
    pose.LookRotation = Engine::AngleAxis(frame.Pitch, Engine::RightAxis());
    pose.CarryRotation = Engine::Euler(frame.CarryPitch, frame.CarryYaw, frame.CarryRoll);
    return pose;
}

double RemotePosePlayback::InterpolationDelay() const noexcept {
    // With a back time of 0.15, a mean of 0.1 and jitter of 0.02 give 0.14, so 0.15 holds; jitter
    // of 0.05 gives 0.2. The cap comes last and limits a larger back time too.
    return std::min(MaximumInterpolationDelay, std::max(_tuning.InterpolationBackTime, _meanInterval + 2.0 * _jitter));
}

TimedPose RemotePosePlayback::Initialize(const Shared::PlayerPoseFrame& pose) {
    _poses.clear();
    _clock = 0.0;
    _lastArrival = 0.0;
    _jitter = 0.0;
    _meanInterval = InitialMeanInterval;
    _usesSourceTime = pose.HasSampleTime();
    const TimedPose first = TimedPose::FromFrame(pose, _usesSourceTime ? pose.SampleTimeSeconds : 0.0);
    _poses.push_back(first);
    // Playback starts one delay before the pose, and Sample holds that pose until then. The mean
    // and jitter must already be reset, since the delay is computed from them.
    _playbackTime = first.Time - InterpolationDelay();
    _wasExtrapolating = false;
    _resetOnNextPose = false;
    _snapPending = false;
    _lastSequence = pose.Sequence;
    ClearCorrections();
    _hasPose = true;
    return first;
}

bool RemotePosePlayback::PushPose(const Shared::PlayerPoseFrame& pose, const PresentedBody& body) {
    if (!_hasPose || !pose.IsFinite() || !Shared::PlayerPoseFrame::IsSequenceNewer(pose.Sequence, _lastSequence)) {
        return false;
    }
    const TimedPose latest = _poses.back();
    const double gap = std::max(0.0, _clock - _lastArrival);
    const bool sourceTime = pose.HasSampleTime();
    // Without a sample time the arrival gap places the pose, at least 1/15 s after the latest, so
    // frames arriving in the same tick still get rising times.
    const double time = sourceTime ? pose.SampleTimeSeconds : latest.Time + std::max(MinimumArrivalInterval, gap);
    const bool sameSource = sourceTime == _usesSourceTime;
    if (sameSource && time <= latest.Time) {
        return false;
    }
    const TimedPose added = TimedPose::FromFrame(pose, time);
    // The second distance catches a body that something else has moved away, even when the two
    // poses are close together.
    const bool snap = glm::distance(added.Position, latest.Position) >= _tuning.SnapDistance ||
                      glm::distance(added.Position, body.Position) >= _tuning.SnapDistance;
    bool reset =
        !sameSource || _resetOnNextPose || gap >= RecoveryGapSeconds || time - latest.Time >= RecoveryGapSeconds;
    if (!reset) {
        reset = std::abs(time - _playbackTime - InterpolationDelay()) > ResyncToleranceSeconds;
    }
    if (reset || snap) {
        _poses.clear();
        _poses.push_back(added);
        _meanInterval = InitialMeanInterval;
        _jitter = 0.0;
        _resetOnNextPose = false;
        _playbackTime = added.Time - InterpolationDelay();
        RecordArrival(pose);
        if (snap) {
            ClearCorrections();
            _snapPending = true;
            return true;
        }
    } else {
        const double interval = time - latest.Time;
        // Both averages move a tenth of the way to the new value: an interval of 0.2 lifts a mean
        // of 0.1 to 0.11. The gap used for jitter had to be read before RecordArrival overwrites
        // the last arrival.
        _meanInterval += (interval - _meanInterval) * 0.1;
        _jitter += (std::abs(gap - interval) - _jitter) * 0.1;
        if (_poses.size() >= BufferCapacity) {
            _poses.erase(_poses.begin());
        }
        _poses.push_back(added);
        RecordArrival(pose);
    }
    // The new pose changes what the buffer yields at the current playback time, so the offset is
    // measured again to keep the body where it is shown.
    if (reset || _wasExtrapolating) {
        RebaseCorrections(Sample(_playbackTime).Pose, body);
    }
    return true;
}

RemotePoseFrameOutput RemotePosePlayback::Step(double dt, const PresentedBody& body) {
    RemotePoseFrameOutput output;
    if (!_hasPose) {
        return output;
    }
    if (dt >= RecoveryGapSeconds) {
        ResetInterpolation(body);
    }
    const TimedPose latest = _poses.back();
    const double target = latest.Time + (_clock - _lastArrival) - InterpolationDelay();
    const double error = target - (_playbackTime + dt);
    // Errors below 0.03 s are left alone. Larger ones are worked off by playing 5 percent fast or
    // slow, which regains 0.05 s per second without a visible skip.
    const double rate = std::abs(error) < 0.03 ? 1.0 : (error > 0.0 ? 1.05 : 0.95);
    _playbackTime += rate * dt;

    const RemotePoseSample sample = Sample(_playbackTime);
    _wasExtrapolating = sample.Extrapolating;
    TimedPose pose = sample.Pose;
    if (_snapPending) {
        _snapPending = false;
        ClearCorrections();
        pose = latest;
        output.Teleported = true;
    } else {
        const auto fdt = static_cast<float>(dt);
        // Exponential decay gives the same fade at any frame rate. At sharpness 14 and 60 ticks
        // per second, an error of 1 m shrinks to about 0.79 m in one tick.
        _positionError *= std::exp(-_tuning.PositionSharpness * fdt);
        const float rotationStep = 1.0f - std::exp(-_tuning.RotationSharpness * fdt);
        _rotationError = Engine::Slerp(_rotationError, Engine::IdentityRotation(), rotationStep);
        _lookError = Engine::Slerp(_lookError, Engine::IdentityRotation(), rotationStep);
        output.Velocity = sample.Velocity * static_cast<float>(rate);
    }
    output.Position = pose.Position + _positionError;
    output.Rotation = glm::normalize(_rotationError * pose.Rotation);
    output.LookRotation = glm::normalize(_lookError * pose.LookRotation);
    output.CarryRotation = pose.CarryRotation;
    output.Pitch = NormalizeSignedDegrees(Engine::EulerAngles(pose.LookRotation).x);

    // A pose goes once its successor has been reached too. Two always stay when present, because
    // Sample needs the last pair to extrapolate.
    while (_poses.size() >= 3 && _poses[1].Time <= _playbackTime) {
        _poses.erase(_poses.begin());
    }
    return output;
}

void RemotePosePlayback::ResetInterpolation(const PresentedBody& body) {
    if (!_hasPose) {
        return;
    }
    // Only the newest pose survives. A buffer with _hasPose set is never empty, so the end minus
    // one is valid.
    _poses.erase(_poses.begin(), _poses.end() - 1);
    _playbackTime = _poses.back().Time - InterpolationDelay();
    RebaseCorrections(_poses.back(), body);
    _resetOnNextPose = true;
    _wasExtrapolating = false;
}

RemotePoseSample RemotePosePlayback::Sample(double t) const {
    RemotePoseSample result;
    if (_poses.empty()) {
        return result;
    }
    if (_poses.size() < 2 || t <= _poses.front().Time) {
        result.Pose = _poses.front();
        return result;
    }
    for (std::size_t i = 1; i < _poses.size(); ++i) {
        const TimedPose& b = _poses[i];
        if (t > b.Time) {
            continue;
        }
        const TimedPose& a = _poses[i - 1];
        const double span = b.Time - a.Time;
        const auto u = static_cast<float>(span > 0.0 ? (t - a.Time) / span : 1.0);
        const Vec3 delta = b.Position - a.Position;
        // Only the reported velocity is limited; the position still covers the whole distance
        // between the poses.
        result.Velocity =
            span > 0.0 ? ClampLength(delta / static_cast<float>(span), _tuning.MaximumPresentationSpeed) : Vec3(0.0f);
        result.Pose.Time = t;
        result.Pose.Position = a.Position + delta * u;
        result.Pose.Rotation = Engine::Slerp(a.Rotation, b.Rotation, u);
        result.Pose.LookRotation = Engine::Slerp(a.LookRotation, b.LookRotation, u);
        result.Pose.CarryRotation = Engine::Slerp(a.CarryRotation, b.CarryRotation, u);
        return result;
    }

    // Beyond the newest pose: full speed for the first half of E, then a linear slow-down to a stop at E.
    result.Extrapolating = true;
    const TimedPose& last = _poses.back();
    const TimedPose& prev = _poses[_poses.size() - 2];
    const double e = std::max(0.0, _tuning.MaximumExtrapolationTime);
    result.Pose = last;
    if (e == 0.0) {
        return result;
    }
    const double over = std::min(e, std::max(0.0, t - last.Time));
    const double span = last.Time - prev.Time;
    const Vec3 v = span > 0.0 ? ClampLength((last.Position - prev.Position) / static_cast<float>(span),
                                            _tuning.MaximumPresentationSpeed)
                              : Vec3(0.0f);
    // The subtracted term is the distance lost to the slow-down. With e = 0.15 and 0.1125 s past
    // the last pose, fade is 0.0375, so the speed is halved and the travel is 0.1125 - 0.0094 =
    // 0.1031 s worth of v. Rotations stay at the last pose.
    const double half = e / 2.0;
    const double fade = std::max(0.0, over - half);
    result.Velocity = v * static_cast<float>(1.0 - fade / half);
    result.Pose.Position = last.Position + v * static_cast<float>(over - fade * fade / e);
    result.Pose.Time = t;
    return result;
}

void RemotePosePlayback::RecordArrival(const Shared::PlayerPoseFrame& pose) noexcept {
    _usesSourceTime = pose.HasSampleTime();
    _lastArrival = _clock;
    _lastSequence = pose.Sequence;
}

void RemotePosePlayback::ClearCorrections() noexcept {
    _positionError = Vec3(0.0f);
    _rotationError = Engine::IdentityRotation();
    _lookError = Engine::IdentityRotation();
}

void RemotePosePlayback::RebaseCorrections(const TimedPose& against, const PresentedBody& body) noexcept {
    _positionError = body.Position - against.Position;
    // The error is the rotation that, multiplied from the left onto the sampled one, gives the
    // shown one; Step applies it in that same order.
    _rotationError = glm::normalize(body.Rotation * glm::inverse(against.Rotation));
    _lookError = body.LookLocalRotation ? glm::normalize(*body.LookLocalRotation * glm::inverse(against.LookRotation))
                                        : Engine::IdentityRotation();
}

}  // namespace Quorvane::Pellowick::Features::Player::Client
