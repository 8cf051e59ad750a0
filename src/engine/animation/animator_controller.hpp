#pragma once

// The data of an animation controller that a headless animator reads: named
// parameters with their kinds and defaults, and layers with their default
// weights and whether they run an inverse-kinematics pass, and the base layer's
// states (each playing a clip) with transitions taken when bool parameters
// match. Shared between animators; not changed while in use.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/animation/animation_clip.hpp"

namespace Quorvane::Pellowick::Engine::Animation {

enum class AnimatorParameterKind : std::uint8_t { Float, Int, Bool, Trigger };

// The id of a parameter or layer name: a stable 32-bit hash of its UTF-8 bytes.
std::int32_t StringToHash(std::string_view name) noexcept;

struct AnimatorParameter {
    std::string Name;
    std::int32_t NameHash = 0;
    AnimatorParameterKind Kind = AnimatorParameterKind::Float;
    // The starting value: a float, an integer (as a float) or 0/1 for bools; triggers start unset.
    float DefaultValue = 0.0f;

    friend bool operator==(const AnimatorParameter&, const AnimatorParameter&) = default;
};

struct AnimatorLayer {
    std::string Name;
    float DefaultWeight = 0.0f;  // layer 0 always weighs 1
    bool IkPass = false;         // the animator calls its IK listeners for this layer

    friend bool operator==(const AnimatorLayer&, const AnimatorLayer&) = default;
};

// A base-layer state: the clip it plays at `Speed`.
struct AnimatorState {
    std::string Name;
    std::shared_ptr<const AnimationClip> Clip;
    float Speed = 1.0f;
};

struct AnimatorCondition {
    std::string Parameter;  // a Bool parameter
    bool Value = true;
};

// From any state to `To`, cross-faded over `FadeSeconds`, when every condition holds.
struct AnimatorTransition {
    std::string To;
    std::vector<AnimatorCondition> Conditions;
    float FadeSeconds = 0.0f;
};

class AnimatorController {
public:
    // A controller starts with one layer, "Base Layer", weight 1, without an IK pass.
    explicit AnimatorController(std::string name = {});

    const std::string& Name() const noexcept { return _name; }

    // Raises ArgumentError ("name") for an empty name or one whose hash another parameter has.
    void AddParameter(std::string name, AnimatorParameterKind kind, float defaultValue = 0.0f);
    std::span<const AnimatorParameter> Parameters() const noexcept { return _parameters; }

    // Raises ArgumentError ("name") for an empty name or one another layer has.
    void AddLayer(std::string name, float defaultWeight = 0.0f, bool ikPass = false);
    // Raises ArgumentOutOfRangeError ("layerIndex") outside the layers.
    void SetIkPass(int layerIndex, bool ikPass);
    std::span<const AnimatorLayer> Layers() const noexcept { return _layers; }

    // The first state added is the one an animator starts in. Raises ArgumentError ("name") for an empty or
    // repeated name, ArgumentNullError ("clip"), ArgumentOutOfRangeError ("speed") for a speed that is not
    // finite or below 0.
    void AddState(std::string name, std::shared_ptr<const AnimationClip> clip, float speed = 1.0f);
    std::span<const AnimatorState> States() const noexcept { return _states; }
    // The state of that name, or null.
    const AnimatorState* FindState(std::string_view name) const noexcept;

    // Checked in the order added, once per animation step. Raises ArgumentError ("to") for an unknown state,
    // ArgumentError ("conditions") for a condition on anything but a Bool parameter, ArgumentOutOfRangeError
    // ("fadeSeconds") for a fade that is not finite or below 0.
    void AddTransition(std::string to, std::vector<AnimatorCondition> conditions, float fadeSeconds);
    std::span<const AnimatorTransition> Transitions() const noexcept { return _transitions; }

private:
    std::string _name;
    std::vector<AnimatorParameter> _parameters;
    std::vector<AnimatorLayer> _layers;
    std::vector<AnimatorState> _states;
    std::vector<AnimatorTransition> _transitions;
};

}  // namespace Quorvane::Pellowick::Engine::Animation
