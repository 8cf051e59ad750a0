/*
 * Mirrors the room's permission state and queues operation notices, with every change reversible.
 * Permission events replace the whole state through Apply, notices arrive through a small second
 * applier, and a snapshot replaces the state and empties the queue when its stage commits.
 * Payloads are parsed and checked before the state or queue is touched, so a throw leaves both as
 * they were.
 */
#include "features/social/client/room_player_replica.hpp"

#include <algorithm>
#include <optional>
#include <utility>

#include "core/foundation/errors.hpp"
#include "core/protocol/mapping/record_json.hpp"

namespace Quorvane::Pellowick::Features::RoomPlayers::Client {

using Shared::RoomOperationNotice;
using Shared::RoomPermissionState;
using Shared::RoomPlayerRules;
namespace Mapping = ::Quorvane::Pellowick::Networking::Protocol::Mapping;

// An applier answers for one event type, and the replica itself already answers for the permission
// event, so notices need an object of their own that forwards to it.
class RoomPlayerReplica::NoticeApplier final : public Replication::IClientDomainEventApplier {
public:
    explicit NoticeApplier(std::shared_ptr<RoomPlayerReplica> owner) : _owner(std::move(owner)) {}
    std::uint16_t EventTypeId() const override { return RoomPlayerRules::NoticeEvent; }
    std::uint16_t SchemaVersion() const override { return RoomPlayerRules::Schema; }
    Replication::UndoAction Apply(std::string_view payload) override { return _owner->ApplyNotice(payload); }

private:
    std::shared_ptr<RoomPlayerReplica> _owner;
};

class RoomPlayerReplica::SnapshotStage final : public Replication::IClientSnapshotStage {
public:
    SnapshotStage(std::shared_ptr<RoomPlayerReplica> owner, RoomPermissionState next)
        : _owner(std::move(owner)), _next(std::move(next)) {}
    // The state and queue to return to are saved here rather than at staging, so events applied in
    // between survive a rollback.
    void Commit() override {
        _previous = _owner->_state;
        _previousNotices = _owner->_notices;
        _owner->_state = _next;
        _owner->_notices.clear();
    }
    void Rollback() override {
        // Empty until Commit has run, which makes a rollback without a commit do nothing.
        if (_previous) {
            _owner->_state = *_previous;
            _owner->_notices = _previousNotices;
        }
    }
    void Dispose() override {}

private:
    std::shared_ptr<RoomPlayerReplica> _owner;
    RoomPermissionState _next;
    std::optional<RoomPermissionState> _previous;
    std::vector<RoomOperationNotice> _previousNotices;
};

std::shared_ptr<RoomPlayerReplica> RoomPlayerReplica::Create() {
    return std::shared_ptr<RoomPlayerReplica>(new RoomPlayerReplica());
}

void RoomPlayerReplica::Register(Replication::ClientReplicaRegistry* registry) {
    if (!registry) {
        throw Foundation::ArgumentNullError("registry");
    }
    registry->RegisterEventApplier(shared_from_this());
    registry->RegisterSnapshotConsumer(shared_from_this());
    // The applier shares ownership of the replica, but the replica keeps no pointer back, so no
    // ownership cycle arises.
    registry->RegisterEventApplier(std::make_shared<NoticeApplier>(shared_from_this()));
}

bool RoomPlayerReplica::IsKicked(std::string_view playerId) const {
    return std::find(_state.Kicked.begin(), _state.Kicked.end(), playerId) != _state.Kicked.end();
}

bool RoomPlayerReplica::CanManage(std::string_view playerId, std::string_view hostId) const {
    // Comes before the host comparison: a kicked id is refused even as host, and an empty player
    // id cannot match an empty host id.
    if (playerId.empty() || IsKicked(playerId)) {
        return false;
    }
    return playerId == hostId ||
           std::find(_state.Sellers.begin(), _state.Sellers.end(), playerId) != _state.Sellers.end();
}

// Hands over the queue and leaves it empty, so each notice is returned once unless an undo or
// rollback puts it back.
std::vector<RoomOperationNotice> RoomPlayerReplica::DrainNotices() { return std::exchange(_notices, {}); }

RoomPermissionState RoomPlayerReplica::Parse(std::string_view payload) {
    std::optional<RoomPermissionState> state;
    if (!Mapping::RecordJson::TryRead(payload, state) || !state) {
        throw Foundation::InvalidOperationError("Invalid room permission state.");
    }
    state->Validate();
    return *state;
}

Replication::UndoAction RoomPlayerReplica::Apply(std::string_view payload) {
    auto next = Parse(payload);
    auto previous = std::exchange(_state, std::move(next));
    return [self = shared_from_this(), previous = std::move(previous)] { self->_state = previous; };
}

std::unique_ptr<Replication::IClientSnapshotStage> RoomPlayerReplica::Stage(std::string_view payload) {
    // Parsing now makes a bad section fail at staging, before Commit could change anything.
    return std::make_unique<SnapshotStage>(shared_from_this(), Parse(payload));
}

Replication::UndoAction RoomPlayerReplica::ApplyNotice(std::string_view payload) {
    std::optional<RoomOperationNotice> notice;
    if (!Mapping::RecordJson::TryRead(payload, notice) || !notice || !notice->IsValid()) {
        throw Foundation::InvalidOperationError("Invalid room operation notice.");
    }
    // Tested after the payload check, so a malformed notice throws even when notices are not
    // wanted. The first half guards against calling an empty std::function.
    if (!ReceiveNotices || !ReceiveNotices()) {
        return [] {};
    }
    auto next = _notices;
    if (next.size() >= NoticeCapacity) {
        next.erase(next.begin());
    }
    next.push_back(std::move(*notice));
    // Keeps the full earlier queue, so undoing the 17th notice also returns the one it pushed out.
    auto previous = std::exchange(_notices, std::move(next));
    return [self = shared_from_this(), previous = std::move(previous)] { self->_notices = previous; };
}

}  // namespace Quorvane::Pellowick::Features::RoomPlayers::Client
