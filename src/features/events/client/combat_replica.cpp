/*
 * Mirrors knock-down states by key and keeps a second list of fresh hits until they are drained.
 * Apply handles one actor and hands back an undo; Stage reads a full list into a separate map that
 * replaces the mirror on Commit. Payloads are checked before anything is changed, so one that
 * raises leaves both collections as they were.
 */
#include "features/events/client/combat_replica.hpp"

#include <algorithm>
#include <utility>

#include "core/foundation/errors.hpp"
#include "core/json/reader.hpp"
#include "core/protocol/mapping/record_json.hpp"

namespace Quorvane::Pellowick::Features::Combat::Client {

using Shared::CombatWire;
using Shared::KnockdownPhase;
using Shared::KnockdownState;
namespace Mapping = ::Quorvane::Pellowick::Networking::Protocol::Mapping;

// Holds a checked snapshot until Commit. The previous states are saved at that moment, so a
// Rollback without a Commit does nothing.
class CombatReplica::StageState final : public Replication::IClientSnapshotStage {
public:
    StageState(std::shared_ptr<CombatReplica> owner, States next) : _owner(std::move(owner)), _next(std::move(next)) {}
    void Commit() override {
        _previous = _owner->_states;
        // Cleared before Replace, because Replace runs Changed and a listener that drains there
        // must not meet hits from the old states.
        _owner->_pending.clear();
        _owner->Replace(_next);
    }
    void Rollback() override {
        if (_previous) {
            _owner->Replace(*_previous);
        }
    }
    void Dispose() override {}

private:
    std::shared_ptr<CombatReplica> _owner;
    States _next;
    std::optional<States> _previous;
};

std::shared_ptr<CombatReplica> CombatReplica::Create() { return std::shared_ptr<CombatReplica>(new CombatReplica()); }

void CombatReplica::Register(Replication::ClientReplicaRegistry* registry) {
    if (!registry) {
        throw Foundation::ArgumentNullError("registry");
    }
    registry->RegisterEventApplier(shared_from_this());
    registry->RegisterSnapshotConsumer(shared_from_this());
}

// The customer flag is part of the key, so a customer and a non-customer with the same id are
// separate entries.
std::optional<KnockdownState> CombatReplica::Find(bool customer, std::string_view id) const {
    const auto found = _states.find(CombatWire::Key(customer, id));
    return found == _states.end() ? std::nullopt : std::optional(found->second);
}

std::vector<KnockdownState> CombatReplica::Capture() const {
    std::vector<KnockdownState> states;
    for (const auto& [key, state] : _states) {
        states.push_back(state);
    }
    return states;
}

std::vector<KnockdownState> CombatReplica::DrainHitFeedback() {
    std::vector<KnockdownState> hits;
    for (auto& pending : _pending) {
        const auto found = _states.find(pending.Key());
        // A hit counts only while the mirror still holds that same hit number in phase Down. If
        // hit 2 is pending but the mirror now holds hit 1, or the actor is recovering, the hit is
        // dropped for good.
        if (found != _states.end() && found->second.Hit == pending.Hit && found->second.Phase == KnockdownPhase::Down) {
            hits.push_back(std::move(pending));
        }
    }
    _pending.clear();
    return hits;
}

void CombatReplica::RaiseChanged() const {
    // Calling an empty std::function would throw, so an unset Changed is skipped.
    if (Changed) {
        Changed();
    }
}

void CombatReplica::Replace(States states) {
    _states = std::move(states);
    RaiseChanged();
}

Replication::UndoAction CombatReplica::Apply(std::string_view payload) {
    std::optional<KnockdownState> state;
    if (!Mapping::RecordJson::TryRead(payload, state) || !state || !state->Valid()) {
        throw Foundation::InvalidOperationError("Invalid knockdown commit.");
    }
    // Both copies are taken before the first change, since the undo puts them back whole.
    auto previousStates = _states;
    auto previousPending = _pending;
    const auto key = state->Key();
    const auto held = _states.find(key);
    const auto pending = std::find_if(_pending.begin(), _pending.end(),
                                      [&](const KnockdownState& hit) { return hit.Key() == key; });
    // An actor in another phase than Down no longer needs its hit effect, so a waiting hit is
    // withdrawn.
    if (state->Phase != KnockdownPhase::Down) {
        if (pending != _pending.end()) {
            _pending.erase(pending);
        }
    } else if (held == _states.end() || held->second.Hit < state->Hit) {
        // Erasing first keeps one entry per key and moves the actor to the back, in order of its
        // newest hit.
        if (pending != _pending.end()) {
            _pending.erase(pending);
        }
        _pending.push_back(*state);
    }
    if (state->Phase == KnockdownPhase::Removed) {
        _states.erase(key);
    } else {
        // The state is stored whatever its hit number, so an older hit also overwrites a newer
        // one.
        _states.insert_or_assign(key, *state);
    }
    RaiseChanged();
    // The captured pointer keeps the replica alive as long as the undo. Because it restores full
    // copies, several undos must run newest first; an older one also wipes out later changes.
    return [self = shared_from_this(), states = std::move(previousStates), hits = std::move(previousPending)] {
        self->Replace(states);
        self->_pending = hits;
    };
}

std::unique_ptr<Replication::IClientSnapshotStage> CombatReplica::Stage(std::string_view payload) {
    const auto json = ::Quorvane::Pellowick::Json::Read(payload);
    if (!json.Ok() || !json.Root->IsArray()) {
        throw Foundation::InvalidOperationError("Invalid knockdown snapshot.");
    }
    States next;
    const auto& items = json.Root->Items();
    if (items.size() > CombatWire::MaximumActors) {
        throw Foundation::InvalidOperationError("Invalid knockdown snapshot.");
    }
    for (const auto& item : items) {
        KnockdownState state;
        std::string error;
        // The order matters: the state is filled by FromJsonValue, then validated, then inserted.
        // A failed insert means a second actor with the same key, which refuses the whole
        // snapshot.
        if (item.IsNull() || !Mapping::FromJsonValue(item, state, error) || !state.Valid() ||
            !next.emplace(state.Key(), state).second) {
            throw Foundation::InvalidOperationError("Invalid knockdown actor.");
        }
    }
    return std::make_unique<StageState>(shared_from_this(), std::move(next));
}

}  // namespace Quorvane::Pellowick::Features::Combat::Client
