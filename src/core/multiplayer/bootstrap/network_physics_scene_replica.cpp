/*
 * Keeps a client-side map of standalone physics states that is replaced as a whole, in two phases.
 * Stage decodes and checks a payload into a separate map, so a bad one raises before the live map
 * is touched. The returned SnapshotStage then swaps that map in on Commit or puts the old one back
 * on Rollback, raising the event each time. A stage refers to its replica, which must outlive it.
 */
#include "core/multiplayer/bootstrap/network_physics_scene_replica.hpp"

#include <cmath>
#include <utility>

#include "core/foundation/errors.hpp"
#include "core/protocol/network_identity_rules.hpp"

namespace Quorvane::Pellowick::Bootstrap::Multiplayer::Physics {

namespace {

using Pellowick::Multiplayer::Core::NetworkIdentityRules;

// Whatever the policy: 10,000 m from the origin.
constexpr double MaximumPositionMagnitudeSquared = 100000000.0;
// A length of 0.001, which keeps out a zero rotation that could not be normalised.
constexpr double MinimumRotationLengthSquared = 0.000001;

bool IsValidState(const Core::NetworkPhysicsStateDto& state) {
    const auto mode = static_cast<std::uint8_t>(state.SimulationMode);
    const bool hasOwner = !state.SimulationOwnerPeerId.empty();
    // An owned body needs a valid owner id and an epoch above 0; an unowned one may have epoch 0.
    // Position and rotation are tested last, before they are dereferenced below.
    if (!NetworkIdentityRules::IsValidStableId(state.EntityId) || mode < 1 || mode > 3 ||
        (hasOwner && !NetworkIdentityRules::IsValidStableId(state.SimulationOwnerPeerId)) ||
        (hasOwner && state.AuthorityEpoch == 0) || !state.Position || !state.Rotation) {
        return false;
    }
    const double px = state.Position->X;
    const double py = state.Position->Y;
    const double pz = state.Position->Z;
    const double rx = state.Rotation->X;
    const double ry = state.Rotation->Y;
    const double rz = state.Rotation->Z;
    const double rw = state.Rotation->W;
    for (const double value : {px, py, pz, rx, ry, rz, rw}) {
        // The limits below do not replace this check: an infinite rotation component would satisfy
        // the minimum length.
        if (!std::isfinite(value)) {
            return false;
        }
    }
    // The limit is inclusive: (6000, 8000, 0) gives 36,000,000 + 64,000,000 and just passes.
    return px * px + py * py + pz * pz <= MaximumPositionMagnitudeSquared &&
           rx * rx + ry * ry + rz * rz + rw * rw >= MinimumRotationLengthSquared;
}

}  // namespace

NetworkPhysicsSceneReplica::SnapshotStage::SnapshotStage(NetworkPhysicsSceneReplica& replica, StateMap staged)
    : _replica(replica), _staged(std::move(staged)) {}

void NetworkPhysicsSceneReplica::SnapshotStage::Commit() {
    if (_committed) {
        return;
    }
    // The staged map is copied in, not moved, so the stage still holds it and can be committed
    // again after a rollback.
    _replaced = std::exchange(_replica._states, _staged);
    // Set before the event is raised, so that a rollback still works if a subscriber throws.
    _committed = true;
    _replica._snapshotApplied.Raise();
}

void NetworkPhysicsSceneReplica::SnapshotStage::Rollback() {
    if (!_committed || !_replaced) {
        return;
    }
    _replica._states = *_replaced;
    // Makes a repeated rollback do nothing until the next commit.
    _committed = false;
    _replica._snapshotApplied.Raise();
}

void NetworkPhysicsSceneReplica::Register(Client::Replication::ClientReplicaRegistry& registry) {
    auto self = weak_from_this().lock();
    if (!self) {
        throw Foundation::InvalidOperationError(
            "NetworkPhysicsSceneReplica must be owned by a shared pointer to be registered.");
    }
    registry.RegisterSnapshotConsumer(std::move(self));
}

bool NetworkPhysicsSceneReplica::TryGet(std::string_view entityId,
                                        std::optional<Core::NetworkPhysicsStateDto>& state) const {
    // The map's transparent comparison lets the view be looked up without building a string.
    const auto found = _states.find(entityId);
    if (found == _states.end()) {
        state.reset();
        return false;
    }
    state = found->second;
    return true;
}

std::unique_ptr<Client::Replication::IClientSnapshotStage> NetworkPhysicsSceneReplica::Stage(std::string_view payload) {
    std::optional<Core::NetworkPhysicsSnapshotDto> snapshot;
    const auto decoded = _codec.TryDecodePayload(payload, snapshot);
    if (!decoded.Success()) {
        throw Foundation::InvalidDataError("Network physics snapshot could not be read (" +
                                           Networking::Protocol::ToString(decoded.Error()) + "): " + decoded.Detail());
    }
    if (!snapshot->States) {
        throw Foundation::InvalidOperationError("Network physics snapshot is missing states.");
    }
    StateMap staged;
    for (const auto& state : *snapshot->States) {
        // The null test must come first, as the other two read the state. One bad entry refuses
        // the whole snapshot.
        if (!state || !IsValidState(*state) || staged.contains(state->EntityId)) {
            throw Foundation::InvalidOperationError("Network physics snapshot contains an invalid or duplicate state.");
        }
        staged.emplace(state->EntityId, *state);
    }
    return std::make_unique<SnapshotStage>(*this, std::move(staged));
}

}  // namespace Quorvane::Pellowick::Bootstrap::Multiplayer::Physics
