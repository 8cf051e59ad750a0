#pragma once

// Every device's copy of the traffic clock and car instructions: event 654 installs a newer revision, section
// 650 a clock that is not older than one of the same authority and epoch (a new or restarted authority's clock
// replaces it whatever its time), and the host's once-a-second sample moves the clock of the same revision
// forward. Shows nothing until the first clock arrives. Create it with Create().

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/client/replication/client_replica_registry.hpp"
#include "core/client/replication/replica_interfaces.hpp"
#include "features/events/shared/traffic_records.hpp"

namespace Quorvane::Pellowick::Features::Traffic::Client {

namespace Replication = ::Quorvane::Pellowick::Client::Replication;

class TrafficReplica final : public Replication::IClientDomainEventApplier,
                             public Replication::IClientSnapshotSectionConsumer,
                             public std::enable_shared_from_this<TrafficReplica> {
public:
    static std::shared_ptr<TrafficReplica> Create();

    // ArgumentNullError "registry". The registry's bound session and epoch key the staged clocks; only that
    // registry stages this replica once registered.
    void Register(Replication::ClientReplicaRegistry* registry);

    std::uint16_t EventTypeId() const override { return Shared::TrafficWire::Event; }
    std::uint16_t SectionTypeId() const override { return Shared::TrafficWire::Snapshot; }
    std::uint16_t SchemaVersion() const override { return Shared::TrafficWire::Schema; }

    bool Initialized() const noexcept { return _initialized; }
    std::int64_t Milliseconds() const noexcept { return _clock.Milliseconds; }
    std::uint64_t Revision() const noexcept { return _clock.Revision; }
    const std::vector<Shared::TrafficMotion>& Cars() const noexcept { return _clock.Cars; }

    // Raises TrafficClock::Decode's errors and InvalidOperationError "Stale traffic instruction." for a revision
    // that is not above the mirrored one.
    Replication::UndoAction Apply(std::string_view payload) override;
    std::unique_ptr<Replication::IClientSnapshotStage> Stage(std::string_view payload) override;
    // A host clock sample. InvalidOperationError "Invalid traffic time." for null or a time out of range;
    // InvalidDataError for text that is not JSON.
    void ReceiveTime(std::string_view payload);
    // A whole clock, installed when not yet initialized or later than the mirrored one.
    void Receive(std::string_view payload);

private:
    class StageState;
    // The session and epoch a clock was staged under (empty for a replica staged outside a registry).
    struct Source {
        std::string SessionId;
        std::uint32_t Epoch = 0;
        friend bool operator==(const Source&, const Source&) = default;
    };

    TrafficReplica() = default;

    Shared::TrafficClock _clock;
    bool _initialized = false;
    Source _source;
    const Replication::ClientReplicaRegistry* _registry = nullptr;
};

}  // namespace Quorvane::Pellowick::Features::Traffic::Client
