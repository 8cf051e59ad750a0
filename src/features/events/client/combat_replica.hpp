#pragma once

// Every device's copy of the knock-down states (event 380, section 480) and the new hits still waiting for
// their sound and effect. Changed runs after every change. Create it with Create().

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/client/replication/client_replica_registry.hpp"
#include "core/client/replication/replica_interfaces.hpp"
#include "features/events/shared/combat_records.hpp"

namespace Quorvane::Pellowick::Features::Combat::Client {

namespace Replication = ::Quorvane::Pellowick::Client::Replication;

class CombatReplica final : public Replication::IClientDomainEventApplier,
                            public Replication::IClientSnapshotSectionConsumer,
                            public std::enable_shared_from_this<CombatReplica> {
public:
    static std::shared_ptr<CombatReplica> Create();

    // ArgumentNullError "registry".
    void Register(Replication::ClientReplicaRegistry* registry);

    std::uint16_t EventTypeId() const override { return Shared::CombatWire::Event; }
    std::uint16_t SectionTypeId() const override { return Shared::CombatWire::Snapshot; }
    std::uint16_t SchemaVersion() const override { return Shared::CombatWire::Schema; }

    std::function<void()> Changed;

    std::optional<Shared::KnockdownState> Find(bool customer, std::string_view id) const;
    std::vector<Shared::KnockdownState> Capture() const;
    // The pending hits whose target still lies Down from that same hit, in arrival order; empties the set.
    std::vector<Shared::KnockdownState> DrainHitFeedback();
    void ClearHitFeedback() { _pending.clear(); }

    // InvalidOperationError "Invalid knockdown commit." for a missing or invalid state.
    Replication::UndoAction Apply(std::string_view payload) override;
    // InvalidOperationError "Invalid knockdown snapshot." or "Invalid knockdown actor.".
    std::unique_ptr<Replication::IClientSnapshotStage> Stage(std::string_view payload) override;

private:
    class StageState;
    using States = std::map<std::string, Shared::KnockdownState, std::less<>>;

    CombatReplica() = default;
    void Replace(States states);
    void RaiseChanged() const;

    States _states;
    std::vector<Shared::KnockdownState> _pending;  // at most one per key, in arrival order
};

}  // namespace Quorvane::Pellowick::Features::Combat::Client
