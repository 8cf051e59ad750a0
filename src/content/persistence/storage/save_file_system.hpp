#pragma once

// The POSIX file steps under the save store: files are created 0600 and
// directories 0700; a rename is followed by a sync of its directory, so after a
// power cut the directory holds the old file or the new one. Failures raise
// IoError naming the path and the system's reason.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

namespace Quorvane::Pellowick::Persistence::Storage {

enum class SaveFileReadStatus : std::uint8_t {
    Missing,   // no file at the path
    Read,      // Bytes holds the whole file
    TooLarge,  // the file is larger than the limit and was not read
};

struct SaveFileRead {
    SaveFileReadStatus Status = SaveFileReadStatus::Missing;
    std::vector<std::uint8_t> Bytes;

    bool Exists() const noexcept { return Status != SaveFileReadStatus::Missing; }
};

namespace SaveFileSystem {

// Creates the directory and its missing parents with mode 0700.
void CreateDirectories(const std::filesystem::path& directory);
bool Exists(const std::filesystem::path& path);
// Reads the whole file only when its size is at most `maxBytes`.
SaveFileRead ReadLimited(const std::filesystem::path& path, std::size_t maxBytes);
// Writes all bytes to a new (create-new) or truncated file of mode 0600 and
// flushes them to the device before closing.
void WriteAndSync(const std::filesystem::path& path, std::span<const std::uint8_t> bytes, bool createNew);
// Renames over any existing destination, then syncs the destination's directory.
void RenameAndSync(const std::filesystem::path& from, const std::filesystem::path& to);
void SyncDirectory(const std::filesystem::path& directory);
// Makes `to` a second name of the file `from` (replacing any file at `to`; no directory sync: the
// caller syncs the directory once after its last rename). False when the file system cannot link
// the two paths (no hard links, another device, too many links): the caller copies instead.
bool TryLinkOver(const std::filesystem::path& from, const std::filesystem::path& to);
// True when a file was removed.
bool RemoveFileIfExists(const std::filesystem::path& path);

}  // namespace SaveFileSystem
}  // namespace Quorvane::Pellowick::Persistence::Storage
