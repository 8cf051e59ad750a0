#pragma once

// The active interaction targets of one world (one engine): every target that
// is enabled, listed in the order they were enabled. A target joins the
// registry set on it or the engine's first; a registry made after targets were
// enabled takes in those that have none. Put it on an early root object so
// targets find it quickly.

#include <vector>

#include "engine/core/component.hpp"
#include "engine/core/object_ref.hpp"
#include "features/interaction/targets/interaction_target.hpp"

namespace Quorvane::Pellowick::Engine {
class EngineInstance;
}

namespace Quorvane::Pellowick::Features::Interaction {

class InteractionTargetRegistry final : public Engine::Component {
public:
    InteractionTargetRegistry();
    ~InteractionTargetRegistry() override;

    // The first registry of the loaded scenes, then of the persistent scene; null when none. While no registry
    // exists in the process (the programs make none) it answers null at once instead of walking the scenes, which
    // every target enabled would otherwise do.
    static InteractionTargetRegistry* Find(const Engine::EngineInstance& engine);

    // Empties `destination`, then appends every listed target that still exists
    // and is active and enabled. Raises ArgumentNullError ("destination").
    void CopyActiveTargets(std::vector<InteractionTarget*>* destination) const;
    std::size_t Count() const noexcept { return _targets.size(); }

protected:
    void OnCreate() override;
    void OnDestroy() override;

private:
    friend class InteractionTarget;

    void Add(InteractionTarget& target);
    void Remove(InteractionTarget& target);

    std::vector<Engine::ObjectRef<InteractionTarget>> _targets;
};

}  // namespace Quorvane::Pellowick::Features::Interaction
