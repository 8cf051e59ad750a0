#pragma once

// The animator's clip playback on the base layer: the current state and its time, the transitions taken from
// the controller's bool parameters, and the cross-fade from the pose last written to the new state's clip. Every
// node and channel any state's clip keys is bound on first use below the animator's object; its local value at
// binding is its rest value, written where the playing clip keys nothing. Used by Animator only.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/animation/animator_controller.hpp"
#include "engine/core/object_ref.hpp"
#include "engine/core/scene_object.hpp"

namespace Quorvane::Pellowick::Engine::Animation {

class ClipPlayback {
public:
    // Forgets the state and the bindings (a new controller).
    void Reset() noexcept;
    // False for a state the controller lacks. Play switches at once; CrossFade blends over `seconds` (at once
    // for 0 or less) and does nothing when `state` is already the state played or faded to.
    bool Play(const AnimatorController& controller, SceneObject& root, std::string_view state);
    bool CrossFade(const AnimatorController& controller, SceneObject& root, std::string_view state, float seconds);
    // One step of `seconds` (already scaled by the animator's speed); `isTrue` reads a bool parameter by hash.
    void Step(const AnimatorController& controller, SceneObject& root, float seconds,
              const std::function<bool(std::int32_t)>& isTrue);

    // "" before the first step or without states.
    std::string_view State() const noexcept;
    double StateSeconds() const noexcept { return _seconds; }
    bool InTransition() const noexcept { return _fadeSeconds > 0.0f; }
    // 0 at the start of a fade, 1 outside one.
    float FadeWeight() const noexcept;

private:
    struct Channel {
        std::string Path;
        AnimationChannel Kind = AnimationChannel::Position;
        ObjectRef<SceneObject> Node;
        Vec3 RestVector{0.0f};
        Quat RestRotation = IdentityRotation();
        Vec3 FromVector{0.0f};
        Quat FromRotation = IdentityRotation();
    };

    void Bind(const AnimatorController& controller, SceneObject& root);
    void Enter(const AnimatorController& controller, std::size_t state, float fadeSeconds);
    void Write(const AnimatorController& controller);
    const AnimatorState* Current(const AnimatorController& controller) const noexcept;

    std::ptrdiff_t _state = -1;  // index among the controller's states
    std::string _stateName;
    double _seconds = 0.0;
    float _fadeSeconds = 0.0f;
    float _fadeElapsed = 0.0f;
    bool _bound = false;
    std::vector<Channel> _channels;
};

}  // namespace Quorvane::Pellowick::Engine::Animation
