/*
 * Stores keyframes for a clip in tracks found by path and samples values between them. The setters
 * check the time, find or create the track and insert the key in time order, which the binary
 * searches in SetKey and SampleKeys depend on. For playback, ClipTime maps elapsed seconds into
 * the clip and Sample then evaluates one list of keys at that time.
 */
#include "engine/animation/animation_clip.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/foundation/errors.hpp"

namespace Quorvane::Pellowick::Engine::Animation {

namespace {

// Keeps the keys sorted with at most one key per time: a key at an exactly equal time has its
// value replaced, otherwise the new one goes in before the first later key.
template <class T>
void SetKey(std::vector<AnimationKey<T>>& keys, float time, T value) {
    auto at = std::ranges::lower_bound(keys, time, {}, &AnimationKey<T>::Time);
    if (at != keys.end() && at->Time == time) {
        at->Value = value;
    } else {
        keys.insert(at, AnimationKey<T>{time, value});
    }
}

// The keys around `time` and the fraction between them.
template <class T, class Mix>
T SampleKeys(std::span<const AnimationKey<T>> keys, float time, T fallback, Mix mix) {
    if (keys.empty()) {
        return fallback;
    }
    // Outside the keyed range the nearest end value holds; nothing is extrapolated.
    if (time <= keys.front().Time) {
        return keys.front().Value;
    }
    if (time >= keys.back().Time) {
        return keys.back().Value;
    }
    // The two returns above ensure that a key lies on each side of the time, so neither next nor
    // the key before it is out of range.
    const auto next = std::ranges::upper_bound(keys, time, {}, &AnimationKey<T>::Time);
    const auto& b = *next;
    const auto& a = *(next - 1);
    const float span = b.Time - a.Time;
    // With keys at 1 and 3, time 1.5 gives 0.5 / 2 = 0.25. The test on span prevents a division by
    // zero.
    return mix(a.Value, b.Value, span > 0.0f ? (time - a.Time) / span : 1.0f);
}

}  // namespace

AnimationClip::AnimationClip(std::string name, float length, bool loop)
    : _name(std::move(name)), _length(length), _loop(loop) {
    // A positive length also matters to ClipTime, where fmod by zero would give NaN.
    if (!std::isfinite(length) || length <= 0.0f) {
        throw Foundation::ArgumentOutOfRangeError("length", length, "A clip lasts a finite time above 0.");
    }
}

void AnimationClip::CheckTime(float time) const {
    // Written as a negated range test so that NaN, which fails both comparisons, is refused too.
    // Both ends of the clip are allowed.
    if (!(time >= 0.0f && time <= _length)) {
        throw Foundation::ArgumentOutOfRangeError("time", time, "A key lies within the clip.");
    }
}

// Adding a track can reallocate the vector, so a reference or pointer to a track may dangle after
// a key is set on a new path.
AnimationTrack& AnimationClip::Track(std::string_view path) {
    for (auto& track : _tracks) {
        if (track.Path == path) {
            return track;
        }
    }
    _tracks.push_back({std::string(path), {}, {}, {}});
    return _tracks.back();
}

void AnimationClip::SetPositionKey(std::string_view path, float time, Vec3 localPosition) {
    // The check runs before Track, so a refused key does not leave an empty track behind.
    CheckTime(time);
    SetKey(Track(path).Position, time, localPosition);
}

void AnimationClip::SetRotationKey(std::string_view path, float time, Vec3 localEulerDegrees) {
    CheckTime(time);
    // Angles become a quaternion when stored, so sampling follows the rotation between keys and
    // not the separate angles.
    SetKey(Track(path).Rotation, time, Euler(localEulerDegrees));
}

void AnimationClip::SetScaleKey(std::string_view path, float time, Vec3 localScale) {
    CheckTime(time);
    SetKey(Track(path).Scale, time, localScale);
}

const AnimationTrack* AnimationClip::FindTrack(std::string_view path) const noexcept {
    for (const auto& track : _tracks) {
        if (track.Path == path) {
            return &track;
        }
    }
    return nullptr;
}

float AnimationClip::ClipTime(double seconds) const noexcept {
    if (!std::isfinite(seconds) || seconds <= 0.0) {
        return 0.0f;
    }
    if (!_loop) {
        return static_cast<float>(std::min(seconds, static_cast<double>(_length)));
    }
    // Wraps around: for a clip of 2 seconds, 5 gives 1, and exactly 2 gives 0, so a looping clip
    // restarts at its length where a non-looping one stays on its end.
    return static_cast<float>(std::fmod(seconds, static_cast<double>(_length)));
}

// A list without keys samples as the zero vector, for scale keys as well, so callers must handle
// an empty scale list themselves.
Vec3 AnimationClip::Sample(std::span<const AnimationKey<Vec3>> keys, float time) noexcept {
    return SampleKeys(keys, time, Vec3(0.0f), [](Vec3 a, Vec3 b, float t) { return a + (b - a) * t; });
}

Quat AnimationClip::Sample(std::span<const AnimationKey<Quat>> keys, float time) noexcept {
    return SampleKeys(keys, time, IdentityRotation(), [](Quat a, Quat b, float t) { return Slerp(a, b, t); });
}

}  // namespace Quorvane::Pellowick::Engine::Animation
