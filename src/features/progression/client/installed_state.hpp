#pragma once

// What the replicas that mirror one whole state share: installing a state raises Changed and, when a handler
// throws, puts back the state and readiness it replaced; the snapshot stage installs the staged state as ready
// once ("Already committed." after) and, rolled back after its commit, installs what it replaced; an event's
// install comes with the undo that installs the state it replaced (keeping the readiness of then). The stage and
// the undo keep or check the replica `owner` that holds the references.

#include <memory>
#include <optional>
#include <utility>

#include "core/client/replication/replica_interfaces.hpp"
#include "core/foundation/errors.hpp"
#include "core/foundation/event.hpp"

namespace Quorvane::Pellowick::Features::Progression::Client {

template <typename State>
void InstallAndRaise(State& state, bool& ready, Foundation::Event<>& changed, State next, bool nextReady) {
    State previous = std::exchange(state, std::move(next));
    const bool wasReady = std::exchange(ready, nextReady);
    try {
        changed.Raise();
    } catch (...) {
        state = std::move(previous);
        ready = wasReady;
        throw;
    }
}

template <typename State>
Pellowick::Client::Replication::UndoAction InstallWithUndo(std::weak_ptr<const void> owner, State& state, bool& ready,
                                                           Foundation::Event<>& changed, State next) {
    State previous = state;
    InstallAndRaise(state, ready, changed, std::move(next), true);
    return [owner = std::move(owner), &state, &ready, &changed, previous = std::move(previous)] {
        if (const auto alive = owner.lock()) {
            InstallAndRaise(state, ready, changed, previous, ready);
        }
    };
}

template <typename State>
class InstallingSnapshotStage final : public Pellowick::Client::Replication::IClientSnapshotStage {
public:
    InstallingSnapshotStage(std::shared_ptr<const void> owner, State& state, bool& ready, Foundation::Event<>& changed,
                            State next)
        : _owner(std::move(owner)), _state(state), _ready(ready), _changed(changed), _next(std::move(next)) {}

    void Commit() override {
        if (_replaced) {
            throw Foundation::InvalidOperationError("Already committed.");
        }
        _replaced = _state;
        _wasReady = _ready;
        InstallAndRaise(_state, _ready, _changed, _next, true);
    }
    void Rollback() override {
        if (!_replaced) {
            return;
        }
        auto previous = std::move(*_replaced);
        _replaced.reset();
        InstallAndRaise(_state, _ready, _changed, std::move(previous), _wasReady);
    }
    void Dispose() override {}

private:
    std::shared_ptr<const void> _owner;
    State& _state;
    bool& _ready;
    Foundation::Event<>& _changed;
    State _next;
    std::optional<State> _replaced;
    bool _wasReady = false;
};

}  // namespace Quorvane::Pellowick::Features::Progression::Client
