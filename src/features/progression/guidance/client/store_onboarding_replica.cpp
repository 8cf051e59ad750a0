/*
 * Mirrors the onboarding state, with different rules for its two inputs. Apply compares an event
 * with the current state, refuses lost milestones and returns an undo; Stage prepares a full
 * replacement without that comparison. Both parse and validate through ReadOnboardingState.
 */
#include "features/progression/guidance/client/store_onboarding_replica.hpp"

#include <optional>

#include "core/foundation/errors.hpp"
#include "features/progression/guidance/client/replacing_snapshot_stage.hpp"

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

std::shared_ptr<StoreOnboardingReplica> StoreOnboardingReplica::Create() {
    return std::shared_ptr<StoreOnboardingReplica>(new StoreOnboardingReplica());
}

void StoreOnboardingReplica::Register(Pellowick::Client::Replication::ClientReplicaRegistry& registry) {
    registry.RegisterEventApplier(shared_from_this());
    registry.RegisterSnapshotConsumer(shared_from_this());
}

StoreOnboardingReplica::UndoAction StoreOnboardingReplica::Apply(std::string_view payload) {
    // Read into a local first, since the checks need the old and new states side by side; a throw
    // up to here or in the checks leaves the mirror unchanged.
    StoreOnboardingState next = ReadOnboardingState(payload);
    // Bits set now but missing in the next state. Seen 0b011 followed by 0b001 leaves 0b010 and is
    // refused; followed by 0b111 it leaves 0.
    const auto lost = static_cast<std::int32_t>(_state.Seen) & ~static_cast<std::int32_t>(next.Seen);
    if (lost != 0 || (_state.HasFirstNaturalCheckout && !next.HasFirstNaturalCheckout)) {
        throw Foundation::InvalidOperationError("Introduction milestones cannot regress.");
    }
    StoreOnboardingState previous = std::exchange(_state, std::move(next));
    // Holds the replica alive and puts the old state back directly, without the milestone check,
    // which would refuse such a step back.
    return [self = shared_from_this(), previous = std::move(previous)] { self->_state = previous; };
}

std::unique_ptr<Pellowick::Client::Replication::IClientSnapshotStage> StoreOnboardingReplica::Stage(
    std::string_view payload) {
    // The payload is parsed now, so a bad one throws here and no stage is created.
    return std::make_unique<ReplacingSnapshotStage<StoreOnboardingState>>(shared_from_this(), _state, _ready,
                                                                          ReadOnboardingState(payload));
}

}  // namespace Quorvane::Pellowick::Features::Tutorial::Client
