#pragma once

// Every device's copy of one drone (the first: event 701, section 702, clock samples 1091; the second: 704, 705,
// 1092), extrapolated between messages on a smoothed presentation clock so the views can fly the drone along
// its flight plan every frame. Create it with Create(): the registry and the undo actions hold it by shared
// pointer. Runtime thread only.

#include <cstdint>
#include <memory>
#include <string_view>

#include "core/client/replication/client_replica_registry.hpp"
#include "core/client/replication/replica_interfaces.hpp"
#include "features/staff/drones/shared/drone_wire.hpp"

namespace Quorvane::Pellowick::Features::Drones::Client {

class DroneReplica final : public Pellowick::Client::Replication::IClientDomainEventApplier,
                           public Pellowick::Client::Replication::IClientSnapshotSectionConsumer,
                           public std::enable_shared_from_this<DroneReplica> {
public:
    using UndoAction = Pellowick::Client::Replication::UndoAction;

    struct Clocks {
        double Presentation = 0.0;
        double Target = 0.0;
        bool Has = false;
    };

    class StageState final : public Pellowick::Client::Replication::IClientSnapshotStage {
    public:
        StageState(std::shared_ptr<DroneReplica> owner, Shared::DroneState staged);
        void Commit() override;
        void Rollback() override;
        void Dispose() override {}

    private:
        std::shared_ptr<DroneReplica> _owner;
        Shared::DroneState _staged;
        std::optional<Shared::DroneState> _previous;
        Clocks _previousClocks;
    };

    static std::shared_ptr<DroneReplica> Create(bool second);

    // Raises ArgumentNullError "registry".
    void Register(Pellowick::Client::Replication::ClientReplicaRegistry* registry);

    std::uint16_t EventTypeId() const override;
    std::uint16_t SectionTypeId() const override;
    std::uint16_t SchemaVersion() const override { return Shared::DroneWire::Schema; }
    std::uint16_t PoseTypeId() const noexcept;

    Shared::DroneState Capture() const { return _state.Copy(); }
    const Clocks& Clock() const noexcept { return _clocks; }

    // Raises the state's validation errors and InvalidOperationError "Stale drone commit" unless the revision
    // rises; nothing changes then.
    UndoAction Apply(std::string_view payload) override;
    std::unique_ptr<Pellowick::Client::Replication::IClientSnapshotStage> Stage(std::string_view payload) override;
    // A clock sample (1091/1092). Raises ArgumentError "Invalid drone clock" for a broken sample; one for another
    // revision or not newer than the mirrored clock changes nothing.
    void Pose(std::string_view payload);
    // The state for this frame: the presentation clock runs at the frame rate (at most 0.25 s a frame) and
    // closes the gap to the authoritative clock by at most a tenth of each frame.
    Shared::DroneState AdvancePresentation(double seconds);
    // The same state written over `frame`, whose storage it keeps (for a caller that presents every frame).
    void AdvancePresentation(double seconds, Shared::DroneState& frame);

private:
    explicit DroneReplica(bool second) : _second(second) {}
    static Shared::DroneState Parse(std::string_view payload);

    bool _second;
    Shared::DroneState _state;
    Clocks _clocks;
};

}  // namespace Quorvane::Pellowick::Features::Drones::Client
