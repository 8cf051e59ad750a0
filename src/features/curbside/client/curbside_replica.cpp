/*
 * Keeps a client copy of the order in step through events and snapshots. Both pass through Decode,
 * which parses and validates before anything is touched, and both end in Replace, the one place
 * that writes the state and raises the version. Apply swaps the state at once and returns an undo,
 * while Stage only holds the decoded state until Commit.
 */
#include "features/curbside/client/curbside_replica.hpp"

#include <optional>
#include <utility>

#include "core/foundation/errors.hpp"
#include "features/curbside/shared/curbside_json.hpp"
#include "features/curbside/shared/curbside_wire.hpp"

namespace Quorvane::Pellowick::Features::Curbside::Client {

using Shared::CurbsideState;
using Shared::CurbsideWire;

class CurbsideReplica::StageState final : public Pellowick::Client::Replication::IClientSnapshotStage {
public:
    StageState(std::shared_ptr<CurbsideReplica> owner, CurbsideState staged)
        : _owner(std::move(owner)), _staged(std::move(staged)) {}

    void Commit() override {
        // Copied at commit and not at staging, so a rollback also keeps events applied in between.
        _previous = _owner->_state.Copy();
        _owner->Replace(_staged);
    }
    void Rollback() override {
        // The exchange empties the saved state, so a rollback without a commit, or a second one,
        // does nothing.
        if (auto previous = std::exchange(_previous, std::nullopt)) {
            _owner->Replace(*previous);
        }
    }
    void Dispose() override {}

private:
    std::shared_ptr<CurbsideReplica> _owner;
    CurbsideState _staged;
    std::optional<CurbsideState> _previous;
};

std::shared_ptr<CurbsideReplica> CurbsideReplica::Create() {
    // The constructor is private, which rules out make_shared. Shared ownership is required
    // because Register and Stage call shared_from_this.
    return std::shared_ptr<CurbsideReplica>(new CurbsideReplica());
}

void CurbsideReplica::Register(Pellowick::Client::Replication::ClientReplicaRegistry* registry) {
    if (!registry) {
        throw Foundation::ArgumentNullError("registry");
    }
    auto self = shared_from_this();
    registry->RegisterEventApplier(self);
    registry->RegisterSnapshotConsumer(self);
}

std::uint16_t CurbsideReplica::EventTypeId() const { return CurbsideWire::Event; }
std::uint16_t CurbsideReplica::SchemaVersion() const { return CurbsideWire::Schema; }
std::uint16_t CurbsideReplica::SectionTypeId() const { return CurbsideWire::Snapshot; }

CurbsideState CurbsideReplica::Decode(std::string_view payload) {
    CurbsideState state;
    std::string error;
    if (!Shared::CurbsideJson::TryRead(payload, state, &error)) {
        throw Foundation::InvalidDataError("Invalid curbside payload: " + error);
    }
    CurbsideWire::Validate(state);
    return state;
}

void CurbsideReplica::Replace(const CurbsideState& state) {
    _state = state.Copy();
    ++_version;
}

CurbsideReplica::UndoAction CurbsideReplica::Apply(std::string_view payload) {
    auto next = Decode(payload);
    // At revision 7 only 8 is accepted. Stage makes no such test, so a snapshot can jump.
    if (next.Revision != _state.Revision + 1u) {
        throw Foundation::InvalidOperationError("Invalid curbside revision.");
    }
    auto previous = _state.Copy();
    Replace(next);
    // A stored undo does not keep the replica alive, and does nothing once it is gone. Undoing
    // goes through Replace, so the version rises again instead of going back.
    std::weak_ptr<CurbsideReplica> weak = weak_from_this();
    return [weak, previous = std::move(previous)] {
        if (auto self = weak.lock()) {
            self->Replace(previous);
        }
    };
}

std::unique_ptr<Pellowick::Client::Replication::IClientSnapshotStage> CurbsideReplica::Stage(std::string_view payload) {
    return std::make_unique<StageState>(shared_from_this(), Decode(payload));
}

}  // namespace Quorvane::Pellowick::Features::Curbside::Client
