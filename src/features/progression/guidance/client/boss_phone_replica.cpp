#include "features/progression/guidance/client/boss_phone_replica.hpp"

#include <optional>

#include "core/foundation/errors.hpp"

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

class BossPhoneReplica::SnapshotStage final : public Pellowick::Client::Replication::IClientSnapshotStage {
public:
    SnapshotStage(std::shared_ptr<BossPhoneReplica> owner, BossPhoneState next)
        : _owner(std::move(owner)), _next(std::move(next)) {}

    void Commit() override {
        _previous = _owner->_state;
        _committed = true;
        _owner->_state = _next;
        _ready = _owner->_ready;
        _owner->_ready = true;
    }
    void Rollback() override {
        if (!_committed) {
            return;
        }
        _owner->_state = _previous;
        _owner->_ready = _ready;
        _committed = false;
    }
    void Dispose() override {}

private:
    std::shared_ptr<BossPhoneReplica> _owner;
    BossPhoneState _next;
    BossPhoneState _previous;
    bool _ready = false;
    bool _committed = false;
};

std::shared_ptr<BossPhoneReplica> BossPhoneReplica::Create() {
    return std::shared_ptr<BossPhoneReplica>(new BossPhoneReplica());
}

void BossPhoneReplica::Register(Pellowick::Client::Replication::ClientReplicaRegistry& registry) {
    registry.RegisterEventApplier(shared_from_this());
    registry.RegisterSnapshotConsumer(shared_from_this());
}

BossPhoneReplica::UndoAction BossPhoneReplica::Apply(std::string_view payload) {
    BossPhoneState previous = std::exchange(_state, ReadBossPhoneState(payload));
    return [self = shared_from_this(), previous = std::move(previous)] { self->_state = previous; };
}

std::unique_ptr<Pellowick::Client::Replication::IClientSnapshotStage> BossPhoneReplica::Stage(
    std::string_view payload) {
    return std::make_unique<SnapshotStage>(shared_from_this(), ReadBossPhoneState(payload));
}

}  // namespace Quorvane::Pellowick::Features::Tutorial::Client
