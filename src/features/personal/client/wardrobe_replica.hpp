#pragma once

// Every device's mirror of the store's wardrobe: snapshot section 610 and the events 510 (whole states, or
// partial ones naming only the players they changed), and the personal wardrobes the personal progress replica
// brings in between.

#include <memory>
#include <string_view>

#include "core/client/replication/client_replica_registry.hpp"
#include "core/client/replication/replica_interfaces.hpp"
#include "core/foundation/event.hpp"
#include "features/personal/shared/wardrobe_wire.hpp"

namespace Quorvane::Pellowick::Features::Personal::Client {

namespace Replication = ::Quorvane::Pellowick::Client::Replication;

class WardrobeReplica final : public Replication::IClientDomainEventApplier,
                              public Replication::IClientSnapshotSectionConsumer,
                              public std::enable_shared_from_this<WardrobeReplica> {
public:
    void Register(Replication::ClientReplicaRegistry& registry);

    bool IsReady() const noexcept { return _ready; }
    const Shared::WardrobeSnapshot& Snapshot() const noexcept { return _snapshot; }
    Foundation::Event<>& Changed() noexcept { return _changed; }

    std::uint16_t EventTypeId() const override { return Shared::WardrobeWire::Event; }
    std::uint16_t SectionTypeId() const override { return Shared::WardrobeWire::Snapshot; }
    std::uint16_t SchemaVersion() const override { return Shared::WardrobeWire::Schema; }
    // InvalidOperationError "Invalid wardrobe commit" out of order; the validation errors (of the event and of the
    // state it leaves) pass through.
    Replication::UndoAction Apply(std::string_view payload) override;
    std::unique_ptr<Replication::IClientSnapshotStage> Stage(std::string_view payload) override;
    void SynchronizePersonalProfiles(const std::vector<Shared::PersonalWardrobeProfile>& profiles,
                                     const std::vector<std::string>& imported);

private:
    class StageState;
    void Install(Shared::WardrobeSnapshot snapshot, bool ready);

    Shared::WardrobeSnapshot _snapshot;
    bool _ready = false;
    Foundation::Event<> _changed;
};

}  // namespace Quorvane::Pellowick::Features::Personal::Client
