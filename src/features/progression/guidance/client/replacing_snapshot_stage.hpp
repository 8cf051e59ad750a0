#pragma once

// The snapshot stage of a replica whose snapshot replaces its whole state: Commit swaps in the staged state and
// marks the replica ready; Rollback after a Commit restores the state and readiness it had. The stage keeps the
// owner alive while it holds references into it.

#include <memory>
#include <utility>

#include "core/client/replication/replica_interfaces.hpp"

namespace Quorvane::Pellowick::Features::Tutorial::Client {

template <typename State>
class ReplacingSnapshotStage final : public Pellowick::Client::Replication::IClientSnapshotStage {
public:
    ReplacingSnapshotStage(std::shared_ptr<const void> owner, State& state, bool& ready, State next)
        : _owner(std::move(owner)), _state(state), _ready(ready), _next(std::move(next)) {}

    void Commit() override {
        _previous = _state;
        _wasReady = _ready;
        _state = _next;
        _ready = true;
        _committed = true;
    }
    void Rollback() override {
        if (!_committed) {
            return;
        }
        _state = _previous;
        _ready = _wasReady;
        _committed = false;
    }
    void Dispose() override {}

private:
    std::shared_ptr<const void> _owner;
    State& _state;
    bool& _ready;
    State _next;
    State _previous{};
    bool _wasReady = false;
    bool _committed = false;
};

}  // namespace Quorvane::Pellowick::Features::Tutorial::Client
