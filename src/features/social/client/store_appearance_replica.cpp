/*
 * Mirrors the store's appearance as one state that is swapped whole. Events must follow the
 * mirrored revision without a gap, while a committed snapshot sets its own revision and so gives
 * later events their starting point. Apply, Commit and both ways back go through Replace, which
 * keeps the version in step with the state.
 */
#include "features/social/client/store_appearance_replica.hpp"

#include <limits>
#include <optional>
#include <utility>

#include "core/foundation/errors.hpp"

namespace Quorvane::Pellowick::Features::StoreManagement::Client {

using Shared::StoreAppearanceRules;
using Shared::StoreAppearanceState;

class StoreAppearanceReplica::StageState final : public Replication::IClientSnapshotStage {
public:
    StageState(std::shared_ptr<StoreAppearanceReplica> owner, StoreAppearanceState next)
        : _owner(std::move(owner)), _next(std::move(next)) {}
    void Commit() override {
        // Saved at commit, not at staging, so a rollback returns to the state just before the
        // swap. Without a commit there is nothing saved and Rollback does nothing.
        _previous = _owner->_state.Copy();
        _owner->Replace(_next.Copy());
    }
    void Rollback() override {
        if (_previous) {
            _owner->Replace(_previous->Copy());
        }
    }
    void Dispose() override {}

private:
    std::shared_ptr<StoreAppearanceReplica> _owner;
    StoreAppearanceState _next;
    std::optional<StoreAppearanceState> _previous;
};

std::shared_ptr<StoreAppearanceReplica> StoreAppearanceReplica::Create() {
    return std::shared_ptr<StoreAppearanceReplica>(new StoreAppearanceReplica());
}

void StoreAppearanceReplica::Register(Replication::ClientReplicaRegistry* registry) {
    if (!registry) {
        throw Foundation::ArgumentNullError("registry");
    }
    registry->RegisterEventApplier(shared_from_this());
    registry->RegisterSnapshotConsumer(shared_from_this());
}

void StoreAppearanceReplica::Replace(StoreAppearanceState next) {
    _state = std::move(next);
    ++_version;
}

Replication::UndoAction StoreAppearanceReplica::Apply(std::string_view payload) {
    auto next = StoreAppearanceRules::Decode(payload);
    // The maximum is tested first because adding 1 to it would overflow a signed integer. With
    // revision 4 mirrored, only 5 passes; a repeated 4 or a skipped 6 is refused.
    if (_state.Revision == std::numeric_limits<std::int64_t>::max() || next.Revision != _state.Revision + 1) {
        throw Foundation::InvalidOperationError("Invalid store appearance revision.");
    }
    auto previous = _state.Copy();
    Replace(std::move(next));
    // Undoing brings revision 4 back, so 5 can be applied again, yet the version has risen twice.
    return [self = shared_from_this(), previous = std::move(previous)] { self->Replace(previous.Copy()); };
}

std::unique_ptr<Replication::IClientSnapshotStage> StoreAppearanceReplica::Stage(std::string_view payload) {
    return std::make_unique<StageState>(shared_from_this(), StoreAppearanceRules::Decode(payload));
}

}  // namespace Quorvane::Pellowick::Features::StoreManagement::Client
