#pragma once

// Every device's copy of the special event state (event 1802, section 1803) and the queue of checkout tips
// (event 1804, at most 64, oldest dropped) that the checkout presentation drains. An invalid or missing state
// raises, so the registry rolls the commit back and the mirror keeps its last valid state. Create it with
// Create().

#include <deque>
#include <memory>
#include <vector>

#include "core/client/replication/client_replica_registry.hpp"
#include "core/client/replication/replica_interfaces.hpp"
#include "features/events/shared/event_day_records.hpp"

namespace Quorvane::Pellowick::Features::SpecialEvents::Client {

namespace Replication = ::Quorvane::Pellowick::Client::Replication;

class SpecialEventReplica final : public Replication::IClientDomainEventApplier,
                                  public Replication::IClientSnapshotSectionConsumer,
                                  public std::enable_shared_from_this<SpecialEventReplica> {
public:
    static constexpr std::size_t MaximumTips = 64;

    static std::shared_ptr<SpecialEventReplica> Create();
    // The state's applier and consumer, then the tip applier. ArgumentNullError "registry".
    void Register(Replication::ClientReplicaRegistry* registry);

    std::uint16_t EventTypeId() const override { return Shared::SpecialEventWire::Event; }
    std::uint16_t SectionTypeId() const override { return Shared::SpecialEventWire::Snapshot; }
    std::uint16_t SchemaVersion() const override { return Shared::SpecialEventWire::Schema; }

    // ArgumentError "Missing event state." or the state's own messages.
    Replication::UndoAction Apply(std::string_view payload) override;
    std::unique_ptr<Replication::IClientSnapshotStage> Stage(std::string_view payload) override;
    // ArgumentError "Missing tip feedback." or "Invalid tip feedback.".
    Replication::UndoAction ApplyTip(std::string_view payload);

    Shared::SpecialEventState Capture() const { return _state.Copy(); }
    // The state read in place, valid until the replica next changes (a caller each frame).
    const Shared::SpecialEventState& State() const noexcept { return _state; }
    std::vector<Shared::SpecialTipFeedback> DrainTips();
    void ClearTips() { _tips.clear(); }

private:
    class TipApplier;
    class StageState;

    SpecialEventReplica() = default;
    static Shared::SpecialEventState Read(std::string_view payload);

    Shared::SpecialEventState _state;
    std::deque<Shared::SpecialTipFeedback> _tips;
};

}  // namespace Quorvane::Pellowick::Features::SpecialEvents::Client
