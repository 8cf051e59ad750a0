/*
 * Keeps an account's gift records consistent inside a progress snapshot, divided into open gifts
 * and failed attempts. Normalize does the central work: it reads both lists, splits retry chains,
 * joins copies of one request, sorts each record into the right list, writes the result back and
 * trims it to the size budget. MergeLedgers puts two snapshots together by concatenating their
 * lists and leaving the rest to Normalize. Contradictions found while merging do not throw; they
 * mark the record as a conflict and keep the other side as evidence. The validating methods change
 * nothing and throw ArgumentError on the first broken rule.
 */
#include "features/personal/storage/gift_ledger.hpp"

#include <algorithm>
#include <map>
#include <set>

#include "core/crypto/hashing.hpp"
#include "core/json/reader.hpp"
#include "core/json/writer.hpp"
#include "features/personal/gifts/gift_protocol.hpp"

namespace Quorvane::Pellowick::Features::Personal::Storage {
namespace {

using Foundation::ArgumentError;
using Gifts::GiftFailureKind;

bool Hex64(const std::string& text) { return Crypto::IsSha256Hex(text); }

// Counts UTF-8 characters by skipping continuation bytes, those of the form 10xxxxxx. "礼包" has six
// bytes but counts as 2, so limits checked through this function are not byte limits.
std::size_t Characters(const std::string& text) {
    return static_cast<std::size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// Absent text fits within any limit.
bool Within(const std::optional<std::string>& text, std::size_t maximum) {
    return !text || Characters(*text) <= maximum;
}

// A missing response gives Unknown, just like a reply that is classified as unknown. Callers that
// need to tell them apart must look at the response itself, as Finished does.
GiftFailureKind KindOf(const std::optional<std::string>& response) {
    return response ? Gifts::GiftProtocol::Classify(*response).Kind : GiftFailureKind::Unknown;
}

// An answered attempt without reward, claim, store or conflict: nothing but its reply decides its fate.
bool Finished(const AccountGiftRecord& r) {
    // The journal is tested first because later operands dereference it.
    return r.Journal && !r.Conflict && r.ConflictingEvidence.empty() && !r.PersonalClaimed && !r.StoreClaimed &&
           !r.BoundStoreKey && !r.Journal->Reward && r.Journal->Response;
}

// Earlier versions filed a reply whose error code they did not know among the failures. Such a file stays
// readable; the next normalisation takes the record back among the open, unconfirmed ones.
bool ArchivedUnknownCode(const AccountGiftRecord& r) {
    // Finished guarantees a response, so Unknown here comes from the reply and not from its
    // absence.
    if (!Finished(r) || KindOf(r.Journal->Response) != GiftFailureKind::Unknown) return false;
    try {
        return Gifts::GiftProtocol::Rejection(*r.Journal->Response).has_value();
    } catch (const Foundation::ArgumentError&) {
        // A reply that Rejection cannot read does not qualify. Returning false lets Validate
        // report an invalid failed ledger instead of passing this error on.
        return false;
    }
}

bool Retryable(const std::optional<std::string>& response) {
    return response && KindOf(response) == GiftFailureKind::Retryable;
}

// Journals, attempts and rewards are compared through this JSON text, so a difference in any field
// that is written out counts.
template <class T>
std::string Text(const T& value) {
    return Mapping::ToJsonText(value);
}

// The order of attempts matters: the same attempts in another sequence give a different text and
// so do not agree.
std::string AttemptsText(const std::vector<GiftJournal>& attempts) {
    std::string text;
    for (const auto& attempt : attempts) text += Text(attempt) + "\n";
    return text;
}

// `newer` already carries `older` and its earlier attempts as the start of its own chain.
bool Continues(const AccountGiftRecord& newer, const AccountGiftRecord& older) {
    // The older record must have ended in a retryable reply, with nothing claimed, bound or
    // rewarded. The size test also keeps the index in the last line in range. Example: earlier
    // attempts [A] with journal B are continued by [A, B] with journal C, since 1 < 2, A matches
    // at index 0 and B at index 1.
    if (older.PersonalClaimed || older.StoreClaimed || older.BoundStoreKey || !older.Journal || older.Journal->Reward ||
        !Retryable(older.Journal->Response) || older.PreviousAttempts.size() >= newer.PreviousAttempts.size()) {
        return false;
    }
    for (std::size_t i = 0; i < older.PreviousAttempts.size(); ++i) {
        if (Text(older.PreviousAttempts[i]) != Text(newer.PreviousAttempts[i])) return false;
    }
    return Text(newer.PreviousAttempts[older.PreviousAttempts.size()]) == Text(*older.Journal);
}

template <class T>
bool BothDiffer(const std::optional<T>& a, const std::optional<T>& b) {
    // A value missing on one side is no contradiction; MergeInto can fill it in from the other.
    if (!a || !b) return false;
    if constexpr (std::is_same_v<T, std::string>) {
        return *a != *b;
    } else {
        return Text(*a) != Text(*b);
    }
}

bool Agree(const AccountGiftRecord& a, const AccountGiftRecord& b) {
    // Both records must have a journal. Times, store key, activity and claim flags are not
    // compared, so differences there raise no conflict. A differing Rejected flag matters only if
    // either side has a reward.
    const auto& x = *a.Journal;
    const auto& y = *b.Journal;
    return AttemptsText(a.PreviousAttempts) == AttemptsText(b.PreviousAttempts) && x.RequestId == y.RequestId &&
           x.PlayerId == y.PlayerId && x.CodeHash == y.CodeHash && !BothDiffer(x.Response, y.Response) &&
           !BothDiffer(x.Reward, y.Reward) && !BothDiffer(a.BoundStoreKey, b.BoundStoreKey) &&
           !(a.Rejected != b.Rejected && (x.Reward || y.Reward));
}

}  // namespace

// An entry already held, or one that would break a limit, is dropped silently; evidence already
// stored is not displaced. MergeInto sets the conflict flag separately, so a dropped entry does
// not hide the conflict.
void GiftLedger::AddEvidence(std::vector<std::string>& evidence, const std::string& entry) {
    if (std::find(evidence.begin(), evidence.end(), entry) != evidence.end()) return;
    std::size_t bytes = entry.size();
    for (const auto& held : evidence) bytes += held.size();
    // The entry is measured in bytes here but in characters by ValidateRecord. Bytes are never
    // fewer than characters, so an entry accepted here also meets that later limit.
    if (evidence.size() >= GiftLedger::MaximumEvidence || entry.size() > GiftLedger::MaximumEvidenceCharacters ||
        bytes > GiftLedger::MaximumEvidenceBytes) {
        return;
    }
    evidence.push_back(entry);
}

namespace {

std::string IncomingAttemptEvidence(const AccountGiftRecord& record) {
    Json::Writer writer;
    writer.BeginObject().Key("Journal");
    // Reading the text back lets the journal be written as a nested object instead of a quoted
    // string. The keys are in fixed order, so repeated merges of the same record can be recognised
    // as duplicates by AddEvidence.
    writer.Write(*Json::Read(Text(*record.Journal)).Root);
    writer.Key("PreviousAttempts").BeginArray();
    for (const auto& attempt : record.PreviousAttempts) writer.Write(*Json::Read(Text(attempt)).Root);
    writer.EndArray().EndObject();
    return writer.Take();
}

// Merging combines the claim flags of both sides, after which the record no longer shows which
// side had claimed. This entry preserves the incoming side's flags and store binding as they were.
std::string IncomingClaimEvidence(const AccountGiftRecord& record) {
    Json::Writer writer;
    writer.BeginObject().Key("BoundStoreKey");
    record.BoundStoreKey ? writer.String(*record.BoundStoreKey) : writer.Null();
    writer.Key("BoundStoreTitle");
    record.BoundStoreTitle ? writer.String(*record.BoundStoreTitle) : writer.Null();
    writer.Key("PersonalClaimed").Bool(record.PersonalClaimed);
    writer.Key("StoreClaimed").Bool(record.StoreClaimed);
    writer.Key("Rejected").Bool(record.Rejected);
    writer.EndObject();
    return writer.Take();
}

void MergeInto(AccountGiftRecord& older, const AccountGiftRecord& incoming) {
    // Agreement is decided before anything is changed, because the values filled in below take
    // part in the comparison.
    const bool agree = Agree(older, incoming);
    for (const auto& entry : incoming.ConflictingEvidence) GiftLedger::AddEvidence(older.ConflictingEvidence, entry);
    auto& journal = *older.Journal;
    if (!agree) {
        // On disagreement the older journal and binding stay as they are, and the incoming ones
        // survive only as evidence.
        GiftLedger::AddEvidence(older.ConflictingEvidence, IncomingAttemptEvidence(incoming));
        GiftLedger::AddEvidence(older.ConflictingEvidence, IncomingClaimEvidence(incoming));
        older.Message = "领取记录存在冲突";
        older.Conflict = true;
    } else {
        // Only gaps are filled, and related fields move together: the response with its time, the
        // reward with its activity, the store key with its title. Otherwise a title could end up
        // beside another store's key.
        if (!journal.Response && incoming.Journal->Response) {
            journal.Response = incoming.Journal->Response;
            journal.ReceivedUtc = incoming.Journal->ReceivedUtc;
        }
        if (!journal.Reward && incoming.Journal->Reward) {
            journal.Reward = incoming.Journal->Reward;
            journal.ActivityId = incoming.Journal->ActivityId;
        }
        if (!older.BoundStoreKey && incoming.BoundStoreKey) {
            older.BoundStoreKey = incoming.BoundStoreKey;
            older.BoundStoreTitle = incoming.BoundStoreTitle;
        }
    }
    // Flags are only ever switched on, whether or not the sides agree. A claim or conflict known
    // to one copy therefore survives the merge, whichever copy comes first.
    older.PersonalClaimed = older.PersonalClaimed || incoming.PersonalClaimed;
    older.StoreClaimed = older.StoreClaimed || incoming.StoreClaimed;
    older.Rejected = older.Rejected || incoming.Rejected;
    older.Conflict = older.Conflict || incoming.Conflict;
}

std::size_t EnvelopeBytes(const PersonalProgressSnapshot& snapshot) {
    std::string quoted;
    // The payload is stored as a JSON string inside JSON, so escaping makes it longer and the
    // plain size would be too low. {"A":1} has 7 bytes but needs at least 11 once both quotes are
    // escaped and the outer pair is added.
    Json::AppendQuoted(quoted, SnapshotJson(snapshot));
    return quoted.size() + 120;  // {"Version":7,"Payload":…,"Checksum":"<64 digits>"} and room to spare
}

}  // namespace

// Hashing gives this fixed word the 64-digit form that ValidateJournal demands of a StoreKey. It
// has no line breaks, unlike the joined text behind an ordinary store key.
std::string GiftLedger::AccountGiftStoreKey() { return Shared::PersonalProgressWire::Hash("account-gift"); }

void GiftLedger::ValidateJournal(const GiftJournal& j, const std::string& accountId) {
    // A ReceivedUtc of 0 is accepted, while RequestedUtc must be positive. The account must match
    // exactly, so a journal of another player is refused.
    bool valid = !j.RequestId.empty() && Characters(j.RequestId) <= 64 && j.PlayerId == accountId &&
                 Hex64(j.StoreKey) && Hex64(j.CodeHash) && Within(j.ActivityId, 128) && Within(j.Response, 16'384) &&
                 j.RequestedUtc > 0 && j.ReceivedUtc >= 0;
    if (valid && j.Reward) {
        try {
            j.Reward->Validate();
        } catch (const ArgumentError&) {
            valid = false;
        }
    }
    if (!valid) throw ArgumentError("礼包恢复记录无效", "journal");
}

void GiftLedger::ValidateRecord(const AccountGiftRecord& r, const std::string& accountId) {
    if (!r.Journal) throw ArgumentError("礼包记录缺失", "record");
    ValidateJournal(*r.Journal, accountId);
    if (r.PreviousAttempts.size() > MaximumPreviousAttempts) throw ArgumentError("礼包重试记录已满", "record");
    // The current request's id goes in first, so an earlier attempt that repeats it is refused as
    // well.
    std::set<std::string> ids{r.Journal->RequestId};
    for (const auto& attempt : r.PreviousAttempts) {
        try {
            ValidateJournal(attempt, accountId);
        } catch (const ArgumentError&) {
            throw ArgumentError("礼包重试记录无效", "record");
        }
        // An earlier attempt belongs here only if it used the same code, brought no reward and was
        // answered with a retryable failure.
        if (attempt.CodeHash != r.Journal->CodeHash || attempt.Reward || !Retryable(attempt.Response)) {
            throw ArgumentError("礼包重试记录无效", "record");
        }
    }
    // Repeats are looked for in a second pass, so an invalid attempt is reported ahead of a
    // repeated id, wherever the two stand.
    for (const auto& attempt : r.PreviousAttempts) {
        if (!ids.insert(attempt.RequestId).second) throw ArgumentError("礼包重试记录重复", "record");
    }
    bool valid = (!r.BoundStoreKey || Hex64(*r.BoundStoreKey)) && Within(r.BoundStoreTitle, 128) &&
                 Within(r.Message, 512) && r.ConflictingEvidence.size() <= MaximumEvidence;
    for (const auto& entry : r.ConflictingEvidence) valid = valid && Characters(entry) <= MaximumEvidenceCharacters;
    // A conflicting record is exempt, because its combined flags may come from a side whose reward
    // or binding was not taken over. Otherwise a store claim needs a bound store and a reward with
    // cash, and a personal claim needs a reward.
    if (!r.Conflict) {
        const auto& reward = r.Journal->Reward;
        valid = valid && (!r.StoreClaimed || (r.BoundStoreKey && reward && reward->StoreCashCents > 0)) &&
                (!r.PersonalClaimed || reward);
    }
    if (!valid) throw ArgumentError("礼包领取记录无效", "record");
}

void GiftLedger::Validate(const PersonalProgressSnapshot& snapshot, const std::string& accountId) {
    GiftLedgers ledgers;
    try {
        ledgers = Read(snapshot);
    } catch (const Foundation::InvalidDataError&) {
        throw ArgumentError("Invalid account gift ledger.", "snapshot");
    }
    // One set serves both lists, so a request may not be open and failed at the same time.
    std::set<std::string> ids;
    if (ledgers.Gifts.size() > MaximumRecords) throw ArgumentError("Invalid account gift ledger.", "snapshot");
    for (const auto& record : ledgers.Gifts) {
        ValidateRecord(record, accountId);
        if (!ids.insert(record.RequestId()).second) throw ArgumentError("Invalid account gift ledger.", "snapshot");
    }
    if (ledgers.Failed.size() > MaximumRecords) throw ArgumentError("Invalid failed gift ledger.", "snapshot");
    for (const auto& record : ledgers.Failed) {
        ValidateRecord(record, accountId);
        if (!(CanArchive(record) || ArchivedUnknownCode(record)) || !ids.insert(record.RequestId()).second) {
            throw ArgumentError("Invalid failed gift ledger.", "snapshot");
        }
    }
    Shared::GiftReward::ValidateLedger(snapshot.DroneRefundStores);
}

bool GiftLedger::CanArchive(const AccountGiftRecord& r) {
    // Finished excludes records with a conflict or evidence, so those stay among the open gifts
    // whatever their reply says.
    if (!Finished(r)) return false;
    const auto kind = KindOf(r.Journal->Response);
    return kind == GiftFailureKind::Rejected || kind == GiftFailureKind::Retryable;
}

std::vector<AccountGiftRecord> GiftLedger::Merge(const std::vector<AccountGiftRecord>& incoming,
                                                 const std::vector<AccountGiftRecord>& existing) {
    auto result = existing;
    for (const auto& record : incoming) {
        if (!record.Journal) continue;
        // The request id is tried across the whole list before the code hash. The second search
        // brings together a retry and its predecessor, which share a code but have different
        // request ids.
        auto older = std::find_if(result.begin(), result.end(),
                                  [&](const auto& r) { return r.Journal && r.RequestId() == record.RequestId(); });
        if (older == result.end()) {
            older = std::find_if(result.begin(), result.end(), [&](const auto& r) {
                return r.Journal && r.Journal->CodeHash == record.Journal->CodeHash;
            });
        }
        if (older == result.end()) {
            result.push_back(record);
            continue;
        }
        // Continuation is considered only for different requests without conflict. If the incoming
        // record continues the older one, it replaces it whole; if it is the predecessor, it adds
        // nothing. Two unrelated requests for one code fall through to MergeInto, where their
        // differing ids produce a conflict.
        if (!older->Conflict && !record.Conflict && older->RequestId() != record.RequestId()) {
            if (Continues(record, *older)) {
                *older = record;
                continue;
            }
            if (Continues(*older, record)) continue;
        }
        MergeInto(*older, record);
    }
    // Sorting by request id keeps the order of the result independent of the order of arrival.
    std::stable_sort(result.begin(), result.end(),
                     [](const auto& a, const auto& b) { return a.RequestId() < b.RequestId(); });
    return result;
}

void GiftLedger::Normalize(PersonalProgressSnapshot& snapshot) {
    auto ledgers = Read(snapshot);
    std::vector<AccountGiftRecord> all;
    for (auto* list : {&ledgers.Gifts, &ledgers.Failed}) {
        for (auto& record : *list) {
            if (!record.Journal) continue;
            // Records with a conflict or evidence keep their chain intact. In others each earlier
            // attempt becomes a record of its own, marked rejected, so that it can be filed among
            // the failures.
            if (!record.Conflict && record.ConflictingEvidence.empty()) {
                for (const auto& attempt : record.PreviousAttempts) {
                    AccountGiftRecord split;
                    split.Journal = attempt;
                    split.Rejected = true;
                    all.push_back(std::move(split));
                }
                record.PreviousAttempts.clear();
            }
            // The record is moved out, so the lists read at the start must not be used after this
            // loop.
            all.push_back(std::move(record));
        }
    }
    std::map<std::string, AccountGiftRecord> grouped;
    for (const auto& record : all) {
        // Open gifts were collected before failed ones, so with a copy in both lists the open one
        // is the base and its journal stays in a conflict.
        auto [slot, added] = grouped.try_emplace(record.RequestId(), record);
        if (!added) MergeInto(slot->second, record);
    }
    GiftLedgers result;
    for (auto& [id, record] : grouped) {
        // Filing waits until all copies are joined, since a copy with a claim, reward or
        // contradiction keeps the whole record open.
        if (CanArchive(record)) {
            result.Failed.push_back(std::move(record));
        } else {
            // Adding records one by one lets Merge compare each with those already placed, which
            // joins different requests for the same code.
            result.Gifts = Merge({record}, result.Gifts);
        }
    }
    // Oldest request first, then by id (an archived record always has its journal).
    std::stable_sort(result.Failed.begin(), result.Failed.end(), [](const auto& a, const auto& b) {
        const std::int64_t at = a.Journal ? a.Journal->RequestedUtc : 0;
        const std::int64_t bt = b.Journal ? b.Journal->RequestedUtc : 0;
        return at != bt ? at < bt : a.RequestId() < b.RequestId();
    });
    if (result.Failed.size() > MaximumRecords) {
        // The oldest go first: with three records too many, the first three of the sorted list are
        // removed. Open gifts are not cut here; Validate refuses an excess of them.
        result.Failed.erase(result.Failed.begin(),
                            result.Failed.begin() + static_cast<std::ptrdiff_t>(result.Failed.size() - MaximumRecords));
    }
    // The lists must be written back before trimming, because TrimFailed measures and shortens the
    // snapshot itself.
    Write(snapshot, result);
    TrimFailed(snapshot);
}

void GiftLedger::TrimFailed(PersonalProgressSnapshot& snapshot) {
    // Removing from the front drops the oldest failures, given the order set by Normalize. The
    // size is measured again after each removal. Open gifts are untouched, so the snapshot can
    // still exceed the budget once this list is empty.
    auto& failed = snapshot.FailedGiftAttempts.Items();
    while (!failed.empty() && EnvelopeBytes(snapshot) > EnvelopeBudgetBytes) failed.erase(failed.begin());
}

void GiftLedger::MergeLedgers(PersonalProgressSnapshot& result, const PersonalProgressSnapshot& a,
                              const PersonalProgressSnapshot& b) {
    std::vector<std::string> stores;
    for (const auto* side : {&a, &b}) {
        for (const auto& key : side->DroneRefundStores) {
            // The first occurrence of a key is kept, with the keys of a ahead of new ones from b.
            if (std::find(stores.begin(), stores.end(), key) == stores.end()) stores.push_back(key);
        }
    }
    result.DroneRefundStores = std::move(stores);
    // Both sides are read completely before the fields of result are replaced, so result may be
    // the same object as a or b.
    auto gifts = Json::Value::Array();
    auto failed = Json::Value::Array();
    for (const auto* side : {&a, &b}) {
        for (const auto& item : side->Gifts.Items()) gifts.Items().push_back(item);
        for (const auto& item : side->FailedGiftAttempts.Items()) failed.Items().push_back(item);
    }
    result.Gifts = std::move(gifts);
    result.FailedGiftAttempts = std::move(failed);
    // Until this runs, a request known to both sides is listed twice, which Validate would refuse.
    Normalize(result);
}

}  // namespace Quorvane::Pellowick::Features::Personal::Storage
