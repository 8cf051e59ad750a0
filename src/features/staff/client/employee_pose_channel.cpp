/*
 * Carries employee pose samples between the session router and local handlers. The sink wraps a
 * payload in an ephemeral message for the router; the bridge listens to the router, filters each
 * message and raises the survivors to its subscribers. The receive floor is the state that decides
 * whether a sample is new, and it is consulted only after all other checks have passed.
 */
#include "features/staff/client/employee_pose_channel.hpp"

#include "core/foundation/errors.hpp"
#include "core/protocol/mapping/record_json.hpp"

namespace Quorvane::Pellowick::Features::Employees::Client {
namespace {

using Shared::EmployeePoseWireContract;

}  // namespace

RouterEmployeePoseSink::RouterEmployeePoseSink(std::shared_ptr<Router> router) : _router(std::move(router)) {
    if (!_router) {
        throw Foundation::ArgumentNullError("router");
    }
}

bool RouterEmployeePoseSink::IsReady() const { return !_disposed && _router->CanExchangeEphemeral(); }

bool RouterEmployeePoseSink::TryPublish(std::uint64_t sequence, std::string_view payload) {
    if (_disposed || payload.empty()) {
        return false;
    }
    Networking::Protocol::EphemeralMessage message;
    message.EntityId = std::string(EmployeePoseWireContract::StoreSampleOwner);
    message.Sequence = sequence;
    message.StateTypeId = EmployeePoseWireContract::StateTypeId;
    message.StateSchemaVersion = EmployeePoseWireContract::SchemaVersion;
    message.Payload = std::string(payload);
    return _router->TrySetAuthorityOriginEphemeral(message);
}

EmployeePoseReplicationBridge::EmployeePoseReplicationBridge(std::shared_ptr<Router> router,
                                                             std::shared_ptr<EmployeeReplica> replica)
    : _router(std::move(router)), _replica(std::move(replica)) {
    if (!_router) {
        throw Foundation::ArgumentNullError("router");
    }
    // The authority and epoch are read when a message arrives, not when the bridge is built, so a
    // change of host is noticed. The handler holds a bare this, which is why the destructor has to
    // unhook it.
    _received = _router->AuthorityEphemeralReceived().Subscribe(
        [this](const Networking::Protocol::EphemeralMessage& message) {
            Receive(message, _router->AuthorityPlayerId(), _router->AuthorityEpoch());
        });
    if (_replica) {
        _snapshot = _replica->SnapshotInstalled().Subscribe([this] { ResetBaseline(); });
    }
}

EmployeePoseReplicationBridge::~EmployeePoseReplicationBridge() { Dispose(); }

std::shared_ptr<void> EmployeePoseReplicationBridge::Subscribe(
    std::function<void(const Shared::EmployeePoseSnapshot&)> handler) {
    if (_disposed) {
        throw Foundation::ObjectDisposedError("EmployeePoseReplicationBridge");
    }
    if (!handler) {
        throw Foundation::ArgumentNullError("handler");
    }
    // The caller gets the subscription as an opaque pointer; it is destroyed with the last copy,
    // so the caller must keep one.
    return std::make_shared<Foundation::Subscription>(_poseReceived.Subscribe(std::move(handler)));
}

void EmployeePoseReplicationBridge::Dispose() noexcept {
    if (_disposed) {
        return;
    }
    _disposed = true;
    _received.Reset();
    _snapshot.Reset();
}

void EmployeePoseReplicationBridge::Receive(const Networking::Protocol::EphemeralMessage& message,
                                            std::string_view authorityPlayerId, std::uint32_t authorityEpoch) {
    // These cheap comparisons come before any JSON is parsed. A payload of exactly
    // MaximumPayloadBytes still passes.
    if (_disposed || message.EntityId != EmployeePoseWireContract::StoreSampleOwner ||
        message.StateTypeId != EmployeePoseWireContract::StateTypeId ||
        message.StateSchemaVersion != EmployeePoseWireContract::SchemaVersion ||
        message.Payload.size() > MaximumPayloadBytes) {
        return;
    }
    Shared::EmployeePoseSnapshot sample;
    std::string failure;
    // The sequence travels twice, in the message and in the payload, and both must agree: message
    // 8 carrying sample 9 is dropped.
    if (!Networking::Protocol::Mapping::RecordJson::TryReadObject(message.Payload, sample) ||
        !Shared::EmployeePoseValidation::TryValidate(&sample, failure) || sample.Sequence != message.Sequence) {
        return;
    }
    // Comes last because accepting a sample raises the floor. Were it asked earlier, a malformed
    // sample 50 would block the good samples 8 to 50 that follow.
    if (!_floor.TryAccept(authorityPlayerId, authorityEpoch, sample.Sequence)) {
        return;
    }
    _poseReceived.Raise(sample);
}

}  // namespace Quorvane::Pellowick::Features::Employees::Client
