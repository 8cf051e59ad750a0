#pragma once

// Where a host keeps its store's checkpoint. A store slot of an account keeps it in the account folder beside the
// slot's entry, as `<account folder>/<saveId>.save` owned by the account: the file the slot library lists, uploads
// and replaces with a checked cloud copy. Rooms of earlier versions kept the same store as
// `<account folder>/<saveId>/store-1.save` owned by "host"; such a store is moved into the slot's file once (the
// earlier files are then renamed "<name>.moved", so nothing reads them again), and never over a file the slot has.

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "content/persistence/serialization/persistence_json_codec.hpp"
#include "content/persistence/serialization/save_payload_protection.hpp"
#include "content/persistence/storage/save_checkpoint_writer.hpp"
#include "content/persistence/storage/save_repository.hpp"

namespace Quorvane::Pellowick::Session::StoreRoom {

struct StoreRoomSettings;

// The checkpoint writers of this process's host devices by save slot (the folder, made canonical, and the slot id).
// A device opening a slot first takes it over: the writer an earlier device still holds for it is closed, which
// waits for that device's write in flight and ends its saving, so the new device reads the slot as the last write
// left it and no two devices write it. Main thread.
void TakeOverSaveSlot(const std::filesystem::path& directory, std::string_view slotId);
// Records `writer` as the slot's writer (the one the next device opening the slot closes).
void RegisterSaveSlotWriter(const std::filesystem::path& directory, std::string_view slotId,
                            const std::shared_ptr<Persistence::Storage::SaveCheckpointWriter>& writer);

// The slot and owner a room of an earlier version saved its store under, in the store's own folder.
inline constexpr const char* StoreRoomEarlierSlotId = "store-1";
inline constexpr const char* StoreRoomEarlierOwner = "host";

// A checkpoint an earlier layout kept elsewhere: its folder, slot id and owner.
struct StoreRoomEarlierSave {
    std::filesystem::path Directory;
    std::string SlotId = StoreRoomEarlierSlotId;
    std::string OwnerPlayerId = StoreRoomEarlierOwner;
};

// A host's settings for the store `saveId` of the account `owner` whose folder is `accountDirectory`: the checkpoint
// in that folder under the save id and the account, the earlier room layout of the same store to move in, and the
// store's own key in personal progress (PersonalProgressWire::AccountStoreKey: its career ledger and the gifts
// bound to it are this store's alone; a section saved under the key earlier versions shared is taken over once).
void UseAccountStore(StoreRoomSettings& settings, const std::filesystem::path& accountDirectory,
                     const std::string& saveId, const std::string& owner);

// Moves the earlier checkpoint into `repository`'s `slotId` under `owner` when the slot holds nothing (no primary,
// no backup) and the earlier save holds something: the document is written under the new ids, read back, and only
// then are the earlier files renamed aside. Returns whether it moved one. Raises InvalidDataError, leaving every file
// as it is, when the earlier save cannot be read or is not a store of its own slot and owner; the file steps'
// IoError.
bool MoveEarlierStore(const Persistence::Storage::SaveRepository& repository,
                      std::shared_ptr<const Persistence::Serialization::PersistenceJsonCodec> codec,
                      const std::string& slotId, const std::string& owner, const StoreRoomEarlierSave& earlier);

// What MoveEarlierAccountStores did: the save ids moved, and each store it could not move with the reason.
struct StoreRoomStoresMoved {
    std::vector<std::string> Moved;
    std::vector<std::pair<std::string, std::string>> Failed;
};

// Every store of the account folder that a room of an earlier version kept in a folder named by its save id (a name
// `isSaveId` accepts: the slots' save ids; links are not followed) moved into its slot file, as MoveEarlierStore
// does. One store's failure does not stop the others. `protection`: the one the files are sealed with; none: the
// game's.
StoreRoomStoresMoved MoveEarlierAccountStores(
    const std::filesystem::path& accountDirectory, const std::string& owner,
    const std::function<bool(std::string_view)>& isSaveId,
    std::shared_ptr<const Persistence::Serialization::ISavePayloadProtection> protection = {});

}  // namespace Quorvane::Pellowick::Session::StoreRoom
