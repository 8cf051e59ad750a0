#pragma once

// Where the current save generation lives under the persistent root P:
// P/Stores/Generations/persistent1/{ZadEzi,ZadEziAccounts,SteamAccounts}/<H(id)>
// and P/Stores/Generations/persistent1/OfflineDevelopment, where H(id) is the
// SHA-256 of the id's UTF-8 bytes as 64 lower-case hexadecimal digits; and the
// cloud archive names of the store slots.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace Quorvane::Pellowick::Persistence::Storage {

class SaveGeneration {
public:
    static constexpr std::string_view Current = "persistent1";

    // Arguments are checked root first, then identity: ArgumentError "Persistent
    // root is required." (parameter "persistentRoot"), "Verified save identity is
    // required." (parameter "identity").
    static std::filesystem::path AccountDirectory(const std::filesystem::path& persistentRoot, std::string_view owner);
    static std::filesystem::path SteamAccountDirectory(const std::filesystem::path& persistentRoot,
                                                       std::string_view owner);
    static std::filesystem::path ZadEziDirectory(const std::filesystem::path& persistentRoot,
                                                 std::string_view playerId);
    static std::filesystem::path OfflineDirectory(const std::filesystem::path& persistentRoot);
    // "pellowick_persistent1_slot_" + (slot + 1) for slot 0 to 2; ArgumentOutOfRangeError naming "slot" otherwise.
    static std::string CloudName(std::int32_t slot);

    // P/Stores/Generations/persistent1 of the absolute form of the root.
    static std::filesystem::path Root(const std::filesystem::path& persistentRoot);
    // H(identity); ArgumentError naming "identity" for a blank or non-UTF-8 identity.
    static std::string IdentityHash(std::string_view identity);
};

// The local save location of one player: a directory strictly inside the
// persistent root and a slot id naming "<slot>.save", ".bak" and ".tmp" there.
class PlayerLocalSaveScope {
public:
    // ArgumentError "A verified local player identity is required." for a blank player id (checked first).
    static PlayerLocalSaveScope ForZadEzi(const std::filesystem::path& persistentRoot, std::string_view localPlayerId);
    static PlayerLocalSaveScope ForOfflineDevelopment(const std::filesystem::path& persistentRoot);

    const std::filesystem::path& DirectoryPath() const noexcept { return _directoryPath; }
    const std::string& SlotId() const noexcept { return _slotId; }

    // Removes the three files. IoError "Player save directory must not be
    // redirected." when the directory or a parent below the persistent root is a
    // link (nothing is deleted then); "Player save file could not be removed."
    // when a file stays (files of earlier suffixes stay deleted).
    void DeleteFiles() const;

private:
    // InvalidOperationError "Player save scope escaped the persistent root."
    // unless the directory is strictly inside the root (case-sensitive).
    PlayerLocalSaveScope(const std::filesystem::path& persistentRoot, const std::filesystem::path& directory,
                         std::string slotId);

    std::filesystem::path _root;  // resolved once
    std::filesystem::path _directoryPath;
    std::string _slotId;
};

}  // namespace Quorvane::Pellowick::Persistence::Storage
