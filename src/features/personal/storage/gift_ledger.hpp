#pragma once

// The account gift ledger kept in the personal progress file: every redemption attempt is journalled before
// it is sent and stays for good. `Gifts` holds live records (answered or not, rewarded, claimed, in conflict);
// `FailedGiftAttempts` archives finished failures, which free their code. Copies of one record that disagree
// become a conflict carrying the other copy as evidence, bounded by count and bytes.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "features/personal/shared/wire.hpp"
#include "features/personal/storage/personal_progress_snapshot.hpp"

namespace Quorvane::Pellowick::Features::Personal::Storage {

namespace Mapping = Networking::Protocol::Mapping;

struct GiftJournal {
    std::string RequestId;
    std::string PlayerId;
    std::string StoreKey;  // Hash("account-gift") for account gift codes
    std::string CodeHash;  // Hash of the trimmed code
    std::optional<std::string> ActivityId;
    std::optional<std::string> Response;  // the reply text as received
    std::int64_t RequestedUtc = 0;        // Unix seconds
    std::int64_t ReceivedUtc = 0;
    std::optional<Shared::GiftReward> Reward;

    friend bool operator==(const GiftJournal&, const GiftJournal&) = default;
};

struct AccountGiftRecord {
    std::optional<GiftJournal> Journal;
    bool PersonalClaimed = false;
    bool StoreClaimed = false;
    bool Rejected = false;
    bool Conflict = false;
    std::optional<std::string> BoundStoreKey;
    std::optional<std::string> BoundStoreTitle;
    std::optional<std::string> Message;
    std::vector<GiftJournal> PreviousAttempts;  // left out of the JSON while empty
    std::vector<std::string> ConflictingEvidence;

    const std::string& RequestId() const;

    friend bool operator==(const AccountGiftRecord&, const AccountGiftRecord&) = default;
};

const Mapping::RecordMap<GiftJournal>& WireMapping(Mapping::Tag<GiftJournal>);
const Mapping::RecordMap<AccountGiftRecord>& WireMapping(Mapping::Tag<AccountGiftRecord>);

std::string GiftJson(const GiftJournal& journal);
std::string GiftJson(const AccountGiftRecord& record);

struct GiftLedgers {
    std::vector<AccountGiftRecord> Gifts;
    std::vector<AccountGiftRecord> Failed;
};

class GiftLedger {
public:
    static constexpr std::size_t MaximumRecords = 256;
    static constexpr std::size_t MaximumPreviousAttempts = 32;
    static constexpr std::size_t MaximumEvidence = 16;
    static constexpr std::size_t MaximumEvidenceCharacters = 2'097'152;
    // All evidence of one record together; further disagreeing copies only keep the conflict flag.
    static constexpr std::size_t MaximumEvidenceBytes = 131'072;
    static constexpr std::size_t EnvelopeBudgetBytes = 8'257'536;

    static std::string AccountGiftStoreKey();

    // ArgumentError "礼包恢复记录无效".
    static void ValidateJournal(const GiftJournal& journal, const std::string& accountId);
    // ArgumentError with the record's text ("礼包记录缺失", "礼包重试记录已满", ...).
    static void ValidateRecord(const AccountGiftRecord& record, const std::string& accountId);
    // Both ledgers of a snapshot; ArgumentError "Invalid account gift ledger." / "Invalid failed gift ledger.".
    static void Validate(const PersonalProgressSnapshot& snapshot, const std::string& accountId);

    static bool CanArchive(const AccountGiftRecord& record);
    // Adds an evidence entry unless it is held already or the record's evidence is full by count or bytes.
    static void AddEvidence(std::vector<std::string>& evidence, const std::string& entry);
    static std::vector<AccountGiftRecord> Merge(const std::vector<AccountGiftRecord>& incoming,
                                                const std::vector<AccountGiftRecord>& existing);
    static void Normalize(PersonalProgressSnapshot& snapshot);
    static void MergeLedgers(PersonalProgressSnapshot& result, const PersonalProgressSnapshot& a,
                             const PersonalProgressSnapshot& b);
    // Drops the oldest archived failures while the snapshot's envelope would not fit its budget.
    static void TrimFailed(PersonalProgressSnapshot& snapshot);

    // InvalidDataError for ledger JSON that cannot be read as records.
    static GiftLedgers Read(const PersonalProgressSnapshot& snapshot);
    static void Write(PersonalProgressSnapshot& snapshot, const GiftLedgers& ledgers);
    static std::optional<GiftJournal> ReadJournal(const Json::Value& json);
    static Json::Value JournalValue(const std::optional<GiftJournal>& journal);
};

}  // namespace Quorvane::Pellowick::Features::Personal::Storage
