/*
 * Builds the tables an animator reads and checks each entry as it is added, so playback can follow
 * names, indices and clip pointers without checking them again. Order matters: a transition can
 * only be added once its target state and the Bool parameters of its conditions are in place. A
 * call that fails its checks throws before anything is stored, so the controller keeps what it
 * had. Strings and vectors come in by value and are moved into the tables after the checks.
 */
#include "engine/animation/animator_controller.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/foundation/errors.hpp"

namespace Quorvane::Pellowick::Engine::Animation {

std::int32_t StringToHash(std::string_view name) noexcept {
    // FNV-1a over the UTF-8 bytes.
    std::uint32_t hash = 2166136261u;
    for (const char c : name) {
        // Where char is signed, a byte of 0x80 or more would sign-extend without the cast and
        // change the upper 24 bits of the hash as well.
        hash ^= static_cast<unsigned char>(c);
        hash *= 16777619u;
    }
    return static_cast<std::int32_t>(hash);
}

AnimatorController::AnimatorController(std::string name) : _name(std::move(name)) {
    // Layer 0 exists from construction, so SetIkPass(0, ...) works on a new controller and the
    // first AddLayer gets index 1.
    _layers.push_back({.Name = "Base Layer", .DefaultWeight = 1.0f, .IkPass = false});
}

void AnimatorController::AddParameter(std::string name, AnimatorParameterKind kind, float defaultValue) {
    if (name.empty()) {
        throw Foundation::ArgumentError("name", "A parameter needs a name.");
    }
    const std::int32_t hash = StringToHash(name);
    // Comparing hashes catches a repeated name and also two different names that collide, which a
    // lookup by hash could not tell apart.
    if (std::ranges::any_of(_parameters, [hash](const AnimatorParameter& p) { return p.NameHash == hash; })) {
        throw Foundation::ArgumentError("name", "Another parameter has this name or its hash.");
    }
    // A default given for a trigger is dropped, and a Bool default becomes 0 or 1, so 0.2 is
    // stored as 1.
    if (kind == AnimatorParameterKind::Trigger) {
        defaultValue = 0.0f;
    } else if (kind == AnimatorParameterKind::Bool) {
        defaultValue = defaultValue != 0.0f ? 1.0f : 0.0f;
    }
    _parameters.push_back({.Name = std::move(name), .NameHash = hash, .Kind = kind, .DefaultValue = defaultValue});
}

void AnimatorController::AddLayer(std::string name, float defaultWeight, bool ikPass) {
    if (name.empty()) {
        throw Foundation::ArgumentError("name", "A layer needs a name.");
    }
    if (std::ranges::any_of(_layers, [&name](const AnimatorLayer& l) { return l.Name == name; })) {
        throw Foundation::ArgumentError("name", "Another layer has this name.");
    }
    _layers.push_back(
        {.Name = std::move(name), .DefaultWeight = std::clamp(defaultWeight, 0.0f, 1.0f), .IkPass = ikPass});
}

void AnimatorController::SetIkPass(int layerIndex, bool ikPass) {
    if (layerIndex < 0 || layerIndex >= static_cast<int>(_layers.size())) {
        throw Foundation::ArgumentOutOfRangeError("layerIndex", layerIndex, "No layer has this index.");
    }
    _layers[static_cast<std::size_t>(layerIndex)].IkPass = ikPass;
}

void AnimatorController::AddState(std::string name, std::shared_ptr<const AnimationClip> clip, float speed) {
    if (name.empty() || FindState(name) != nullptr) {
        throw Foundation::ArgumentError("name", "A state needs a name no other state has.");
    }
    // ClipPlayback dereferences the clip of each state without a null check, so a null one has to
    // stop here.
    if (!clip) {
        throw Foundation::ArgumentNullError("clip");
    }
    // NaN is not below 0, so the finite test is needed as well. Speed 0 is allowed and holds the
    // state's clock still.
    if (!std::isfinite(speed) || speed < 0.0f) {
        throw Foundation::ArgumentOutOfRangeError("speed", speed, "A state plays at a finite speed of 0 or more.");
    }
    _states.push_back({std::move(name), std::move(clip), speed});
}

// The pointer refers into `_states`, so a later AddState may invalidate it. ClipPlayback subtracts
// the start of States() from it to get the state's index.
const AnimatorState* AnimatorController::FindState(std::string_view name) const noexcept {
    for (const auto& state : _states) {
        if (state.Name == name) {
            return &state;
        }
    }
    return nullptr;
}

void AnimatorController::AddTransition(std::string to, std::vector<AnimatorCondition> conditions, float fadeSeconds) {
    if (FindState(to) == nullptr) {
        throw Foundation::ArgumentError("to", "A transition leads to a state of the controller.");
    }
    for (const auto& condition : conditions) {
        const auto hash = StringToHash(condition.Parameter);
        // Hash and kind must match on the same parameter, so an Int parameter of the right name is
        // refused too.
        if (!std::ranges::any_of(_parameters, [hash](const AnimatorParameter& p) {
                return p.NameHash == hash && p.Kind == AnimatorParameterKind::Bool;
            })) {
            throw Foundation::ArgumentError("conditions", "A condition reads a Bool parameter.");
        }
    }
    if (!std::isfinite(fadeSeconds) || fadeSeconds < 0.0f) {
        throw Foundation::ArgumentOutOfRangeError("fadeSeconds", fadeSeconds, "A fade lasts 0 s or more.");
    }
    // An empty condition list is accepted and holds at every step, so transitions added after such
    // a one are not reached.
    _transitions.push_back({std::move(to), std::move(conditions), fadeSeconds});
}

}  // namespace Quorvane::Pellowick::Engine::Animation
