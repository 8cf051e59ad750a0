#pragma once

// Verified, atomic file steps usable on any path: bytes are written to a
// staging file, flushed to the device, read back and compared, and only then
// moved over the destination by a rename (followed by a sync of the directory).

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>

#include "content/persistence/storage/save_file_system.hpp"

namespace Quorvane::Pellowick::Persistence::Storage {

class AtomicSaveFile {
public:
    // The largest file any save read accepts: a sealed document at the hard limit.
    static constexpr std::size_t MaxFileBytes = 10'485'760 + 74;

    // Creates the directory if missing, writes and flushes the bytes (create-new
    // mode fails when the file exists), reads them back and compares.
    // ArgumentError "Save bytes are required." for no bytes; IoError otherwise,
    // "Save read-back verification failed." when the read-back differs.
    static void WriteVerified(const std::filesystem::path& path, std::span<const std::uint8_t> bytes,
                              bool createNew = false);
    // Moves the staging file onto the destination, replacing it atomically.
    static void Commit(const std::filesystem::path& temporaryPath, const std::filesystem::path& destinationPath);
    // Copies the source's current bytes onto the backup through "<backup>.tmp";
    // the staging file is gone afterwards, whatever happened.
    static void Backup(const std::filesystem::path& sourcePath, const std::filesystem::path& backupPath);
    // Reads a whole file of at most `maxBytes`; larger files are not read.
    static SaveFileRead ReadLimited(const std::filesystem::path& path, std::size_t maxBytes = MaxFileBytes) {
        return SaveFileSystem::ReadLimited(path, maxBytes);
    }
    // The Windows replace failures worth retrying (sharing violation, lock
    // violation, replaced file not removable). Commit retries only on Windows.
    static bool IsRetryableReplaceError(std::uint32_t resultCode) noexcept {
        return resultCode == 0x80070020u || resultCode == 0x80070021u || resultCode == 0x80070497u;
    }
};

}  // namespace Quorvane::Pellowick::Persistence::Storage
