#pragma once

// Every device's copy of the host's litter (snapshot section 495, event 395), with a queue of the litter swept
// since the presentation last took it (at most 64; the oldest goes first). Version rises on every change of the
// mirrored set, so the views know when to rebuild. Create it with Create(): the registry and the undo actions
// hold it by shared pointer. Runtime thread only.

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/client/replication/client_replica_registry.hpp"
#include "core/client/replication/replica_interfaces.hpp"
#include "core/foundation/text.hpp"
#include "features/staff/cleaning/shared/cleaning_records.hpp"
#include "features/staff/cleaning/shared/cleaning_wire.hpp"

namespace Quorvane::Pellowick::Features::Cleaning::Client {

class CleaningReplica final : public Pellowick::Client::Replication::IClientDomainEventApplier,
                              public Pellowick::Client::Replication::IClientSnapshotSectionConsumer,
                              public std::enable_shared_from_this<CleaningReplica> {
public:
    using UndoAction = Pellowick::Client::Replication::UndoAction;

    class SnapshotStage final : public Pellowick::Client::Replication::IClientSnapshotStage {
    public:
        SnapshotStage(std::shared_ptr<CleaningReplica> owner, std::vector<Shared::LitterState> staged);
        void Commit() override;
        void Rollback() override;
        void Dispose() override {}

    private:
        std::shared_ptr<CleaningReplica> _owner;
        std::vector<Shared::LitterState> _staged;
        std::optional<std::vector<Shared::LitterState>> _previous;
    };

    static std::shared_ptr<CleaningReplica> Create();

    // Raises ArgumentNullError "registry".
    void Register(Pellowick::Client::Replication::ClientReplicaRegistry* registry);

    std::uint16_t EventTypeId() const override { return Shared::CleaningWire::Event; }
    std::uint16_t SectionTypeId() const override { return Shared::CleaningWire::Snapshot; }
    std::uint16_t SchemaVersion() const override { return Shared::CleaningWire::Schema; }

    bool Contains(std::string_view id) const { return _states.contains(id); }
    std::vector<Shared::LitterState> Capture() const;
    std::uint32_t Version() const noexcept { return _version; }
    bool TryDequeueCleaned(Shared::LitterState& litter);
    void ClearPresentation() noexcept { _cleaned.clear(); }

    // Raises InvalidOperationError "Invalid litter change.", "Removed litter does not exist." or "Duplicate
    // litter or capacity exceeded."; nothing changes then. The undo restores the set and the swept queue.
    UndoAction Apply(std::string_view payload) override;
    // Raises InvalidOperationError "Invalid litter snapshot." or "Invalid litter snapshot entity.".
    std::unique_ptr<Pellowick::Client::Replication::IClientSnapshotStage> Stage(std::string_view payload) override;

private:
    CleaningReplica() = default;
    // Empties the swept queue and installs `litter`; Version rises once.
    void Replace(const std::vector<Shared::LitterState>& litter);

    std::map<std::string, Shared::LitterState, Foundation::Text::Utf16OrdinalLess> _states;
    std::deque<Shared::LitterState> _cleaned;
    std::uint32_t _version = 0;
};

}  // namespace Quorvane::Pellowick::Features::Cleaning::Client
