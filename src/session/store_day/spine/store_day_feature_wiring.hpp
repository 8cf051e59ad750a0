#pragma once

// The one seam through which a feature joins the running store. The spine
// calls every wiring at its place in the fixed orders of
// StoreDayFeatureOrders, and only while the feature's switch is on, so the
// authority, the replica and the save section of a feature exist together or
// not at all. Every step is optional; a wiring implements what its feature has.

#include <cstdint>
#include <optional>
#include <vector>

#include "content/persistence/sections/save_section_registry.hpp"
#include "core/client/replication/client_replica_registry.hpp"
#include "core/runtime/compositions/runtime_composition.hpp"
#include "core/server/commands/authority_command_plan.hpp"
#include "session/store_day/spine/store_day_features.hpp"

namespace Quorvane::Pellowick::Session::StoreDay {

class PlanEventDigest;
class StoreCheckpointState;
class StoreDaySceneContext;

class IStoreDayFeatureWiring {
public:
    using Plan = Pellowick::Server::Commands::AuthorityCommandPlan;

    virtual ~IStoreDayFeatureWiring() = default;
    virtual StoreDayFeature Feature() const noexcept = 0;

    // Host: creates and registers the authority, installs its delegates and subscribes its ticks.
    virtual void ConfigureAuthority() {}
    // Host, after ConfigureAuthority: the feature's save sections, and their type ids.
    virtual void RegisterSave(Persistence::Sections::SaveSectionRegistry&) {}
    virtual std::vector<std::uint16_t> SaveSectionTypeIds() const { return {}; }
    // Host: raises when the saved store cannot be restored into this feature; changes nothing.
    virtual void ValidateSavedState(const StoreCheckpointState&) {}
    // Host, before the authority session is active: installs the saved section (or the fresh state without one).
    virtual void RestoreBeforeActivation(const StoreCheckpointState&) {}
    // Host: the accepted plan, enriched; called only for wirings in the augmenter order, with the plan as the
    // augmenters before left it and the pass's digest of its events (plan_event_digest.hpp): test the type and the
    // deciding members first and Read through `events` only the events acted on, so that no payload is decoded
    // twice in a pass. Nothing when the plan goes on as it came (no copy). By default AugmentPlan's answer.
    virtual std::optional<Plan> Augment(const Plan& plan, PlanEventDigest& events) {
        (void)events;
        return AugmentPlan(plan);
    }
    // The older form of Augment, for an augmenter that reads no payload: the plan, or a copy when unchanged.
    virtual Plan AugmentPlan(const Plan& plan) { return plan; }
    virtual bool AugmentsPlans() const noexcept { return false; }
    // A projection (a ledger or a record kept beside the authoritative state) never faults the authority: when its
    // AugmentPlan raises, the plan goes on unchanged, the failure is logged once and the projection is re-seeded.
    virtual bool IsProjection() const noexcept { return false; }
    virtual void ReseedProjection() {}

    // Every device: the feature's replicas, before the registry is frozen.
    virtual void RegisterReplica(Pellowick::Client::Replication::ClientReplicaRegistry&) {}
    // Every device, once the runtime is composed.
    virtual void Bind(const Runtime::RuntimeComposition&) {}
    // Every device, when the gameplay scene has loaded and unloads.
    virtual void BindScene(StoreDaySceneContext&) {}
    virtual void UnbindScene() {}
    // Every device, every rendered frame while a scene is bound, in the HUD order.
    virtual void TickPresentation(double) {}
    // Releases the host ticks and forgets the authorities and client runtimes.
    virtual void Dispose() {}
};

}  // namespace Quorvane::Pellowick::Session::StoreDay
