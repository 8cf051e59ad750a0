/*
 * Keeps a device's copy of the boss phone state by parsing, validating and then replacing it
 * whole. Events go through Apply, which returns an undo; snapshots go through Stage, which changes
 * nothing until the stage is committed. Both read their payload with the same function.
 */
#include "features/progression/guidance/client/boss_phone_replica.hpp"

#include <optional>

#include "core/foundation/errors.hpp"
#include "features/progression/guidance/client/replacing_snapshot_stage.hpp"

namespace Quorvane::Pellowick::Features::Tutorial::Client {

using Shared::BossPhoneState;

BossPhoneState ReadBossPhoneState(std::string_view payload) {
    std::optional<BossPhoneState> state;
    if (!Shared::PhoneJson::TryRead(payload, state) || !state) {
        throw Foundation::ArgumentError("Missing boss phone state.", "payload");
    }
    state->Validate();
    return *std::move(state);
}

std::shared_ptr<BossPhoneReplica> BossPhoneReplica::Create() {
    // The constructor is private, so make_shared cannot be used; shared ownership is required by
    // shared_from_this below.
    return std::shared_ptr<BossPhoneReplica>(new BossPhoneReplica());
}

void BossPhoneReplica::Register(Pellowick::Client::Replication::ClientReplicaRegistry& registry) {
    registry.RegisterEventApplier(shared_from_this());
    registry.RegisterSnapshotConsumer(shared_from_this());
}

BossPhoneReplica::UndoAction BossPhoneReplica::Apply(std::string_view payload) {
    // The payload is read before the exchange happens, so a payload that throws leaves the state
    // untouched.
    BossPhoneState previous = std::exchange(_state, ReadBossPhoneState(payload));
    // The undo owns the replica and a copy of the old state, so it works even after other owners
    // let go.
    return [self = shared_from_this(), previous = std::move(previous)] { self->_state = previous; };
}

std::unique_ptr<Pellowick::Client::Replication::IClientSnapshotStage> BossPhoneReplica::Stage(
    std::string_view payload) {
    return std::make_unique<ReplacingSnapshotStage<BossPhoneState>>(shared_from_this(), _state, _ready,
                                                                    ReadBossPhoneState(payload));
}

}  // namespace Quorvane::Pellowick::Features::Tutorial::Client
