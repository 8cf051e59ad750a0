// The cloud side of the store slot library: one pass compares, per slot, the device hash L, the cloud hash R and
// the baseline B on which both last agreed, then uploads, downloads, restores a lost device checkpoint or marks a
// conflict for the player to settle.

#include "app/slots/store_slot_library.hpp"

#include "core/crypto/base64.hpp"
#include "core/crypto/hashing.hpp"
#include "app/slots/store_cloud_seal.hpp"
#include "app/slots/store_slot_names.hpp"
#include "session/store_day/checkpoint/store_checkpoint_state.hpp"

namespace Quorvane::Pellowick::App::Slots {

namespace Documents = Persistence::Documents;
namespace Threading = Foundation::Threading;
using Foundation::InvalidDataError;
using Foundation::InvalidOperationError;
using Session::StoreDay::StoreCheckpointCompatibilityError;
using Session::StoreDay::StoreCheckpointState;

namespace {

// The hashed text starts with this tag and the stored hash with its short form, so a hash of another form is
// recognised as such instead of being compared with this one.
constexpr std::string_view HashTag = "pellowick-store-slot/1\n";
constexpr std::string_view HashPrefix = "slot1-";
// The same bound is applied to the encoded record before sealing and to the sealed bytes after it.
constexpr std::size_t ProtectedLimit = Documents::SaveDocumentSchema::MaxDocumentUtf8Bytes;
// A slot whose cloud copy this device cannot open: a conflict the device's copy settles.
constexpr std::string_view UnopenedStatus = "云端副本无法打开 · 请选择";

}  // namespace

// A current hash is the 6-character prefix plus 64 hex digits, 70 characters together. A bare
// 64-digit SHA-256 fails on length alone. The digits themselves are not checked.
bool StoreSlotLibrary::IsCurrentHash(std::string_view hash) noexcept {
    return hash.size() == HashPrefix.size() + 64 && hash.starts_with(HashPrefix);
}

// A stored hash of another form gives the empty string, which is also the hash of no record. Such
// a slot is treated as never agreed: it still settles if both copies are equal, but copies that
// differ become a conflict instead of one silently replacing the other.
std::string StoreSlotLibrary::Baseline(const StoreSlotMetadata& metadata) const {
    return IsCurrentHash(metadata.CloudHash) ? metadata.CloudHash : std::string();
}

// Both the content hash and the upload are built from these bytes, so equal records have to encode
// to equal bytes; otherwise unchanged slots would look changed.
std::vector<std::uint8_t> StoreSlotLibrary::Encode(const StoreSlotRecord& record) const {
    return _codec->Encode(Wrap(CloudName(record.Slot), _codec->SerializeSection(record)));
}

// No record hashes to the empty string, so a slot that is empty on the device and absent from the
// cloud compares as equal.
std::string StoreSlotLibrary::Hash(const std::optional<StoreSlotRecord>& record) const {
    if (!record) {
        return {};
    }
    std::string text(HashTag);
    Crypto::Base64EncodeInto(Encode(*record), text);
    return std::string(HashPrefix) + Crypto::Sha256Hex(std::string_view(text));
}

// There are three outcomes: a copy neither codec can open comes back flagged Unopened with no
// record, a copy that opens but does not belong to this slot throws, and otherwise the record is
// returned with the document ValidateRecord gives for it.
StoreSlotLibrary::RemoteCopy StoreSlotLibrary::Decode(const std::vector<std::uint8_t>& bytes,
                                                      std::int32_t slot) const {
    std::optional<Documents::SaveDocument> document;
    StoreSlotRecord record;
    std::string error;
    // The account's seal first; a copy an earlier version sealed with this device's own keys opens with those.
    auto decoded = _cloudCodec ? _cloudCodec->TryDecode(bytes, document) : Persistence::Serialization::SaveDecodeResult{};
    if (!decoded.Success) {
        // Nothing the first attempt may have left in the document may reach the checks below.
        document.reset();
        decoded = _codec->TryDecode(bytes, document);
    }
    if (!decoded.Success) {
        RemoteCopy unopened;
        unopened.Unopened = true;
        return unopened;
    }
    // Opening is not enough: the owner, the slot's name, the kind and the single metadata section
    // must match too, so a copy stored under another slot's name or by another account is refused.
    if (document->OwnerPlayerId != _owner || document->SaveId != CloudName(slot) ||
        document->Kind != Documents::SaveKind::PlayerProfile || document->Sections.size() != 1 ||
        document->Sections[0].TypeId != MetadataSection || document->Sections[0].SchemaVersion != 1 ||
        !_codec->TryDeserializeSection(document->Sections[0].Payload, record, error)) {
        throw InvalidDataError("云存档文件无效。");
    }
    RemoteCopy copy;
    // ValidateRecord reads the record, so it has to run before the record is moved out.
    copy.Document = ValidateRecord(record, slot);
    copy.Record = std::move(record);
    return copy;
}

// With a cloud configured, a slot counts as free to create in only after a pass over it has ended
// without an exception; until then the cloud might hold a store the device has not seen.
bool StoreSlotLibrary::CanCreateOffline(std::int32_t slot) const {
    CheckSlot(slot);
    return !_cloud || _slots[slot].CloudKnown;
}

// The codec is kept once a seal was found. A null seal leaves it unset, so the next call asks the
// cloud again and Decode meanwhile uses the device codec alone.
Threading::Task<void> StoreSlotLibrary::EnsureCloudSeal(bool create) {
    if (_cloudCodec) co_return;
    auto seal = co_await StoreCloudSeal::LoadAsync(*_cloud, create);
    if (seal) _cloudCodec = std::make_shared<Persistence::Serialization::PersistenceJsonCodec>(64, std::move(seal));
}

// The scan goes on after a match, because a second archive of the same name must raise an error:
// choosing one of them could drop progress.
Threading::Task<std::optional<StoreCloudArchive>> StoreSlotLibrary::FindRemote(std::int32_t slot) {
    const auto archives = co_await _cloud->ListAsync();
    const auto name = CloudName(slot);
    std::optional<StoreCloudArchive> found;
    for (const auto& archive : archives) {
        if (archive.Name != name) {
            continue;
        }
        if (found) {
            throw InvalidDataError("云端有重复槽位，请保留本地数据并联系支持。");
        }
        found = archive;
    }
    co_return found;
}

// Versions are checked first, so a store of an unreadable version is reported as incompatible
// before the validator sees it. A missing validator is an error, not a pass.
void StoreSlotLibrary::ValidateCheckpoint(const Documents::SaveDocument& document) const {
    StoreCheckpointState::RequireCompatibleVersions(&document);
    if (!_validateImported) {
        throw InvalidOperationError("Store checkpoint validator is not configured.");
    }
    _validateImported(document);
}

// The checkpoint is validated and saved before the metadata names it. If either step throws, the
// metadata still describes the previous state. The metadata is built afresh, which also drops any
// pending upload hash.
void StoreSlotLibrary::AcceptCloud(std::int32_t slot, const StoreSlotRecord& record, const std::string& hash,
                                   const std::optional<Documents::SaveDocument>& document) {
    if (document) {
        ValidateCheckpoint(*document);
        _repository->Save(record.SaveId, *document);
    }
    StoreSlotMetadata metadata;
    metadata.Record = record;
    metadata.CloudHash = hash;
    metadata.HasCheckpoint = record.Checkpoint.has_value();
    WriteMetadata(slot, metadata);
}

Threading::Task<void> StoreSlotLibrary::UploadLocal(std::int32_t slot, StoreSlotRecord local, std::string hash,
                                                    std::optional<StoreCloudArchive> archive, bool duringGameplay) {
    // Sealed for the account, so that every device of it opens the copy.
    co_await EnsureCloudSeal(true);
    // The work refers to the local record in this coroutine's frame and uses the cloud codec, so
    // the seal must be loaded before it and the result awaited before the coroutine ends.
    const std::function<std::vector<std::uint8_t>()> protect = [this, &local] {
        const auto plain = Encode(local);
        if (plain.size() > ProtectedLimit) {
            throw InvalidDataError("Protected cloud save exceeds the service file budget.");
        }
        auto sealed = _cloudCodec->Protection().Protect(plain, ProtectedLimit);
        if (sealed.size() > ProtectedLimit) {
            throw InvalidDataError("Protected cloud save exceeds the service file budget.");
        }
        return sealed;
    };
    auto protecting = ProcessSnapshot(duringGameplay, protect);
    const auto bytes = co_await protecting;
    // The pending hash is on disk before the upload starts. If the upload arrives but its
    // confirmation does not, the next pass finds the same hash in the cloud and adopts it as the
    // baseline.
    if (auto metadata = ReadMetadata(slot)) {
        metadata->PendingCloudHash = hash;
        WriteMetadata(slot, *metadata);
    }
    co_await _cloud->UploadAsync(CloudName(slot), StoreSlotNames::DisplayName(local.Title), bytes, archive);
    // Read again rather than reused, since the metadata may have been rewritten while the upload
    // was awaited.
    if (auto metadata = ReadMetadata(slot)) {
        metadata->CloudHash = hash;
        metadata->PendingCloudHash.clear();
        WriteMetadata(slot, *metadata);
    }
    // The store may have been played on during the upload. The uploaded hash is still the right
    // baseline, but the status has to come from a fresh capture; the later change goes up on a
    // following pass.
    _slots[slot].Status = Hash(Capture(slot)) == hash ? "已同步" : "待同步";
}

Threading::Task<void> StoreSlotLibrary::SyncSlot(std::int32_t slot, std::int32_t activeSlot, bool duringGameplay) {
    auto& state = _slots[slot];
    // Cleared first, so a pass that fails early does not leave an outdated cloud record on the
    // slot.
    state.Remote.reset();
    const auto archive = co_await FindRemote(slot);
    RemoteCopy remote;
    // Stays empty when there is no archive, matching the hash of no record.
    std::string R;
    if (archive) {
        // Reading does not ask for a seal to be created; only an upload does.
        co_await EnsureCloudSeal(false);
        const auto bytes = co_await _cloud->DownloadAsync(*archive);
        const std::function<std::pair<RemoteCopy, std::string>()> decode = [this, &bytes, slot] {
            auto copy = Decode(bytes, slot);
            auto hash = Hash(copy.Record);
            return std::pair(std::move(copy), std::move(hash));
        };
        auto decoding = ProcessSnapshot(duringGameplay, decode);
        auto decoded = co_await decoding;
        remote = std::move(decoded.first);
        R = std::move(decoded.second);
    }
    if (remote.Unopened) {
        // Sealed where this device cannot open it (another installation's own keys, or damaged): nothing of it is
        // taken, and the player may keep the device's copy in its place.
        if (!ReadMetadata(slot)) throw InvalidDataError("云存档文件无效。");
        // A device without metadata has no copy to keep and has already failed above, so a
        // conflict here can be settled with the device's copy.
        state.Conflict = true;
        state.Status = std::string(UnopenedStatus);
        co_return;
    }
    // Set before the version checks that may throw, so an incompatible store can still be shown
    // with its title.
    state.Remote = remote.Record;

    auto metadata = ReadMetadata(slot);
    auto B = metadata ? Baseline(*metadata) : std::string();
    // An earlier upload did arrive although its confirmation was lost. The test for a non-empty
    // hash is needed because R is empty without an archive and would otherwise equal a cleared
    // pending hash.
    if (metadata && !metadata->PendingCloudHash.empty() && metadata->PendingCloudHash == R) {
        metadata->CloudHash = R;
        metadata->PendingCloudHash.clear();
        WriteMetadata(slot, *metadata);
        B = R;
        state.Conflict = false;
    }

    const std::function<CheckpointRead()> read = [this, &metadata] { return ReadCheckpoint(metadata); };
    auto reading = ProcessSnapshot(duringGameplay, read);
    auto loaded = co_await reading;
    if (duringGameplay) {
        metadata = ReadMetadata(slot);  // the running store may have rewritten it
    }
    // The cloud still holds the agreed copy while the device has deleted the store or put another
    // one in its slot. That copy is about to be replaced, so an unreadable version of it must not
    // block the upload.
    const bool replacing = R == B && metadata && !state.Conflict &&
                           (metadata->Record.Deleted || (remote.Record && remote.Record->SaveId != metadata->Record.SaveId));
    if (!replacing && remote.Document) {
        StoreCheckpointState::RequireCompatibleVersions(&*remote.Document);
    }

    // A device checkpoint whose files are gone while the cloud still holds the agreed store.
    if (metadata && remote.Record && !metadata->Record.Deleted && !remote.Record->Deleted &&
        remote.Record->Checkpoint && remote.Record->SaveId == metadata->Record.SaveId && !loaded.Loaded.Success &&
        !loaded.Loaded.HasStoredData) {
        // Noted before the checks below can throw, so the missing file keeps counting as a loss
        // and not as a store without progress.
        if (!metadata->HasCheckpoint) {
            metadata->HasCheckpoint = true;
            WriteMetadata(slot, *metadata);
        }
        // With the checkpoint gone the device hash cannot show that nothing changed, so the title
        // and both timestamps are compared in its place. A slot being played is not restored
        // underneath the running store.
        if (slot == activeSlot || R != Baseline(*metadata) || remote.Record->Title != metadata->Record.Title ||
            remote.Record->ChangedAt != metadata->Record.ChangedAt ||
            remote.Record->CreatedAtUnixMilliseconds != metadata->Record.CreatedAtUnixMilliseconds) {
            throw InvalidDataError("经营存档缺失，已保留云端进度。");
        }
        AcceptCloud(slot, *remote.Record, R, remote.Document);
        state.Remote = remote.Record;
        state.Conflict = false;
        state.Status = "已从云端恢复";
        co_return;
    }

    const auto local = FinishCapture(slot, metadata, loaded);
    const std::function<std::string()> hashLocal = [this, &local] { return Hash(local); };
    auto hashing = ProcessSnapshot(duringGameplay, hashLocal);
    const auto L = co_await hashing;
    state.Remote = remote.Record;
    // The version check was skipped in expectation of a replacement, but equal hashes mean the
    // cloud copy stays, so it is made now.
    if (replacing && L == R && remote.Document) {
        StoreCheckpointState::RequireCompatibleVersions(&*remote.Document);
    }

    // With baseline h1, device h2 and cloud h1 only the device changed and it uploads; device h1
    // and cloud h3 downloads; device h2 and cloud h3 is a conflict. Equality is tested first
    // because it settles the slot whatever the baseline is.
    if (L == R) {
        bool fromBackup = false;
        // Metadata read from its backup is written again even if the hash is right, and a baseline
        // of an older form is replaced here.
        if (auto again = ReadMetadata(slot, &fromBackup); again && (fromBackup || again->CloudHash != R)) {
            again->CloudHash = R;
            WriteMetadata(slot, *again);
        }
        state.Conflict = false;
        state.Status = "已同步";
    } else if (L == B && remote.Record && slot != activeSlot) {
        // The device still has the agreed copy, so replacing it loses no progress. A slot being
        // played, or an archive that has vanished, falls through to the conflict.
        AcceptCloud(slot, *remote.Record, R, remote.Document);
        state.Conflict = false;
        state.Status = "已同步";
    } else if (R == B && local && !state.Conflict) {
        // This includes a first upload, where R and B are both empty. A conflict already marked is
        // not resolved by uploading over it.
        co_await UploadLocal(slot, *local, L, archive, duringGameplay);
    } else {
        state.Conflict = true;
        state.Status = "进度冲突 · 请选择";
    }
}

// A call during another operation returns without doing anything. Slots are handled one after
// another, and a failure in one becomes its status while the loop goes on.
Threading::Task<void> StoreSlotLibrary::SynchronizeAsync(std::int32_t activeSlot, bool duringGameplay) {
    RequireMigrated();
    if (_busy || !_cloud) {
        co_return;
    }
    _busy = true;
    for (std::int32_t slot = 0; slot < Capacity; ++slot) {
        auto& state = _slots[slot];
        std::exception_ptr failure;
        try {
            co_await SyncSlot(slot, activeSlot, duringGameplay);
            // Reached only when the slot's pass did not throw; a failed pass leaves what was known
            // about the cloud as it was.
            state.CloudKnown = true;
            state.Incompatible = nullptr;
        } catch (...) {
            failure = std::current_exception();
        }
        if (!failure) {
            continue;
        }
        try {
            std::rethrow_exception(failure);
        } catch (const StoreCheckpointCompatibilityError&) {
            state.Incompatible = failure;
            state.Status = "版本不兼容";
        } catch (const StoreCloudException& cloud) {
            state.Status = cloud.Code() ? "同步失败（" + std::to_string(*cloud.Code()) + "）" : "同步失败 · 点击重试";
        } catch (...) {
            state.Status = "同步失败 · 点击重试";
        }
    }
    _busy = false;
    _changed.Raise();
}

// The shown records are what the player decided on. The cloud copy is fetched again and both sides
// must still hash the same, or the choice is refused.
Threading::Task<void> StoreSlotLibrary::ResolveAsync(std::int32_t slot, bool useLocal,
                                                     std::optional<StoreSlotRecord> shownLocal,
                                                     std::optional<StoreSlotRecord> shownRemote) {
    RequireMigrated();
    RequireIdle();
    CheckSlot(slot);
    if (!_cloud) {
        throw InvalidOperationError("No store cloud is configured.");
    }
    _busy = true;
    std::exception_ptr failure;
    try {
        const auto archive = co_await FindRemote(slot);
        RemoteCopy remote;
        if (archive) {
            co_await EnsureCloudSeal(false);
            remote = Decode(co_await _cloud->DownloadAsync(*archive), slot);
            if (remote.Unopened && !useLocal) throw InvalidOperationError("云端副本无法打开，只能保留本机进度。");
            // This applies to either choice, so keeping the device copy does not overwrite a store
            // of an incompatible version either.
            if (remote.Document) {
                StoreCheckpointState::RequireCompatibleVersions(&*remote.Document);
            }
        }
        const auto local = Capture(slot);
        // An unopened copy has no record and hashes to the empty string, so it matches a dialog
        // that had no cloud record to show.
        if (Hash(remote.Record) != Hash(shownRemote) || Hash(local) != Hash(shownLocal)) {
            throw InvalidOperationError("进度已变化，请刷新后重新选择。");
        }
        auto& state = _slots[slot];
        if (useLocal) {
            if (!local) {
                throw InvalidOperationError("本机没有可保留的存档。");
            }
            // UploadLocal sets the status itself; the other branch has to do so after accepting
            // the cloud copy.
            co_await UploadLocal(slot, *local, Hash(local), archive, false);
            state.Conflict = false;
        } else {
            if (!remote.Record) {
                throw InvalidOperationError("云端存档已不存在，请重试同步。");
            }
            AcceptCloud(slot, *remote.Record, Hash(remote.Record), remote.Document);
            state.Status = "已同步";
            state.Conflict = false;
        }
        state.Remote = remote.Record;
    } catch (...) {
        failure = std::current_exception();
    }
    // The busy flag is released and listeners are told before the error is rethrown; a flag left
    // set would turn later passes into no-ops.
    _busy = false;
    _changed.Raise();
    if (failure) {
        std::rethrow_exception(failure);
    }
}

}  // namespace Quorvane::Pellowick::App::Slots
