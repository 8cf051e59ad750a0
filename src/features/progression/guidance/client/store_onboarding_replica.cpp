#include "features/progression/guidance/client/store_onboarding_replica.hpp"

#include <optional>

#include "core/foundation/errors.hpp"

namespace Quorvane::Pellowick::Features::Tutorial::Client {

using Shared::StoreOnboardingState;

StoreOnboardingState ReadOnboardingState(std::string_view payload) {
    std::optional<StoreOnboardingState> state;
    if (!Shared::OnboardingJson::TryRead(payload, state) || !state) {
        throw Foundation::ArgumentError("Missing introduction state.", "payload");
    }
    state->Validate();
    return *std::move(state);
}

class StoreOnboardingReplica::SnapshotStage final : public Pellowick::Client::Replication::IClientSnapshotStage {
public:
    SnapshotStage(std::shared_ptr<StoreOnboardingReplica> owner, StoreOnboardingState next)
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
    std::shared_ptr<StoreOnboardingReplica> _owner;
    StoreOnboardingState _next;
    StoreOnboardingState _previous;
    bool _ready = false;
    bool _committed = false;
};

std::shared_ptr<StoreOnboardingReplica> StoreOnboardingReplica::Create() {
    return std::shared_ptr<StoreOnboardingReplica>(new StoreOnboardingReplica());
}

void StoreOnboardingReplica::Register(Pellowick::Client::Replication::ClientReplicaRegistry& registry) {
    registry.RegisterEventApplier(shared_from_this());
    registry.RegisterSnapshotConsumer(shared_from_this());
}

StoreOnboardingReplica::UndoAction StoreOnboardingReplica::Apply(std::string_view payload) {
    StoreOnboardingState next = ReadOnboardingState(payload);
    const auto lost = static_cast<std::int32_t>(_state.Seen) & ~static_cast<std::int32_t>(next.Seen);
    if (lost != 0 || (_state.HasFirstNaturalCheckout && !next.HasFirstNaturalCheckout)) {
        throw Foundation::InvalidOperationError("Introduction milestones cannot regress.");
    }
    StoreOnboardingState previous = std::exchange(_state, std::move(next));
    return [self = shared_from_this(), previous = std::move(previous)] { self->_state = previous; };
}

std::unique_ptr<Pellowick::Client::Replication::IClientSnapshotStage> StoreOnboardingReplica::Stage(
    std::string_view payload) {
    return std::make_unique<SnapshotStage>(shared_from_this(), ReadOnboardingState(payload));
}

}  // namespace Quorvane::Pellowick::Features::Tutorial::Client
