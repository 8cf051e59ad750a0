/*
 * Builds the directory paths and cloud archive names of the current save generation, and ties one
 * player's save files to a directory they can be deleted from. The account, Steam and player paths
 * share one helper that checks the root, hashes the identity and joins the parts, so the raw
 * identity does not appear in a path. A scope resolves the persistent root first and derives its
 * directory from the result, because the constructor compares the two as paths. Deletion works
 * from these stored paths and inspects the disk afresh on each call.
 */
#include "content/persistence/storage/save_generation.hpp"

#include <utility>

#include "core/foundation/errors.hpp"
#include "core/foundation/text.hpp"
#include "content/persistence/serialization/save_crypto.hpp"
#include "content/persistence/storage/save_file_tree.hpp"

namespace Quorvane::Pellowick::Persistence::Storage {
namespace {

using Foundation::Text::IsNullOrWhiteSpace;

void RequireRoot(const std::filesystem::path& persistentRoot) {
    if (IsNullOrWhiteSpace(persistentRoot.string())) {
        throw Foundation::ArgumentError("Persistent root is required.", "persistentRoot");
    }
}

std::filesystem::path RootedDirectory(const std::filesystem::path& persistentRoot, std::string_view folder,
                                      std::string_view identity) {
    // Root() checks this too, but only after IdentityHash could have thrown, so with both
    // arguments blank the caller would hear about the identity first.
    RequireRoot(persistentRoot);
    const auto hash = SaveGeneration::IdentityHash(identity);
    return SaveGeneration::Root(persistentRoot) / std::string(folder) / hash;
}

}  // namespace

std::filesystem::path SaveGeneration::Root(const std::filesystem::path& persistentRoot) {
    RequireRoot(persistentRoot);
    return SaveFileTree::Normalize(persistentRoot) / "Stores" / "Generations" / std::string(Current);
}

std::string SaveGeneration::IdentityHash(std::string_view identity) {
    if (IsNullOrWhiteSpace(identity)) {
        throw Foundation::ArgumentError("Verified save identity is required.", "identity");
    }
    if (!Foundation::Text::IsValidUtf8(identity)) {
        throw Foundation::ArgumentError("Save identity must be valid UTF-8.", "identity");
    }
    // The bytes are hashed as given, without trimming or case folding, so "abc" and "ABC" lead to
    // different directories.
    return Serialization::Crypto::Sha256Hex(identity);
}

std::filesystem::path SaveGeneration::AccountDirectory(const std::filesystem::path& persistentRoot,
                                                       std::string_view owner) {
    return RootedDirectory(persistentRoot, "ZadEziAccounts", owner);
}

std::filesystem::path SaveGeneration::SteamAccountDirectory(const std::filesystem::path& persistentRoot,
                                                            std::string_view owner) {
    return RootedDirectory(persistentRoot, "SteamAccounts", owner);
}

std::filesystem::path SaveGeneration::ZadEziDirectory(const std::filesystem::path& persistentRoot,
                                                      std::string_view playerId) {
    return RootedDirectory(persistentRoot, "ZadEzi", playerId);
}

std::filesystem::path SaveGeneration::OfflineDirectory(const std::filesystem::path& persistentRoot) {
    return Root(persistentRoot) / "OfflineDevelopment";
}

std::string SaveGeneration::CloudName(std::int32_t slot) {
    // Checking before the addition also keeps slot + 1 from overflowing for the largest 32-bit
    // value.
    if (slot < 0 || slot > 2) {
        throw Foundation::ArgumentOutOfRangeError("slot", slot, "The store slot must be 0, 1 or 2.");
    }
    return "pellowick_persistent1_slot_" + std::to_string(slot + 1);
}

PlayerLocalSaveScope PlayerLocalSaveScope::ForZadEzi(const std::filesystem::path& persistentRoot,
                                                     std::string_view localPlayerId) {
    if (IsNullOrWhiteSpace(localPlayerId)) {
        throw Foundation::ArgumentError("A verified local player identity is required.", "localPlayerId");
    }
    RequireRoot(persistentRoot);
    // The directory must be built from the resolved root. If /home links to /real, a directory
    // built from /home would fail the constructor's containment check against /real.
    const auto root = SaveFileTree::ResolveRoot(persistentRoot);
    return PlayerLocalSaveScope(root, SaveGeneration::ZadEziDirectory(root, localPlayerId), "store");
}

PlayerLocalSaveScope PlayerLocalSaveScope::ForOfflineDevelopment(const std::filesystem::path& persistentRoot) {
    RequireRoot(persistentRoot);
    const auto root = SaveFileTree::ResolveRoot(persistentRoot);
    return PlayerLocalSaveScope(root, SaveGeneration::OfflineDirectory(root), "offline-store");
}

PlayerLocalSaveScope::PlayerLocalSaveScope(const std::filesystem::path& persistentRoot,
                                           const std::filesystem::path& directory, std::string slotId)
    : _slotId(std::move(slotId)) {
    RequireRoot(persistentRoot);
    _root = SaveFileTree::ResolveRoot(persistentRoot);
    _directoryPath = SaveFileTree::Normalize(directory);
    // This is a comparison by prefix, so both sides must already be absolute and normalised; a
    // leftover ".." could otherwise pass as a path below the root.
    if (!SaveFileTree::IsStrictlyBelow(_root, _directoryPath)) {
        throw Foundation::InvalidOperationError("Player save scope escaped the persistent root.");
    }
}

void PlayerLocalSaveScope::DeleteFiles() const {
    // RemoveBelow refuses such links too, but its IoError is swallowed in the loop, so this check
    // is what gives the caller the redirect message.
    if (SaveFileTree::HasLinkBelow(_root, _directoryPath)) {
        throw Foundation::IoError("Player save directory must not be redirected.");
    }
    for (const char* suffix : {".save", ".bak", ".tmp"}) {
        const auto file = _directoryPath / (_slotId + suffix);
        const auto kind = SaveFileTree::Inspect(file);
        if (kind == SaveFileTree::EntryKind::Missing) {
            continue;
        }
        // A directory that bears a save file's name is kept, since RemoveBelow would take its
        // whole tree; the second Inspect then finds it and the call fails. A link with that name
        // is removed itself.
        if (kind != SaveFileTree::EntryKind::Directory) {
            try {
                SaveFileTree::RemoveBelow(_root, file);
            } catch (const Foundation::IoError&) {
                // Reported below when the file is still there.
            }
        }
        // The disk decides, not the exception: a file that vanished by other means between the two
        // looks counts as removed.
        if (SaveFileTree::Inspect(file) != SaveFileTree::EntryKind::Missing) {
            throw Foundation::IoError("Player save file could not be removed.");
        }
    }
}

}  // namespace Quorvane::Pellowick::Persistence::Storage
