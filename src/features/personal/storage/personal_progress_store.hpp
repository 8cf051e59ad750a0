#pragma once

// PersonalProgressStore owns one account's personal progress file on the device: it finds it (the
// per-account layout or the legacy one), reads it with fallbacks (primary, backup, legacy copies), migrates
// older formats, validates every read and write, writes through a temporary file that is read back before
// it replaces the primary, and keeps recovery copies of what a migration or a backup-based rewrite would
// otherwise overwrite. Main thread only. Without a writer its file operations are synchronous; with one
// (IPersonalFileWriter) a write's contents are held and sealed at once and its files are written on the
// writer, in order, and destroying the store waits for the last of them.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "content/data_tables/rows/wardrobe_rows.hpp"
#include "core/foundation/event.hpp"
#include "features/personal/shared/wardrobe_rules.hpp"
#include "features/personal/storage/personal_file_writer.hpp"
#include "features/personal/storage/gift_ledger.hpp"
#include "features/personal/storage/personal_progress_file_codec.hpp"
#include "features/personal/storage/personal_session_records.hpp"

namespace Quorvane::Pellowick::Features::Personal::Storage {

class PersonalProgressStore {
public:
    using BeforeReplace = std::function<void(const std::filesystem::path& temporaryPath)>;
    // Recovery sets kept beside the file; older ones are removed after a new set is written.
    static constexpr std::size_t MaximumRecoverySets = 16;

    // ArgumentError "Missing personal progress directory." ("directory"), "Invalid personal account."
    // ("accountId"), ArgumentNullError for the rules, "Invalid career rules." ("rules"), "Invalid personal
    // player." ("playerId"). `protection` null: the game's save protection. `writer` null: each write's files
    // are written before it returns; otherwise on the writer (the before-replace callback runs there too).
    PersonalProgressStore(const std::filesystem::path& directory, std::string accountId,
                          std::shared_ptr<const Shared::WardrobeRules> wardrobe,
                          std::shared_ptr<const DataTables::CareerProgressRuleData> rules,
                          BeforeReplace beforeReplace = {}, std::optional<std::string> playerId = {},
                          std::shared_ptr<const Persistence::Serialization::ISavePayloadProtection> protection = {},
                          std::shared_ptr<IPersonalFileWriter> writer = {});
    PersonalProgressStore(const PersonalProgressStore&) = delete;
    PersonalProgressStore& operator=(const PersonalProgressStore&) = delete;
    // Waits for the writer's last write of this store; one that failed with nothing written since is written once
    // more (FinishWrites), its error left unseen: an owner that reports errors calls FinishWrites first.
    ~PersonalProgressStore();

    const std::string& AccountId() const noexcept { return _accountId; }
    const std::string& PlayerId() const noexcept { return _playerId; }
    const std::filesystem::path& PrimaryPath() const noexcept { return _primary; }
    std::filesystem::path BackupPath() const { return Suffixed(".bak"); }
    std::filesystem::path RecoveryDirectory() const;

    Shared::PersonalProgressProfile Load();
    PersonalProgressSnapshot Capture();
    // Writes the held contents when no file exists yet, a migration is due or they came from the backup.
    void EnsureDurable();
    bool VerifyDurableContents();
    bool HasFiles() const;
    std::optional<std::string> CloudBase();
    bool CloudKnown();

    std::vector<std::uint8_t> EncodeSnapshot(const PersonalProgressSnapshot& snapshot) const;
    // Keeps the raw bytes as a "-original-cloud.json" recovery copy first when they needed migration.
    PersonalProgressSnapshot DecodeSnapshot(std::span<const std::uint8_t> bytes, bool* migrated = nullptr);

    // The one path by which the primary file changes. False when nothing needed writing. Metadata-only
    // writes keep the given cloud bookkeeping and time and raise no Saved. With a writer, the files follow
    // on it; the error of one that failed is raised by the next Write (which then writes even unchanged
    // contents), and nothing more is written until then.
    bool Write(PersonalProgressContents contents, bool metadataOnly = false);
    // Returns once the writer has written everything asked so far; raises the error of a write that failed.
    void WaitForWrites();
    // What an owner calls before it lets the store go: WaitForWrites, and when a write failed, the held contents
    // written once more and waited for; raises the error of that second attempt when it fails too.
    void FinishWrites();

    // Raised after each full write with its urgency.
    Foundation::Event<bool>& Saved() noexcept { return _saved; }

    // Store visits: profiles saved only forward within the open session; a staged personal command.
    bool Save(const Shared::PersonalProgressProfile& profile);
    // A refund the coupon balance (with a paid claw cost) or the full refund ledger cannot take is skipped.
    Shared::PersonalProgressProfile BeginSession(const std::string& refundStoreKey, std::int32_t droneRefund);
    void EndSession(const std::optional<std::string>& reason = std::nullopt);
    bool StageOperation(const PendingPersonalOperation& operation);
    bool ClearPendingOperation(std::uint64_t sequence);
    std::optional<PendingPersonalOperation> LoadPendingOperation();
    std::filesystem::path DepartureEvidencePath() const { return Suffixed(".departure"); }
    // The single gift-claim journal awaiting the host (older files hold one); ArgumentError "礼包恢复记录无效",
    // InvalidOperationError "上一份礼包尚待确认" while another one is held.
    void SaveGift(const std::optional<GiftJournal>& journal);
    std::optional<GiftJournal> LoadGift();
    std::optional<PersonalDepartureEvidence> ReadDepartureEvidence();
    // True when the file reads back as the same record.
    bool SaveDepartureEvidence(const PersonalDepartureEvidence& evidence);
    void ResolveDepartureEvidence(const std::string& storeKey);

    // Raw cloud copies kept as recovery files ("-cloud-<n>.json") under one new prefix.
    void KeepCloudCopies(const std::vector<std::vector<std::uint8_t>>& copies);

    // Reconciling two copies of the file (local and cloud, or local and a store's cached copy).
    static PersonalProgressSnapshot CarryEvidence(const PersonalProgressSnapshot& local,
                                                  const PersonalProgressSnapshot& next);
    void BackupPair(const PersonalProgressSnapshot& local, const PersonalProgressSnapshot& other);
    void Install(const PersonalProgressSnapshot& snapshot, const std::optional<std::string>& expectedLocalHash,
                 const std::optional<std::string>& cloudBase);
    void Resolve(const PersonalProgressSnapshot& local, const PersonalProgressSnapshot& other, bool useLocal,
                 const std::optional<std::string>& cloudBase);
    void ConfirmCloud(const std::string& hash);

    // The account gift ledger.
    std::vector<AccountGiftRecord> LoadGifts();
    std::vector<AccountGiftRecord> LoadFailedGiftAttempts();
    void BeginAccountGift(const AccountGiftRecord& record);
    void SaveAccountGift(const AccountGiftRecord& record);
    void SaveAccountGiftResponse(const AccountGiftRecord& record);
    void CompleteFailedGift(const AccountGiftRecord& record);
    bool ApplyAccountGift(const std::string& requestId);
    void MigrateLegacyGift();
    // UnsupportedGiftError for an outfit this version does not know.
    void ValidateGiftBundle(const Shared::GiftReward& reward) const;

    // Argument errors for a profile that does not fit this store's rules or player.
    void ValidateProfile(const Shared::PersonalProgressProfile& profile,
                         const std::string* expectedPlayer = nullptr) const;
    void ValidateSnapshot(const PersonalProgressSnapshot& snapshot) const;

private:
    std::filesystem::path Suffixed(const char* suffix) const;
    std::vector<std::filesystem::path> LegacyCandidates() const;
    PersonalProgressContents Read(const std::filesystem::path& path, bool& migrated) const;
    PersonalProgressDecoded DecodeValidated(std::span<const std::uint8_t> bytes) const;
    void EnsureLoaded();
    bool TryLoadLegacy();
    void PreserveFiles();
    void WriteRecovery(const std::string& prefix, const char* suffix, std::span<const std::uint8_t> bytes);
    std::string NewRecoveryPrefix();
    void PruneRecovery(const std::string& keep);
    PersonalProgressContents& Held();
    void AdvanceRevision(Shared::PersonalProgressProfile& next, const Shared::PersonalProgressProfile& previous) const;
    void WriteGifts(PersonalProgressSnapshot snapshot, bool normalize);
    // The file steps of a write: temporary file, read-back, backup (recovery copies first when the held
    // contents were due a migration or came from the backup), commit.
    void WriteFiles(std::span<const std::uint8_t> encoded, bool migration, bool fromBackup);
    // Runs `work` now without a writer, else posts it; a failure on the writer is kept with the flags to restore.
    void RunFileWork(std::function<void()> work, bool migration = false, bool fromBackup = false);
    // Without a writer: VerifyDurableContents or an IoError `failure`; with one, the same check on the writer.
    void ConfirmDurable(const char* failure);
    // Waits for the writer (if any) before touching the files directly.
    void Settle();
    void RaiseWriteFailure();
    std::optional<PersonalDepartureEvidence> ReadDeparture() const;
    void ResolveDeparture(const std::string& storeKey) const;

    std::string _accountId;
    std::string _playerId;
    std::shared_ptr<const Shared::WardrobeRules> _wardrobe;
    std::shared_ptr<const DataTables::CareerProgressRuleData> _rules;
    BeforeReplace _beforeReplace;
    std::optional<PersonalProgressFileCodec> _codec;  // made once the arguments are checked
    std::filesystem::path _primary;
    std::filesystem::path _legacy;
    std::optional<PersonalProgressContents> _loaded;
    bool _loadedFromBackup = false;
    bool _needsMigration = false;
    Foundation::Event<bool> _saved;
    // A write failed on the writer: the next write writes whatever it holds.
    bool _rewrite = false;
    // A write that creates the primary file is on the writer.
    bool _primaryPosted = false;
    struct WriteFailure;
    std::shared_ptr<WriteFailure> _failure;    // shared with the work on the writer
    std::shared_ptr<IPersonalFileWriter> _writer;  // last: its work is done before the rest is destroyed
};

}  // namespace Quorvane::Pellowick::Features::Personal::Storage
