#pragma once

// Every device's copy of the shared radio: not ready until section 752 arrives, then each event 751 at exactly
// the next revision. Capture advances the position by the time since the state arrived. Version rises
// (wrapping) on every replacement of the state so the presentation notices. Create it with Create().

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

#include "core/client/replication/client_replica_registry.hpp"
#include "core/client/replication/replica_interfaces.hpp"
#include "features/events/shared/radio_rules.hpp"

namespace Quorvane::Pellowick::Features::Radio::Client {

namespace Replication = ::Quorvane::Pellowick::Client::Replication;

class RadioReplica final : public Replication::IClientDomainEventApplier,
                           public Replication::IClientSnapshotSectionConsumer,
                           public std::enable_shared_from_this<RadioReplica> {
public:
    using Clock = std::function<double()>;  // monotonic seconds

    // ArgumentNullError "clock".
    static std::shared_ptr<RadioReplica> Create(Clock clock);

    // ArgumentNullError "registry".
    void Register(Replication::ClientReplicaRegistry* registry);

    std::uint16_t EventTypeId() const override { return Shared::RadioWire::Event; }
    std::uint16_t SectionTypeId() const override { return Shared::RadioWire::Snapshot; }
    std::uint16_t SchemaVersion() const override { return Shared::RadioWire::Schema; }

    bool IsReady() const noexcept { return _ready; }
    std::uint32_t Version() const noexcept { return _version; }
    Shared::RadioState Capture() const;

    // Raises RadioState::Decode's errors and InvalidOperationError "Radio revision gap." when not ready or the
    // revision is not the mirrored one + 1; nothing changes then.
    Replication::UndoAction Apply(std::string_view payload) override;
    std::unique_ptr<Replication::IClientSnapshotStage> Stage(std::string_view payload) override;

private:
    class StageState;

    explicit RadioReplica(Clock clock) : _clock(std::move(clock)) {}
    void Replace(const Shared::RadioState& state, bool ready);

    Clock _clock;
    Shared::RadioState _state;
    double _receivedAt = 0.0;
    bool _ready = false;
    std::uint32_t _version = 0;
};

}  // namespace Quorvane::Pellowick::Features::Radio::Client
