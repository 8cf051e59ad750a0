/*
 * Holds one device's copy of the store's personal progress and moves it forward by whole snapshots
 * or by deltas. A snapshot is parsed and checked in Stage, then swapped in when its stage is
 * committed; a delta is checked, built on a copy of the held state and swapped in by Apply, which
 * returns an undo. Both ways end in Install, which replaces state, facts and readiness together
 * and raises the change event. Deltas are refused until a snapshot has been committed, and each
 * must carry the next revision. Facts wait in a bounded queue until a caller takes them out.
 */
#include "features/personal/client/personal_progress_replica.hpp"

#include <set>

#include "core/crypto/hashing.hpp"
#include "core/foundation/errors.hpp"
#include "core/protocol/mapping/record_json.hpp"
#include "core/protocol/network_identity_rules.hpp"
#include "features/personal/shared/codec.hpp"
#include "features/personal/shared/lineage.hpp"

namespace Quorvane::Pellowick::Features::Personal::Client {

namespace {

using Foundation::InvalidOperationError;
using Multiplayer::Core::NetworkIdentityRules;
using Shared::PersonalProgressWire;
namespace RecordJson = Networking::Protocol::Mapping::RecordJson;

// Checks one fact from a delta before any of it is applied. An absent optional text passes, an
// empty Kind does not, and amounts must not be negative.
bool ValidFact(const Shared::PersonalProgressFact& f) {
    const auto within = [](const std::optional<std::string>& text, std::size_t limit) {
        return !text || text->size() <= limit;
    };
    bool valid = NetworkIdentityRules::IsValidStableId(f.ActorPlayerId) && f.Kind.size() <= 32 && !f.Kind.empty() &&
                 within(f.Id, 128) && within(f.OutfitId, 128) && within(f.Source, 32) && f.Amount >= 0 &&
                 f.Experience >= 0 && f.DuplicateExperience >= 0 && f.DuplicateCashCents >= 0 &&
                 f.ProfileRevision <= Shared::MaximumProfileRevision;
    if (f.Checkpoint) {
        const auto& c = *f.Checkpoint;
        // The outfit and headwear counts share one limit: 100 outfits with 28 headwear pass, 100
        // with 29 do not.
        valid = valid && c.Watched >= 0 && c.Balance >= 0 && c.OwnedCareers >= 0 && c.OwnedCareers <= 32 &&
                c.MaxedCareers >= 0 && c.MaxedCareers <= 32 && c.OwnedOutfits >= 0 && c.OwnedHeadwear >= 0 &&
                c.OwnedOutfits + c.OwnedHeadwear <= 128;
    }
    return valid;
}

// Tests whether a member is present, not what it holds, so a HasManualCheckout of false still
// counts. ApplyPatch uses this to refuse a patch that carries both a full profile and partial
// changes.
bool HasPartialMembers(const Shared::PersonalProgressPatch& p) {
    return p.Wardrobe || p.Coupons || p.Careers || p.Ledger || p.BoostDate || p.BoostsToday || p.HasManualCheckout ||
           p.TrialHintShown || p.Statistics || p.OperationSequence || p.Receipt || p.Notice;
}

}  // namespace

// A checked snapshot waiting to be installed. It keeps what the replica held before Commit so that
// Rollback can bring it back, and it refers to the replica without owning it.
class PersonalProgressReplica::StageState final : public Replication::IClientSnapshotStage {
public:
    StageState(PersonalProgressReplica& owner, Shared::PersonalProgressState staged)
        : _owner(owner), _staged(std::move(staged)) {}
    void Commit() override {
        // A second Commit would overwrite _previous with the staged state, and Rollback could then
        // no longer reach the state from before.
        if (_committed) {
            throw InvalidOperationError("Snapshot already committed.");
        }
        _previous = _owner._state;
        _previousFacts = _owner._facts;
        _previousReady = _owner._ready;
        _committed = true;
        try {
            // The empty queue drops facts still waiting from before the snapshot.
            _owner.Install(_staged, {}, true);
        } catch (...) {
            // The fields are put back directly rather than through Install, which would raise the
            // change event again while an exception is already being handled.
            _owner._state = _previous;
            _owner._facts = _previousFacts;
            _owner._ready = _previousReady;
            _committed = false;
            throw;
        }
    }
    void Rollback() override {
        if (!_committed) {
            return;
        }
        // Cleared before Install, so a repeated Rollback does nothing.
        _committed = false;
        _owner.Install(_previous, _previousFacts, _previousReady);
    }
    void Dispose() override {}

private:
    PersonalProgressReplica& _owner;
    Shared::PersonalProgressState _staged;
    Shared::PersonalProgressState _previous;
    std::deque<Shared::PersonalProgressFact> _previousFacts;
    bool _previousReady = false;
    bool _committed = false;
};

// shared_from_this throws unless a shared pointer already owns the replica, so this cannot be
// called from a constructor or on a stack object.
void PersonalProgressReplica::Register(Replication::ClientReplicaRegistry& registry) {
    registry.RegisterEventApplier(shared_from_this());
    registry.RegisterSnapshotConsumer(shared_from_this());
}

std::optional<Shared::PersonalProgressProfile> PersonalProgressReplica::Profile(const std::string& playerId) const {
    const auto* profile = FindProfile(playerId);
    return profile ? std::optional(*profile) : std::nullopt;
}

// Empty for an unknown player, for a profile without a wardrobe and for a wardrobe without a look;
// callers cannot tell these apart.
std::optional<std::string> PersonalProgressReplica::Outfit(const std::string& playerId) const {
    const auto* profile = _state.Find(playerId);
    if (!profile || !profile->Wardrobe || !profile->Wardrobe->Look) {
        return std::nullopt;
    }
    return profile->Wardrobe->Look->OutfitId;
}

// An unknown player reads as 0, the same as a known one without experience; ProfileRevision tells
// the two apart.
std::int32_t PersonalProgressReplica::Experience(const std::string& playerId, const std::string& outfitId) const {
    const auto* profile = _state.Find(playerId);
    return profile ? profile->Experience(outfitId) : 0;
}

std::optional<std::uint64_t> PersonalProgressReplica::ProfileRevision(const std::string& playerId) const {
    const auto* profile = _state.Find(playerId);
    return profile ? std::optional(profile->Revision) : std::nullopt;
}

// Takes the oldest fact out of the queue. This does not raise the change event, and fact is left
// untouched when the queue is empty.
bool PersonalProgressReplica::TryDequeueFact(Shared::PersonalProgressFact& fact) {
    if (_facts.empty()) {
        return false;
    }
    fact = std::move(_facts.front());
    _facts.pop_front();
    return true;
}

// The three fields are set before the event is raised, so a handler that reads the replica sees
// the new state whole. Callers that install new content restore the old fields if this throws.
void PersonalProgressReplica::Install(Shared::PersonalProgressState state, std::deque<Shared::PersonalProgressFact> facts,
                                      bool ready) {
    _state = std::move(state);
    _facts = std::move(facts);
    _ready = ready;
    _changed.Raise();
}

// Checks the sizes and keys of a whole state first, then each profile in detail. Apply runs it on
// the state a delta would leave, Stage on the state a snapshot brings.
void PersonalProgressReplica::ValidateState(const Shared::PersonalProgressState& state) {
    std::set<std::string> players;
    bool valid = Crypto::IsSha256Hex(state.StoreKey) && state.Profiles.size() <= PersonalProgressWire::MaximumProfiles &&
                 state.Pending.size() <= PersonalProgressWire::MaximumPendingAwards &&
                 state.LaborReceipts.size() <= PersonalProgressWire::MaximumStoreReceipts && state.ReceiptDay >= 0;
    for (const auto& profile : state.Profiles) {
        // insert reports false for a player already seen, so two profiles for one player make the
        // state invalid.
        valid = valid && players.insert(profile.PlayerId).second;
    }
    for (const auto& award : state.Pending) {
        valid = valid && Crypto::IsSha256Hex(award.Key) && NetworkIdentityRules::IsValidStableId(award.Labor.ActorPlayerId);
    }
    for (const auto& receipt : state.LaborReceipts) {
        valid = valid && Crypto::IsSha256Hex(receipt);
    }
    if (!valid) {
        throw Foundation::ArgumentError("Invalid personal progress snapshot.", "state");
    }
    try {
        for (const auto& profile : state.Profiles) {
            PersonalProgressWire::Validate(profile);
        }
    } catch (const Foundation::ArgumentError&) {
        // The detailed profile error is replaced, so callers get the same message whichever check
        // failed.
        throw Foundation::ArgumentError("Invalid personal progress snapshot.", "state");
    }
}

// Builds the next profile from the held one without changing it. A patch is either a full profile,
// which replaces the held one, or a set of changes to it; previous is null when the player is not
// held yet.
Shared::PersonalProgressProfile PersonalProgressReplica::ApplyPatch(const Shared::PersonalProgressProfile* previous,
                                                                    const Shared::PersonalProgressPatch& patch,
                                                                    const std::string& storeKey) {
    if (patch.FullData) {
        auto full = Shared::PersonalProgressCodec::Decode(*patch.FullData);
        // The patch states player and revision outside the encoded profile as well, and both must
        // agree with what was decoded.
        if (full.PlayerId != patch.PlayerId || full.Revision != patch.Revision || HasPartialMembers(patch)) {
            throw InvalidOperationError("Ambiguous full personal profile.");
        }
        if (patch.SessionImport &&
            (full.RecoveryPolicy != 1 || !full.SessionId || full.SessionId != patch.SessionId)) {
            throw InvalidOperationError("Invalid personal session import.");
        }
        // A full profile is taken as it is for a new player or a session import. Otherwise it must
        // descend from the held one, so a diverged history cannot replace it.
        if (!previous || patch.SessionImport || Shared::PersonalProgressLineage::DescendsFrom(full, *previous)) {
            return full;
        }
        throw InvalidOperationError("Conflicting imported personal revision.");
    }
    // Partial changes need a base, so a player's first patch has to carry FullData.
    if (!previous) {
        throw InvalidOperationError("Non-contiguous personal profile revision.");
    }
    // Under recovery policy 1 a patch belongs to one session. A patch from another session is
    // refused even when its revision number would fit.
    if (previous->RecoveryPolicy == 1 && previous->SessionId != patch.SessionId) {
        throw InvalidOperationError("Stale personal session patch.");
    }
    // With revision 5 held, only 6 is accepted; 5 again or 7 would mean a repeated or a lost
    // patch. The limit is tested first, so the held revision cannot step past the maximum.
    if (previous->Revision >= Shared::MaximumProfileRevision || patch.Revision != previous->Revision + 1) {
        throw InvalidOperationError("Non-contiguous personal profile revision.");
    }
    auto next = *previous;
    if (patch.Wardrobe) {
        next.Wardrobe = patch.Wardrobe;
    }
    if (patch.Coupons) {
        next.Coupons = patch.Coupons;
    }
    if (patch.Careers) {
        next.Careers = *patch.Careers;
    }
    if (patch.Ledger) {
        // Ledgers are matched by store key. The same or a later day replaces the held ledger, an
        // earlier day is refused, and an unknown key adds a ledger.
        auto found = std::find_if(next.Stores.begin(), next.Stores.end(),
                                  [&](const auto& ledger) { return ledger.Key == patch.Ledger->Key; });
        if (found != next.Stores.end() && found->Day > patch.Ledger->Day) {
            throw InvalidOperationError("Labor ledger day moved backwards.");
        }
        if (found != next.Stores.end()) {
            *found = *patch.Ledger;
        } else {
            next.Stores.push_back(*patch.Ledger);
        }
    }
    if (patch.BoostDate) {
        next.BoostDate = *patch.BoostDate;
    }
    if (patch.BoostsToday) {
        next.BoostsToday = *patch.BoostsToday;
    }
    if (patch.HasManualCheckout) {
        next.HasManualCheckout = *patch.HasManualCheckout;
    }
    if (patch.TrialHintShown) {
        next.TrialHintShown = *patch.TrialHintShown;
    }
    if (patch.Statistics) {
        next.Statistics = *patch.Statistics;
    }
    if (patch.OperationSequence) {
        // An operation and its receipt travel together and are numbered without gaps: after
        // sequence 4 the patch must carry 5 and a receipt that also says 5.
        if (*patch.OperationSequence != previous->OperationSequence + 1 || !patch.Receipt ||
            patch.Receipt->Sequence != *patch.OperationSequence) {
            throw InvalidOperationError("Invalid personal operation sequence.");
        }
        next.OperationSequence = *patch.OperationSequence;
        next.Receipts.push_back(*patch.Receipt);
        // One receipt is added at the back at a time, so dropping one from the front is enough to
        // return to the limit.
        if (next.Receipts.size() > PersonalProgressWire::MaximumReceipts) {
            next.Receipts.erase(next.Receipts.begin());
        }
    } else if (patch.Receipt) {
        throw InvalidOperationError("Receipt without personal operation.");
    }
    if (patch.Notice) {
        next.Notice = *patch.Notice;
    }
    (void)storeKey;
    // The revision is set before the lineage is advanced, and validation comes last so that it
    // covers the finished profile.
    next.SetRevision(patch.Revision);
    Shared::PersonalProgressLineage::Advance(next, *previous);
    PersonalProgressWire::Validate(next);
    return next;
}

// Either the whole delta takes effect or nothing does: checks and patches work on local copies,
// and the members change only in Install.
Replication::UndoAction PersonalProgressReplica::Apply(std::string_view payload) {
    Shared::PersonalProgressDelta delta;
    // The revision limit is tested before 1 is added, because UINT32_MAX + 1 would wrap to 0 and a
    // delta with revision 0 would look like the next one.
    if (!RecordJson::TryReadObject(payload, delta) || !_ready || _state.Revision == UINT32_MAX ||
        delta.Revision != _state.Revision + 1 || delta.Patches.size() > PersonalProgressWire::MaximumProfiles ||
        delta.Facts.size() > 64 || delta.Removed.size() > PersonalProgressWire::MaximumProfiles) {
        throw InvalidOperationError("Invalid personal progress commit.");
    }
    std::set<std::string> patched;
    std::set<std::string> removed;
    bool valid = true;
    for (const auto& patch : delta.Patches) {
        valid = valid && NetworkIdentityRules::IsValidStableId(patch.PlayerId) && patched.insert(patch.PlayerId).second;
    }
    for (const auto& id : delta.Removed) {
        // A player may be named once among the removals and may not be patched in the same delta,
        // so the result does not depend on the order of the two lists.
        valid = valid && NetworkIdentityRules::IsValidStableId(id) && removed.insert(id).second && !patched.contains(id);
    }
    for (const auto& fact : delta.Facts) {
        valid = valid && ValidFact(fact);
    }
    if (!valid) {
        throw InvalidOperationError("Invalid personal progress commit.");
    }
    auto next = _state;
    for (const auto& id : delta.Removed) {
        if (!next.Find(id)) {
            throw InvalidOperationError("Cannot remove an unknown personal profile.");
        }
        std::erase_if(next.Profiles, [&](const auto& profile) { return profile.PlayerId == id; });
    }
    for (const auto& patch : delta.Patches) {
        // Looked up again for each patch, since push_back below may move the profiles and leave
        // older pointers dangling.
        auto* previous = next.Find(patch.PlayerId);
        auto result = ApplyPatch(previous, patch, next.StoreKey);
        if (previous) {
            *previous = std::move(result);
        } else {
            next.Profiles.push_back(std::move(result));
        }
    }
    next.Revision = delta.Revision;
    // Patches that are valid one by one can still break a limit of the whole state, such as the
    // number of profiles.
    ValidateState(next);
    auto previousState = _state;
    auto previousFacts = _facts;
    auto facts = _facts;
    for (auto& fact : delta.Facts) {
        facts.push_back(std::move(fact));
        // Trimmed after each push, so the oldest facts go first: 250 waiting facts and 10 new ones
        // leave 256, with the 4 oldest dropped.
        if (facts.size() > MaximumFacts) {
            facts.pop_front();
        }
    }
    try {
        Install(std::move(next), std::move(facts), true);
    } catch (...) {
        _state = previousState;
        _facts = previousFacts;
        throw;
    }
    // The undo carries its own copies of state and queue but a plain this, so the replica must
    // still be alive when it runs. Readiness is read at that moment, not restored.
    return [this, previousState, previousFacts] { Install(previousState, previousFacts, _ready); };
}

// Parsing and validation errors surface here, before anything is installed; the replica keeps its
// old state until Commit.
std::unique_ptr<Replication::IClientSnapshotStage> PersonalProgressReplica::Stage(std::string_view payload) {
    auto state = Shared::ReadStateJson(payload);
    ValidateState(state);
    return std::make_unique<StageState>(*this, std::move(state));
}

}  // namespace Quorvane::Pellowick::Features::Personal::Client
