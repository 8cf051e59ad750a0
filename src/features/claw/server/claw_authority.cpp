/*
 * Turns claw requests into plans and applies them on commit. Plan decodes the payload and checks
 * session and guard fields, then RequestPlan has the machine rules work out the next state on a
 * copy, asks the reward adapter for its share and lets CommitChange join the two. The machine list
 * stays untouched until that joined commit runs, and it first compares revisions. Timers, contents
 * and prize piles sit in maps beside the list, keyed by machine id, and are merged in where they
 * are read. Small nested classes connect the authority to the server's commands, snapshots and
 * saves.
 */
#include "features/claw/server/claw_authority.hpp"

#include <limits>

#include "core/crypto/random.hpp"
#include "core/foundation/errors.hpp"
#include "core/protocol/mapping/record_json.hpp"
#include "core/protocol/wire_codec.hpp"
#include "core/protocol/wire_protocol.hpp"
#include "core/server/commands/authority_commit_limit.hpp"
#include "core/server/commands/authority_stale_plan_error.hpp"
#include "core/server/snapshots/authority_snapshot_composer.hpp"

namespace Quorvane::Pellowick::Features::Lottery::Server {

namespace Mapping = ::Quorvane::Pellowick::Networking::Protocol::Mapping;
namespace Protocol = ::Quorvane::Pellowick::Networking::Protocol;
using Shared::ClawAction;
using Shared::ClawPhase;
using Shared::ClawRequest;
using Shared::ClawSnapshot;
using Shared::ClawState;
using Shared::ClawWire;

namespace {

// A machine at this revision takes no more requests: one more increment would wrap to 0, and
// revisions could no longer tell an old plan from a new one.
constexpr std::uint32_t Exhausted = std::numeric_limits<std::uint32_t>::max();

AuthorityCommandPlan Conflict(std::string_view text) {
    return AuthorityCommandPlan::Reject(Commands::AuthorityCommandRejection::Conflict, std::string(text));
}

// Uses the same record type as CapturePayload, so an event is a snapshot that lists just the
// changed machine.
Protocol::DomainEventRecord Event(const ClawSnapshot& snapshot) {
    return Protocol::DomainEventRecord{ClawWire::Event, ClawWire::Schema, Mapping::RecordJson::Write(snapshot)};
}

}  // namespace

// The server shares ownership of this object, but the object only refers to the authority, which
// must therefore outlive its use. The same goes for the snapshot provider and the save source.
class ClawAuthority::CommandHandler final : public Commands::IAuthorityCommandHandler {
public:
    explicit CommandHandler(ClawAuthority& authority) : _authority(authority) {}
    std::uint16_t CommandTypeId() const override { return ClawWire::Command; }
    std::uint16_t SchemaVersion() const override { return ClawWire::Schema; }
    AuthorityCommandPlan Plan(const AuthorityCommandContext& context, std::string_view payload) override {
        return _authority.Plan(context, payload);
    }

private:
    ClawAuthority& _authority;
};

class ClawAuthority::SnapshotProvider final
    : public ::Quorvane::Pellowick::Server::Snapshots::IAuthoritySnapshotSectionProvider {
public:
    explicit SnapshotProvider(const ClawAuthority& authority) : _authority(authority) {}
    std::uint16_t SectionTypeId() const override { return ClawWire::Snapshot; }
    std::uint16_t SchemaVersion() const override { return ClawWire::Schema; }
    std::string CapturePayload() override { return _authority.CapturePayload(); }

private:
    const ClawAuthority& _authority;
};

class ClawAuthority::SaveSource final : public Persistence::Sections::ISaveSectionSource {
public:
    explicit SaveSource(const ClawAuthority& authority) : _authority(authority) {}
    std::uint16_t TypeId() const override { return ClawWire::Save; }
    std::uint16_t SchemaVersion() const override { return ClawWire::SaveSchema; }
    // Reads the state at the moment of the call, so a plan that is still queued is not part of the
    // save.
    std::string CapturePayload() override { return Mapping::RecordJson::Write(_authority.CaptureSave()); }

private:
    const ClawAuthority& _authority;
};

ClawAuthority::ClawAuthority(::Quorvane::Pellowick::Server::Entry::AuthorityServerEntry& server, IClawWorld& world,
                             IClawRewards* rewards, std::optional<Shared::ClawGameRules> rules)
    : _server(server), _world(world), _rewards(rules ? rewards : nullptr), _rules(rules) {
    // Thrown before anything is registered, so a failed construction leaves no handler behind that
    // refers to it. Without rules `_rewards` is null even if the caller passed an adapter, and
    // Plan then refuses guarded requests.
    if (_rules && !_rewards) {
        throw Foundation::ArgumentError("Claw rewards require an explicit world adapter.", "world");
    }
    _server.Commands().RegisterHandler(std::make_shared<CommandHandler>(*this));
    _server.Snapshots().Register(std::make_shared<SnapshotProvider>(*this));
    // A queued plan dropped as stale (the machine or the coupon ledger moved) is planned again from then on.
    _staleDropped = _server.Commands().StaleSystemPlanDropped().Subscribe(
        [this](const Commands::AuthorityStaleSystemPlan& dropped) {
            // Drops the marks of all machines, not just the one concerned. A second plan made for
            // the same revision still cannot apply twice, because the first commit raises the
            // revision that the second one checks.
            if (std::string_view(dropped.StableCauseId).starts_with("claw-")) {
                _queued.clear();
                _initializing = false;
            }
        });
}

void ClawAuthority::RegisterSave(Persistence::Sections::SaveSectionRegistry& registry) {
    registry.Register(std::make_shared<SaveSource>(*this));
}

std::optional<ClawStockRules> ClawAuthority::StockRules() const {
    if (!_rules) {
        return std::nullopt;
    }
    // Dereferencing `_rewards` relies on the constructor, which refuses rules without an adapter.
    return ClawStockRules(*_rules, *_rewards, [] { return "claw-" + Crypto::NewGuidHex(); });
}

const std::vector<Shared::ClawPose>& ClawAuthority::Pile(const ClawState& machine) const {
    const auto found = _piles.find(machine.Id);
    // A record of another length is ignored: six recorded poses do not serve a machine that now
    // has eight. The reference points into the map or into `machine`, so copy it before changing
    // either, as CommitChange does.
    return found != _piles.end() && found->second.size() == machine.Poses.size() ? found->second : machine.Poses;
}

const ClawState* ClawAuthority::Find(std::string_view id) const {
    for (const auto& machine : _state.Machines) {
        if (machine.Id == id) {
            return &machine;
        }
    }
    return nullptr;
}

std::string ClawAuthority::CapturePayload() const {
    auto snapshot = _state.Copy();
    for (auto& machine : snapshot.Machines) {
        // The running age is kept in `_timers`, so it is laid over a copy; a machine without
        // timers shows the age last stored in its state.
        if (const auto timers = _timers.find(machine.Id); timers != _timers.end()) {
            machine.AgeMilliseconds = timers->second.Age;
        }
    }
    return Mapping::RecordJson::Write(snapshot);
}

bool ClawAuthority::IsOperating(std::string_view playerId) const {
    // A free machine has an empty owner, so an empty player id would otherwise match it.
    if (playerId.empty()) {
        return false;
    }
    for (const auto& machine : _state.Machines) {
        if (machine.Owner == playerId) {
            return true;
        }
    }
    return false;
}

bool ClawAuthority::HasAttempt(std::string_view playerId, std::string_view attemptId) const {
    if (playerId.empty() || attemptId.empty()) {
        return false;
    }
    for (const auto& machine : _state.Machines) {
        if (machine.AttemptActor == playerId && machine.AttemptId == attemptId) {
            return true;
        }
    }
    return false;
}

bool ClawAuthority::HasRewardStock() const {
    for (const auto& machine : _state.Machines) {
        if (machine.RewardsEnabled && !machine.Stock.empty() && _world.Available(machine.Id)) {
            return true;
        }
    }
    return false;
}

ClawOperatorChecks ClawAuthority::ChecksFor(std::string_view sender, const ClawState& machine) const {
    ClawOperatorChecks checks;
    checks.Available = _world.Available(machine.Id);
    checks.CanOperate = _world.CanOperate(sender, machine.Id);
    for (const auto& other : _state.Machines) {
        // The asked-for machine is left out, so a player who already holds it is not counted as
        // operating another.
        checks.OperatesOtherMachine = checks.OperatesOtherMachine || (other.Id != machine.Id && other.Owner == sender);
    }
    // For machines without rewards, or with unlimited grants, the claim fields keep their defaults
    // and the adapter is not asked.
    if (_rewards && machine.RewardsEnabled && !machine.DevelopmentUnlimited) {
        checks.CanClaim = _rewards->CanClaim(sender);
        checks.OpportunityToken = checks.CanClaim ? _rewards->OpportunityToken(sender) : std::string();
    }
    return checks;
}

AuthorityCommandPlan ClawAuthority::Plan(const AuthorityCommandContext& context, std::string_view payload) {
    std::optional<ClawRequest> request;
    // An optional still empty after a successful read is refused further down, with the session
    // text instead of the generic one.
    if (!Mapping::RecordJson::TryRead(payload, request)) {
        return Conflict(ClawText::Generic);
    }
    const auto& sender = context.TrustedSenderPlayerId();
    // Where the prizes lie touches nobody's progress: the reporting rule alone decides a pose report, so a device
    // whose player has no live personal session (a host's, say) still lays its free machines' prizes.
    const bool needsSession = request && request->Action != ClawAction::Poses;
    if (!request || (needsSession && PersonalSessionMatches && !PersonalSessionMatches(sender, request->SessionId))) {
        return Conflict(ClawText::Session);
    }
    // Only a request with none of the three personal fields takes the unguarded path. Setting one
    // of them, say a sequence of 7 without a request id, leads to the full check below and is
    // refused there.
    if (request->PersonalOperationSequence == 0 && request->ExpectedPersonalRevision == 0 &&
        !request->PersonalRequestId) {
        return RequestPlan(sender, *request, false);
    }
    // A guarded request must be at the descent, which is where an attempt starts. The revision has
    // to fit a signed 64-bit integer, and the request id needs 1 to 128 characters that are not
    // all spaces. A Frame that carries a recovery store key is refused.
    const bool routable = _rewards &&
                          (request->Action == ClawAction::ResolveStart ||
                           (request->Action == ClawAction::Frame && !request->RecoveryStoreKey)) &&
                          request->Phase == ClawPhase::Descending && request->PersonalOperationSequence != 0 &&
                          request->ExpectedPersonalRevision < (std::uint64_t{1} << 63) &&
                          request->PersonalRequestId && !request->PersonalRequestId->empty() &&
                          request->PersonalRequestId->size() <= 128 &&
                          request->PersonalRequestId->find_first_not_of(' ') != std::string::npos;
    if (!routable) {
        return Conflict(ClawText::Generic);
    }
    // The callbacks own copies of the player and the request, so they do not depend on the
    // lifetime of `context` or of the local request.
    const std::string player = sender;
    if (request->Action == ClawAction::ResolveStart) {
        const auto storeKey = request->RecoveryStoreKey.value_or("");
        // The adapter gets the request in the shape a guarded start has: a Frame without a store
        // key. The key travels separately, and a missing one becomes empty text for the adapter to
        // judge.
        auto journalled = *request;
        journalled.RecoveryStoreKey.reset();
        journalled.Action = ClawAction::Frame;
        return _rewards->PlanResolveStart(sender, journalled, storeKey, [this, player] { return CancelUnstarted(player); });
    }
    const ClawRequest guarded = *request;
    return _rewards->PlanGuardedBegin(sender, guarded, [this, player, guarded] {
        return RequestPlan(player, guarded, true);
    });
}

AuthorityCommandPlan ClawAuthority::RequestPlan(std::string_view sender, const ClawRequest& request, bool guarded) {
    if (request.Action == ClawAction::DevelopmentUnlimited || request.Action == ClawAction::DevelopmentRestock) {
        return Conflict(ClawText::Development);
    }
    const auto* found = Find(request.Machine);
    if (!found) {
        return Conflict(guarded ? ClawWire::PendingStartReason : ClawText::Generic);
    }
    // Any queued system plan holds requests back, whichever machine it is for: a request accepted
    // now could raise the revision under the waiting plan and make it stale.
    if (_server.Commands().QueuedSystemPlanCount() > 0 || found->Revision == Exhausted) {
        return Conflict(ClawText::Generic);
    }
    // `old` stays as stored, because its revision and poses are the baseline for CommitChange; the
    // rules see `aged`, which has the running age.
    const ClawState old = *found;
    auto aged = old.Copy();
    if (const auto timers = _timers.find(old.Id); timers != _timers.end()) {
        aged.AgeMilliseconds = timers->second.Age;
    }
    ClawMachineChange change;
    switch (request.Action) {
        case ClawAction::Enter:
            change = ClawMachineRules::Enter(aged, sender, request, ChecksFor(sender, old));
            break;
        case ClawAction::Leave:
            change = ClawMachineRules::Leave(aged, sender, request);
            break;
        case ClawAction::Poses:
            change = ClawMachineRules::Poses(aged, sender, _world.Simulator(), request);
            break;
        case ClawAction::Frame:
            // An attempt id is drawn for each frame, before the rules have decided whether this
            // one begins an attempt.
            change = ClawMachineRules::Frame(aged, sender, request, ChecksFor(sender, old), guarded,
                                             "claw-attempt-" + Crypto::NewGuidHex(), Pile(old));
            break;
        case ClawAction::Complete: {
            const auto contents = _contents.find(old.Id);
            change = ClawMachineRules::Complete(aged, sender, request,
                                                contents == _contents.end() ? std::vector<Shared::ClawSavedPrize>{}
                                                                            : contents->second);
            break;
        }
        case ClawAction::Retry:
            return Conflict(ClawText::Finished);
        default:
            return Conflict(ClawText::Generic);
    }
    if (!change.Accepted()) {
        return Conflict(*change.Refusal);
    }
    // Planned before anything is committed; a refusal by the adapter is returned as it is, and the
    // machine keeps its state.
    auto reward = RewardPlan(sender, change, old);
    if (!reward.Accepted()) {
        return reward;
    }
    // Unset means the contents stay as they are. Winning the last prize gives a list that is set
    // but empty, and that one does replace the stored contents.
    std::optional<std::vector<Shared::ClawSavedPrize>> contents;
    if (change.WonPrize) {
        // Works on a copy, so a plan that is refused or goes stale leaves the prize in the
        // machine. With a, b and c inside and b won, the commit stores a and c.
        contents = _contents[old.Id];
        std::erase_if(*contents, [&](const auto& prize) { return prize.Id == change.WonPrize->Id; });
        // Asked while planning, before the commit of this reward has run; a negative answer is
        // stored as 0.
        change.Next.ResultCashCents = std::max(0, _rewards->DuplicateCash(sender, change.WonPrize->OutfitId));
    }
    // Recovery moves prizes to where every device then puts them; the host's own device reports free machines.
    const bool hostPoses = request.Action == ClawAction::Leave || request.Action == ClawAction::Complete ||
                           (request.Action == ClawAction::Poses && old.Owner.empty());
    return CommitChange(old, std::move(change.Next), change.Heartbeat, reward, std::move(contents), hostPoses);
}

// Undoes the tenure behind a start that opened no attempt. Owning no machine is a success with
// nothing to do, while an open attempt or a machine past aiming means the start may have gone
// through, so the answer stays pending.
AuthorityCommandPlan ClawAuthority::CancelUnstarted(std::string_view sender) {
    if (_server.Commands().QueuedSystemPlanCount() > 0) {
        return Conflict(ClawWire::PendingStartReason);
    }
    const ClawState* owned = nullptr;
    for (const auto& machine : _state.Machines) {
        // Checked on each machine, so an attempt found later in the list still refuses after an
        // owned machine was seen.
        if (machine.AttemptActor == sender) {
            return Conflict(ClawWire::PendingStartReason);
        }
        owned = machine.Owner == sender ? &machine : owned;
    }
    if (!owned) {
        return AuthorityCommandPlan::AcceptNoChange();
    }
    if (owned->Phase != ClawPhase::Aiming) {
        return Conflict(ClawWire::PendingStartReason);
    }
    // Takes the ordinary leave path with the current lease, so the machine rules and the revision
    // check apply as for a leave sent by the player.
    ClawRequest leave;
    leave.Machine = owned->Id;
    leave.Action = ClawAction::Leave;
    leave.Lease = owned->Lease;
    return RequestPlan(sender, leave, false);
}

AuthorityCommandPlan ClawAuthority::AbandonPlan(const ClawMachineChange& change, const ClawState& old) {
    if (change.Reward != ClawRewardStep::AbortAttempt || !_rewards) {
        return AuthorityCommandPlan::AcceptNoChange();
    }
    // If the player's session has since been replaced, the reward side is left alone while the
    // machine change still goes ahead. The test is skipped when the machine has no session id or
    // no checker is set.
    if (!old.SessionId.empty() && PersonalSessionMatches && !PersonalSessionMatches(old.AttemptActor, old.SessionId)) {
        return AuthorityCommandPlan::AcceptNoChange();
    }
    // An abort gives the chance back; a grab whose lift caught nothing has already missed, and leaving then
    // must not undo the miss.
    if (ClawMachineRules::CaughtNothing(old)) {
        // A refused miss falls through to the abort below.
        auto miss = _rewards->PlanMiss(change.AttemptActor, change.AttemptId, old.DevelopmentUnlimited);
        if (miss.Accepted()) {
            return miss;
        }
    }
    return _rewards->PlanAbortAttempt(change.AttemptActor, change.AttemptId);
}

AuthorityCommandPlan ClawAuthority::RewardPlan(std::string_view sender, const ClawMachineChange& change,
                                               const ClawState& old) {
    switch (change.Reward) {
        case ClawRewardStep::BeginAttempt:
            // The token is the one the machine held before this change, not a newly requested one.
            return _rewards->PlanBeginAttempt(sender, change.AttemptId, old.OpportunityToken);
        case ClawRewardStep::AbortAttempt:
            // Uses the actor recorded with the attempt instead of `sender`, since the one who ends
            // a tenure need not be its player.
            return AbandonPlan(change, old);
        case ClawRewardStep::Miss:
            return _rewards ? _rewards->PlanMiss(sender, change.AttemptId, old.DevelopmentUnlimited)
                            : AuthorityCommandPlan::AcceptNoChange();
        case ClawRewardStep::Reward:
            return _rewards->PlanReward(sender, change.AttemptId, change.WonPrize->ReceiptId, change.WonPrize->OutfitId,
                                        old.DevelopmentUnlimited);
        case ClawRewardStep::None:
            break;
    }
    return AuthorityCommandPlan::AcceptNoChange();
}

AuthorityCommandPlan ClawAuthority::CommitChange(const ClawState& old, ClawState next, bool heartbeat,
                                                 const AuthorityCommandPlan& reward,
                                                 std::optional<std::vector<Shared::ClawSavedPrize>> contents,
                                                 bool hostPoses) {
    // Of two plans made at revision 5, the first commit moves the machine to 6 and the second then
    // fails the comparison with 5.
    ++next.Revision;
    auto published = next.Copy();
    published.Poses.clear();
    for (std::size_t i = 0; i < next.Poses.size(); ++i) {
        // If one prize of six moved, the event carries one pose; slots beyond the old count are
        // always sent.
        if (i >= old.Poses.size() || !next.Poses[i].SameValues(old.Poses[i])) {
            published.Poses.push_back(next.Poses[i]);
        }
    }
    auto events = reward.Events();
    events.push_back(Event(ClawSnapshot{{published}}));
    // The reward's events count towards the limit too, and the test comes before any commit, so an
    // oversized change grants nothing.
    if (!Commands::FitsCommitLimit(events)) {
        return Conflict(ClawText::Generic);
    }
    // `old` and `reward` are references that may be gone by the time the commit runs, so the
    // closure takes copies of what it needs.
    const auto rewardCommit = reward.Commit();
    const auto id = old.Id;
    const auto revision = old.Revision;
    return AuthorityCommandPlan::Accept(
        [this, id, revision, next = std::move(next), heartbeat, rewardCommit, contents = std::move(contents),
         hostPoses] {
            // Looked up again by id, because a pointer kept from planning would dangle if the
            // machine list had been replaced.
            ClawState* current = nullptr;
            for (auto& machine : _state.Machines) {
                current = machine.Id == id ? &machine : current;
            }
            if (!current || current->Revision != revision) {
                throw Commands::AuthorityStalePlanError("Stale claw plan.");
            }
            // Runs after the stale check, so a stale plan grants no reward, and before the writes
            // below, so an exception here leaves machine, contents and pile as they were.
            if (rewardCommit) {
                rewardCommit();
            }
            if (contents) {
                _contents[id] = *contents;
            }
            // Must be read before `*current` is overwritten, because Pile falls back on the
            // current poses when there is no matching record.
            auto pile = Pile(*current);
            // Takes over only the slots this change moves; the others keep the host's record even
            // where the room was shown something else. Pile returns as many poses as `current`
            // has, so the bound on `pile` covers both. Slots added beyond that are not recorded,
            // and the differing length then makes Pile use the state's poses.
            for (std::size_t i = 0; hostPoses && i < next.Poses.size() && i < pile.size(); ++i) {
                if (!next.Poses[i].SameValues(current->Poses[i])) {
                    pile[i] = next.Poses[i];
                }
            }
            // Stored even when `hostPoses` is false: on an operator's first change this fixes the
            // poses from before it, so later operator poses in the state do not become the host's
            // record.
            _piles[id] = std::move(pile);
            *current = next;
            auto& timers = _timers[id];
            timers.Age = next.AgeMilliseconds;
            // Other accepted changes leave the lease age running, so they do not prolong the
            // operator's hold.
            if (heartbeat) {
                timers.LeaseAge = 0;
            }
        },
        std::move(events));
}

}  // namespace Quorvane::Pellowick::Features::Lottery::Server
