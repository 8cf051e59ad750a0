/*
 * Steps an animator: clip playback first, then inverse kinematics for the limbs, then the reset of
 * triggers. Update drives this order and first undoes the previous step's limb turns, so that
 * clips and fades do not start from a solved pose. SetController sizes arrays that run parallel to
 * the controller, values by parameter index, weights and recorded IK by layer index, and the
 * accessors rely on that match. Listeners and SolveIk exchange goals through _ik, which RunIkPass
 * refills for each layer. A listener may swap the controller in mid-step, so the controller is
 * compared again after each pass.
 */
#include "engine/animation/animator.hpp"

#include <algorithm>
#include <cmath>
#include <exception>
#include <utility>

#include "engine/animation/two_bone_ik.hpp"
#include "engine/core/engine_instance.hpp"
#include "engine/core/transform.hpp"
#include "core/foundation/errors.hpp"

namespace Quorvane::Pellowick::Engine::Animation {

namespace {

// Indexed by AvatarIkGoal, so the order must follow that enum. SolveIk reads the three tables with
// one index: 2 gives the left upper arm, left lower arm and left hand.
constexpr std::array<HumanBone, AvatarIkGoalCount> GoalBones{HumanBone::LeftFoot, HumanBone::RightFoot,
                                                             HumanBone::LeftHand, HumanBone::RightHand};
// Indexed by AvatarIkHint, and entry i must belong to the same limb as goal i. The lower bone
// stands for the knee or elbow, since its origin is that joint.
constexpr std::array<HumanBone, AvatarIkHintCount> HintBones{HumanBone::LeftLowerLeg, HumanBone::RightLowerLeg,
                                                             HumanBone::LeftLowerArm, HumanBone::RightLowerArm};
// The upper bone of each goal's limb (the middle one is the hint's bone, the end the goal's).
constexpr std::array<HumanBone, AvatarIkGoalCount> LimbBones{HumanBone::LeftUpperLeg, HumanBone::RightUpperLeg,
                                                             HumanBone::LeftUpperArm, HumanBone::RightUpperArm};

float Clamp01(float weight) noexcept { return std::isnan(weight) ? 0.0f : std::clamp(weight, 0.0f, 1.0f); }

// A static object, so that RecordedIk can return a reference for a layer with nothing recorded.
const IkLayerState& EmptyIk() noexcept {
    static const IkLayerState empty{};
    return empty;
}

}  // namespace

// Drops everything tied to the old controller and rebuilds it for the new one. The turned limbs in
// _ikTurns are kept, so the next Update still puts them back, even when the controller is now
// null. Playback time and speed carry on.
void Animator::SetController(std::shared_ptr<const AnimatorController> controller) {
    _controller = std::move(controller);
    _clips.Reset();
    _values.clear();
    _layerWeights.clear();
    _recordedIk.clear();
    if (_controller) {
        for (const AnimatorParameter& parameter : _controller->Parameters()) {
            _values.push_back(parameter.DefaultValue);
        }
        // The weight list is still empty for the first layer, which therefore gets 1 whatever its
        // default says.
        for (const AnimatorLayer& layer : _controller->Layers()) {
            _layerWeights.push_back(_layerWeights.empty() ? 1.0f : layer.DefaultWeight);
        }
        // New entries hold no state yet, which RecordedIk reports as the empty one.
        _recordedIk.resize(_layerWeights.size());
    }
}

std::span<const AnimatorParameter> Animator::Parameters() const noexcept {
    return _controller ? _controller->Parameters() : std::span<const AnimatorParameter>();
}

// The search ends at the first parameter with this id: if its kind differs the answer is null, and
// later entries are not tried.
const AnimatorParameter* Animator::Find(std::int32_t id, AnimatorParameterKind kind) const noexcept {
    for (const AnimatorParameter& parameter : Parameters()) {
        if (parameter.NameHash == id) {
            return parameter.Kind == kind ? &parameter : nullptr;
        }
    }
    return nullptr;
}

bool Animator::HasParameter(std::int32_t id, AnimatorParameterKind kind) const noexcept {
    return Find(id, kind) != nullptr;
}

// Find returns a pointer into the controller's parameter array, so its distance from the array's
// start is the index into _values. The result must not be kept across SetController, which refills
// that vector.
float* Animator::Value(std::int32_t id, AnimatorParameterKind kind) noexcept {
    const AnimatorParameter* parameter = Find(id, kind);
    return parameter != nullptr ? &_values[static_cast<std::size_t>(parameter - Parameters().data())] : nullptr;
}

// The const_cast lets the getters share Value; they only read through the pointer.
float Animator::GetFloat(std::int32_t id) const noexcept {
    const float* value = const_cast<Animator*>(this)->Value(id, AnimatorParameterKind::Float);
    return value != nullptr ? *value : 0.0f;
}

void Animator::SetFloat(std::int32_t id, float value) noexcept {
    if (float* slot = Value(id, AnimatorParameterKind::Float)) {
        *slot = value;
    }
}

// Integers live in the shared float store, which holds whole numbers exactly up to a magnitude of
// 16777216. The cast back drops no fraction, as SetInteger stores whole values.
std::int32_t Animator::GetInteger(std::int32_t id) const noexcept {
    const float* value = const_cast<Animator*>(this)->Value(id, AnimatorParameterKind::Int);
    return value != nullptr ? static_cast<std::int32_t>(*value) : 0;
}

void Animator::SetInteger(std::int32_t id, std::int32_t value) noexcept {
    if (float* slot = Value(id, AnimatorParameterKind::Int)) {
        *slot = static_cast<float>(value);
    }
}

bool Animator::GetBool(std::int32_t id) const noexcept {
    const float* value = const_cast<Animator*>(this)->Value(id, AnimatorParameterKind::Bool);
    return value != nullptr && *value != 0.0f;
}

void Animator::SetBool(std::int32_t id, bool value) noexcept {
    if (float* slot = Value(id, AnimatorParameterKind::Bool)) {
        *slot = value ? 1.0f : 0.0f;
    }
}

// Triggers are a kind of their own: GetBool on a trigger's id gives false, and this gives false on
// a bool's.
bool Animator::GetTrigger(std::int32_t id) const noexcept {
    const float* value = const_cast<Animator*>(this)->Value(id, AnimatorParameterKind::Trigger);
    return value != nullptr && *value != 0.0f;
}

void Animator::SetTrigger(std::int32_t id) noexcept {
    if (float* slot = Value(id, AnimatorParameterKind::Trigger)) {
        *slot = 1.0f;
    }
}

void Animator::ResetTrigger(std::int32_t id) noexcept {
    if (float* slot = Value(id, AnimatorParameterKind::Trigger)) {
        *slot = 0.0f;
    }
}

// Zero and negative speeds pass. NaN or infinity must not, as a single step would spoil the
// running sum in _playbackTime for good.
void Animator::SetSpeed(float speed) {
    if (!std::isfinite(speed)) {
        throw Foundation::ArgumentOutOfRangeError("speed", speed, "The animation speed must be finite.");
    }
    _speed = speed;
}

// Counted from the weights rather than the controller, so an index below it is valid for both
// _layerWeights and _recordedIk.
int Animator::LayerCount() const noexcept { return static_cast<int>(_layerWeights.size()); }

int Animator::GetLayerIndex(std::string_view name) const noexcept {
    if (!_controller) {
        return -1;
    }
    const auto layers = _controller->Layers();
    for (std::size_t i = 0; i < layers.size(); ++i) {
        if (layers[i].Name == name) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

float Animator::GetLayerWeight(int layerIndex) const {
    if (layerIndex < 0 || layerIndex >= LayerCount()) {
        throw Foundation::ArgumentOutOfRangeError("layerIndex", layerIndex, "No layer has this index.");
    }
    return _layerWeights[static_cast<std::size_t>(layerIndex)];
}

void Animator::SetLayerWeight(int layerIndex, float weight) {
    if (layerIndex < 0 || layerIndex >= LayerCount()) {
        throw Foundation::ArgumentOutOfRangeError("layerIndex", layerIndex, "No layer has this index.");
    }
    // Layer 0 has a valid index, so the call is accepted without an error and without effect.
    if (layerIndex > 0) {
        _layerWeights[static_cast<std::size_t>(layerIndex)] = Clamp01(weight);
    }
}

// The mapping stays stored while the rig is not humanoid; this check merely hides it, so bones may
// be mapped before SetIsHuman.
Transform* Animator::GetBoneTransform(HumanBone bone) const noexcept {
    const auto index = static_cast<std::size_t>(bone);
    if (!_isHuman || index >= _bones.size()) {
        return nullptr;
    }
    SceneObject* node = _bones[index].Get();
    return node != nullptr ? &node->GetTransform() : nullptr;
}

void Animator::SetBoneTransform(HumanBone bone, SceneObject* node) {
    const auto index = static_cast<std::size_t>(bone);
    if (index >= _bones.size()) {
        throw Foundation::ArgumentOutOfRangeError("bone", static_cast<int>(bone), "Not a human bone.");
    }
    _bones[index] = ObjectRef<SceneObject>(node);
}

// The goal's value indexes the array directly, here and in the accessors below, so it must be one
// of the enumerators; the same goes for hints.
Vec3 Animator::GetIkPosition(AvatarIkGoal goal) const noexcept {
    return _ik.Goals[static_cast<std::size_t>(goal)].Position;
}
Quat Animator::GetIkRotation(AvatarIkGoal goal) const noexcept {
    return _ik.Goals[static_cast<std::size_t>(goal)].Rotation;
}
float Animator::GetIkPositionWeight(AvatarIkGoal goal) const noexcept {
    return _ik.Goals[static_cast<std::size_t>(goal)].PositionWeight;
}
float Animator::GetIkRotationWeight(AvatarIkGoal goal) const noexcept {
    return _ik.Goals[static_cast<std::size_t>(goal)].RotationWeight;
}
void Animator::SetIkPosition(AvatarIkGoal goal, Vec3 position) noexcept {
    _ik.Goals[static_cast<std::size_t>(goal)].Position = position;
}
void Animator::SetIkRotation(AvatarIkGoal goal, Quat rotation) noexcept {
    _ik.Goals[static_cast<std::size_t>(goal)].Rotation = rotation;
}
void Animator::SetIkPositionWeight(AvatarIkGoal goal, float weight) noexcept {
    _ik.Goals[static_cast<std::size_t>(goal)].PositionWeight = Clamp01(weight);
}
void Animator::SetIkRotationWeight(AvatarIkGoal goal, float weight) noexcept {
    _ik.Goals[static_cast<std::size_t>(goal)].RotationWeight = Clamp01(weight);
}
Vec3 Animator::GetIkHintPosition(AvatarIkHint hint) const noexcept {
    return _ik.Hints[static_cast<std::size_t>(hint)].Position;
}
float Animator::GetIkHintPositionWeight(AvatarIkHint hint) const noexcept {
    return _ik.Hints[static_cast<std::size_t>(hint)].Weight;
}
void Animator::SetIkHintPosition(AvatarIkHint hint, Vec3 position) noexcept {
    _ik.Hints[static_cast<std::size_t>(hint)].Position = position;
}
void Animator::SetIkHintPositionWeight(AvatarIkHint hint, float weight) noexcept {
    _ik.Hints[static_cast<std::size_t>(hint)].Weight = Clamp01(weight);
}

// The reference points into the animator's own storage: the layer's next pass overwrites it and
// SetController discards it, so copy the state to keep it.
const IkLayerState& Animator::RecordedIk(int layerIndex) const {
    if (layerIndex < 0 || layerIndex >= LayerCount()) {
        throw Foundation::ArgumentOutOfRangeError("layerIndex", layerIndex, "No layer has this index.");
    }
    const auto& recorded = _recordedIk[static_cast<std::size_t>(layerIndex)];
    return recorded ? *recorded : EmptyIk();
}

// Builds one layer's goals from the current pose, lets the listeners change them, then records and
// solves them. Since an earlier layer has already been solved by then, its result is the starting
// pose of the next.
void Animator::RunIkPass(int layerIndex) {
    // Goals and hints start at the bones' current poses with no weight.
    _ik = IkLayerState{};
    for (std::size_t i = 0; i < GoalBones.size(); ++i) {
        // An unmapped bone leaves its goal at the origin with no rotation.
        if (const Transform* bone = GetBoneTransform(GoalBones[i])) {
            _ik.Goals[i].Position = bone->Position();
            _ik.Goals[i].Rotation = bone->Rotation();
        }
    }
    for (std::size_t i = 0; i < HintBones.size(); ++i) {
        if (const Transform* bone = GetBoneTransform(HintBones[i])) {
            _ik.Hints[i].Position = bone->Position();
        }
    }
    // The listeners are listed first (a listener may add or remove components), into storage kept between
    // passes: taken out of the member while they run, so a pass a listener starts lists its own.
    std::vector<IAnimatorIkListener*> listeners = std::move(_ikListeners);
    Object().GetComponents(listeners);
    // A lambda, so that leaving early still passes through the lines that hand the list's storage
    // back.
    const bool completed = [&] {
        for (IAnimatorIkListener* listener : listeners) {
            auto* component = dynamic_cast<Component*>(listener);
            // Tested right before each call, since a listener that ran earlier may have disabled
            // this one.
            if (component == nullptr || !component->IsActiveAndEnabled()) {
                continue;
            }
            try {
                listener->OnAnimatorIk(*this, layerIndex);
            } catch (...) {
                // A throwing listener is logged and the next still runs. Goals it had set before
                // throwing stay in _ik.
                GetEngine().Log().Exception("Animation", std::current_exception(), component);
            }
            if (!IsAlive() || _controller == nullptr || layerIndex >= LayerCount()) {
                return false;  // destroyed or re-controlled by a listener
            }
        }
        return true;
    }();
    // Empties the list but keeps its capacity for the next pass, so no component pointers linger
    // in the member.
    listeners.clear();
    _ikListeners = std::move(listeners);
    if (!completed) {
        return;
    }
    // Stored as the listeners left it, before layer weights are applied and whether or not a limb
    // gets solved.
    _recordedIk[static_cast<std::size_t>(layerIndex)] = _ik;
    SolveIk(layerIndex);
}

// Solves each limb in place and notes its rotations before and after, for RestoreIkPose. A goal
// weight of 0.5 on a layer of weight 0.4 pulls with 0.2.
void Animator::SolveIk(int layerIndex) {
    const float layerWeight = GetLayerWeight(layerIndex);
    for (std::size_t i = 0; i < GoalBones.size(); ++i) {
        const IkGoalState& goal = _ik.Goals[i];
        const IkHintState& hint = _ik.Hints[i];
        Transform* upper = GetBoneTransform(LimbBones[i]);
        Transform* middle = GetBoneTransform(HintBones[i]);
        Transform* end = GetBoneTransform(GoalBones[i]);
        // A limb needs its three bones, and at least one of its two weights must remain above 0
        // once scaled by the layer.
        if (upper == nullptr || middle == nullptr || end == nullptr ||
            (goal.PositionWeight * layerWeight <= 0.0f && goal.RotationWeight * layerWeight <= 0.0f)) {
            continue;
        }
        std::array<Transform*, 3> chain{upper, middle, end};
        std::array<Quat, 3> before{};
        // Must be read before solving, which overwrites these rotations.
        for (std::size_t b = 0; b < chain.size(); ++b) {
            before[b] = chain[b]->LocalRotation();
        }
        // The hint's weight is passed as set; the layer's weight scales the goal's two weights
        // alone.
        const TwoBoneIkGoal solve{.Position = goal.Position,
                                  .Rotation = goal.Rotation,
                                  .PositionWeight = goal.PositionWeight * layerWeight,
                                  .RotationWeight = goal.RotationWeight * layerWeight,
                                  .Hint = hint.Position,
                                  .HintWeight = hint.Weight};
        if (!SolveTwoBoneIk(*upper, *middle, *end, solve)) {
            continue;
        }
        for (std::size_t b = 0; b < chain.size(); ++b) {
            SceneObject& bone = chain[b]->Object();
            // Two layers may turn the same bone in one step. If the first takes it from A to B and
            // the second from B to C, the entry must end as A and C, so that one restore leads
            // back to A. That is why Before is kept and After replaced.
            auto turned = std::ranges::find_if(_ikTurns, [&bone](const IkTurn& t) { return t.Bone.Get() == &bone; });
            if (turned == _ikTurns.end()) {
                _ikTurns.push_back({ObjectRef<SceneObject>(&bone), before[b], chain[b]->LocalRotation()});
            } else {
                turned->After = chain[b]->LocalRotation();
            }
        }
    }
}

// Puts a bone back if its rotation still equals exactly what the solver left; another value means
// something else has posed it since, and that pose wins. Clearing the list keeps a later step from
// undoing the same turn twice.
void Animator::RestoreIkPose() {
    for (const IkTurn& turn : _ikTurns) {
        SceneObject* bone = turn.Bone.Get();
        if (bone != nullptr && bone->GetTransform().LocalRotation() == turn.After) {
            bone->GetTransform().SetLocalRotation(turn.Before);
        }
    }
    _ikTurns.clear();
}

void Animator::Update(float deltaSeconds) {
    // Checked before anything changes, so a refused step leaves the animator as it was. The
    // isfinite test is also what catches NaN, for which the comparison with 0 is false.
    if (!std::isfinite(deltaSeconds) || deltaSeconds < 0.0f) {
        throw Foundation::ArgumentOutOfRangeError("deltaSeconds", deltaSeconds,
                                                  "An animation step is finite and not negative.");
    }
    // Advances even without a controller. A step of 0.1 at speed 2 adds 0.2.
    _playbackTime += static_cast<double>(deltaSeconds) * _speed;
    RestoreIkPose();
    if (_controller) {
        // The copy also keeps the layer and parameter spans below valid if a listener sets another
        // controller.
        const auto controller = _controller;  // kept alive through the listeners
        // Transitions read their conditions through GetBool, so the lookup gives false for an id
        // of another kind, a trigger included.
        _clips.Step(*controller, Object(), deltaSeconds * _speed, [this](std::int32_t id) { return GetBool(id); });
        const auto layers = controller->Layers();
        // The limbs an IK pass poses are only ever seen: a program with no display runs none.
        const bool poseLimbs = GetEngine().HasDisplay();
        // The comparison stops the loop once a listener has swapped the controller, as the
        // remaining indexes belong to the old layers.
        for (std::size_t i = 0; i < layers.size() && _controller == controller; ++i) {
            if (layers[i].IkPass && poseLimbs) {
                RunIkPass(static_cast<int>(i));
            }
        }
        // After a swap _values belongs to the new controller, and the old parameter indexes would
        // clear the wrong entries. A trigger that a listener sets during the step is cleared here
        // too.
        if (_controller == controller) {
            const auto parameters = controller->Parameters();
            for (std::size_t i = 0; i < parameters.size(); ++i) {
                if (parameters[i].Kind == AnimatorParameterKind::Trigger) {
                    _values[i] = 0.0f;
                }
            }
        }
    }
}

// Without a controller the left side is false and playback is not touched. Otherwise the pose is
// written during this call, not at the next step.
bool Animator::Play(std::string_view state) { return _controller && _clips.Play(*_controller, Object(), state); }

bool Animator::CrossFade(std::string_view state, float seconds) {
    return _controller && _clips.CrossFade(*_controller, Object(), state, seconds);
}

// The callback captures this, so the subscription is held in _frame and dropped on disable.
void Animator::OnEnable() {
    _frame =
        SubscribeFrame(FrameSlot::Animation, [this] { Update(static_cast<float>(GetEngine().Time().DeltaTime())); });
}

// Limbs stay as last solved while disabled; their turns wait in _ikTurns for the next Update.
void Animator::OnDisable() { _frame.Reset(); }

}  // namespace Quorvane::Pellowick::Engine::Animation
