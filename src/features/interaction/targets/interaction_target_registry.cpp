/*
 * Keeps one list of handles to enabled targets per registry and finds the registry an engine uses.
 * Add and Remove change the list together with the target's _listedIn back reference, which
 * OnCreate reads to leave alone targets already listed somewhere. Reading filters the list again,
 * because a handle can outlive its target.
 */
#include "features/interaction/targets/interaction_target_registry.hpp"

#include <algorithm>
#include <atomic>
#include <cstdint>

#include "engine/core/engine_instance.hpp"
#include "core/foundation/errors.hpp"
#include "features/interaction/targets/interaction_target.hpp"

namespace Quorvane::Pellowick::Features::Interaction {

namespace {

// The registries that exist in the process, in any engine.
std::atomic<std::int64_t> LiveRegistries{0};

}  // namespace

InteractionTargetRegistry::InteractionTargetRegistry() { LiveRegistries.fetch_add(1, std::memory_order_relaxed); }

InteractionTargetRegistry::~InteractionTargetRegistry() { LiveRegistries.fetch_sub(1, std::memory_order_relaxed); }

InteractionTargetRegistry* InteractionTargetRegistry::Find(const Engine::EngineInstance& engine) {
    // Relaxed order is enough because the count guards no other data. It spans all engines, so a
    // positive count can still end in null for this one.
    if (LiveRegistries.load(std::memory_order_relaxed) <= 0) {
        return nullptr;
    }
    for (const Engine::Scene& scene : engine.Scenes().LoadedScenes()) {
        if (auto* registry = scene.FindFirstComponent<InteractionTargetRegistry>()) {
            return registry;
        }
    }
    return engine.Scenes().PersistentScene().FindFirstComponent<InteractionTargetRegistry>();
}

void InteractionTargetRegistry::CopyActiveTargets(std::vector<InteractionTarget*>* destination) const {
    if (destination == nullptr) {
        throw Foundation::ArgumentNullError("destination");
    }
    destination->clear();
    for (const auto& entry : _targets) {
        if (auto* target = entry.Get(); target != nullptr && target->IsActiveAndEnabled()) {
            destination->push_back(target);
        }
    }
}

void InteractionTargetRegistry::OnCreate() {
    // Targets enabled before this registry existed and listed nowhere.
    const auto* first = Find(GetEngine());
    for (auto* target : GetEngine().FindComponents<InteractionTarget>()) {
        // A live registry set on the target wins; only targets without one fall to the first
        // registry.
        const auto* wanted =
            target->_registry.IsAlive() ? static_cast<const Engine::Component*>(target->_registry.Get()) : first;
        if (wanted == this && target->IsActiveAndEnabled() && !target->_listedIn.IsAlive()) {
            Add(*target);
        }
    }
}

void InteractionTargetRegistry::OnDestroy() { _targets.clear(); }

void InteractionTargetRegistry::Add(InteractionTarget& target) {
    const Engine::ObjectRef<InteractionTarget> entry(target);
    // A second Add keeps the entry's original place, so the order stays that of enabling.
    if (std::find(_targets.begin(), _targets.end(), entry) == _targets.end()) {
        _targets.push_back(entry);
    }
    target._listedIn = static_cast<Engine::Component*>(this);
}

void InteractionTargetRegistry::Remove(InteractionTarget& target) {
    const Engine::ObjectRef<InteractionTarget> entry(target);
    // Handles of destroyed targets are swept here too, so until the next Remove Count may include
    // them.
    std::erase_if(_targets, [&entry](const auto& listed) { return listed == entry || !listed.IsAlive(); });
    target._listedIn.Reset();
}

}  // namespace Quorvane::Pellowick::Features::Interaction
