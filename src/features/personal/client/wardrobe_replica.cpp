/*
 * Keeps one device's copy of the store's wardrobe, fed by snapshots, events and personal profiles.
 * Payloads go through Parse, which reads and validates them; Stage holds the result until Commit,
 * while Apply merges it into the held state at once and returns an undo. All changes end in
 * Install, which raises the change event, and if that throws the earlier state is put back. Events
 * need a committed snapshot first and then follow its revision one by one.
 */
#include "features/personal/client/wardrobe_replica.hpp"

#include "core/foundation/errors.hpp"
#include "core/protocol/mapping/record_json.hpp"

namespace Quorvane::Pellowick::Features::Personal::Client {

namespace {

namespace RecordJson = Networking::Protocol::Mapping::RecordJson;

// Validates the payload by itself, whether whole or partial; Apply checks the merged state again.
Shared::WardrobeSnapshot Parse(std::string_view payload) {
    Shared::WardrobeSnapshot snapshot;
    std::string error;
    if (!RecordJson::TryReadObject(payload, snapshot, &error)) {
        throw Foundation::ArgumentError("Invalid wardrobe state", "payload");
    }
    Shared::ValidateWardrobe(snapshot);
    return snapshot;
}

}  // namespace

class WardrobeReplica::StageState final : public Replication::IClientSnapshotStage {
public:
    StageState(WardrobeReplica& owner, Shared::WardrobeSnapshot staged) : _owner(owner), _staged(std::move(staged)) {}
    void Commit() override {
        // Committing twice would replace the saved state with the staged one and leave Rollback
        // nothing to return to.
        if (_committed) {
            throw Foundation::InvalidOperationError("Already committed");
        }
        _previous = _owner._snapshot;
        _previousReady = _owner._ready;
        _committed = true;
        try {
            _owner.Install(_staged, true);
        } catch (...) {
            // Assigned directly, since Install would raise the event a second time.
            _owner._snapshot = _previous;
            _owner._ready = _previousReady;
            _committed = false;
            throw;
        }
    }
    void Rollback() override {
        if (_committed) {
            // Cleared first, so Rollback takes effect once per Commit.
            _committed = false;
            _owner.Install(_previous, _previousReady);
        }
    }
    void Dispose() override {}

private:
    WardrobeReplica& _owner;
    Shared::WardrobeSnapshot _staged;
    Shared::WardrobeSnapshot _previous;
    bool _previousReady = false;
    bool _committed = false;
};

void WardrobeReplica::Register(Replication::ClientReplicaRegistry& registry) {
    registry.RegisterEventApplier(shared_from_this());
    registry.RegisterSnapshotConsumer(shared_from_this());
}

void WardrobeReplica::Install(Shared::WardrobeSnapshot snapshot, bool ready) {
    _snapshot = std::move(snapshot);
    _ready = ready;
    _changed.Raise();
}

Replication::UndoAction WardrobeReplica::Apply(std::string_view payload) {
    const auto event = Parse(payload);
    // With revision 7 and 10 customers held, the event must carry revision 8 and at least 10
    // customers; an equal count is accepted.
    if (!_ready || _snapshot.Revision == UINT32_MAX || event.Revision != _snapshot.Revision + 1 ||
        event.Customers < _snapshot.Customers) {
        throw Foundation::InvalidOperationError("Invalid wardrobe commit");
    }
    // A partial event names only the players it changed; the others stay as held.
    auto next = Shared::ApplyWardrobeEvent(_snapshot, event);
    // An event can be valid alone and still not fit the held state, for example a look whose
    // outfit the held profile does not own.
    Shared::ValidateWardrobe(next);
    // The held state is replaced whole: it moves into the undo instead of being copied.
    auto previous = std::move(_snapshot);
    try {
        Install(std::move(next), true);
    } catch (...) {
        // The move above emptied the held state, so it has to be moved back before the error
        // leaves.
        _snapshot = std::move(previous);
        throw;
    }
    return [this, previous = std::move(previous)] { Install(previous, _ready); };
}

std::unique_ptr<Replication::IClientSnapshotStage> WardrobeReplica::Stage(std::string_view payload) {
    return std::make_unique<StageState>(*this, Parse(payload));
}

// Brings personal profiles into the held snapshot between wardrobe events. Readiness stays as it
// was, so this cannot stand in for the first snapshot, and no undo is returned.
void WardrobeReplica::SynchronizePersonalProfiles(const std::vector<Shared::PersonalWardrobeProfile>& profiles,
                                                  const std::vector<std::string>& imported) {
    auto previous = _snapshot;
    auto next = Shared::WithPersonalProfiles(_snapshot, profiles, imported);
    try {
        Install(std::move(next), _ready);
    } catch (...) {
        _snapshot = previous;
        throw;
    }
}

}  // namespace Quorvane::Pellowick::Features::Personal::Client
