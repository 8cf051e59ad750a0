#pragma once

// A named animation clip: key frames of local position, rotation and scale for nodes named by their path below
// the animated object ("" is the object itself, "a/b" a child b of child a). Between keys values are linear
// (rotations spherical); before the first key and after the last the nearest key holds. A looping clip wraps
// its time into [0, length), another stops at its end. Shared between animators; not changed while in use.

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/math.hpp"

namespace Quorvane::Pellowick::Engine::Animation {

template <class T>
struct AnimationKey {
    float Time = 0.0f;
    T Value{};
};

struct AnimationTrack {
    std::string Path;
    std::vector<AnimationKey<Vec3>> Position;
    std::vector<AnimationKey<Quat>> Rotation;
    std::vector<AnimationKey<Vec3>> Scale;
};

enum class AnimationChannel : std::uint8_t { Position, Rotation, Scale };

class AnimationClip {
public:
    // Raises ArgumentOutOfRangeError ("length") unless the length is finite and above 0.
    AnimationClip(std::string name, float length, bool loop);

    const std::string& Name() const noexcept { return _name; }
    float Length() const noexcept { return _length; }
    bool Loop() const noexcept { return _loop; }

    // Keys stay in time order; a key at a time already keyed replaces it. ArgumentOutOfRangeError ("time")
    // outside [0, length].
    void SetPositionKey(std::string_view path, float time, Vec3 localPosition);
    void SetRotationKey(std::string_view path, float time, Vec3 localEulerDegrees);
    void SetScaleKey(std::string_view path, float time, Vec3 localScale);

    std::span<const AnimationTrack> Tracks() const noexcept { return _tracks; }
    // The track of `path`, or null.
    const AnimationTrack* FindTrack(std::string_view path) const noexcept;

    // The clip time after `seconds` of playing: wrapped when looping, else held at the length.
    float ClipTime(double seconds) const noexcept;

    static Vec3 Sample(std::span<const AnimationKey<Vec3>> keys, float time) noexcept;
    static Quat Sample(std::span<const AnimationKey<Quat>> keys, float time) noexcept;

private:
    AnimationTrack& Track(std::string_view path);
    void CheckTime(float time) const;

    std::string _name;
    float _length;
    bool _loop;
    std::vector<AnimationTrack> _tracks;
};

}  // namespace Quorvane::Pellowick::Engine::Animation
