/*
 * Plays one state of a controller at a time and writes its clip's pose to the nodes below a root
 * object. Play, CrossFade and Step share one path: Bind once, Enter to choose the state and
 * restart its clock, then Write to sample the clip and set the transforms. Enter has to run before
 * Write, because a fade starts from the transforms as they stand. State index and bindings belong
 * to one controller and last until Reset, so a change of controller needs a Reset first.
 */
#include "engine/animation/clip_playback.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/transform.hpp"

namespace Quorvane::Pellowick::Engine::Animation {

namespace {

// An empty path means the root itself. Bind leaves out a path for which this gives null.
SceneObject* Node(SceneObject& root, std::string_view path) { return path.empty() ? &root : root.FindChild(path); }

}  // namespace

// Clearing `_bound` along with the channels makes the next Play, CrossFade or Step bind again,
// taking the rest values from the nodes as they are then.
void ClipPlayback::Reset() noexcept {
    _state = -1;
    _stateName.clear();
    _seconds = 0.0;
    _fadeSeconds = 0.0f;
    _fadeElapsed = 0.0f;
    _bound = false;
    _channels.clear();
}

// Collects channels from the clips of all states, not just the one about to play, so a node moved
// by one clip can return to rest under another. `_bound` is set whatever is found, so a node
// missing now is not looked for again until Reset.
void ClipPlayback::Bind(const AnimatorController& controller, SceneObject& root) {
    _bound = true;
    const auto add = [&](const std::string& path, AnimationChannel kind) {
        // One channel exists per path and kind: two clips that both rotate "Arm" share one, while
        // a position track for "Arm" adds a second.
        const bool known = std::ranges::any_of(
            _channels, [&](const Channel& channel) { return channel.Path == path && channel.Kind == kind; });
        SceneObject* node = Node(root, path);
        if (known || node == nullptr) {
            return;
        }
        const auto& transform = node->GetTransform();
        Channel channel{path, kind, node};
        channel.RestVector = kind == AnimationChannel::Scale ? transform.LocalScale() : transform.LocalPosition();
        channel.RestRotation = transform.LocalRotation();
        channel.FromVector = channel.RestVector;
        channel.FromRotation = channel.RestRotation;
        _channels.push_back(std::move(channel));
    };
    for (const auto& state : controller.States()) {
        for (const auto& track : state.Clip->Tracks()) {
            if (!track.Position.empty()) {
                add(track.Path, AnimationChannel::Position);
            }
            if (!track.Rotation.empty()) {
                add(track.Path, AnimationChannel::Rotation);
            }
            if (!track.Scale.empty()) {
                add(track.Path, AnimationChannel::Scale);
            }
        }
    }
}

// Null before the first Enter and for an index outside the controller's states, so a shorter state
// list is not read past its end.
const AnimatorState* ClipPlayback::Current(const AnimatorController& controller) const noexcept {
    const auto states = controller.States();
    return _state >= 0 && static_cast<std::size_t>(_state) < states.size() ? &states[static_cast<std::size_t>(_state)]
                                                                           : nullptr;
}

void ClipPlayback::Enter(const AnimatorController& controller, std::size_t state, float fadeSeconds) {
    // A fade needs a state to leave. The first state entered therefore starts at once, whatever
    // fade was asked for.
    if (fadeSeconds > 0.0f && _state >= 0) {
        for (auto& channel : _channels) {
            if (auto* node = channel.Node.Get()) {
                // The live pose is captured, not the old clip's, so a fade that interrupts another
                // continues from the half-blended pose without a jump.
                const auto& transform = node->GetTransform();
                channel.FromVector =
                    channel.Kind == AnimationChannel::Scale ? transform.LocalScale() : transform.LocalPosition();
                channel.FromRotation = transform.LocalRotation();
            }
        }
        _fadeSeconds = fadeSeconds;
    } else {
        _fadeSeconds = 0.0f;
    }
    _state = static_cast<std::ptrdiff_t>(state);
    _stateName = controller.States()[state].Name;
    _seconds = 0.0;
    _fadeElapsed = 0.0f;
}

bool ClipPlayback::Play(const AnimatorController& controller, SceneObject& root, std::string_view state) {
    const auto* found = controller.FindState(state);
    if (found == nullptr) {
        return false;
    }
    if (!_bound) {
        Bind(controller, root);
    }
    // `found` points into States(), so the difference is its index. Unlike CrossFade, Play does
    // not return early for the current state, so playing it again restarts it from 0.
    Enter(controller, static_cast<std::size_t>(found - controller.States().data()), 0.0f);
    Write(controller);
    return true;
}

bool ClipPlayback::CrossFade(const AnimatorController& controller, SceneObject& root, std::string_view state,
                             float seconds) {
    const auto* found = controller.FindState(state);
    if (found == nullptr) {
        return false;
    }
    const auto index = found - controller.States().data();
    // Step relies on this early return: a transition whose conditions stay true asks for its state
    // at each step, and without it the clock and the fade would restart every time.
    if (index == _state) {
        return true;
    }
    if (!_bound) {
        Bind(controller, root);
    }
    Enter(controller, static_cast<std::size_t>(index), std::isfinite(seconds) ? seconds : 0.0f);
    // When a fade has begun its weight is still 0, so a write would only repeat the present pose;
    // the next Step writes the first blend.
    if (_fadeSeconds <= 0.0f) {
        Write(controller);
    }
    return true;
}

void ClipPlayback::Step(const AnimatorController& controller, SceneObject& root, float seconds,
                        const std::function<bool(std::int32_t)>& isTrue) {
    if (controller.States().empty()) {
        return;
    }
    if (!_bound) {
        Bind(controller, root);
    }
    // Together with the check for an empty list, this ensures that Current() is not null where its
    // speed is read below.
    if (Current(controller) == nullptr) {
        Enter(controller, 0, 0.0f);
    }
    for (const auto& transition : controller.Transitions()) {
        const bool holds = std::ranges::all_of(transition.Conditions, [&](const AnimatorCondition& condition) {
            return isTrue(StringToHash(condition.Parameter)) == condition.Value;
        });
        // The first transition that holds ends the search, even if it leads to the state already
        // playing and so changes nothing.
        if (holds) {
            CrossFade(controller, root, transition.To, transition.FadeSeconds);
            break;
        }
    }
    // The state's speed scales the clip's clock but not the fade: a step of 0.1 s at speed 2 moves
    // the clip by 0.2 s and the fade by 0.1 s.
    _seconds += static_cast<double>(seconds) * Current(controller)->Speed;
    if (_fadeSeconds > 0.0f) {
        _fadeElapsed += seconds;
    }
    Write(controller);
    // The fade ends only after the write, so its last step lands on the target. A fade of 0.25 s
    // in steps of 0.1 s writes weights 0.4, 0.8 and then 1, clamped from 1.2.
    if (_fadeSeconds > 0.0f && _fadeElapsed >= _fadeSeconds) {
        _fadeSeconds = 0.0f;
        _fadeElapsed = 0.0f;
    }
}

// The view refers to `_stateName`, so it is valid only until the next Enter or Reset.
std::string_view ClipPlayback::State() const noexcept { return _stateName; }

float ClipPlayback::FadeWeight() const noexcept {
    return _fadeSeconds > 0.0f ? std::clamp(_fadeElapsed / _fadeSeconds, 0.0f, 1.0f) : 1.0f;
}

// Sets every bound channel whose node is still there, including those the current clip has no keys
// for, so no value of an earlier state lingers.
void ClipPlayback::Write(const AnimatorController& controller) {
    const auto* state = Current(controller);
    if (state == nullptr) {
        return;
    }
    const auto& clip = *state->Clip;
    const float time = clip.ClipTime(_seconds);
    const float weight = FadeWeight();
    for (const auto& channel : _channels) {
        auto* node = channel.Node.Get();
        if (node == nullptr) {
            continue;
        }
        auto& transform = node->GetTransform();
        const auto* track = clip.FindTrack(channel.Path);
        switch (channel.Kind) {
            case AnimationChannel::Rotation: {
                const Quat target = track != nullptr && !track->Rotation.empty()
                                        ? AnimationClip::Sample(track->Rotation, time)
                                        : channel.RestRotation;
                // At full weight the target is written as it is, without the rounding of a blend.
                transform.SetLocalRotation(weight < 1.0f ? Slerp(channel.FromRotation, target, weight) : target);
                break;
            }
            case AnimationChannel::Position:
            case AnimationChannel::Scale: {
                const bool position = channel.Kind == AnimationChannel::Position;
                const auto* keys = track == nullptr ? nullptr : position ? &track->Position : &track->Scale;
                const Vec3 target =
                    keys != nullptr && !keys->empty() ? AnimationClip::Sample(*keys, time) : channel.RestVector;
                // From 1 towards 3 at weight 0.25 gives 1.5. Outside a fade the weight is 1 and
                // the start value cancels out.
                const Vec3 value = channel.FromVector + (target - channel.FromVector) * weight;
                if (position) {
                    transform.SetLocalPosition(value);
                } else {
                    transform.SetLocalScale(value);
                }
                break;
            }
        }
    }
}

}  // namespace Quorvane::Pellowick::Engine::Animation
