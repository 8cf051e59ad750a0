/*
 * Keeps a process-wide table of which checkpoint writer holds each save slot, and carries stores
 * from the earlier folder layout into the account folder. A device opening a slot goes through
 * TakeOverSaveSlot and then RegisterSaveSlotWriter, which share that table and key it alike.
 * UseAccountStore only fills in settings, naming the earlier location beside the new one.
 * MoveEarlierStore does a single move as load, check, write, read back and rename, and
 * MoveEarlierAccountStores runs it over the matching subfolders of an account.
 */
#include "session/store_room/store_room_saves.hpp"

#include <map>
#include <memory>
#include <string_view>
#include <system_error>

#include "content/persistence/game/game_save_protection.hpp"
#include "content/persistence/storage/atomic_local_save_store.hpp"
#include "content/persistence/storage/save_file_system.hpp"
#include "core/foundation/errors.hpp"
#include "features/personal/shared/wire.hpp"
#include "session/store_room/store_room_device.hpp"

namespace Quorvane::Pellowick::Session::StoreRoom {
namespace {

namespace Storage = Persistence::Storage;

std::filesystem::path FileOf(const StoreRoomEarlierSave& earlier, std::string_view suffix) {
    return earlier.Directory / (earlier.SlotId + std::string(suffix));
}

// The slots' writers (weak: a device gone lets its writer go).
std::map<std::string, std::weak_ptr<Storage::SaveCheckpointWriter>>& SlotWriters() {
    // Built on the first call and kept until the process ends. No lock guards it, so its callers
    // have to stay on one thread.
    static std::map<std::string, std::weak_ptr<Storage::SaveCheckpointWriter>> writers;
    return writers;
}

// Two spellings of one folder have to give one key, or two writers could hold the same slot
// unnoticed. Without links, "/a/x/../b" and "store-1" give "/a/b/store-1". The folder need not
// exist yet.
std::string SlotKey(const std::filesystem::path& directory, std::string_view slotId) {
    std::error_code error;
    auto folder = std::filesystem::weakly_canonical(std::filesystem::absolute(directory), error);
    if (error) {
        // This fallback tidies the path as text only, so links stay unresolved in it.
        folder = std::filesystem::absolute(directory).lexically_normal();
    }
    return (folder / std::string(slotId)).string();
}

}  // namespace

void TakeOverSaveSlot(const std::filesystem::path& directory, std::string_view slotId) {
    auto& writers = SlotWriters();
    const auto found = writers.find(SlotKey(directory, slotId));
    if (found == writers.end()) {
        return;
    }
    // The locked pointer keeps the writer alive through Close even if its device lets go of it; it
    // is null when the writer is already gone, and then only the stale entry is dropped.
    const auto earlier = found->second.lock();
    writers.erase(found);
    if (earlier) {
        earlier->Close();
    }
}

void RegisterSaveSlotWriter(const std::filesystem::path& directory, std::string_view slotId,
                            const std::shared_ptr<Storage::SaveCheckpointWriter>& writer) {
    auto& writers = SlotWriters();
    // Entries of vanished writers are swept here, so the table does not grow with every slot ever
    // opened.
    std::erase_if(writers, [](const auto& entry) { return entry.second.expired(); });
    // Replaces an existing entry without closing its writer, which is why the slot is taken over
    // first.
    writers[SlotKey(directory, slotId)] = writer;
}

void UseAccountStore(StoreRoomSettings& settings, const std::filesystem::path& accountDirectory,
                     const std::string& saveId, const std::string& owner) {
    settings.SaveDirectory = accountDirectory;
    settings.SlotId = saveId;
    settings.OwnerPlayerId = owner;
    settings.StoreKey = Features::Personal::Shared::PersonalProgressWire::AccountStoreKey(owner, saveId);
    // Slot id and owner keep their defaults: for save id "s1" the earlier file is s1/store-1.save
    // and the new one s1.save, both under the account folder.
    settings.EarlierSave = StoreRoomEarlierSave{accountDirectory / saveId};
}

bool MoveEarlierStore(const Storage::SaveRepository& repository,
                      std::shared_ptr<const Persistence::Serialization::PersistenceJsonCodec> codec,
                      const std::string& slotId, const std::string& owner, const StoreRoomEarlierSave& earlier) {
    // A slot with a file of its own (even a damaged one) keeps it: the move happens at most once.
    if (repository.Load(slotId).HasStoredData) return false;
    // Either file is enough to go on, so a store with only its backup left is still tried.
    if (!Storage::SaveFileSystem::Exists(FileOf(earlier, ".save")) &&
        !Storage::SaveFileSystem::Exists(FileOf(earlier, ".bak"))) {
        return false;
    }
    const Storage::SaveRepository from(std::make_shared<Storage::AtomicLocalSaveStore>(earlier.Directory),
                                       std::move(codec));
    const auto loaded = from.Load(earlier.SlotId);
    if (!loaded.Success) {
        throw Foundation::InvalidDataError("The store an earlier version saved in " + earlier.Directory.string() +
                                           " cannot be read (" + loaded.Detail + "); it is left as it is.");
    }
    auto document = *loaded.Document;
    // Compared with the earlier ids before they are replaced below, so a foreign document is
    // refused before anything is written.
    if (document.Kind != Persistence::Documents::SaveKind::Store || document.SaveId != earlier.SlotId ||
        document.OwnerPlayerId != earlier.OwnerPlayerId) {
        throw Foundation::InvalidDataError("The save in " + earlier.Directory.string() +
                                           " is not the store of its slot; it is left as it is.");
    }
    document.SaveId = slotId;
    document.OwnerPlayerId = owner;
    repository.Save(slotId, document);
    const auto written = repository.Load(slotId);
    // A document served from any source but the primary file does not count, and the comparison
    // covers the whole document with its new ids.
    if (!written.Success || written.Source != Storage::SaveLoadSource::Primary || *written.Document != document) {
        throw Foundation::IoError("The store moved from " + earlier.Directory.string() +
                                  " did not read back; the earlier save is left as it is.");
    }
    // Set aside, not deleted: nothing reads these names, so the store is not moved again (after a deletion of the
    // slot's store, say), and the earlier copy stays on the device.
    for (const char* suffix : {".save", ".bak"}) {
        const auto file = FileOf(earlier, suffix);
        if (Storage::SaveFileSystem::Exists(file)) {
            Storage::SaveFileSystem::RenameAndSync(file, file.string() + ".moved");
        }
    }
    Storage::SaveFileSystem::RemoveFileIfExists(FileOf(earlier, ".tmp"));
    return true;
}

StoreRoomStoresMoved MoveEarlierAccountStores(
    const std::filesystem::path& accountDirectory, const std::string& owner,
    const std::function<bool(std::string_view)>& isSaveId,
    std::shared_ptr<const Persistence::Serialization::ISavePayloadProtection> protection) {
    StoreRoomStoresMoved result;
    std::error_code error;
    // The link itself is examined, so an account folder that is a link yields an empty result.
    const auto status = std::filesystem::symlink_status(accountDirectory, error);
    if (error || !std::filesystem::is_directory(status)) return result;  // no folder yet: nothing to move
    if (!protection) protection = Game::Persistence::GameSaveProtection::OnFirstUse();
    auto codec = std::make_shared<const Persistence::Serialization::PersistenceJsonCodec>(64, std::move(protection));
    const Storage::SaveRepository repository(std::make_shared<Storage::AtomicLocalSaveStore>(accountDirectory), codec);
    // Names are gathered before any move, because moving adds files to the folder being listed.
    std::vector<std::string> ids;
    for (std::filesystem::directory_iterator it(accountDirectory, error), end; !error && it != end;
         it.increment(error)) {
        const auto name = it->path().filename().string();
        // A separate error code: an entry whose type cannot be read is skipped without ending the
        // listing.
        std::error_code kind;
        if (isSaveId(name) && std::filesystem::is_directory(it->symlink_status(kind))) ids.push_back(name);
    }
    // A listing that breaks off raises before the first move, so no partial list is acted on.
    if (error) throw Foundation::IoError("The account folder cannot be listed: " + error.message());
    for (const auto& id : ids) {
        // With a, b and c where b raises, Moved holds a and c and Failed holds b with its message;
        // an id with nothing to move is in neither.
        try {
            if (MoveEarlierStore(repository, codec, id, owner, StoreRoomEarlierSave{accountDirectory / id})) {
                result.Moved.push_back(id);
            }
        } catch (const std::exception& failure) {
            result.Failed.emplace_back(id, failure.what());
        }
    }
    return result;
}

}  // namespace Quorvane::Pellowick::Session::StoreRoom
