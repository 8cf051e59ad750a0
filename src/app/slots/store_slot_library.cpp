/*
 * Keeps an account's three store slots on the device as pairs of documents: a small metadata
 * document per slot, and the store checkpoint under the save id which that metadata names. Capture
 * joins the two into one record, and cards, selection and renaming work from that record.
 * Capturing is not a pure read, since it can write back a newer in-game name or the mark that a
 * checkpoint exists. A deleted store stays behind as a marker in its metadata while its checkpoint
 * files go. The per-slot state in memory (status, conflict, remote record, incompatibility)
 * decides which of these operations are open.
 */
#include "app/slots/store_slot_library.hpp"

#include <chrono>
#include <random>

#include "core/crypto/hashing.hpp"
#include "core/foundation/errors.hpp"
#include "core/foundation/text.hpp"
#include "content/persistence/game/game_save_protection.hpp"
#include "core/json/reader.hpp"
#include "content/persistence/storage/save_file_system.hpp"
#include "content/persistence/storage/save_file_tree.hpp"
#include "content/persistence/storage/save_generation.hpp"
#include "app/slots/store_slot_names.hpp"
#include "session/store_day/checkpoint/store_checkpoint_state.hpp"

namespace Quorvane::Pellowick::App::Slots {

namespace Documents = Persistence::Documents;
namespace Storage = Persistence::Storage;
namespace Tree = Persistence::Storage::SaveFileTree;
using Foundation::InvalidDataError;
using Foundation::InvalidOperationError;
using Session::StoreDay::StoreCheckpointCompatibilityError;
using Session::StoreDay::StoreCheckpointState;

namespace {

// Four random words give 8 hex digits each, lowest nibble first (0x1234ABCD becomes "dcba4321").
// With the 5-character prefix that makes 37 characters, the length IsSaveId demands.
std::string NewSaveId() {
    std::random_device random;
    static constexpr char Digits[] = "0123456789abcdef";
    std::string id = "shop-";
    for (int word = 0; word < 4; ++word) {
        auto bits = static_cast<std::uint32_t>(random());
        for (int nibble = 0; nibble < 8; ++nibble, bits >>= 4) {
            id.push_back(Digits[bits & 0xF]);
        }
    }
    return id;
}

std::int64_t UtcMilliseconds() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Stops at the second match and still returns the first, so a caller that cares about duplicates
// must test `several` before using the pointer.
const Documents::SaveSection* SingleSection(const Documents::SaveDocument& document, std::uint16_t typeId,
                                            bool& several) {
    const Documents::SaveSection* found = nullptr;
    several = false;
    for (const auto& section : document.Sections) {
        if (section.TypeId == typeId) {
            several = found != nullptr;
            if (several) {
                return found;
            }
            found = &section;
        }
    }
    return found;
}

// Duplicates are ignored here; Describe uses it only to fill in a card.
const Documents::SaveSection* FirstSection(const Documents::SaveDocument& document, std::uint16_t typeId) {
    for (const auto& section : document.Sections) {
        if (section.TypeId == typeId) {
            return &section;
        }
    }
    return nullptr;
}

}  // namespace

StoreSlotLibrary::StoreSlotLibrary(const std::filesystem::path& directory, std::string owner,
                                   std::shared_ptr<IStoreCloud> cloud, Clock clock,
                                   std::shared_ptr<const Persistence::Serialization::ISavePayloadProtection> protection)
    : _owner(std::move(owner)), _cloud(std::move(cloud)), _clock(std::move(clock)) {
    if (Foundation::Text::IsNullOrWhiteSpace(_owner)) {
        throw Foundation::ArgumentError("Verified account required.", "owner");
    }
    if (!_clock) {
        _clock = UtcMilliseconds;
    }
    if (!protection) {
        protection = Game::Persistence::GameSaveProtection::OnFirstUse();
    }
    // One codec serves both the repository and the checkpoint bytes inside records, so bytes
    // encoded by ReadCheckpoint can be decoded again by Describe and ValidateRecord.
    auto store = std::make_shared<Storage::AtomicLocalSaveStore>(directory);
    _directory = Tree::ResolveRoot(directory);
    _codec = std::make_shared<Persistence::Serialization::PersistenceJsonCodec>(64, std::move(protection));
    _repository = std::make_shared<Storage::SaveRepository>(std::move(store), _codec);
}

// The size test has to come before substr(5): on a shorter id substr would throw, and in a
// noexcept function that ends the program.
bool StoreSlotLibrary::IsSaveId(std::string_view id) noexcept {
    return id == "store" || (id.size() == 37 && id.starts_with("shop-") && Crypto::IsHexText(id.substr(5), 32));
}

// File names count from one, so slot 0 is "slot-1". The range check here also guards callers that
// index the slot states after reading metadata.
std::string StoreSlotLibrary::MetadataId(std::int32_t slot) {
    CheckSlot(slot);
    return "slot-" + std::to_string(slot + 1);
}

std::string StoreSlotLibrary::CloudName(std::int32_t slot) {
    return Storage::SaveGeneration::CloudName(slot);
}

void StoreSlotLibrary::CheckSlot(std::int32_t slot) {
    if (slot < 0 || slot >= Capacity) {
        throw Foundation::ArgumentOutOfRangeError("slot", slot, "Store slot must be 0 to 2.");
    }
}

void StoreSlotLibrary::RequireIdle() const {
    if (_busy) {
        throw InvalidOperationError("请等待存档同步完成。");
    }
}

void StoreSlotLibrary::RequireMigrated() const {
    if (_legacyMigrationFailed) {
        throw InvalidOperationError("旧存档尚未迁移成功，请重试迁移。");
    }
}

// Revision and save time are fixed, so the same payload gives the same document; the time of a
// change is kept in the record inside the payload.
Documents::SaveDocument StoreSlotLibrary::Wrap(const std::string& id, std::string payload) const {
    Documents::SaveDocument document;
    document.Kind = Documents::SaveKind::PlayerProfile;
    document.SaveId = id;
    document.OwnerPlayerId = _owner;
    document.Revision = 1;
    document.SavedAtUnixMilliseconds = 0;
    document.Sections.push_back({MetadataSection, 1, std::move(payload)});
    return document;
}

// Returns none only when nothing is stored. Stored but unreadable data throws instead, because
// Select takes none for a free slot and would write a new store over it. `fromBackup` is set
// before either outcome.
std::optional<StoreSlotMetadata> StoreSlotLibrary::ReadMetadata(std::int32_t slot, bool* fromBackup) const {
    const auto id = MetadataId(slot);
    const auto loaded = _repository->Load(id);
    if (fromBackup != nullptr) {
        *fromBackup = loaded.Source == Storage::SaveLoadSource::Backup;
    }
    if (!loaded.Success) {
        if (!loaded.HasStoredData) {
            return std::nullopt;
        }
        throw InvalidDataError("存档列表损坏，已保留原文件。");
    }
    const auto& document = *loaded.Document;
    StoreSlotMetadata metadata;
    std::string error;
    // The order matters: the section count is checked before the first section is touched, and the
    // payload is parsed last, once owner, id, kind and version agree.
    if (document.OwnerPlayerId != _owner || document.SaveId != id ||
        document.Kind != Documents::SaveKind::PlayerProfile || document.Sections.size() != 1 ||
        document.Sections[0].TypeId != MetadataSection || document.Sections[0].SchemaVersion != 1 ||
        !_codec->TryDeserializeSection(document.Sections[0].Payload, metadata, error)) {
        throw InvalidDataError("存档列表格式无效。");
    }
    (void)ValidateRecord(metadata.Record, slot);
    return metadata;
}

// Changes the caller's object: checkpoint bytes are dropped from the record before saving and only
// their existence is noted, so the store's progress lives in one place, the document under its
// save id.
void StoreSlotLibrary::WriteMetadata(std::int32_t slot, StoreSlotMetadata& metadata) const {
    if (metadata.Record.Checkpoint) {
        metadata.Record.Checkpoint.reset();
        metadata.HasCheckpoint = true;
    }
    _repository->Save(MetadataId(slot), Wrap(MetadataId(slot), _codec->SerializeSection(metadata)));
}

// Throws on a bad record. None means a valid record without progress, either deleted or not yet
// played, so a caller must not read it as a failure.
std::optional<Documents::SaveDocument> StoreSlotLibrary::ValidateRecord(const StoreSlotRecord& record,
                                                                        std::int32_t slot) const {
    bool titleOk = false;
    try {
        // A title has to be in normalized form already; one that normalizing would alter, or
        // refuses with ArgumentError, makes the record invalid rather than being repaired.
        titleOk = !Foundation::Text::IsNullOrWhiteSpace(record.Title) &&
                  StoreSlotNames::NormalizeName(record.Title) == record.Title;
    } catch (const Foundation::ArgumentError&) {
        titleOk = false;
    }
    if (record.Generation != Generation || record.Version != 1 || record.Slot != slot || record.Owner != _owner ||
        record.ChangedAt < 0 || !titleOk || !IsSaveId(record.SaveId)) {
        throw InvalidDataError("存档身份或版本不匹配。");
    }
    if (record.Deleted) {
        // A deletion marker with progress would be contradictory, so it is refused instead of one
        // half being dropped.
        if (record.Checkpoint) {
            throw InvalidDataError("Deleted slot contains progress.");
        }
        return std::nullopt;
    }
    if (!record.Checkpoint) {
        return std::nullopt;
    }
    std::optional<Documents::SaveDocument> document;
    const auto decoded = _codec->TryDecode(*record.Checkpoint, document);
    // The document is examined only after decoding succeeded. Its id and owner must match the
    // record around it, so one store's progress cannot be passed off under another slot's record.
    if (!decoded.Success || document->Kind != Documents::SaveKind::Store || document->SaveId != record.SaveId ||
        document->OwnerPlayerId != _owner) {
        throw InvalidDataError("云端经营存档校验失败。");
    }
    return document;
}

// An empty or deleted slot gives an empty result without touching the repository. A failed load is
// returned, not thrown, so that FinishCapture can tell damaged from missing.
StoreSlotLibrary::CheckpointRead StoreSlotLibrary::ReadCheckpoint(
    const std::optional<StoreSlotMetadata>& metadata) const {
    if (!metadata || metadata->Record.Deleted) {
        return {};
    }
    CheckpointRead read{_repository->Load(metadata->Record.SaveId), std::nullopt};
    if (read.Loaded.Success) {
        const auto& document = *read.Loaded.Document;
        if (document.OwnerPlayerId != _owner || document.SaveId != metadata->Record.SaveId) {
            throw InvalidDataError("存档归属不匹配。");
        }
        // Comes before encoding, so a record receives bytes only from a checkpoint whose versions
        // passed.
        StoreCheckpointState::RequireCompatibleVersions(&document);
        read.Bytes = _codec->Encode(document);
    }
    return read;
}

// Turns the load result into a record, or throws when progress that should exist cannot be read.
// It may change `metadata` and save it, although the method is const.
std::optional<StoreSlotRecord> StoreSlotLibrary::FinishCapture(std::int32_t slot,
                                                               std::optional<StoreSlotMetadata>& metadata,
                                                               const CheckpointRead& loaded) const {
    if (!metadata) {
        return std::nullopt;
    }
    if (metadata->Record.Deleted) {
        return metadata->Record;
    }
    if (loaded.Loaded.Success) {
        // Remembered on disk the first time a checkpoint is seen. Without this mark a checkpoint
        // lost later would look like a store that was never played.
        if (!metadata->HasCheckpoint) {
            metadata->HasCheckpoint = true;
            WriteMetadata(slot, *metadata);
        }
        bool several = false;
        const auto* appearance = SingleSection(*loaded.Loaded.Document, 200, several);
        if (several) {
            throw InvalidDataError("Store checkpoint holds more than one appearance section.");
        }
        if (appearance != nullptr) {
            if (appearance->SchemaVersion != 1) {
                throw InvalidDataError("Unsupported appearance version.");
            }
            const auto json = Json::Read(appearance->Payload, {64});
            // Stays -1 when the field is absent or not an integer, which the check below refuses;
            // a missing title likewise stays blank and is refused.
            std::int64_t namedAt = -1;
            std::string title;
            if (json.Ok() && json.Root->IsObject()) {
                if (const auto* at = json.Root->Find("NamedAt"); at != nullptr) {
                    namedAt = at->AsInteger<std::int64_t>().value_or(-1);
                }
                if (const auto* text = json.Root->Find("Title"); text != nullptr && text->AsString() != nullptr) {
                    title = *text->AsString();
                }
            }
            bool titleOk = false;
            try {
                titleOk = !Foundation::Text::IsNullOrWhiteSpace(title) && StoreSlotNames::NormalizeName(title) == title;
            } catch (const Foundation::ArgumentError&) {
                titleOk = false;
            }
            if (namedAt < 0 || !titleOk) {
                throw InvalidDataError("Invalid appearance title.");
            }
            // The later name wins. With a record changed at 500, an in-game name from 700 is
            // adopted together with its time; one from 500 or earlier is ignored. Since the time
            // is taken over too, the next capture finds nothing newer and does not write again.
            if (metadata->Record.ChangedAt < namedAt) {
                metadata->Record.Title = title;
                metadata->Record.ChangedAt = namedAt;
                WriteMetadata(slot, *metadata);
            }
        }
        // The bytes go into a copy, so the metadata object stays free of progress.
        auto record = metadata->Record;
        record.Checkpoint = loaded.Bytes;
        return record;
    }
    // From here on no checkpoint was loaded. Stored data means it is damaged, the mark without
    // data means it was lost, and neither means the store has not been played yet.
    if (loaded.Loaded.HasStoredData) {
        throw InvalidDataError("经营存档损坏，已保留原文件。");
    }
    if (metadata->HasCheckpoint) {
        throw InvalidDataError("经营存档缺失，请刷新尝试从云端恢复。");
    }
    return metadata->Record;
}

// Reads the disk at each call and may write to it. An incompatible, damaged or lost checkpoint
// throws, so callers that must work on such a slot, as Delete does, read the metadata alone.
std::optional<StoreSlotRecord> StoreSlotLibrary::Capture(std::int32_t slot) {
    RequireMigrated();
    auto metadata = ReadMetadata(slot);
    const auto loaded = ReadCheckpoint(metadata);
    return FinishCapture(slot, metadata, loaded);
}

StoreSlotCard StoreSlotLibrary::Describe(const std::optional<StoreSlotRecord>& record, std::int32_t slot) const {
    StoreSlotCard card;
    card.Slot = slot;
    card.Empty = !record || record->Deleted;
    card.Title = StoreSlotNames::DisplayName(record ? std::string_view(record->Title) : std::string_view());
    if (!record) {
        return card;
    }
    // The time of the last change stands in until a checkpoint supplies its own save time.
    card.SavedAt = record->ChangedAt;
    if (!record->Checkpoint) {
        return card;
    }
    std::optional<Documents::SaveDocument> document;
    if (!_codec->TryDecode(*record->Checkpoint, document).Success) {
        throw InvalidDataError("Store checkpoint of the slot cannot be decoded.");
    }
    card.SavedAt = document->SavedAtUnixMilliseconds;
    // With the section present the day is at least 1: {"day":4} shows 4, while {"day":-3} or
    // unreadable JSON shows 1. Without the section the card keeps its default.
    if (const auto* day = FirstSection(*document, 103); day != nullptr) {
        card.Day = 1;
        const auto json = Json::Read(day->Payload, {64});
        if (json.Ok() && json.Root->IsObject()) {
            if (const auto* value = json.Root->Find("day"); value != nullptr) {
                card.Day = std::max<std::int32_t>(1, value->AsInteger<std::int32_t>().value_or(1));
            }
        }
    }
    if (const auto* economy = FirstSection(*document, 100); economy != nullptr) {
        const auto json = Json::Read(economy->Payload, {64});
        const auto* balances = json.Ok() && json.Root->IsObject() ? json.Root->Find("balances") : nullptr;
        if (balances != nullptr && balances->IsArray()) {
            for (const auto& entry : balances->Items()) {
                const auto* currency = entry.IsObject() ? entry.Find("currency") : nullptr;
                // A currency that is not an integer compares unequal and is skipped. For entries
                // 2:7 and 1:400 the card shows 400; if currency 1 were listed twice, the last
                // entry would count.
                if (currency != nullptr && currency->AsInteger<std::int64_t>() == 1) {
                    const auto* amount = entry.Find("amount");
                    card.Money = amount == nullptr ? 0 : amount->AsInteger<std::int64_t>().value_or(0);
                }
            }
        }
    }
    return card;
}

// Reading failures become a card of their own, so one damaged slot does not keep the other two
// from being shown.
StoreSlotCard StoreSlotLibrary::CardOf(std::int32_t slot) {
    auto& state = _slots[slot];
    try {
        // A stored incompatibility is rethrown to reach the same handler as one found while
        // reading the local checkpoint.
        if (state.Incompatible) {
            std::rethrow_exception(state.Incompatible);
        }
        auto record = Capture(slot);
        auto card = Describe(record, slot);
        card.Status = state.Status.value_or("待同步");
        card.Local = std::move(record);
        card.Conflict = state.Conflict;
        card.Remote = state.Remote;
        return card;
    } catch (const StoreCheckpointCompatibilityError&) {
        StoreSlotCard card;
        card.Slot = slot;
        card.Title = "存档版本不兼容";
        card.Error = std::string(StoreCheckpointCompatibilityError::UserMessage);
        card.Status = "版本不兼容";
        // The title and the offer to delete come from the local metadata or, when that is
        // unreadable, absent or deleted, from a remote record that is not deleted.
        std::optional<StoreSlotRecord> live;
        try {
            if (auto metadata = ReadMetadata(slot); metadata && !metadata->Record.Deleted) {
                live = metadata->Record;
            }
        } catch (const std::exception&) {  // the card is shown either way
        }
        if (!live && state.Remote && !state.Remote->Deleted) {
            live = state.Remote;
        }
        // Deletion is not offered during a conflict, since Delete would refuse it.
        if (live && !state.Conflict) {
            card.Title = StoreSlotNames::DisplayName(live->Title);
            card.CanDeleteIncompatible = true;
        }
        return card;
    } catch (const std::exception&) {
        StoreSlotCard card;
        card.Slot = slot;
        card.Title = "存档暂不可用";
        card.Error = "存档校验失败，原文件已保留";
        card.Status = "读取失败";
        return card;
    }
}

std::array<StoreSlotCard, StoreSlotLibrary::Capacity> StoreSlotLibrary::Cards() {
    return {CardOf(0), CardOf(1), CardOf(2)};
}

// Opens the slot's store, or creates one named `newName` when the slot is empty or deleted. With
// `resumeSaveId` it opens only that very store and creates nothing.
StoreSlotSelection StoreSlotLibrary::Select(std::int32_t slot, std::string_view newName,
                                            std::optional<std::string> resumeSaveId) {
    RequireMigrated();
    CheckSlot(slot);
    RequireIdle();
    auto& state = _slots[slot];
    if (state.Incompatible) {
        std::rethrow_exception(state.Incompatible);
    }
    if (state.Conflict) {
        throw InvalidOperationError("请先选择要保留的存档进度。");
    }
    auto metadata = ReadMetadata(slot);
    // Must precede the creation below; otherwise resuming a deleted store would quietly start a
    // new one in its slot.
    if (resumeSaveId && (!metadata || metadata->Record.SaveId != *resumeSaveId || metadata->Record.Deleted)) {
        throw InvalidOperationError("原店铺已变更，请重新选择店铺。");
    }
    if (!metadata || metadata->Record.Deleted) {
        const auto now = _clock();
        StoreSlotMetadata created;
        // The cloud hashes outlive the deleted store because they describe the slot's cloud copy,
        // not the store; the new store carries on from the same known copy.
        if (metadata) {
            created.CloudHash = metadata->CloudHash;
            created.PendingCloudHash = metadata->PendingCloudHash;
        }
        created.Record.Slot = slot;
        created.Record.Owner = _owner;
        created.Record.SaveId = NewSaveId();
        created.Record.Title = StoreSlotNames::CleanName(newName);
        created.Record.ChangedAt = now;
        created.Record.CreatedAtUnixMilliseconds = now;
        WriteMetadata(slot, created);
        metadata = std::move(created);
        state.Status = "待同步";
    }
    // Read again because capturing may adopt a later in-game name. Title and time below are
    // therefore taken from the capture, not from `metadata`, which can now be out of date.
    const auto captured = Capture(slot);
    if (resumeSaveId && !captured->Checkpoint) {
        throw InvalidOperationError("原店铺缺少可恢复的本机进度。");
    }
    StoreSlotSelection selection;
    selection.Owner = _owner;
    selection.SaveId = metadata->Record.SaveId;
    selection.Repository = _repository;
    // The capture counts as well, because `metadata` was read before it and may still lack the
    // mark for a checkpoint just found.
    selection.RequiresCheckpoint = captured->Checkpoint.has_value() || metadata->HasCheckpoint;
    selection.Title = StoreSlotNames::DisplayName(captured->Title);
    selection.NamedAt = captured->ChangedAt;
    selection.CreatedAtUnixMilliseconds = captured->CreatedAtUnixMilliseconds;
    return selection;
}

StoreSlotSelection StoreSlotLibrary::ResumeSavedStore(std::int32_t slot, std::string_view owner,
                                                      std::string_view saveId) {
    // A blank id is refused here, so the call reaches Select with a real id to match.
    if (owner != _owner || Foundation::Text::IsNullOrWhiteSpace(saveId)) {
        throw InvalidOperationError("原店铺归属不匹配。");
    }
    return Select(slot, {}, std::string(saveId));
}

void StoreSlotLibrary::Rename(std::int32_t slot, std::string_view name) {
    RequireMigrated();
    RequireIdle();
    auto metadata = ReadMetadata(slot);
    if (!metadata || metadata->Record.Deleted || _slots[slot].Conflict) {
        throw InvalidOperationError("此存档不能重命名。");
    }
    // Also stops the renaming when the checkpoint is damaged, lost or incompatible.
    const auto captured = Capture(slot);
    metadata = ReadMetadata(slot);  // the capture may have adopted a later in-game name
    metadata->Record.Title = StoreSlotNames::CleanName(name);
    // The new time must exceed the last one even if the clock went back: at clock 1000 with a last
    // change at 1500 it becomes 1501. Otherwise the next capture could put an in-game name back
    // over this one.
    metadata->Record.ChangedAt = std::max(_clock(), captured->ChangedAt + 1);
    WriteMetadata(slot, *metadata);
    _slots[slot].Status = "待同步";
    _changed.Raise();
}

// Reads only metadata, never the checkpoint, so a store whose checkpoint cannot be opened can
// still be deleted.
void StoreSlotLibrary::Delete(std::int32_t slot) {
    RequireMigrated();
    RequireIdle();
    auto metadata = ReadMetadata(slot);
    auto& state = _slots[slot];
    // An incompatible cloud store can be deleted even with no live store on the device: a marker
    // is built from the remote record, under its save id, and then marked deleted below.
    if (state.Remote && !state.Remote->Deleted && state.Incompatible && !state.Conflict) {
        if (!metadata || metadata->Record.Deleted) {
            StoreSlotMetadata rebuilt;
            rebuilt.Record.Generation = state.Remote->Generation;
            rebuilt.Record.Slot = slot;
            rebuilt.Record.Owner = _owner;
            rebuilt.Record.SaveId = state.Remote->SaveId;
            rebuilt.Record.Title = state.Remote->Title;
            rebuilt.Record.CreatedAtUnixMilliseconds = state.Remote->CreatedAtUnixMilliseconds;
            metadata = std::move(rebuilt);
        }
        // Ties the deletion to the cloud copy that was seen, replacing whatever hash the slot held
        // before.
        metadata->CloudHash = Hash(state.Remote);
    } else if (!metadata) {
        throw InvalidOperationError("此存档不能删除。");
    }
    if (metadata->Record.Deleted || state.Conflict) {
        throw InvalidOperationError("此存档不能删除。");
    }
    metadata->Record.Deleted = true;
    metadata->Record.ChangedAt = _clock();
    // The marker is saved before the files go. If removal is cut short, leftovers belong to a
    // store already marked deleted; in the reverse order a live record would point to a missing
    // checkpoint.
    WriteMetadata(slot, *metadata);
    RemoveCopies(metadata->Record.SaveId);
    state.Incompatible = nullptr;
    state.Status = "删除待同步";
    _changed.Raise();
}

// Takes the backup and temporary files along with the save, so no older copy is left to load.
// Missing files are skipped, so the call can be repeated.
void StoreSlotLibrary::RemoveCopies(const std::string& id) const {
    for (const char* suffix : {".save", ".bak", ".tmp"}) {
        const auto path = _directory / (id + suffix);
        if (Tree::Inspect(path) != Tree::EntryKind::Missing) {
            Tree::RemoveBelow(_directory, path);
        }
    }
}

void StoreSlotLibrary::ClearLocalCopies() {
    RequireIdle();
    std::vector<std::string> ids;
    for (std::int32_t slot = 0; slot < Capacity; ++slot) {
        // The save ids are gathered before anything is removed, as only the metadata knows them.
        // Damaged metadata throws here, with every file still in place.
        if (const auto metadata = ReadMetadata(slot)) {
            ids.push_back(metadata->Record.SaveId);
        }
    }
    // Metadata goes last, so a clearing that breaks off among the checkpoints can still find their
    // ids on the next try.
    for (std::int32_t slot = 0; slot < Capacity; ++slot) {
        ids.push_back(MetadataId(slot));
    }
    for (const auto& id : ids) {
        RemoveCopies(id);
    }
}

void StoreSlotLibrary::MigrateLegacy() {
    RequireIdle();
    _legacyMigrationFailed = false;
}

// Renames the damaged metadata files instead of deleting them, which leaves the slot empty. The
// store's checkpoint files are not touched.
void StoreSlotLibrary::QuarantineMetadata(std::int32_t slot) {
    CheckSlot(slot);
    RequireIdle();
    // Only InvalidDataError leads on to the renaming. A readable entry, and equally an empty slot,
    // ends in the InvalidOperationError.
    try {
        (void)ReadMetadata(slot);
        throw InvalidOperationError("Only a damaged store list entry can be set aside.");
    } catch (const InvalidDataError&) {
    }
    // Taken once, so that the files set aside together carry the same stamp.
    const auto stamp = std::to_string(_clock());
    for (const char* suffix : {".save", ".bak", ".tmp"}) {
        const auto name = MetadataId(slot) + suffix;
        const auto path = _directory / name;
        const auto kind = Tree::Inspect(path);
        if (kind == Tree::EntryKind::Missing) {
            continue;
        }
        if (kind != Tree::EntryKind::File) {
            throw Foundation::IoError("Save directory must not be redirected.");
        }
        auto target = _directory / (name + ".corrupt-" + stamp);
        // Earlier files set aside are kept: if "slot-1.save.corrupt-1000" exists, the next name
        // tried is "slot-1.save.corrupt-1000-1", then "-2".
        for (int attempt = 1; Tree::Inspect(target) != Tree::EntryKind::Missing; ++attempt) {
            target = _directory / (name + ".corrupt-" + stamp + "-" + std::to_string(attempt));
        }
        Storage::SaveFileSystem::RenameAndSync(path, target);
    }
    // The conflict and status belonged to the entry just set aside; with the status cleared the
    // card falls back to waiting for synchronization.
    auto& state = _slots[slot];
    state.Conflict = false;
    state.Status.reset();
    _changed.Raise();
}

}  // namespace Quorvane::Pellowick::App::Slots
