/*
 * Decodes business growth payloads and installs them into one replicated state, handing back for
 * each applied event an action that restores what was there before. Full-state events and
 * snapshots both pass through ReadBusinessState, while clock events change two fields in place. An
 * event is compared with the current state, so it needs a committed snapshot first; a snapshot is
 * staged without such a comparison. The request client at the end works in the other direction and
 * does not touch the replica.
 */
#include "features/progression/client/business_growth_replica.hpp"

#include <limits>
#include <utility>

#include "core/foundation/errors.hpp"
#include "features/progression/client/installed_state.hpp"

namespace Quorvane::Pellowick::Features::BusinessGrowth::Client {
namespace {

namespace BusinessGrowthJson = Shared::BusinessGrowthJson;
using Shared::BusinessGrowthState;
using Shared::BusinessGrowthWire;

// The checks compare with this value before adding one, so a counter that wrapped round to 0 is
// not taken for the next revision.
constexpr std::uint32_t MaxRevision = std::numeric_limits<std::uint32_t>::max();

}  // namespace

BusinessGrowthState ReadBusinessState(std::string_view payload) {
    std::optional<BusinessGrowthState> state;
    std::string error;
    // Reading has three outcomes: a failure with its error text, a success that leaves the
    // optional empty (the payload "null"), and a success with a state.
    if (!BusinessGrowthJson::TryRead(payload, state, &error)) {
        throw Foundation::InvalidDataError("Invalid business state: " + error);
    }
    if (!state) {
        throw Foundation::ArgumentError("Missing business state.", "payload");
    }
    state->Validate();
    return *std::move(state);
}

// An applier answers for a single event type and the replica already answers for the full-state
// event, so this adapter gives the clock event its own entry. It shares ownership of the replica,
// which therefore lives at least as long as the adapter.
class BusinessGrowthReplica::ClockApplier final : public Pellowick::Client::Replication::IClientDomainEventApplier {
public:
    explicit ClockApplier(std::shared_ptr<BusinessGrowthReplica> owner) : _owner(std::move(owner)) {}
    std::uint16_t EventTypeId() const override { return BusinessGrowthWire::ClockEvent; }
    std::uint16_t SchemaVersion() const override { return BusinessGrowthWire::Schema; }
    UndoAction Apply(std::string_view payload) override { return _owner->ApplyClock(payload); }

private:
    std::shared_ptr<BusinessGrowthReplica> _owner;
};

std::shared_ptr<BusinessGrowthReplica> BusinessGrowthReplica::Create() {
    // The constructor is private, so std::make_shared could not call it. Shared ownership has to
    // exist before Register, ApplyClock or Stage run, because they call shared_from_this.
    return std::shared_ptr<BusinessGrowthReplica>(new BusinessGrowthReplica());
}

void BusinessGrowthReplica::Register(Pellowick::Client::Replication::ClientReplicaRegistry& registry) {
    registry.RegisterEventApplier(shared_from_this());
    registry.RegisterEventApplier(std::make_shared<ClockApplier>(shared_from_this()));
    registry.RegisterSnapshotConsumer(shared_from_this());
}

bool BusinessGrowthReplica::BulkFlyersUnlocked() const {
    const auto* flyers = _state.FindProject("tree.flyers");
    return flyers != nullptr && flyers->Completed;
}

std::uint16_t BusinessGrowthReplica::EventTypeId() const { return BusinessGrowthWire::Event; }
std::uint16_t BusinessGrowthReplica::SchemaVersion() const { return BusinessGrowthWire::Schema; }
std::uint16_t BusinessGrowthReplica::SectionTypeId() const { return BusinessGrowthWire::Snapshot; }

BusinessGrowthReplica::UndoAction BusinessGrowthReplica::Apply(std::string_view payload) {
    BusinessGrowthState next = ReadBusinessState(payload);
    // At revision 5 only revision 6 passes. The other four counters may stay equal or jump ahead,
    // but not drop. The new state is still a local here, so a refusal leaves the replica as it
    // was.
    if (!_ready || _state.Revision == MaxRevision || next.Revision != _state.Revision + 1 ||
        next.SuccessfulChallenges < _state.SuccessfulChallenges || next.AllowanceDay < _state.AllowanceDay ||
        next.ClockRevision < _state.ClockRevision || next.ExperienceGeneration < _state.ExperienceGeneration) {
        throw Foundation::InvalidOperationError("Invalid business progression commit.");
    }
    return Progression::Client::InstallWithUndo(weak_from_this(), _state, _ready, _changed, std::move(next));
}

BusinessGrowthReplica::UndoAction BusinessGrowthReplica::ApplyClock(std::string_view payload) {
    Shared::BusinessClockChange change;
    const bool read = BusinessGrowthJson::TryReadObject(payload, change);
    // A failed read is tested first, so the fields of an undecoded change are not examined. With
    // 5000 ms left, 5000 and 0 pass while 5001 and -1 are refused.
    if (!read || !_ready || _state.ClockRevision == MaxRevision || change.Revision != _state.ClockRevision + 1 ||
        change.Generation != _state.ExperienceGeneration || change.RemainingMilliseconds < 0 ||
        change.RemainingMilliseconds > _state.ExperienceMilliseconds) {
        throw Foundation::InvalidOperationError("Invalid business operating clock.");
    }
    // The undo writes back this whole copy, not just the two clock fields, so undo actions must
    // run newest first.
    BusinessGrowthState previous = _state;
    _state.ClockRevision = change.Revision;
    _state.ExperienceMilliseconds = change.RemainingMilliseconds;
    std::weak_ptr<BusinessGrowthReplica> weak = shared_from_this();
    // The weak pointer keeps a stored undo from prolonging the replica's life; once the replica is
    // gone, the undo does nothing.
    return [weak, previous = std::move(previous)] {
        if (auto self = weak.lock()) {
            self->_state = previous;
        }
    };
}

std::unique_ptr<Pellowick::Client::Replication::IClientSnapshotStage> BusinessGrowthReplica::Stage(
    std::string_view payload) {
    // Decoding happens while staging, so a bad payload throws before a stage exists.
    return std::make_unique<Progression::Client::InstallingSnapshotStage<BusinessGrowthState>>(
        shared_from_this(), _state, _ready, _changed, ReadBusinessState(payload));
}

BusinessGrowthClient::BusinessGrowthClient(std::shared_ptr<Pellowick::Client::Entry::ClientEntry> client)
    : _client(std::move(client)) {
    // The member is tested because the parameter has already been moved from.
    if (!_client) {
        throw Foundation::ArgumentNullError("client");
    }
}

bool BusinessGrowthClient::IsReady() const {
    return _client->Replication().State() == Pellowick::Client::Replication::ClientSyncState::Ready;
}

bool BusinessGrowthClient::Submit(const Shared::BusinessGrowthRequest& request) {
    return _client->TrySubmitIntent(
        {BusinessGrowthWire::Command, BusinessGrowthWire::Schema, BusinessGrowthJson::Write(request)});
}

}  // namespace Quorvane::Pellowick::Features::BusinessGrowth::Client
