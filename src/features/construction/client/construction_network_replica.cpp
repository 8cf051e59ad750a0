/*
 * Feeds construction payloads into the shared replica in two ways. Apply parses a commit, applies
 * it at once and returns an undo; Stage parses and checks a snapshot but leaves the replica alone
 * until the returned stage is committed. Both paths capture the replica's state just before
 * changing it, and both the undo and the stage share ownership of the replica, so they may outlive
 * this object.
 */
#include "features/construction/client/construction_network_replica.hpp"

#include "core/foundation/errors.hpp"
#include "core/json/reader.hpp"
#include "features/construction/shared/construction_json.hpp"
#include "features/construction/shared/construction_wire_contract.hpp"

namespace Quorvane::Pellowick::Construction::Client {
namespace {

using Foundation::InvalidOperationError;
using Shared::ConstructionWireTypeIds;

class ConstructionSnapshotStage final : public Pellowick::Client::Replication::IClientSnapshotStage {
public:
    ConstructionSnapshotStage(std::shared_ptr<ConstructionReplica> replica, Shared::ConstructionSnapshotDto next)
        : _replica(std::move(replica)), _next(std::move(next)) {}

    void Commit() override {
        // The state is captured at commit rather than at staging, so a rollback keeps whatever was
        // applied between the two.
        _previous = _replica->CaptureState();
        _replica->ApplySnapshot(&_next);
        _committed = true;
    }
    void Rollback() override {
        // Without the flag, a rollback before Commit would install the default-constructed
        // _previous over the live state. Clearing it makes a second rollback do nothing.
        if (_committed) {
            _replica->Restore(_previous);
            _committed = false;
        }
    }
    void Dispose() override {}

private:
    std::shared_ptr<ConstructionReplica> _replica;
    Shared::ConstructionSnapshotDto _next;
    ConstructionReplica::State _previous;
    bool _committed = false;
};

// The members of the snapshot's JSON object, to tell a missing "Instances" list from an empty one.
bool HasInstancesList(std::string_view payload) {
    const auto read = Json::Read(payload);
    if (!read.Ok() || !read.Root->IsObject()) {
        return false;
    }
    // With {"Instances":[]} this finds an array and returns true; {} and {"Instances":null} both
    // return false.
    const auto* instances = read.Root->Find("Instances");
    return instances && instances->IsArray();
}

}  // namespace

ConstructionNetworkReplica::ConstructionNetworkReplica(std::shared_ptr<ConstructionReplica> replica)
    : _replica(std::move(replica)) {
    if (!_replica) {
        throw Foundation::ArgumentNullError("replica");
    }
}

void ConstructionNetworkReplica::Register(Pellowick::Client::Replication::ClientReplicaRegistry* registry) {
    if (!registry) {
        throw Foundation::ArgumentNullError("registry");
    }
    // shared_from_this needs this object to be owned by a shared_ptr already; otherwise it throws
    // std::bad_weak_ptr.
    registry->RegisterEventApplier(shared_from_this());
    registry->RegisterSnapshotConsumer(shared_from_this());
}

std::uint16_t ConstructionNetworkReplica::EventTypeId() const { return ConstructionWireTypeIds::CommitEvent; }
std::uint16_t ConstructionNetworkReplica::SchemaVersion() const { return ConstructionWireTypeIds::SchemaVersion; }
std::uint16_t ConstructionNetworkReplica::SectionTypeId() const { return ConstructionWireTypeIds::Snapshot; }

Pellowick::Client::Replication::UndoAction ConstructionNetworkReplica::Apply(std::string_view payload) {
    std::optional<Shared::ConstructionCommitDto> commit;
    std::string error;
    if (!Shared::ConstructionJson::TryRead(payload, commit, &error)) {
        throw InvalidOperationError("Construction commit JSON is invalid. " + error);
    }
    auto previous = _replica->CaptureState();
    // JSON that parses without yielding a commit is passed on as null, which ApplyCommit refuses.
    // That case, a wrong revision and a commit lacking its required part therefore all end in the
    // same error.
    if (!_replica->ApplyCommit(commit ? &*commit : nullptr)) {
        throw InvalidOperationError("Construction commit revision is invalid.");
    }
    // The undo restores the whole earlier state, not just this commit's change, so several undos
    // must run newest first: after commits 6 and 7, undoing 7 returns to 6, and undoing 6 then
    // returns to 5.
    return [replica = _replica, previous = std::move(previous)] { replica->Restore(previous); };
}

std::unique_ptr<Pellowick::Client::Replication::IClientSnapshotStage> ConstructionNetworkReplica::Stage(
    std::string_view payload) {
    std::optional<Shared::ConstructionSnapshotDto> snapshot;
    std::string error;
    if (!Shared::ConstructionJson::TryRead(payload, snapshot, &error)) {
        throw InvalidOperationError("Construction snapshot JSON is invalid. " + error);
    }
    // The first test also guards the dereference below. An empty list is accepted, and committing
    // it removes all instances from the replica.
    if (!snapshot || !HasInstancesList(payload)) {
        throw InvalidOperationError("Construction snapshot is missing.");
    }
    return std::make_unique<ConstructionSnapshotStage>(_replica, std::move(*snapshot));
}

}  // namespace Quorvane::Pellowick::Construction::Client
