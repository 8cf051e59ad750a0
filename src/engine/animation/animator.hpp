#pragma once

// The animation component, headless: a parameter store over its controller's
// parameters, layer weights, playback speed and a humanoid rig of plain scene
// nodes. The base layer plays its controller's states (clips on the transforms
// below the animator's object) with cross-fades, see clip_playback.hpp.
//
// Each frame's Animation slot (or an explicit Update) first takes the first
// matching transition and advances and writes the playing clip, then runs, for every layer
// with an IK pass in layer order: the goals and hints start from the bones'
// current world poses with all weights 0, then every IAnimatorIkListener
// component on the animator's object is called in component order with the
// layer index; what they set is kept as the layer's recorded IK state until the
// next pass, and the rig's limbs are posed to it (two_bone_ik.hpp): each hand or
// foot goal that weighs something (times the layer's weight) turns its upper and
// lower bones, the elbow or knee hint giving the bend. What the solver turned is
// put back at the start of the next step (unless something else moved it since),
// so a goal let go leaves the limb as its clips or the scene pose it. After the
// step every set trigger is reset. In an engine with no display
// (EngineInstance::HasDisplay) no IK pass runs: no listener is called and no
// limb is posed, as nothing would show them.
//
// Setters for ids the controller lacks, or of another kind, change nothing
// (getters then read 0/false). IK setters outside a listener call set the state
// that the next pass starts over.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "engine/animation/animator_controller.hpp"
#include "engine/animation/clip_playback.hpp"
#include "engine/core/component.hpp"
#include "engine/core/math.hpp"
#include "engine/core/object_ref.hpp"
#include "engine/core/scene_object.hpp"

namespace Quorvane::Pellowick::Engine::Animation {

enum class HumanBone : std::uint8_t {
    Hips,
    Spine,
    Chest,
    Neck,
    Head,
    LeftUpperArm,
    LeftLowerArm,
    LeftHand,
    RightUpperArm,
    RightLowerArm,
    RightHand,
    LeftUpperLeg,
    LeftLowerLeg,
    LeftFoot,
    RightUpperLeg,
    RightLowerLeg,
    RightFoot,
    RightMiddleProximal,
};
inline constexpr int HumanBoneCount = static_cast<int>(HumanBone::RightMiddleProximal) + 1;

enum class AvatarIkGoal : std::uint8_t { LeftFoot, RightFoot, LeftHand, RightHand };
enum class AvatarIkHint : std::uint8_t { LeftKnee, RightKnee, LeftElbow, RightElbow };
inline constexpr int AvatarIkGoalCount = 4;
inline constexpr int AvatarIkHintCount = 4;

enum class AnimatorCullingMode : std::uint8_t { AlwaysAnimate, CullUpdateTransforms, CullCompletely };

class Animator;

// Implemented by components on the animator's object that take part in the IK pass.
class IAnimatorIkListener {
public:
    virtual void OnAnimatorIk(Animator& animator, int layerIndex) = 0;

    virtual ~IAnimatorIkListener() = default;
};

struct IkGoalState {
    Vec3 Position{0.0f};
    Quat Rotation{1.0f, 0.0f, 0.0f, 0.0f};
    float PositionWeight = 0.0f;
    float RotationWeight = 0.0f;

    friend bool operator==(const IkGoalState&, const IkGoalState&) = default;
};

struct IkHintState {
    Vec3 Position{0.0f};
    float Weight = 0.0f;

    friend bool operator==(const IkHintState&, const IkHintState&) = default;
};

// The IK state one pass left for one layer.
struct IkLayerState {
    std::array<IkGoalState, AvatarIkGoalCount> Goals{};
    std::array<IkHintState, AvatarIkHintCount> Hints{};

    friend bool operator==(const IkLayerState&, const IkLayerState&) = default;
};

class Animator final : public Component {
public:
    Animator() = default;

    // Controller: setting one (or null) resets parameters to their defaults and layer weights.
    const std::shared_ptr<const AnimatorController>& Controller() const noexcept { return _controller; }
    void SetController(std::shared_ptr<const AnimatorController> controller);
    bool HasController() const noexcept { return _controller != nullptr; }
    // The controller's parameters; empty without one.
    std::span<const AnimatorParameter> Parameters() const noexcept;
    static std::int32_t Hash(std::string_view name) noexcept { return StringToHash(name); }
    // Whether the controller has a parameter of this id, and of this kind.
    bool HasParameter(std::int32_t id, AnimatorParameterKind kind) const noexcept;

    float GetFloat(std::int32_t id) const noexcept;
    void SetFloat(std::int32_t id, float value) noexcept;
    std::int32_t GetInteger(std::int32_t id) const noexcept;
    void SetInteger(std::int32_t id, std::int32_t value) noexcept;
    bool GetBool(std::int32_t id) const noexcept;
    void SetBool(std::int32_t id, bool value) noexcept;
    // A trigger stays set until the end of the next animation step.
    bool GetTrigger(std::int32_t id) const noexcept;
    void SetTrigger(std::int32_t id) noexcept;
    void ResetTrigger(std::int32_t id) noexcept;

    // Playback speed (finite; ArgumentOutOfRangeError "speed" otherwise).
    float Speed() const noexcept { return _speed; }
    void SetSpeed(float speed);
    bool ApplyRootMotion() const noexcept { return _applyRootMotion; }
    void SetApplyRootMotion(bool apply) noexcept { _applyRootMotion = apply; }
    AnimatorCullingMode CullingMode() const noexcept { return _cullingMode; }
    void SetCullingMode(AnimatorCullingMode mode) noexcept { _cullingMode = mode; }

    // Layers of the controller; 0 without one.
    int LayerCount() const noexcept;
    // The layer of that name, or -1.
    int GetLayerIndex(std::string_view name) const noexcept;
    // Raise ArgumentOutOfRangeError ("layerIndex") outside the layers. Weights
    // are clamped to [0, 1]; layer 0 keeps weight 1.
    float GetLayerWeight(int layerIndex) const;
    void SetLayerWeight(int layerIndex, float weight);

    // The rig: a humanoid maps human bones to scene nodes (normally below the animator).
    bool IsHuman() const noexcept { return _isHuman; }
    void SetIsHuman(bool isHuman) noexcept { _isHuman = isHuman; }
    // Null when unmapped, destroyed, or the rig is not humanoid.
    Transform* GetBoneTransform(HumanBone bone) const noexcept;
    void SetBoneTransform(HumanBone bone, SceneObject* node);

    // Clip states of the base layer: false for a state the controller lacks. Play switches at once;
    // CrossFade blends from the pose last written over `seconds` and does nothing when already there.
    bool Play(std::string_view state);
    bool CrossFade(std::string_view state, float seconds);
    // The state played (or faded to); "" without states or before the first step.
    std::string_view CurrentState() const noexcept { return _clips.State(); }
    bool IsInTransition() const noexcept { return _clips.InTransition(); }
    // Seconds played in the current state (times its speed and the animator's).
    double StateTime() const noexcept { return _clips.StateSeconds(); }

    // IK goals and hints of the pass now running (or the last one outside it).
    Vec3 GetIkPosition(AvatarIkGoal goal) const noexcept;
    Quat GetIkRotation(AvatarIkGoal goal) const noexcept;
    float GetIkPositionWeight(AvatarIkGoal goal) const noexcept;
    float GetIkRotationWeight(AvatarIkGoal goal) const noexcept;
    void SetIkPosition(AvatarIkGoal goal, Vec3 position) noexcept;
    void SetIkRotation(AvatarIkGoal goal, Quat rotation) noexcept;
    // Weights are clamped to [0, 1].
    void SetIkPositionWeight(AvatarIkGoal goal, float weight) noexcept;
    void SetIkRotationWeight(AvatarIkGoal goal, float weight) noexcept;
    Vec3 GetIkHintPosition(AvatarIkHint hint) const noexcept;
    float GetIkHintPositionWeight(AvatarIkHint hint) const noexcept;
    void SetIkHintPosition(AvatarIkHint hint, Vec3 position) noexcept;
    void SetIkHintPositionWeight(AvatarIkHint hint, float weight) noexcept;

    // What the last IK pass of `layerIndex` left; an empty state for a layer
    // that has not had one. ArgumentOutOfRangeError ("layerIndex") outside the layers.
    const IkLayerState& RecordedIk(int layerIndex) const;

    // One animation step of `deltaSeconds` (finite, 0 or more; ArgumentOutOfRangeError
    // "deltaSeconds" otherwise): the IK passes, then triggers reset. The frame's
    // Animation slot calls it with the scaled delta while the component is active and enabled.
    void Update(float deltaSeconds);
    // Animation time advanced so far: the sum of delta x Speed.
    double PlaybackTime() const noexcept { return _playbackTime; }

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    const AnimatorParameter* Find(std::int32_t id, AnimatorParameterKind kind) const noexcept;
    float* Value(std::int32_t id, AnimatorParameterKind kind) noexcept;
    void RunIkPass(int layerIndex);
    // Poses the rig's limbs to the layer's recorded goals.
    void SolveIk(int layerIndex);
    // Puts back what the last step's solving turned.
    void RestoreIkPose();

    struct IkTurn {
        ObjectRef<SceneObject> Bone;
        Quat Before;  // its local rotation before the solver turned it
        Quat After;   // what the solver left
    };

    std::shared_ptr<const AnimatorController> _controller;
    std::vector<float> _values;  // parameter i's value; triggers 0/1
    std::vector<float> _layerWeights;
    std::vector<std::optional<IkLayerState>> _recordedIk;
    IkLayerState _ik;  // the state being built or last built
    std::vector<IkTurn> _ikTurns;  // the bones the last step's solving turned
    // The storage of the IK pass's listener list, kept between passes (a pass inside a listener has its own).
    std::vector<IAnimatorIkListener*> _ikListeners;
    std::array<ObjectRef<SceneObject>, HumanBoneCount> _bones{};
    float _speed = 1.0f;
    double _playbackTime = 0.0;
    bool _applyRootMotion = false;
    bool _isHuman = false;
    AnimatorCullingMode _cullingMode = AnimatorCullingMode::CullUpdateTransforms;
    ClipPlayback _clips;
    Foundation::Subscription _frame;
};

}  // namespace Quorvane::Pellowick::Engine::Animation
