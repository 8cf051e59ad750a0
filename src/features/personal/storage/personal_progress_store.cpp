/*
 * Keeps one account's personal progress in memory and on disk. The first access loads the primary,
 * else its backup, else files at the older path, else a new profile; later reads come from
 * _loaded. Write validates, skips unchanged contents, encodes, and passes the file steps to
 * RunFileWork: temporary file, read-back, backup, commit. The flags _needsMigration and
 * _loadedFromBackup link the two halves, since how the contents were loaded decides what the next
 * write must preserve. Snapshots can also be encoded and decoded as bytes, under the same
 * validation.
 */
#include "features/personal/storage/personal_progress_store.hpp"

#include <algorithm>
#include <chrono>
#include <map>

#include "content/persistence/storage/atomic_save_file.hpp"
#include "core/crypto/random.hpp"
#include "core/json/writer.hpp"
#include "core/protocol/network_identity_rules.hpp"
#include "features/personal/shared/lineage.hpp"
#include "features/personal/shared/wire.hpp"

namespace Quorvane::Pellowick::Features::Personal::Storage {
namespace {

namespace fs = std::filesystem;
using Persistence::Storage::AtomicSaveFile;
using Shared::PersonalProgressWire;

bool Blank(const std::string& text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return std::isspace(static_cast<unsigned char>(c)); });
}

// Errors after which loading moves on to the next file.
template <class Action>
bool Recoverable(Action&& action, std::exception_ptr& last) {
    // Returns true when the action finished, and otherwise stores the error in last so the caller
    // can attach it if no file works. Exception types not listed here pass through.
    try {
        action();
        return true;
    } catch (const PersonalProgressCompatibilityError&) {
        // These two errors must end the loading. Trying the next file instead could bring up an
        // older backup, and a later save would then replace a file that is intact but belongs to
        // another version or player.
        throw;
    } catch (const PersonalProgressIdentityError&) {
        throw;
    } catch (const Foundation::IoError&) {
        last = std::current_exception();
    } catch (const Foundation::InvalidDataError&) {
        last = std::current_exception();
    } catch (const Foundation::ArgumentError&) {
        last = std::current_exception();
    } catch (const fs::filesystem_error&) {
        last = std::current_exception();
    }
    return false;
}

template <class Action>
void Step(const char* name, Action&& action) {
    // Adds the step's name to I/O failures and keeps the original as the inner error. Other
    // errors, such as InvalidDataError from the read-back, pass unchanged.
    try {
        action();
    } catch (const Foundation::IoError&) {
        throw Foundation::IoError(std::string(name) + "失败", std::current_exception());
    } catch (const fs::filesystem_error&) {
        throw Foundation::IoError(std::string(name) + "失败", std::current_exception());
    }
}

std::string Text(const Json::Value& value) { return Json::ToCompactText(value); }

// The wardrobe and coupon profiles without their revisions, and the gift receipts: what makes a write urgent.
std::string UrgentProfileText(const Shared::PersonalProgressProfile& profile) {
    // Fields not copied stay at their defaults and so never differ. A write that only raises
    // labour experience gives the same text before and after, and is not urgent.
    Shared::PersonalProgressProfile only;
    only.PlayerId = profile.PlayerId;
    only.Wardrobe = profile.Wardrobe;
    only.Coupons = profile.Coupons;
    only.GiftReceipts = profile.GiftReceipts;
    // A revision that moves without any other change should not make a write urgent.
    if (only.Wardrobe) only.Wardrobe->Revision = 0;
    if (only.Coupons) only.Coupons->Revision = 0;
    return Shared::ProfileJson(only);
}

std::int64_t NowMilliseconds() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

}  // namespace

// _playerId falls back to the member _accountId, not the parameter, which has been moved from by
// then. This relies on _accountId being declared before _playerId.
PersonalProgressStore::PersonalProgressStore(
    const fs::path& directory, std::string accountId, std::shared_ptr<const Shared::WardrobeRules> wardrobe,
    std::shared_ptr<const DataTables::CareerProgressRuleData> rules, BeforeReplace beforeReplace,
    std::optional<std::string> playerId,
    std::shared_ptr<const Persistence::Serialization::ISavePayloadProtection> protection,
    std::shared_ptr<IPersonalFileWriter> writer)
    : _accountId(std::move(accountId)),
      _playerId(playerId.value_or(_accountId)),
      _wardrobe(std::move(wardrobe)),
      _rules(std::move(rules)),
      _beforeReplace(std::move(beforeReplace)),
      _writer(std::move(writer)) {
    if (directory.empty() || Blank(directory.string())) {
        throw Foundation::ArgumentError("Missing personal progress directory.", "directory");
    }
    if (!Multiplayer::Core::NetworkIdentityRules::IsValidStableId(_accountId)) {
        throw Foundation::ArgumentError("Invalid personal account.", "accountId");
    }
    if (!_wardrobe) throw Foundation::ArgumentNullError("wardrobe");
    if (!_rules) throw Foundation::ArgumentNullError("rules");
    // ValidateProfile calls back() on the thresholds and takes it as the experience cap, so an
    // empty list has to be refused here.
    if (_rules->TierExperienceThresholds.empty() || _rules->TierExperienceThresholds.back() <= 0 ||
        _rules->DailyLaborExperienceLimit <= 0 || _rules->CouponDailyExchangeLimit < 1) {
        throw Foundation::ArgumentError("Invalid career rules.", "rules");
    }
    if (!Multiplayer::Core::NetworkIdentityRules::IsValidStableId(_playerId)) {
        throw Foundation::ArgumentError("Invalid personal player.", "playerId");
    }
    _codec.emplace(_accountId, _playerId, std::move(protection));
    const auto absolute = fs::absolute(directory).lexically_normal();
    const auto hash = PersonalProgressWire::Hash(_accountId);
    _legacy = absolute / (hash + ".progress.json");
    // With a trailing separator the path has no filename, and one parent_path only strips the
    // separator, so a second is needed to reach the real parent.
    const auto parent = absolute.has_filename() ? absolute.parent_path() : absolute.parent_path().parent_path();
    // A directory directly below one named after the account hash uses the short names: <hash>/x
    // gives <hash>/x/p.json. Any other directory uses the long name, and _primary then equals
    // _legacy.
    _primary = parent.filename() == hash ? absolute / "p.json" : _legacy;
}

fs::path PersonalProgressStore::Suffixed(const char* suffix) const { return fs::path(_primary.string() + suffix); }

// Follows the same choice of layout: "r" beside p.json, or the long file name with ".recovery"
// added.
fs::path PersonalProgressStore::RecoveryDirectory() const {
    return _primary == _legacy ? Suffixed(".recovery") : _primary.parent_path() / "r";
}

std::vector<fs::path> PersonalProgressStore::LegacyCandidates() const {
    std::vector<fs::path> candidates;
    // In the long layout the legacy path is the primary itself, which EnsureLoaded already handles
    // along with its backup.
    if (_primary == _legacy) return candidates;
    const auto text = _legacy.string();
    for (const auto& candidate : {_legacy, fs::path(text + ".bak")}) {
        if (fs::exists(candidate)) candidates.push_back(candidate);
    }
    // Also looks for the long path cut to 256 characters. A path of 270 characters loses its last
    // 14, exactly ".progress.json". The parent check rejects a cut that falls inside the directory
    // part.
    if (text.size() > 256) {
        const fs::path cut(text.substr(0, 256));
        if (cut.parent_path() == _legacy.parent_path() && fs::exists(cut)) candidates.push_back(cut);
    }
    return candidates;
}

bool PersonalProgressStore::HasFiles() const {
    // With a writer, a write already passed to RunFileWork counts as a file without a look at the
    // disk.
    return _primaryPosted || fs::exists(_primary) || fs::exists(BackupPath()) || !LegacyCandidates().empty();
}

// A null expectedPlayer means this store's own player.
void PersonalProgressStore::ValidateProfile(const Shared::PersonalProgressProfile& profile,
                                            const std::string* expectedPlayer) const {
    PersonalProgressWire::Validate(profile);
    if (profile.PlayerId != (expectedPlayer != nullptr ? *expectedPlayer : _playerId)) {
        throw Foundation::ArgumentError("Cannot load or save another player's progress.", "profile");
    }
    if (!profile.Wardrobe) throw Foundation::ArgumentError("Invalid personal wardrobe profile", "profile");
    _wardrobe->ValidateProfile(*profile.Wardrobe);
    // A career needs a known outfit with its career enabled, and the player must own it. The
    // per-store earnings below need only the first two.
    const auto trainable = [&](const std::string& id) {
        const auto* row = _wardrobe->Find(id);
        return row != nullptr && row->Career.Enabled && profile.Wardrobe->Owns(id);
    };
    // The last threshold is the cap: with thresholds 100 and 300, experience 300 passes and 301 is
    // refused.
    const auto maximum = _rules->TierExperienceThresholds.back();
    bool fits = profile.BoostsToday <= _rules->CouponDailyExchangeLimit;
    for (const auto& career : profile.Careers)
        fits = fits && trainable(career.OutfitId) && career.Experience <= maximum;
    for (const auto& store : profile.Stores) {
        for (const auto& earned : store.Earned) {
            const auto* row = _wardrobe->Find(earned.OutfitId);
            fits =
                fits && row != nullptr && row->Career.Enabled && earned.Experience <= _rules->DailyLaborExperienceLimit;
        }
    }
    if (!fits) throw Foundation::ArgumentError("Invalid configured personal career progress.", "profile");
}

// Runs on what is read as well as on what is written, so a rule added here also applies to files
// already on disk.
void PersonalProgressStore::ValidateSnapshot(const PersonalProgressSnapshot& snapshot) const {
    ValidateProfile(snapshot.Profile);
    if (snapshot.SavedAt > MaximumSavedAt || snapshot.SavedAt < 0) {
        throw Foundation::InvalidDataError("Invalid personal save date.");
    }
    // Shapes are settled first, so the typed readers below get null or an object.
    if ((!snapshot.Pending.IsNull() && !snapshot.Pending.IsObject()) ||
        (!snapshot.Gift.IsNull() && !snapshot.Gift.IsObject()) || !snapshot.Gifts.IsArray() ||
        !snapshot.FailedGiftAttempts.IsArray()) {
        throw Foundation::ArgumentError("Invalid personal progress evidence.", "snapshot");
    }
    try {
        // A null journal or operation has nothing to validate. InvalidDataError from these readers
        // becomes an ArgumentError; errors from GiftLedger::Validate are outside the try and keep
        // their type.
        if (const auto pending = ReadPendingOperation(snapshot.Pending)) ValidatePendingOperation(*pending);
        if (const auto journal = GiftLedger::ReadJournal(snapshot.Gift))
            GiftLedger::ValidateJournal(*journal, _accountId);
    } catch (const Foundation::InvalidDataError&) {
        throw Foundation::ArgumentError("Invalid personal progress evidence.", "snapshot");
    }
    GiftLedger::Validate(snapshot, _accountId);
}

PersonalProgressDecoded PersonalProgressStore::DecodeValidated(std::span<const std::uint8_t> bytes) const {
    auto decoded = _codec->Decode(bytes);
    ValidateSnapshot(decoded.Contents.Snapshot);
    return decoded;
}

// A missing file is an IoError and an empty or refused one an InvalidDataError; Recoverable
// accepts both, so loading can go on. The migrated flag is set only on success.
PersonalProgressContents PersonalProgressStore::Read(const fs::path& path, bool& migrated) const {
    const auto read = AtomicSaveFile::ReadLimited(path, PersonalProgressFileCodec::MaximumStoredBytes);
    if (read.Status == Persistence::Storage::SaveFileReadStatus::Missing) {
        throw Foundation::IoError("Missing personal progress file.");
    }
    if (read.Status != Persistence::Storage::SaveFileReadStatus::Read || read.Bytes.empty()) {
        throw Foundation::InvalidDataError("Invalid personal progress file size.");
    }
    auto decoded = DecodeValidated(read.Bytes);
    migrated = decoded.Migrated;
    return std::move(decoded.Contents);
}

void PersonalProgressStore::EnsureLoaded() {
    if (_loaded) return;
    const bool hasPrimary = fs::exists(_primary);
    const bool hasBackup = fs::exists(BackupPath());
    // The older path counts only while both current files are absent; otherwise stale progress
    // could win over a damaged but newer primary.
    if (!hasPrimary && !hasBackup && TryLoadLegacy()) return;
    if (hasPrimary || hasBackup) {
        std::exception_ptr last;
        for (const bool backup : {false, true}) {
            if (!(backup ? hasBackup : hasPrimary)) continue;
            bool migrated = false;
            // Read assigns _loaded only after decoding and validation have succeeded, so a failed
            // primary leaves it empty for the backup's turn.
            if (Recoverable([&] { _loaded = Read(backup ? BackupPath() : _primary, migrated); }, last)) {
                _loadedFromBackup = backup;
                _needsMigration = _needsMigration || migrated;
                return;
            }
        }
        // Files exist but none could be read. Throwing, rather than starting a new profile, keeps
        // a later save from replacing them.
        throw Foundation::InvalidDataError("个人进度读取失败，原文件与备份已保留", last);
    }
    // Reached only when no file was found. The new profile stays in memory until something calls
    // Write.
    PersonalProgressContents fresh;
    fresh.Snapshot.Profile.PlayerId = _playerId;
    fresh.Snapshot.Profile.Wardrobe = _wardrobe->NewProfile(_playerId);
    fresh.Snapshot.Profile.Coupons = Shared::AdCouponProfile::New(_playerId);
    ValidateSnapshot(fresh.Snapshot);
    _loaded = std::move(fresh);
}

// Picks the most advanced of the readable old copies. If one descends from the other, the
// descendant wins whichever was read first; if neither does, there is no telling which to keep and
// loading stops. Returns false only when there were no candidates.
bool PersonalProgressStore::TryLoadLegacy() {
    std::exception_ptr last;
    std::optional<PersonalProgressContents> current;
    for (const auto& candidate : LegacyCandidates()) {
        std::optional<PersonalProgressContents> read;
        bool migrated = false;
        if (!Recoverable([&] { read = Read(candidate, migrated); }, last)) continue;
        if (!current) {
            current = std::move(read);
            continue;
        }
        // Same progress, perhaps with another save time or cloud bookkeeping: the copy found first
        // stays.
        if (read->Snapshot.Hash() == current->Snapshot.Hash()) continue;
        if (Shared::PersonalProgressLineage::DescendsFrom(read->Snapshot.Profile, current->Snapshot.Profile)) {
            current = std::move(read);
        } else if (!Shared::PersonalProgressLineage::DescendsFrom(current->Snapshot.Profile, read->Snapshot.Profile)) {
            throw Foundation::InvalidDataError("个人恢复副本存在冲突，原文件已保留");
        }
    }
    if (current) {
        // The flag makes the next Write go ahead even with unchanged contents, which creates the
        // file at the current path.
        _loaded = std::move(current);
        _needsMigration = true;
        return true;
    }
    if (last) throw Foundation::InvalidDataError("个人旧路径读取失败，原文件已保留", last);
    return false;
}

Shared::PersonalProgressProfile PersonalProgressStore::Load() {
    EnsureLoaded();
    return _loaded->Snapshot.Profile;
}

PersonalProgressSnapshot PersonalProgressStore::Capture() {
    EnsureLoaded();
    return _loaded->Snapshot;
}

// Writes nothing if the loaded contents are already stored, and otherwise covers a new profile, a
// migration and a load from the backup.
void PersonalProgressStore::EnsureDurable() {
    EnsureLoaded();
    Write(*_loaded);
}

bool PersonalProgressStore::VerifyDurableContents() {
    EnsureLoaded();
    Settle();
    if (!fs::exists(_primary)) return false;
    std::optional<PersonalProgressContents> stored;
    std::exception_ptr ignored;
    bool migrated = false;
    if (!Recoverable([&] { stored = Read(_primary, migrated); }, ignored)) return false;
    // Compares the full contents, including the save time and cloud bookkeeping, which the
    // snapshot's Hash would leave out.
    return ContentsJson(*stored) == ContentsJson(*_loaded);
}

std::optional<std::string> PersonalProgressStore::CloudBase() {
    EnsureLoaded();
    return _loaded->CloudBase;
}

bool PersonalProgressStore::CloudKnown() {
    EnsureLoaded();
    return _loaded->CloudKnown;
}

// Leaves out the cloud bookkeeping, so decoding these bytes gives an empty CloudBase and
// CloudKnown false.
std::vector<std::uint8_t> PersonalProgressStore::EncodeSnapshot(const PersonalProgressSnapshot& snapshot) const {
    ValidateSnapshot(snapshot);
    return _codec->Encode(SnapshotJson(snapshot));
}

PersonalProgressSnapshot PersonalProgressStore::DecodeSnapshot(std::span<const std::uint8_t> bytes, bool* migrated) {
    auto decoded = DecodeValidated(bytes);
    // Decoding converted the contents, so the bytes as received are kept as a recovery copy before
    // the converted snapshot is returned. The loaded progress is not touched.
    if (decoded.Migrated) {
        Settle();
        const auto prefix = NewRecoveryPrefix();
        WriteRecovery(prefix, "-original-cloud.json", bytes);
        PruneRecovery(prefix);
    }
    if (migrated != nullptr) *migrated = decoded.Migrated;
    return std::move(decoded.Contents.Snapshot);
}

bool PersonalProgressStore::Write(PersonalProgressContents contents, bool metadataOnly) {
    RaiseWriteFailure();
    ValidateSnapshot(contents.Snapshot);
    // For an ordinary write the caller's bookkeeping is replaced by the loaded values. Taking over
    // the old SavedAt as well lets the comparison below see only real changes; the new time is set
    // after it. A metadata write keeps all the caller's values.
    if (!metadataOnly) {
        contents.CloudBase = _loaded ? _loaded->CloudBase : std::nullopt;
        contents.CloudKnown = _loaded && _loaded->CloudKnown;
        contents.Snapshot.SavedAt = _loaded ? _loaded->Snapshot.SavedAt : 0;
    }
    // Equal contents are skipped only if nothing else calls for a write: a migration, a load from
    // the backup, _rewrite or a missing primary each force one.
    if (!_rewrite && !_needsMigration && !_loadedFromBackup && _loaded && (_primaryPosted || fs::exists(_primary)) &&
        ContentsJson(contents) == ContentsJson(*_loaded)) {
        return false;
    }
    // Without loaded contents there is nothing to compare with, so the write counts as urgent.
    bool urgent = true;
    if (_loaded) {
        const auto& was = _loaded->Snapshot;
        const auto& now = contents.Snapshot;
        urgent = Text(was.Pending) != Text(now.Pending) || Text(was.Gift) != Text(now.Gift) ||
                 Text(was.Gifts) != Text(now.Gifts) || Text(was.FailedGiftAttempts) != Text(now.FailedGiftAttempts) ||
                 UrgentProfileText(was.Profile) != UrgentProfileText(now.Profile);
    }
    if (!metadataOnly) contents.Snapshot.SavedAt = NowMilliseconds();
    // The work shares ownership of the bytes and takes copies of both flags, because the fields
    // are cleared below and the work may run after that.
    auto encoded = std::make_shared<const std::vector<std::uint8_t>>(_codec->Encode(ContentsJson(contents)));
    RunFileWork([this, encoded, migration = _needsMigration,
                 fromBackup = _loadedFromBackup] { WriteFiles(*encoded, migration, fromBackup); },
                _needsMigration, _loadedFromBackup);
    _primaryPosted = _writer != nullptr;
    // Reached only if encoding and RunFileWork did not throw; on an exception the previous
    // contents and flags stay in force.
    _loaded = std::move(contents);
    _loadedFromBackup = false;
    _needsMigration = false;
    _rewrite = false;
    // Metadata writes raise no event.
    if (!metadataOnly) _saved.Raise(urgent);
    return true;
}

void PersonalProgressStore::WriteFiles(std::span<const std::uint8_t> encoded, bool migration, bool fromBackup) {
    const auto temporary = Suffixed(".tmp");
    Step("写入个人临时档", [&] { AtomicSaveFile::WriteVerified(temporary, encoded, false); });
    // Decodes and validates the temporary file in full, so bytes that could not be loaded again
    // never reach the primary.
    Step("回读个人临时档", [&] {
        bool migrated = false;
        Read(temporary, migrated);
    });
    // Called before the primary or the backup is touched, so an exception here leaves both as they
    // were.
    if (_beforeReplace) _beforeReplace(temporary);
    if (fs::exists(_primary)) {
        Step("备份个人进度", [&] {
            // After a load from the backup, the primary was missing or unreadable, and backing it
            // up would overwrite the good copy; both files are only preserved. After a migration
            // from the primary, both are preserved and the old primary also becomes the backup.
            if (fromBackup || migration) {
                PreserveFiles();
                if (!fromBackup) AtomicSaveFile::Backup(_primary, BackupPath());
            } else {
                AtomicSaveFile::Backup(_primary, BackupPath());
            }
        });
    }
    Step("提交个人主档", [&] { AtomicSaveFile::Commit(temporary, _primary); });
}

std::string PersonalProgressStore::NewRecoveryPrefix() { return Crypto::NewGuidHex(); }

void PersonalProgressStore::WriteRecovery(const std::string& prefix, const char* suffix,
                                          std::span<const std::uint8_t> bytes) {
    AtomicSaveFile::WriteVerified(RecoveryDirectory() / (prefix + suffix), bytes, true);
}

void PersonalProgressStore::PreserveFiles() {
    const auto prefix = NewRecoveryPrefix();
    bool wrote = false;
    // Both copies share one prefix, so PruneRecovery keeps or removes them as a set.
    for (const auto& [path, suffix] : {std::pair{_primary, "-primary.json"}, std::pair{BackupPath(), "-backup.json"}}) {
        // Twice the normal limit, so that a file Read refused as too large can still be preserved.
        // Missing, empty or even larger files are skipped.
        const auto read = AtomicSaveFile::ReadLimited(path, PersonalProgressFileCodec::MaximumStoredBytes * 2);
        if (read.Status != Persistence::Storage::SaveFileReadStatus::Read || read.Bytes.empty()) continue;
        WriteRecovery(prefix, suffix, read.Bytes);
        wrote = true;
    }
    if (wrote) PruneRecovery(prefix);
}

// Keeps the newest MaximumRecoverySets sets of recovery copies, always the one just written.
void PersonalProgressStore::PruneRecovery(const std::string& keep) {
    // Passing an error code keeps a missing directory or a file that can't be removed from
    // throwing: the first gives an empty loop, the second is left behind.
    std::error_code error;
    std::map<std::string, fs::file_time_type> newest;
    for (const auto& entry : fs::directory_iterator(RecoveryDirectory(), error)) {
        const auto name = entry.path().filename().string();
        // Recovery names are a 32-character prefix, a dash and a suffix. Files named otherwise are
        // never counted or removed.
        if (name.size() < 33 || name[32] != '-') continue;
        const auto prefix = name.substr(0, 32);
        const auto time = entry.last_write_time(error);
        auto& slot = newest[prefix];
        slot = std::max(slot, time);
    }
    std::vector<std::pair<fs::file_time_type, std::string>> sets;
    for (const auto& [prefix, time] : newest) {
        if (prefix != keep) sets.emplace_back(time, prefix);
    }
    // The set to keep is not in the list, hence the + 1: with a limit of N and N other sets, N + 1
    // - N = 1 set goes.
    if (sets.size() + 1 <= MaximumRecoverySets) return;
    std::sort(sets.begin(), sets.end());
    const auto remove = sets.size() + 1 - MaximumRecoverySets;
    for (std::size_t i = 0; i < remove; ++i) {
        for (const auto& entry : fs::directory_iterator(RecoveryDirectory(), error)) {
            // A match at position 0 means the name starts with the prefix, so all files of the set
            // go together.
            if (entry.path().filename().string().rfind(sets[i].second, 0) == 0) fs::remove(entry.path(), error);
        }
    }
}

}  // namespace Quorvane::Pellowick::Features::Personal::Storage
