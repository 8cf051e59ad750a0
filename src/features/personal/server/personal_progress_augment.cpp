// The plan augmenter: labour and operation signals become one personal progress delta per commit. Labour
// crediting is in personal_progress_labor.cpp.

#include <algorithm>

#include "core/foundation/checked_math.hpp"
#include "core/foundation/errors.hpp"
#include "core/protocol/mapping/record_json.hpp"
#include "core/server/commands/authority_command_processor.hpp"
#include "core/server/commands/authority_commit_limit.hpp"
#include "core/server/commands/authority_stale_plan_error.hpp"
#include "features/personal/server/personal_progress_authority.hpp"
#include "features/personal/server/personal_progress_transaction.hpp"
#include "features/personal/shared/codec.hpp"
#include "features/personal/shared/lineage.hpp"
#include "features/personal/shared/wardrobe_wire.hpp"

namespace Quorvane::Pellowick::Features::Personal::Server {

namespace {

using Shared::PersonalProgressWire;
namespace RecordJson = Networking::Protocol::Mapping::RecordJson;

constexpr const char* CommitTooLarge = "个人进度同步数据过大";

// The profile revision is left unset here, because Augment fills it in once the final revisions
// are known.
Shared::PersonalProgressFact ExperienceFact(const std::string& player, const char* source, std::int64_t amount) {
    Shared::PersonalProgressFact fact;
    fact.ActorPlayerId = player;
    fact.Kind = "career_experience";
    fact.Source = source;
    fact.Amount = amount;
    return fact;
}

// Takes the record by value, so clearing the revision leaves the caller's record alone. Two coupon
// records that differ only in revision 4 and 5 then compare equal.
template <class T>
std::string JsonApartFromRevision(T record) {
    record.Revision = 0;
    return RecordJson::Write(record);
}

// Used to tell whether an imported profile was altered on its way in; revision numbers alone must
// not count as an alteration.
std::string ProfileApartFromRevisions(Shared::PersonalProgressProfile profile) {
    profile.SetRevision(0);
    return Shared::ProfileJson(profile);
}

// Describes the step from the published profile to the new one. Without a previous profile, or
// when full is set, the patch holds the whole encoded profile; otherwise it holds just the parts
// that differ, and a part left unset means no change to it.
Shared::PersonalProgressPatch BuildPatch(const Shared::PersonalProgressProfile* previous,
                                         const Shared::PersonalProgressProfile& after, bool full,
                                         const std::string& storeKey) {
    Shared::PersonalProgressPatch patch;
    patch.PlayerId = after.PlayerId;
    patch.SessionId = after.SessionId;
    patch.Revision = after.Revision;
    if (!previous || full) {
        patch.FullData = Shared::PersonalProgressCodec::Encode(after);
        return patch;
    }
    if (JsonApartFromRevision(*previous->Wardrobe) != JsonApartFromRevision(*after.Wardrobe)) {
        patch.Wardrobe = after.Wardrobe;
    }
    if (JsonApartFromRevision(*previous->Coupons) != JsonApartFromRevision(*after.Coupons)) {
        patch.Coupons = after.Coupons;
    }
    if (previous->Careers != after.Careers) {
        patch.Careers = after.Careers;
    }
    // Only the ledger for this store key is compared, so changes in the profile's ledgers for
    // other stores do not appear in the patch.
    const auto* ledger = LedgerOf(after, storeKey);
    const auto* before = LedgerOf(*previous, storeKey);
    if (ledger && (!before || *before != *ledger)) {
        patch.Ledger = *ledger;
    }
    if (previous->BoostDate != after.BoostDate) {
        patch.BoostDate = after.BoostDate;
    }
    if (previous->BoostsToday != after.BoostsToday) {
        patch.BoostsToday = after.BoostsToday;
    }
    if (previous->HasManualCheckout != after.HasManualCheckout) {
        patch.HasManualCheckout = after.HasManualCheckout;
    }
    if (previous->TrialHintShown != after.TrialHintShown) {
        patch.TrialHintShown = after.TrialHintShown;
    }
    if (previous->Statistics != after.Statistics) {
        patch.Statistics = after.Statistics;
    }
    // Sends just the newest receipt, which relies on each operation appending its receipt at the
    // end.
    if (previous->OperationSequence != after.OperationSequence && !after.Receipts.empty()) {
        patch.OperationSequence = after.OperationSequence;
        patch.Receipt = after.Receipts.back();
    }
    if (previous->Notice != after.Notice) {
        patch.Notice = after.Notice;
    }
    return patch;
}

}  // namespace

// Counts and logs the refusal at once, but the returned plan throws only when committed. It does
// not carry the original commit callback, so the whole command is dropped and not just its
// personal part.
AuthorityCommandPlan PersonalProgressAuthority::RefusePlan(std::string reason) {
    ++_refusedPlans;
    if (Log) {
        Log("personal progress plan refused: " + reason);
    }
    // Refused at commit, before anything changed: a command is answered Conflict and a queued system plan is
    // dropped, where a rejection or an error here would fault the processor for a system plan.
    return AuthorityCommandPlan::AcceptPreparation(
        [reason] { throw Authority::Commands::AuthorityStalePlanError(reason); });
}

// Puts an uploaded profile into the working state: makes room, merges what a diverged stored copy
// would lose, fits the result to the rules, replaces the old entry and then credits waiting
// labour. Only tx is changed, so abandoning the plan leaves the live state as it was.
void PersonalProgressAuthority::InstallImport(Transaction& tx, const std::string& player,
                                              Shared::PersonalProgressProfile imported) {
    auto& profiles = tx.Next.Profiles;
    const auto* stored = tx.Next.Find(player);
    // Room is needed only for a new player, since a stored profile is replaced one for one.
    if (!stored && profiles.size() >= PersonalProgressWire::MaximumProfiles) {
        const auto* evict = Evictable(tx.Next);
        if (!evict) {
            throw Foundation::InvalidOperationError("No personal profile can be evicted.");
        }
        // The id is copied first because evict points into the vector that erase_if is about to
        // shift.
        const auto evicted = evict->PlayerId;
        std::erase_if(profiles, [&](const auto& p) { return p.PlayerId == evicted; });
    }
    // The upload itself is kept untouched beside the edited copy; Augment later compares the two
    // to choose the revision.
    auto installed = imported;
    if (stored && !Shared::PersonalProgressLineage::DescendsFrom(installed, *stored)) {
        // A session import over a diverged host copy: keep that copy and what the player could lose.
        tx.Next.Recoveries.push_back({player, Shared::PersonalProgressCodec::Encode(*stored)});
        // One entry is added at a time, so dropping the oldest one is enough to hold the limit.
        if (tx.Next.Recoveries.size() > Shared::PersonalProgressState::MaximumRecoveries) {
            tx.Next.Recoveries.erase(tx.Next.Recoveries.begin());
        }
        // Outfits missing from the import are appended until the wardrobe is full. Any left over
        // survive only in the recovery copy just stored.
        for (const auto& outfit : stored->Wardrobe->Owned) {
            if (!installed.Wardrobe->Owns(outfit) && installed.Wardrobe->Owned.size() < Shared::PersonalWardrobeProfile::MaximumItems) {
                installed.Wardrobe->Owned.push_back(outfit);
            }
        }
        for (const auto& gift : stored->GiftReceipts) {
            if (std::find(installed.GiftReceipts.begin(), installed.GiftReceipts.end(), gift) == installed.GiftReceipts.end() &&
                installed.GiftReceipts.size() < 256) {
                installed.GiftReceipts.push_back(gift);
            }
        }
        if (Log) {
            Log("personal progress of " + player + " replaced a diverged host copy; recovery copy kept");
        }
    }
    // The recovery entry holds the upload as it arrived, not the merged copy. An import that both
    // diverged and needed fitting therefore adds two entries.
    if (NormalizeProfile(installed)) {
        tx.Next.Recoveries.push_back({player, Shared::PersonalProgressCodec::Encode(imported)});
        if (tx.Next.Recoveries.size() > Shared::PersonalProgressState::MaximumRecoveries) {
            tx.Next.Recoveries.erase(tx.Next.Recoveries.begin());
        }
        if (Log) {
            Log("personal progress of " + player + " fitted to the current rules; recovery copy kept");
        }
    }
    // From here on stored may dangle, as it points into this vector, so the profile is looked up
    // again below.
    std::erase_if(profiles, [&](const auto& p) { return p.PlayerId == player; });
    profiles.push_back(std::move(installed));
    tx.Imported[player] = {std::move(imported), CurrentImportSession(player)};
    // Each player is listed once, because Augment builds one patch per entry.
    if (std::find(tx.Changed.begin(), tx.Changed.end(), player) == tx.Changed.end()) {
        tx.Changed.push_back(player);
    }
    tx.Full.insert(player);
    // Pending awards are credited whatever the recovery policy; their receipts keep them from counting twice.
    const auto before = tx.Next.Find(player)->Statistics.LaborExperience;
    // The loop runs over a copy, as AwardLabor receives the transaction that owns the pending
    // list.
    const auto pending = tx.Next.Pending;
    for (const auto& award : pending) {
        if (award.Labor.ActorPlayerId == player) {
            AwardLabor(tx, award.Labor, false);
        }
    }
    std::erase_if(tx.Next.Pending, [&](const auto& award) { return award.Labor.ActorPlayerId == player; });
    // All pending awards are reported as one fact: a total going from 40 to 47 gives a single fact
    // of 7. Augment leaves imported players out of its own growth facts, so this gain is not
    // reported twice.
    const auto gained = tx.Next.Find(player)->Statistics.LaborExperience - before;
    if (gained > 0) {
        tx.Facts.push_back(ExperienceFact(player, "labor", gained));
    }
}

// Applies one kind of change per signal: the first field found set decides, and the rest are
// ignored. Profiles are changed through the transaction, never in the live state.
void PersonalProgressAuthority::ApplySignal(Transaction& tx, const Shared::PersonalOperationSignal& signal) {
    const auto& player = signal.ActorPlayerId;
    if (signal.ImportedProfile) {
        InstallImport(tx, player, Shared::ReadProfileJson(*signal.ImportedProfile));
    } else if (signal.Gift) {
        // The gift gets a catalog lookup so it can tell known outfit ids from unknown ones.
        signal.Gift->Apply(tx.Writable(player), [this](const std::string& id) { return _catalog->Knows(id); });
        tx.Full.insert(player);
    } else if (signal.MarkTrialHint) {
        tx.Writable(player).TrialHintShown = true;
    } else if (signal.Receipt) {
        auto& w = tx.Writable(player);
        w.OperationSequence = signal.Receipt->Sequence;
        w.Receipts.push_back(*signal.Receipt);
        // Receipts are ordered oldest first, so trimming from the front keeps the latest, which
        // BuildPatch sends.
        if (w.Receipts.size() > PersonalProgressWire::MaximumReceipts) {
            w.Receipts.erase(w.Receipts.begin());
        }
    } else if (signal.Training) {
        const auto& request = *signal.Training;
        auto& w = tx.Writable(player);
        // The gain and the experience held before are read ahead of any change to the profile, so
        // they reflect its state before this training.
        const auto gain = TrainingExperience(&w, request.OutfitId);
        const auto before = w.Experience(request.OutfitId);
        w.Coupons->Balance -= 1;
        w.Statistics.TrainingCoupons = Foundation::CheckedAdd(w.Statistics.TrainingCoupons, 1);
        w.Statistics.TrainingExperience = Foundation::CheckedAdd(w.Statistics.TrainingExperience, gain);
        auto career = std::find_if(w.Careers.begin(), w.Careers.end(),
                                   [&](const auto& c) { return c.OutfitId == request.OutfitId; });
        // An outfit without a career entry gets one here; otherwise the total is overwritten. With
        // 100 before and a gain of 20, both branches store 120.
        if (career == w.Careers.end()) {
            w.Careers.push_back({request.OutfitId, before + gain});
        } else {
            career->Experience = before + gain;
        }
        const auto today = Today();
        // The count restarts only when the day moves forward. With a boost date of 5, a count of 2
        // and today 6, it drops to 0 and ends at 1; on day 5 it would become 3.
        if (w.BoostDate < today) {
            w.BoostDate = today;
            w.BoostsToday = 0;
        }
        w.BoostsToday += 1;
        w.OperationSequence = request.OperationSequence;
        // The fingerprint is stored with the id and sequence, so the receipt identifies the
        // content of the request as well.
        w.Receipts.push_back({request.OperationSequence, request.RequestId, Fingerprint(request)});
        if (w.Receipts.size() > PersonalProgressWire::MaximumReceipts) {
            w.Receipts.erase(w.Receipts.begin());
        }
        w.Notice.clear();
        Shared::PersonalProgressFact fact;
        fact.ActorPlayerId = player;
        fact.Kind = "career_training";
        fact.Id = request.RequestId;
        fact.OutfitId = request.OutfitId;
        fact.Amount = 1;
        fact.Experience = gain;
        fact.BeforeExperience = before;
        fact.AfterExperience = before + gain;
        tx.Facts.push_back(std::move(fact));
    }
}

// Rejected plans and plans without one of these four event types pass through Augment unchanged.
bool PersonalProgressAuthority::Concerns(const AuthorityCommandPlan& plan) {
    return plan.Accepted() && std::any_of(plan.Events().begin(), plan.Events().end(), [](const auto& e) {
               return e.TypeId == PersonalProgressWire::LaborSignal || e.TypeId == PersonalProgressWire::OperationSignal ||
                      e.TypeId == Shared::WardrobeWire::Event || e.TypeId == RewardedAdEvent;
           });
}

// Rewrites a plan in three stages. It consumes the labour and operation signals into a transaction
// while keeping the other events, then settles revisions and builds the delta, and last wraps the
// original commit so that both take effect together. Nothing in the live state's profiles is
// altered before that commit runs.
AuthorityCommandPlan PersonalProgressAuthority::Augment(const AuthorityCommandPlan& plan) {
    if (!Concerns(plan)) {
        return plan;
    }
    Transaction tx;
    // The working copy of the state only for a plan that may write it.
    bool quiet = false;
    try {
        // Deciding this already reads the projection payloads, so a malformed one is refused here,
        // before the state is copied.
        quiet = ProjectsNoProfile(plan) && !PendingExpires();
    } catch (const Foundation::ArgumentError& error) {
        return RefusePlan(std::string("unreadable projection: ") + error.what());
    }
    if (!quiet) {
        tx.Next = _state;
        ExpirePending(tx);
    }
    std::vector<Networking::Protocol::DomainEventRecord> kept;
    bool projections = false;
    // Signals are internal and are not passed on to the outgoing events. Everything else is kept
    // in its original order.
    for (const auto& event : plan.Events()) {
        const std::string_view payload = event.Payload ? std::string_view(*event.Payload) : std::string_view();
        if (event.TypeId == PersonalProgressWire::LaborSignal) {
            Labor::CareerLaborRecord record;
            if (!Shared::TryReadLabor(payload, record)) {
                // A malformed signal is thrown as an error, unlike a malformed projection below,
                // which becomes a refused plan.
                throw Foundation::ArgumentError("Invalid career labor record.", "plan");
            }
            // AwardLabor stands on the left of the or, so it runs for each record. With the
            // operands swapped, every record after the first change would be skipped.
            tx.StateChanged = AwardLabor(tx, record, true) || tx.StateChanged;
        } else if (event.TypeId == PersonalProgressWire::OperationSignal) {
            Shared::PersonalOperationSignal signal;
            if (!RecordJson::TryReadObject(payload, signal)) {
                throw Foundation::ArgumentError("Invalid personal operation signal.", "plan");
            }
            ApplySignal(tx, signal);
            tx.StateChanged = true;
        } else {
            try {
                if (event.TypeId == Shared::WardrobeWire::Event) {
                    if (!quiet) {
                        AbsorbWardrobe(tx, payload);
                    }
                    projections = true;
                } else if (event.TypeId == RewardedAdEvent) {
                    AbsorbCoupons(tx, payload);
                    projections = true;
                }
            } catch (const Foundation::ArgumentError& error) {
                return RefusePlan(std::string("unreadable projection: ") + error.what());
            }
            kept.push_back(event);
        }
    }
    // No profile or other personal state changed, so no delta is published and the revision stays
    // as it is.
    if (tx.Changed.empty() && !tx.StateChanged) {
        if (projections) {
            try {
                // The kept wardrobe events are rewritten against the live state, since the
                // transaction has nothing newer.
                RewriteWardrobe(kept, _state);
            } catch (const Foundation::ArgumentError& error) {
                return RefusePlan(std::string("invalid wardrobe projection: ") + error.what());
            }
            if (!Authority::Commands::FitsCommitLimit(kept)) {
                return RefusePlan(CommitTooLarge);
            }
            const auto startRevision = _state.Revision;
            auto commit = plan.Commit();
            return AuthorityCommandPlan::Accept(
                [this, startRevision, commit] {
                    // The events were rewritten from the state at this revision, so they no longer
                    // hold if another personal commit came in between. The check precedes the
                    // original commit, so a stale plan changes nothing.
                    if (_state.Revision != startRevision) {
                        throw Authority::Commands::AuthorityStalePlanError("Stale personal projection transaction.");
                    }
                    if (commit) {
                        commit();
                    }
                    Synchronize();
                },
                std::move(kept));
        }
        // With every event consumed there is nothing to publish, but the original commit still has
        // to run.
        if (kept.empty()) {
            return AuthorityCommandPlan::AcceptPreparation(plan.Commit() ? plan.Commit() : AuthorityCommandPlan::NoMutation(), "");
        }
        return AuthorityCommandPlan::Accept(plan.Commit(), std::move(kept));
    }
    Shared::PersonalProgressDelta delta;
    std::vector<Shared::PersonalProgressFact> growth;
    for (const auto& player : tx.Changed) {
        auto& after = *tx.Next.Find(player);
        // Compared with the live state, not the working copy; it is null for a player who has no
        // profile there yet.
        const auto* previous = _state.Find(player);
        const auto imported = tx.Imported.find(player);
        if (imported != tx.Imported.end()) {
            const auto& source = imported->second.first;
            // An upload taken over unchanged keeps its revision and so still matches the sender's
            // copy. One changed by merging, fitting or awards moves one step on: revision 7 stays
            // 7 in the first case and becomes 8 in the second.
            if (ProfileApartFromRevisions(after) != ProfileApartFromRevisions(source)) {
                Shared::PersonalProgressLineage::Advance(after, source);
                after.SetRevision(source.Revision + 1);
            } else {
                after.SetRevision(source.Revision);
            }
        } else {
            // Counts on from the live revision, so 12 becomes 13 however many signals touched the
            // profile. A new profile counts from its own revision and has no earlier version to
            // advance its lineage from.
            const auto base = previous ? previous->Revision : after.Revision;
            if (previous) {
                Shared::PersonalProgressLineage::Advance(after, *previous);
            }
            after.SetRevision(base + 1);
        }
        // Runs after the lineage and revision are set, so the profile is checked in the form that
        // will be stored.
        ValidateProfile(after);
        // Growth is taken from the difference in totals, so labour gains of 4, 5 and 6 in one plan
        // give one fact of 15.
        if (imported == tx.Imported.end() && previous) {
            const auto labor = after.Statistics.LaborExperience - previous->Statistics.LaborExperience;
            const auto duplicate = after.Statistics.DuplicateExperience - previous->Statistics.DuplicateExperience;
            if (labor > 0) {
                growth.push_back(ExperienceFact(player, "labor", labor));
            }
            if (duplicate > 0) {
                growth.push_back(ExperienceFact(player, "duplicate", duplicate));
            }
        }
        auto patch = BuildPatch(previous, after, tx.Full.contains(player) || imported != tx.Imported.end(), _storeKey);
        patch.SessionImport = imported != tx.Imported.end() && after.RecoveryPolicy == 1;
        delta.Patches.push_back(std::move(patch));
    }
    tx.Facts.insert(tx.Facts.end(), growth.begin(), growth.end());
    // Facts wait until this point because the loop above has only now fixed the profile revisions.
    for (auto& fact : tx.Facts) {
        if (const auto* profile = tx.Next.Find(fact.ActorPlayerId)) {
            fact.ProfileRevision = profile->Revision;
        }
    }
    // Adding one to the largest 32-bit value would wrap to 0, and the equality checks on the
    // revision could then no longer be relied on.
    if (_state.Revision == UINT32_MAX) {
        throw Foundation::OverflowError();
    }
    tx.Next.Revision = _state.Revision + 1;
    // Finds profiles that were in the live state but are missing from the next one, such as one
    // evicted to make room for an import.
    for (const auto& profile : _state.Profiles) {
        if (!tx.Next.Find(profile.PlayerId)) {
            delta.Removed.push_back(profile.PlayerId);
        }
    }
    delta.Revision = tx.Next.Revision;
    delta.Facts = std::move(tx.Facts);
    if (projections) {
        try {
            // Uses the next state, whose revisions are final by now, so the wardrobe events agree
            // with the delta added after them.
            RewriteWardrobe(kept, tx.Next);
        } catch (const Foundation::ArgumentError& error) {
            return RefusePlan(std::string("invalid wardrobe projection: ") + error.what());
        }
    }
    kept.push_back({.TypeId = PersonalProgressWire::Event, .SchemaVersion = PersonalProgressWire::Schema,
                    .Payload = RecordJson::Write(delta)});
    // The encoded commit (every event with its framing) is what must fit, not the payloads alone.
    if (!Authority::Commands::FitsCommitLimit(kept)) {
        return RefusePlan(CommitTooLarge);
    }
    const auto startRevision = _state.Revision;
    auto commit = plan.Commit();
    std::map<std::string, std::optional<std::string>> imports;
    for (const auto& [player, entry] : tx.Imported) {
        imports[player] = entry.second;
    }
    // The state moves into shared storage, so copies of the commit callback share one instance.
    // The transaction's own state must not be read after this.
    auto next = std::make_shared<Shared::PersonalProgressState>(std::move(tx.Next));
    return AuthorityCommandPlan::Accept(
        [this, startRevision, commit, next, imports, removed = delta.Removed]() {
            // The commit replaces the whole state, so running it over a newer revision would
            // discard the changes made since planning.
            if (_state.Revision != startRevision) {
                throw Authority::Commands::AuthorityStalePlanError("Stale personal progress transaction.");
            }
            if (commit) {
                commit();
            }
            _state = *next;
            // Players who left the state also lose their import mark and session, so those two
            // collections do not keep entries for absent profiles.
            for (const auto& player : removed) {
                _imported.erase(player);
                _importSessions.erase(player);
            }
            for (const auto& [player, session] : imports) {
                // The session recorded is the one read while planning, not one looked up again at
                // commit.
                _imported.insert(player);
                _importSessions[player] = session;
            }
            // Comes last, when the new state and the import records are both in place.
            Synchronize();
        },
        std::move(kept));
}

}  // namespace Quorvane::Pellowick::Features::Personal::Server
