/*
 * Plays effects from a bounded set of slots that keep their instances between plays. The public
 * plays by id, request or definition all end in PlayDefinition, which checks the input, takes a
 * slot, creates a copy if the slot has no fitting one, restores and places it, and then starts its
 * systems. Tick and Stop hand a slot back through Recycle, which hides the instance but keeps it
 * for the next play. A handle carries the player's identity, a slot index and a generation, and
 * Resolve checks all three before a slot is touched on its behalf.
 */
#include "presentation/visual_effects/visual_effect_player.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/core/engine_instance.hpp"
#include "core/foundation/errors.hpp"

namespace Quorvane::Pellowick::VisualEffects {

namespace {

// Bounds for a play's countdown: a definition's 0.01 s becomes 0.1 s and 120 s becomes 60 s.
constexpr float MinimumLifetime = 0.1f;
constexpr float MaximumLifetime = 60.0f;

bool IsFinite(Engine::Vec3 v) noexcept { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Lists a node and everything below it, parents before children. ResetAndPlace walks the saved
// list in this order, so a parent is restored before its children.
void CollectNodes(Engine::SceneObject& node, std::vector<Engine::SceneObject*>& out) {
    out.push_back(&node);
    for (std::size_t i = 0; i < node.ChildCount(); ++i) {
        CollectNodes(node.Child(i), out);
    }
}

}  // namespace

VisualEffectPlayer::VisualEffectPlayer(Engine::EngineInstance& engine, Engine::Scene scene, std::int32_t capacity,
                                       std::shared_ptr<const VisualEffectCatalog> catalog)
    : _engine(engine), _scene(scene), _capacity(std::clamp(capacity, MinimumCapacity, MaximumCapacity)) {
    if (catalog) {
        _definitions = catalog->BuildLookup(engine);
    }
}

VisualEffectPlayer::~VisualEffectPlayer() {
    try {
        Dispose();
    } catch (...) {
        // Destroying instances reports their own callbacks' failures to the engine's log.
    }
}

void VisualEffectPlayer::Register(const std::string& effectId,
                                  std::shared_ptr<const VisualEffectDefinition> definition) {
    if (_disposed) {
        throw Foundation::ObjectDisposedError("VisualEffectPlayer");
    }
    if (!VisualEffectPlaybackRequest::ValidId(effectId) || !definition || !definition->IsValid(_engine)) {
        throw Foundation::ArgumentError("Invalid visual effect definition.", "definition");
    }
    const auto found = _definitions.find(effectId);
    if (found != _definitions.end()) {
        // Sameness means the same object: another definition built from equal values still
        // conflicts.
        if (found->second != definition) {
            throw Foundation::InvalidOperationError("Conflicting visual effect ID: " + effectId);
        }
        return;
    }
    _definitions.emplace(effectId, std::move(definition));
}

VisualEffectHandle VisualEffectPlayer::Play(std::string_view effectId, Engine::Vec3 position, Engine::Quat rotation) {
    const auto found = _definitions.find(effectId);
    if (found == _definitions.end()) {
        return {};
    }
    return PlayDefinition(found->second, position, rotation);
}

VisualEffectHandle VisualEffectPlayer::PlayLocal(const VisualEffectPlaybackRequest& request) {
    if (!request.IsValid()) {
        return {};
    }
    // The quaternion constructor takes W first, unlike the position's X, Y, Z order.
    return Play(request.EffectId, {request.X, request.Y, request.Z},
                Engine::Quat(request.RotationW, request.RotationX, request.RotationY, request.RotationZ));
}

Engine::SceneObject* VisualEffectPlayer::Play(const std::shared_ptr<const VisualEffectDefinition>& definition,
                                              Engine::Vec3 position, Engine::Quat rotation) {
    Engine::SceneObject* instance = nullptr;
    // A refused play gives an empty handle, which Resolve turns down, so instance ends up null.
    TryGetInstance(PlayDefinition(definition, position, rotation), instance);
    return instance;
}

VisualEffectHandle VisualEffectPlayer::PlayDefinition(const std::shared_ptr<const VisualEffectDefinition>& definition,
                                                      Engine::Vec3 position, Engine::Quat rotation) {
    // The definition's check stands behind the scene checks because its first call may build a
    // trial copy of the template.
    if (_disposed || !_scene.IsValid() || !_scene.IsLoaded() || !definition || !definition->IsValid(_engine) ||
        !IsFinite(position)) {
        return {};
    }
    // The length need not be one, since the rotation is normalised below. A length under about
    // 0.001 (0.000001 squared) gives no usable rotation and is refused, as are NaN and infinity.
    const float squaredLength = glm::dot(rotation, rotation);
    if (!std::isfinite(squaredLength) || squaredLength < 0.000001f) {
        return {};
    }
    rotation = glm::normalize(rotation);

    bool reuse = false;
    const std::int32_t index = TakeSlot(*definition, reuse);
    if (index < 0) {
        return {};
    }
    // Taken after TakeSlot, which may grow the vector and so invalidate earlier references.
    Slot& slot = _slots[static_cast<std::size_t>(index)];
    if (!reuse) {
        CreateInstance(slot, definition);
    }
    ResetAndPlace(slot, position, rotation);

    // The pool decides when an effect ends, so the template's looping and stop action are
    // overridden; a Destroy action could otherwise remove the instance that the slot wants to
    // reuse. Scaled time matches the step given to Tick. This pass covers all living systems
    // before the first one is started.
    for (const auto& system : slot.Systems) {
        if (Engine::ParticleSystem* alive = system.Get()) {
            alive->Stop(false, true);
            alive->SetLoop(false);
            alive->SetStopAction(Engine::ParticleStopAction::None);
            alive->SetUseUnscaledTime(false);
        }
    }
    for (const auto& system : slot.Systems) {
        // A part that the template keeps inactive is reset above but not started.
        if (Engine::ParticleSystem* alive = system.Get(); alive != nullptr && alive->Object().ActiveInHierarchy()) {
            alive->Play(false);
        }
    }

    slot.Active = true;
    // Skips zero on wrap-around, because zero is the generation of a slot that was never played.
    if (++slot.Generation == 0) {
        slot.Generation = 1;
    }
    slot.Remaining = std::clamp(definition->LifetimeSeconds(), MinimumLifetime, MaximumLifetime);
    return VisualEffectHandle{_identity, index, slot.Generation};
}

// Returns a slot index, or -1 when all slots are busy. With reuse set, the slot's copy can be
// played again; otherwise the caller must create one, and the slot may still hold an idle copy of
// another definition.
std::int32_t VisualEffectPlayer::TakeSlot(const VisualEffectDefinition& definition, bool& reuse) {
    for (std::size_t i = 0; i < _slots.size(); ++i) {
        Slot& slot = _slots[i];
        // An instance destroyed from outside frees its slot here without waiting for Tick. The
        // last loop relies on this, since it looks at Active alone.
        if (!slot.Instance.IsAlive()) {
            slot.Active = false;
        }
        // Comparing addresses is enough: the slot shares ownership of its definition, so no other
        // definition can take over that address meanwhile.
        if (!slot.Active && slot.Instance.IsAlive() && slot.Definition.get() == &definition) {
            reuse = true;
            return static_cast<std::int32_t>(i);
        }
    }
    if (static_cast<std::int32_t>(_slots.size()) < _capacity) {
        _slots.emplace_back();
        return static_cast<std::int32_t>(_slots.size() - 1);
    }
    for (std::size_t i = 0; i < _slots.size(); ++i) {
        if (!_slots[i].Active) {
            return static_cast<std::int32_t>(i);
        }
    }
    return -1;
}

void VisualEffectPlayer::CreateInstance(Slot& slot, const std::shared_ptr<const VisualEffectDefinition>& definition) {
    // If Instantiate throws after this, the slot stays inactive and without an instance, so a
    // later play can take it.
    DestroyInstance(slot);
    Engine::SceneObject& copy = _engine.Instantiate(*definition->Template(), _scene);
    slot.Instance = &copy;
    slot.Definition = definition;
    // Kept without the definition's scale, which ResetAndPlace multiplies in on each play. A base
    // of 2 with scale 1.5 thus gives 3 every time, not 3 and then 4.5.
    slot.BaseScale = copy.GetTransform().LocalScale();
    slot.Systems.clear();
    for (Engine::ParticleSystem* system : copy.GetComponentsInChildren<Engine::ParticleSystem>(true)) {
        slot.Systems.emplace_back(system);
    }
    // The snapshot is taken before the copy's first play, so it holds the template's layout and
    // not what a running effect made of it.
    std::vector<Engine::SceneObject*> nodes;
    CollectNodes(copy, nodes);
    slot.Transforms.clear();
    for (Engine::SceneObject* node : nodes) {
        const Engine::Transform& transform = node->GetTransform();
        slot.Transforms.push_back(TransformState{node, node->Parent(), transform.LocalPosition(),
                                                 transform.LocalRotation(), transform.LocalScale(),
                                                 node->ActiveSelf()});
    }
}

void VisualEffectPlayer::ResetAndPlace(Slot& slot, Engine::Vec3 position, Engine::Quat rotation) {
    Engine::SceneObject& instance = *slot.Instance.Get();
    // Stays off until the end, so the parts wake up in their restored tree and final pose.
    instance.SetActive(false);
    if (instance.Parent() != nullptr) {
        instance.GetTransform().SetParent(nullptr, false);
    }
    if (!(instance.GetScene() == _scene)) {
        _engine.MoveObjectToScene(instance, _scene);
    }
    for (const auto& state : slot.Transforms) {
        Engine::SceneObject* node = state.Target.Get();
        // A destroyed part cannot be restored and stays missing; the root gets its pose separately
        // below.
        if (node == nullptr || node == &instance) {
            continue;
        }
        // The parent comes first, because the saved position, rotation and scale are relative to
        // it.
        if (Engine::SceneObject* parent = state.Parent.Get(); parent != nullptr && node->Parent() != parent) {
            node->GetTransform().SetParent(&parent->GetTransform(), false);
        }
        Engine::Transform& transform = node->GetTransform();
        transform.SetLocalPositionAndRotation(state.Position, state.Rotation);
        transform.SetLocalScale(state.Scale);
        node->SetActive(state.Active);
    }
    instance.GetTransform().SetPositionAndRotation(position, rotation);
    instance.GetTransform().SetLocalScale(slot.BaseScale * slot.Definition->Scale());
    instance.SetActive(true);
}

std::int32_t VisualEffectPlayer::Resolve(const VisualEffectHandle& handle) const {
    // Neither owner ordering before the other means that both share one control block. This tells
    // players apart without locking the pointer, so a handle from another player fails even if its
    // index and generation match.
    const std::weak_ptr<const void> identity = _identity;
    if (_disposed || handle.Owner.owner_before(identity) || identity.owner_before(handle.Owner) || handle.Index < 0 ||
        handle.Index >= static_cast<std::int32_t>(_slots.size())) {
        return -1;
    }
    const Slot& slot = _slots[static_cast<std::size_t>(handle.Index)];
    // Active rejects a finished play, and the generation rejects a handle from before the slot was
    // played again.
    if (!slot.Active || slot.Generation != handle.Generation || !slot.Instance.IsAlive()) {
        return -1;
    }
    return handle.Index;
}

bool VisualEffectPlayer::TryGetInstance(const VisualEffectHandle& handle, Engine::SceneObject*& instance) const {
    const std::int32_t index = Resolve(handle);
    instance = index >= 0 ? _slots[static_cast<std::size_t>(index)].Instance.Get() : nullptr;
    return instance != nullptr;
}

bool VisualEffectPlayer::Stop(const VisualEffectHandle& handle) {
    const std::int32_t index = Resolve(handle);
    if (index < 0) {
        return false;
    }
    Recycle(_slots[static_cast<std::size_t>(index)]);
    return true;
}

void VisualEffectPlayer::StopAll() {
    for (auto& slot : _slots) {
        Recycle(slot);
    }
}

// Ends a play but keeps the copy. The generation can stay as it is: the handle fails on Active now
// and on the raised generation after the next play.
void VisualEffectPlayer::Recycle(Slot& slot) {
    // Cleared before the null test, so a slot whose instance is gone becomes free too.
    slot.Active = false;
    Engine::SceneObject* instance = slot.Instance.Get();
    if (instance == nullptr) {
        return;
    }
    for (const auto& system : slot.Systems) {
        if (Engine::ParticleSystem* alive = system.Get()) {
            alive->Stop(false, true);
        }
    }
    instance->SetActive(false);
}

void VisualEffectPlayer::DestroyInstance(Slot& slot) {
    if (Engine::SceneObject* old = slot.Instance.Get()) {
        // Hidden at once, because Destroy, unlike DestroyImmediate, may take effect later.
        old->SetActive(false);
        old->Destroy();
    }
    slot.Instance.Reset();
}

void VisualEffectPlayer::Tick(float scaledDeltaTime) {
    if (_disposed || !std::isfinite(scaledDeltaTime) || scaledDeltaTime < 0.0f) {
        return;
    }
    for (auto& slot : _slots) {
        if (!slot.Active) {
            continue;
        }
        slot.Remaining -= scaledDeltaTime;
        // Reaching exactly zero ends the play: a lifetime of 1 s is over after two steps of 0.5 s.
        if (!slot.Instance.IsAlive() || slot.Remaining <= 0.0f) {
            Recycle(slot);
        }
    }
}

void VisualEffectPlayer::Dispose() {
    if (_disposed) {
        return;
    }
    // Set first, so a play, Tick or Dispose reached from a callback during the destruction returns
    // at once.
    _disposed = true;
    for (auto& slot : _slots) {
        Recycle(slot);
        DestroyInstance(slot);
    }
    _slots.clear();
    _definitions.clear();
}

std::int32_t VisualEffectPlayer::ActiveCount() const noexcept {
    // Active alone is not enough: a slot whose instance was destroyed from outside can keep it
    // until the next Tick or play.
    return static_cast<std::int32_t>(std::count_if(
        _slots.begin(), _slots.end(), [](const Slot& slot) { return slot.Active && slot.Instance.IsAlive(); }));
}

}  // namespace Quorvane::Pellowick::VisualEffects
