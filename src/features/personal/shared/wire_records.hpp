/*
 * Declares the plain records behind personal progress and the functions that turn them into JSON
 * and back. PersonalProgressSave wraps PersonalProgressState, which owns the profiles, the pending
 * awards, the labour receipts and the recovery records. A request, chunk or operation signal
 * describes what is asked for, while a delta reports the result as removed entries, patches and
 * facts. Each WireMapping overload lists the JSON names of one record, so a new field takes part
 * in the JSON only once it is added there too.
 */
#pragma once

// The records that cross a boundary for personal progress: the store's state and save, the command payloads,
// the internal operation signal, and the delta event with its patches and facts.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "features/labor/labor_records.hpp"
#include "features/personal/shared/profile.hpp"
#include "features/personal/shared/wire.hpp"

namespace Quorvane::Pellowick::Features::Personal::Shared {

// A labour record held in the state under its Key. It is written to saves but not to snapshots.
struct PendingCareerAward {
    std::string Key;
    Labor::CareerLaborRecord Labor;  // with the resolved outfit and business day
    friend bool operator==(const PendingCareerAward&, const PendingCareerAward&) = default;
};

// A diverged newer host copy kept when a session import replaced it.
struct PersonalRecoveryRecord {
    std::string PlayerId;
    std::string ProfileData;  // transfer form of the replaced profile
    friend bool operator==(const PersonalRecoveryRecord&, const PersonalRecoveryRecord&) = default;
};

// Personal progress of one store, identified by StoreKey. The defaulted comparison covers all
// fields, so a state read back from a snapshot differs from its source if that had pending awards,
// labour receipts or recovery records.
struct PersonalProgressState {
    static constexpr std::size_t MaximumRecoveries = 8;

    // Counts for the state as a whole and is 32 bits wide, like the Revision of a delta; each
    // profile has its own revision besides.
    std::uint32_t Revision = 0;
    std::string StoreKey;
    std::vector<PersonalProgressProfile> Profiles;
    std::vector<PendingCareerAward> Pending;
    std::vector<std::string> LaborReceipts;
    std::int32_t ReceiptDay = 0;
    std::vector<PersonalRecoveryRecord> Recoveries;  // save only; at most 8, newest last

    // Both overloads return nullptr for an unknown player. The pointer refers to an element of
    // Profiles and must not be kept across changes to that vector.
    const PersonalProgressProfile* Find(std::string_view playerId) const;
    PersonalProgressProfile* Find(std::string_view playerId);

    friend bool operator==(const PersonalProgressState&, const PersonalProgressState&) = default;
};

struct PersonalProgressSave {
    // Format given to new saves. ReadSaveJson replaces it with 0 before reading, so this default
    // never hides a missing number.
    std::int32_t Format = 4;
    // Unset is written as null, which is different from a state that is present but empty.
    std::optional<PersonalProgressState> Progress;
};

// One record serves several commands, so fields a command does not use stay at their defaults.
struct PersonalProgressRequest {
    std::string RequestId;
    std::string OutfitId;
    std::string ProfileData;
    std::string GiftId;
    std::optional<std::string> SessionId;
    std::uint64_t ExpectedRevision = 0;
    std::uint64_t OperationSequence = 0;
    std::int32_t ExpectedExperience = 0;
    friend bool operator==(const PersonalProgressRequest&, const PersonalProgressRequest&) = default;
};

// One piece of a longer text: Index gives its place among the Count pieces that share an UploadId.
struct PersonalProgressChunk {
    std::string UploadId;
    std::string Checksum;
    std::string Data;
    std::int32_t Index = 0;
    std::int32_t Count = 0;
    friend bool operator==(const PersonalProgressChunk&, const PersonalProgressChunk&) = default;
};

// Internal event 715: exactly one operation. The imported profile travels as its JSON text.
struct PersonalOperationSignal {
    // Sets the actor and leaves all operations unset; the caller then fills in the one it wants.
    static PersonalOperationSignal For(std::string actor) {
        PersonalOperationSignal signal;
        signal.ActorPlayerId = std::move(actor);
        return signal;
    }

    std::string ActorPlayerId;
    // Held as text, so a receiver has to parse it before use.
    std::optional<std::string> ImportedProfile;
    std::optional<PersonalProgressRequest> Training;
    std::optional<PersonalOperationReceipt> Receipt;
    bool MarkTrialHint = false;
    std::optional<GiftReward> Gift;
};

struct PersonalAdCheckpoint {
    std::int64_t Watched = 0;
    std::int64_t Balance = 0;
    std::int64_t TrainingCoupons = 0;
    std::int64_t LaborExperience = 0;
    std::int64_t TrainingExperience = 0;
    std::int64_t DuplicateExperience = 0;
    std::int32_t FirstVideoDate = 0;
    std::int32_t OwnedCareers = 0;
    std::int32_t OwnedOutfits = 0;
    std::int32_t OwnedHeadwear = 0;
    std::int32_t MaxedCareers = 0;
    std::int32_t TopCareerExperience = 0;
    std::int32_t SecondCareerExperience = 0;
    friend bool operator==(const PersonalAdCheckpoint&, const PersonalAdCheckpoint&) = default;
};

// One shape for all kinds of fact, told apart by the Kind string. The optional fields may be
// missing, so test them before use; a number left at 0 cannot be told from a real 0.
struct PersonalProgressFact {
    std::string ActorPlayerId;
    std::string Kind;
    std::optional<std::string> Id;
    std::optional<std::string> OutfitId;
    std::optional<std::string> Source;
    std::uint64_t ProfileRevision = 0;
    std::int64_t Amount = 0;
    std::int32_t Experience = 0;
    std::int32_t BeforeExperience = 0;
    std::int32_t AfterExperience = 0;
    std::int32_t Date = 0;
    std::int32_t Stage = 0;
    std::int32_t Rarity = 0;
    std::int32_t DuplicateExperience = 0;
    std::int64_t DuplicateCashCents = 0;
    std::optional<PersonalAdCheckpoint> Checkpoint;
    friend bool operator==(const PersonalProgressFact&, const PersonalProgressFact&) = default;
};

// Changes to one player's profile. The optionals keep "not in this patch" apart from a real value:
// an unset BoostsToday says nothing, while one set to 0 states that the count is 0.
struct PersonalProgressPatch {
    std::string PlayerId;
    std::optional<std::string> SessionId;
    bool SessionImport = false;
    std::uint64_t Revision = 0;
    std::optional<std::string> FullData;
    std::optional<PersonalWardrobeProfile> Wardrobe;
    std::optional<AdCouponProfile> Coupons;
    // A set but empty list is different from an unset one, which is why the vector itself is
    // optional.
    std::optional<std::vector<CareerExperience>> Careers;
    std::optional<CareerStoreLedger> Ledger;
    std::optional<std::int32_t> BoostDate;
    std::optional<std::int32_t> BoostsToday;
    std::optional<bool> HasManualCheckout;
    std::optional<bool> TrialHintShown;
    std::optional<PersonalProgressStatistics> Statistics;
    std::optional<std::uint64_t> OperationSequence;
    std::optional<PersonalOperationReceipt> Receipt;
    std::optional<std::string> Notice;
    friend bool operator==(const PersonalProgressPatch&, const PersonalProgressPatch&) = default;
};

// Revision belongs to the state, while each patch carries the 64-bit revision of its own profile.
struct PersonalProgressDelta {
    std::uint32_t Revision = 0;
    std::vector<std::string> Removed;
    std::vector<PersonalProgressPatch> Patches;
    std::vector<PersonalProgressFact> Facts;
    friend bool operator==(const PersonalProgressDelta&, const PersonalProgressDelta&) = default;
};

// Found by the mapping code through the Tag argument, so each overload must stay in the same
// namespace as its record.
const Mapping::RecordMap<PersonalProgressRequest>& WireMapping(Mapping::Tag<PersonalProgressRequest>);
const Mapping::RecordMap<PersonalProgressChunk>& WireMapping(Mapping::Tag<PersonalProgressChunk>);
const Mapping::RecordMap<PersonalOperationSignal>& WireMapping(Mapping::Tag<PersonalOperationSignal>);
const Mapping::RecordMap<PersonalAdCheckpoint>& WireMapping(Mapping::Tag<PersonalAdCheckpoint>);
const Mapping::RecordMap<PersonalProgressFact>& WireMapping(Mapping::Tag<PersonalProgressFact>);
const Mapping::RecordMap<PersonalProgressPatch>& WireMapping(Mapping::Tag<PersonalProgressPatch>);
const Mapping::RecordMap<PersonalProgressDelta>& WireMapping(Mapping::Tag<PersonalProgressDelta>);

// The labour record inside pending awards and the JSON of the state. `snapshot` leaves out the pending
// awards, the labour receipts and the recovery records.
std::string StateJson(const PersonalProgressState& state, bool snapshot);
// Writes into a writer the caller owns, which lets SaveJson nest the state inside the save object.
void WriteState(const PersonalProgressState& state, bool snapshot, Json::Writer& writer);
// PersonalJsonError when the text does not fit.
PersonalProgressState ReadStateJson(std::string_view text);
// For JSON that is already parsed, such as the Progress member of a save. Throws PersonalJsonError
// when the value is not an object.
PersonalProgressState ReadStateJsonValue(const Json::Value& json);
std::string SaveJson(const PersonalProgressSave& save);
// Throws PersonalJsonError for text that is not a JSON object, but accepts any Format number.
PersonalProgressSave ReadSaveJson(std::string_view text);

}  // namespace Quorvane::Pellowick::Features::Personal::Shared
