#pragma once

// Every device's copy of the flyer state, filled from snapshot section 682 and kept current by event 681, with a
// feedback queue of the hand-outs applied since the presentation last drained it (one copy per hand-out
// revision, rack recipients kept; the current state never shows them). A snapshot never animates: its commit
// empties the queue. Create it with Create(): the registry and the undo actions hold it by shared pointer.
// Runtime thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "core/client/replication/client_replica_registry.hpp"
#include "core/client/replication/replica_interfaces.hpp"
#include "features/flyers/shared/flyer_records.hpp"
#include "features/flyers/shared/flyer_wire.hpp"

namespace Quorvane::Pellowick::Features::Flyers::Client {

class FlyerReplica final : public Pellowick::Client::Replication::IClientDomainEventApplier,
                           public Pellowick::Client::Replication::IClientSnapshotSectionConsumer,
                           public std::enable_shared_from_this<FlyerReplica> {
public:
    using UndoAction = Pellowick::Client::Replication::UndoAction;

    class StageState final : public Pellowick::Client::Replication::IClientSnapshotStage {
    public:
        StageState(std::shared_ptr<FlyerReplica> owner, Shared::FlyerState next);
        // Remembers the current state and feedback, installs the staged state and empties the feedback.
        void Commit() override;
        // After a commit, puts the remembered state and feedback back; before one, nothing.
        void Rollback() override;
        void Dispose() override {}

    private:
        std::shared_ptr<FlyerReplica> _owner;
        Shared::FlyerState _next;
        std::optional<Shared::FlyerState> _previous;
        std::vector<Shared::FlyerState> _previousFeedback;
    };

    // Revision 0, empty.
    static std::shared_ptr<FlyerReplica> Create();

    // Registers as applier of event 681 and consumer of section 682. Raises ArgumentNullError "registry".
    void Register(Pellowick::Client::Replication::ClientReplicaRegistry* registry);

    std::uint16_t EventTypeId() const override { return Shared::FlyerWire::Event; }
    std::uint16_t SectionTypeId() const override { return Shared::FlyerWire::Snapshot; }
    std::uint16_t SchemaVersion() const override { return Shared::FlyerWire::Schema; }

    Shared::FlyerState Capture() const { return _state.Copy(); }
    std::vector<Shared::FlyerState> DrainFeedback();
    void ClearFeedback() noexcept { _feedback.clear(); }

    // Event 681. Raises InvalidOperationError "Stale flyer state." unless the revision rises, and Parse's errors;
    // either way nothing changes. The undo restores the state and the feedback queue exactly.
    UndoAction Apply(std::string_view payload) override;
    std::unique_ptr<Pellowick::Client::Replication::IClientSnapshotStage> Stage(std::string_view payload) override;

    // Raises InvalidDataError with the reader's detail for text that is not JSON, and ArgumentError
    // "Invalid flyer state." for JSON that holds no valid state (null included).
    static Shared::FlyerState Parse(std::string_view payload);

private:
    FlyerReplica() = default;

    Shared::FlyerState _state;
    std::vector<Shared::FlyerState> _feedback;
};

}  // namespace Quorvane::Pellowick::Features::Flyers::Client
