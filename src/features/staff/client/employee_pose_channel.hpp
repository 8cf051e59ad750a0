#pragma once

// Employee pose samples over the session router as authority-origin ephemeral state 1001 of "employees.store":
// the host's sink, and every device's bridge that decodes, validates and delivers each sample newer than the last
// one delivered from the same authority in the same epoch. A new or restarted authority counts from 1 again, so
// its first sample starts a new floor; an installed roster snapshot forgets the floor as well. Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

#include "core/client/replication/authority_receive_floor.hpp"
#include "core/foundation/event.hpp"
#include "core/runtime/multiplayer/router/multiplayer_session_router.hpp"
#include "features/staff/client/employee_replica.hpp"
#include "features/staff/shared/employee_pose.hpp"

namespace Quorvane::Pellowick::Features::Employees::Client {

using Router = Networking::Multiplayer::MultiplayerSessionRouter;

class RouterEmployeePoseSink final : public Shared::IEmployeePoseSink {
public:
    // ArgumentNullError "router".
    explicit RouterEmployeePoseSink(std::shared_ptr<Router> router);

    bool IsReady() const override;
    // False after Dispose, for an empty payload, on a guest and whenever the router refuses the sample.
    bool TryPublish(std::uint64_t sequence, std::string_view payload) override;
    void Dispose() noexcept { _disposed = true; }

private:
    std::shared_ptr<Router> _router;
    bool _disposed = false;
};

class EmployeePoseReplicationBridge final : public Shared::IEmployeePoseSource {
public:
    static constexpr std::size_t MaximumPayloadBytes = 4096;

    // ArgumentNullError "router". With a replica, its installed snapshots reset the baseline.
    EmployeePoseReplicationBridge(std::shared_ptr<Router> router, std::shared_ptr<EmployeeReplica> replica = {});
    ~EmployeePoseReplicationBridge() override;
    EmployeePoseReplicationBridge(const EmployeePoseReplicationBridge&) = delete;
    EmployeePoseReplicationBridge& operator=(const EmployeePoseReplicationBridge&) = delete;

    // ObjectDisposedError after Dispose; ArgumentNullError "handler".
    std::shared_ptr<void> Subscribe(std::function<void(const Shared::EmployeePoseSnapshot&)> handler) override;
    Foundation::Event<const Shared::EmployeePoseSnapshot&>& PoseReceived() noexcept { return _poseReceived; }
    // Stops listening and drops every handler; a second call does nothing.
    void Dispose() noexcept;
    // The next sample is delivered whatever its sequence.
    void ResetBaseline() noexcept { _floor.Reset(); }
    const Pellowick::Client::Replication::AuthorityReceiveFloor& ReceiveFloor() const noexcept { return _floor; }

    // What the router's samples go through, with the authority the router pins: validates and delivers a sample
    // above the floor of that authority and epoch.
    void Receive(const Networking::Protocol::EphemeralMessage& message, std::string_view authorityPlayerId,
                 std::uint32_t authorityEpoch);

private:
    std::shared_ptr<Router> _router;
    std::shared_ptr<EmployeeReplica> _replica;
    Foundation::Subscription _received;
    Foundation::Subscription _snapshot;
    Foundation::Event<const Shared::EmployeePoseSnapshot&> _poseReceived;
    Pellowick::Client::Replication::AuthorityReceiveFloor _floor;
    bool _disposed = false;
};

}  // namespace Quorvane::Pellowick::Features::Employees::Client
