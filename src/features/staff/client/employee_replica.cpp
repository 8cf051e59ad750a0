/*
 * Keeps a local copy of the employee roster in step with the authority. Events replace it one
 * revision at a time and hand back an undo; snapshots replace it in two steps, staged first and
 * committed later, with a rollback. Both roads go through the same parse and validation before the
 * roster is touched, so a bad payload leaves it as it was.
 */
#include "features/staff/client/employee_replica.hpp"

#include <limits>

#include "core/foundation/errors.hpp"
#include "core/protocol/mapping/record_json.hpp"
#include "features/staff/shared/employee_wire.hpp"

namespace Quorvane::Pellowick::Features::Employees::Client {
namespace {

namespace Json = Networking::Protocol::Mapping::RecordJson;
using Shared::EmployeeSnapshot;
using Shared::EmployeeWire;

}  // namespace

// A parsed snapshot waiting to be installed. The saved old roster doubles as the mark that Commit
// has run: while it is empty, Rollback does nothing, and while it is set, a second Commit is
// refused.
class EmployeeReplica::StageState final : public Pellowick::Client::Replication::IClientSnapshotStage {
public:
    StageState(std::shared_ptr<EmployeeReplica> owner, EmployeeSnapshot next)
        : _owner(std::move(owner)), _next(std::move(next)) {}

    void Commit() override {
        if (_old) {
            throw Foundation::InvalidOperationError("Already committed");
        }
        _old = std::move(_owner->_state);
        _owner->_state = _next.Copy();
        _owner->_changed.Raise();
        // Raised after Changed, with the new roster already in place, so handlers of either event
        // read the new state.
        _owner->_snapshotInstalled.Raise();
    }
    void Rollback() override {
        if (!_old) {
            return;
        }
        _owner->_state = std::move(*_old);
        _old.reset();
        _owner->_changed.Raise();
    }
    void Dispose() override {}

private:
    std::shared_ptr<EmployeeReplica> _owner;
    EmployeeSnapshot _next;
    std::optional<EmployeeSnapshot> _old;
};

std::shared_ptr<EmployeeReplica> EmployeeReplica::Create() {
    // The constructor is private, which rules out make_shared; shared ownership is needed because
    // shared_from_this is used below.
    return std::shared_ptr<EmployeeReplica>(new EmployeeReplica());
}

void EmployeeReplica::Register(Pellowick::Client::Replication::ClientReplicaRegistry* registry) {
    if (registry == nullptr) {
        throw Foundation::ArgumentNullError("registry");
    }
    registry->RegisterEventApplier(shared_from_this());
    registry->RegisterSnapshotConsumer(shared_from_this());
}

std::uint16_t EmployeeReplica::EventTypeId() const { return EmployeeWire::Event; }
std::uint16_t EmployeeReplica::SchemaVersion() const { return EmployeeWire::Schema; }
std::uint16_t EmployeeReplica::SectionTypeId() const { return EmployeeWire::Snapshot; }

EmployeeSnapshot EmployeeReplica::Parse(std::string_view payload) {
    EmployeeSnapshot snapshot;
    std::string error;
    if (!Json::TryReadObject(payload, snapshot, &error)) {
        throw Foundation::InvalidDataError("Invalid employee snapshot payload: " + error);
    }
    // Well-formed JSON can still describe an impossible roster, so its contents are checked
    // separately.
    Shared::EmployeeValidation::Validate(snapshot);
    return snapshot;
}

EmployeeReplica::UndoAction EmployeeReplica::Apply(std::string_view payload) {
    auto incoming = Parse(payload);
    // The maximum is tested first because adding 1 to 4294967295 wraps to 0, and an incoming
    // revision 0 would then look like the next one. At revision 4, only 5 is accepted.
    if (_state.Revision == std::numeric_limits<std::uint32_t>::max() || incoming.Revision != _state.Revision + 1 ||
        incoming.NextNumber < _state.NextNumber) {
        throw Foundation::InvalidOperationError("Employee revision gap.");
    }
    auto old = std::move(_state);
    _state = std::move(incoming);
    try {
        _changed.Raise();
    } catch (...) {
        // A handler that throws must not leave the roster half accepted: the old one is put back
        // and the caller sees the error, with no undo to run.
        _state = std::move(old);
        throw;
    }
    // The undo holds the replica by shared pointer, so it stays valid however long it is kept. It
    // restores a copy, so its own saved roster remains intact.
    return [self = shared_from_this(), old = std::move(old)] {
        self->_state = old.Copy();
        self->_changed.Raise();
    };
}

std::unique_ptr<Pellowick::Client::Replication::IClientSnapshotStage> EmployeeReplica::Stage(std::string_view payload) {
    // Parsing happens here, so a bad snapshot fails at staging and not at commit.
    return std::make_unique<StageState>(shared_from_this(), Parse(payload));
}

}  // namespace Quorvane::Pellowick::Features::Employees::Client
