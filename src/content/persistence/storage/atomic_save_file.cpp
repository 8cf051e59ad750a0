/*
 * Puts save bytes on disk in two steps: WriteVerified fills a file and checks what was stored, and
 * Commit renames it over its destination. Backup chains both through a staging file beside the
 * backup, so the old backup stays whole until the new one is proven.
 */
#include "content/persistence/storage/atomic_save_file.hpp"

#include <algorithm>

#include "core/foundation/errors.hpp"

namespace Quorvane::Pellowick::Persistence::Storage {

void AtomicSaveFile::WriteVerified(const std::filesystem::path& path, std::span<const std::uint8_t> bytes,
                                   bool createNew) {
    if (bytes.empty()) {
        throw Foundation::ArgumentError("Save bytes are required.", "bytes");
    }
    const auto directory = path.parent_path();
    if (!directory.empty()) {
        SaveFileSystem::CreateDirectories(directory);
    }
    SaveFileSystem::WriteAndSync(path, bytes, createNew);
    // The written size is the read limit, so a longer file does not come back as Read, and the
    // size test keeps std::equal from running past a shorter one.
    const auto readBack = SaveFileSystem::ReadLimited(path, bytes.size());
    if (readBack.Status != SaveFileReadStatus::Read || readBack.Bytes.size() != bytes.size() ||
        !std::equal(bytes.begin(), bytes.end(), readBack.Bytes.begin())) {
        throw Foundation::IoError("Save read-back verification failed.");
    }
}

void AtomicSaveFile::Commit(const std::filesystem::path& temporaryPath, const std::filesystem::path& destinationPath) {
    // A rename both moves to a free name and replaces an existing file
    // atomically; nothing of the old destination is kept.
    SaveFileSystem::RenameAndSync(temporaryPath, destinationPath);
}

void AtomicSaveFile::Backup(const std::filesystem::path& sourcePath, const std::filesystem::path& backupPath) {
    auto staging = backupPath;
    staging += ".tmp";
    try {
        const auto source = SaveFileSystem::ReadLimited(sourcePath, MaxFileBytes);
        if (source.Status == SaveFileReadStatus::Missing) {
            throw Foundation::IoError("Cannot back up missing save file '" + sourcePath.string() + "'.");
        }
        if (source.Status == SaveFileReadStatus::TooLarge) {
            throw Foundation::IoError("Cannot back up oversized save file '" + sourcePath.string() + "'.");
        }
        // An empty source is refused here with ArgumentError, which leaves the existing backup as
        // it was.
        WriteVerified(staging, source.Bytes, false);
        Commit(staging, backupPath);
    } catch (...) {
        // A failing cleanup is swallowed so that the rethrow below still carries the first error.
        try {
            SaveFileSystem::RemoveFileIfExists(staging);
        } catch (...) {
        }
        throw;
    }
    SaveFileSystem::RemoveFileIfExists(staging);
}

}  // namespace Quorvane::Pellowick::Persistence::Storage
