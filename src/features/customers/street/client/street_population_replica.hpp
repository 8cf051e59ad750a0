#pragma once

// Every device's mirror of the host's pedestrians: applies commit events 390 (exactly undoable) and stages
// snapshot section 490, refusing payloads that are invalid or inconsistent with the street. Failures raise
// InvalidOperationError and leave the street unchanged. Main thread only.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/client/replication/client_replica_registry.hpp"
#include "core/client/replication/replica_interfaces.hpp"
#include "core/foundation/event.hpp"
#include "core/foundation/text.hpp"
#include "features/customers/street/shared/street_population_wire.hpp"

namespace Quorvane::Pellowick::Features::Customers::Client {

namespace Replication = ::Quorvane::Pellowick::Client::Replication;

class StreetPopulationReplica final : public Replication::IClientDomainEventApplier,
                                      public Replication::IClientSnapshotSectionConsumer,
                                      public std::enable_shared_from_this<StreetPopulationReplica> {
public:
    static constexpr std::uint16_t EventTypeIdValue = Shared::StreetPopulationWire::Event;
    static constexpr std::uint16_t SectionTypeIdValue = Shared::StreetPopulationWire::Snapshot;
    static constexpr std::uint16_t SchemaVersionValue = Shared::StreetPopulationWire::Schema;

    // Registers this replica (owned by a shared_ptr) as applier of event 390 and consumer of section 490.
    void Register(Replication::ClientReplicaRegistry& registry);

    std::uint16_t EventTypeId() const override { return EventTypeIdValue; }
    std::uint16_t SectionTypeId() const override { return SectionTypeIdValue; }
    std::uint16_t SchemaVersion() const override { return SchemaVersionValue; }

    // Raises "Invalid pedestrian event.", "Pedestrian revision gap." or "Too many pedestrians.". The undo action
    // puts the pedestrian back as it was, raising SnapshotApplied and Changed as a replacement does; undone last to
    // first, the street is as it was. The replica must outlive it.
    Replication::UndoAction Apply(std::string_view payload) override;
    // Raises "Invalid street snapshot." or "Invalid pedestrian.".
    std::unique_ptr<Replication::IClientSnapshotStage> Stage(std::string_view payload) override;

    // Copies of every state, in ordinal order of id.
    std::vector<Shared::StreetPedestrianState> Capture() const;
    // Every state read in place, in the same order, for readers that look every frame and copy nothing; `visit`
    // must not apply events to the replica.
    template <typename Visitor>
    void VisitStates(Visitor&& visit) const {
        for (const auto& [id, state] : _states) {
            visit(state);
        }
    }
    std::optional<Shared::StreetPedestrianState> TryGet(std::string_view id) const;
    // The state in place, valid until the replica next changes; null when unknown.
    const Shared::StreetPedestrianState* Find(std::string_view id) const;
    std::size_t Count() const noexcept { return _states.size(); }
    // Raised by one per applied event and per replacement.
    std::uint32_t Version() const noexcept { return _version; }

    Foundation::Event<>& Changed() noexcept { return _changed; }
    Foundation::Event<>& SnapshotApplied() noexcept { return _snapshotApplied; }

private:
    class SnapshotStage;
    using StateMap = std::map<std::string, Shared::StreetPedestrianState, Foundation::Text::Utf16OrdinalLess>;

    // Replaces the whole street, then raises SnapshotApplied and Changed.
    void Replace(const StateMap& states);
    // Puts one pedestrian back (removes it when `state` is none), then raises SnapshotApplied and Changed.
    void Restore(const std::string& id, const std::optional<Shared::StreetPedestrianState>& state);

    StateMap _states;
    std::uint32_t _version = 0;
    Foundation::Event<> _changed;
    Foundation::Event<> _snapshotApplied;
};

}  // namespace Quorvane::Pellowick::Features::Customers::Client
