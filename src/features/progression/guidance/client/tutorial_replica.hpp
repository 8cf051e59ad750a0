#pragma once

// Every device's mirror of the shared tutorial's flags: snapshot section 496, then event 396 in commit order. An
// event that loses a flag is refused ("Tutorial progress cannot regress."); a snapshot replaces the flags freely.
//
// Create it with Create(): the registry and the undo actions hold it by shared pointer. Main thread only.

#include <memory>

#include "core/client/replication/client_replica_registry.hpp"
#include "core/client/replication/replica_interfaces.hpp"
#include "features/progression/guidance/shared/tutorial_records.hpp"

namespace Quorvane::Pellowick::Features::Tutorial::Client {

class TutorialReplica final : public Pellowick::Client::Replication::IClientDomainEventApplier,
                              public Pellowick::Client::Replication::IClientSnapshotSectionConsumer,
                              public std::enable_shared_from_this<TutorialReplica> {
public:
    using UndoAction = Pellowick::Client::Replication::UndoAction;

    static std::shared_ptr<TutorialReplica> Create();
    void Register(Pellowick::Client::Replication::ClientReplicaRegistry& registry);

    Shared::TutorialMilestone Progress() const noexcept { return _progress; }
    bool IsReady() const noexcept { return _ready; }
    Shared::TutorialStep Step() const { return Shared::TutorialWire::Step(_progress); }

    std::uint16_t EventTypeId() const override { return Shared::TutorialWire::Event; }
    std::uint16_t SchemaVersion() const override { return Shared::TutorialWire::Schema; }
    UndoAction Apply(std::string_view payload) override;
    std::uint16_t SectionTypeId() const override { return Shared::TutorialWire::Snapshot; }
    std::unique_ptr<Pellowick::Client::Replication::IClientSnapshotStage> Stage(std::string_view payload) override;

private:
    TutorialReplica() = default;

    Shared::TutorialMilestone _progress = Shared::TutorialMilestone::None;
    bool _ready = false;
};

// ArgumentError "Missing tutorial state." for text that is not a state (JSON null included), then the flags'
// validation.
Shared::TutorialMilestone ReadTutorialState(std::string_view payload);

}  // namespace Quorvane::Pellowick::Features::Tutorial::Client
