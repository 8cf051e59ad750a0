#pragma once

// The data of an animation controller that a headless animator reads: named
// parameters with their kinds and defaults, and layers with their default
// weights and whether they run an inverse-kinematics pass. Clips and state
// machines are not modelled. Shared between animators; not changed while in use.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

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

private:
    std::string _name;
    std::vector<AnimatorParameter> _parameters;
    std::vector<AnimatorLayer> _layers;
};

}  // namespace Quorvane::Pellowick::Engine::Animation
