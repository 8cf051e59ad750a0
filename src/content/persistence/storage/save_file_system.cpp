/*
 * Carries out the file operations of the saves through POSIX calls, turning failures into IoError
 * and retrying interrupted reads and writes. A replacement that is to survive a power cut takes
 * two calls in order: WriteAndSync puts the bytes on the device under a temporary name, then
 * RenameAndSync moves them to the final name and syncs the directory. TryLinkOver replaces a name
 * in a similar way but without that sync. Reading, testing for or removing a missing file is an
 * ordinary result, not an error.
 */
#include "content/persistence/storage/save_file_system.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include "core/foundation/errors.hpp"

namespace Quorvane::Pellowick::Persistence::Storage::SaveFileSystem {
namespace {

[[noreturn]] void ThrowIo(const std::string& what, const std::filesystem::path& path, int error) {
    throw Foundation::IoError(what + " '" + path.string() + "': " + std::strerror(error));
}

// Closes on scope exit; Close() reports the error of an explicit close.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) noexcept : _fd(fd) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() {
        if (_fd >= 0) {
            ::close(_fd);
        }
    }
    int Get() const noexcept { return _fd; }
    int Close() noexcept {
        const int result = ::close(_fd);
        // Cleared even when close fails, so the destructor does not close a number that may by
        // then belong to another file.
        _fd = -1;
        return result;
    }

private:
    int _fd;
};

// A bare name such as "slot.save" has an empty parent, which open would reject, so "." stands in
// for it.
std::filesystem::path ParentOf(const std::filesystem::path& path) {
    auto parent = path.parent_path();
    return parent.empty() ? std::filesystem::path(".") : parent;
}

}  // namespace

void CreateDirectories(const std::filesystem::path& directory) {
    struct stat info {};
    if (::stat(directory.c_str(), &info) == 0) {
        if (!S_ISDIR(info.st_mode)) {
            ThrowIo("Save directory is not a directory", directory, ENOTDIR);
        }
        return;
    }
    const auto parent = directory.parent_path();
    // The root directory is its own parent, so the second test ends the recursion there.
    if (!parent.empty() && parent != directory) {
        CreateDirectories(parent);
    }
    // EEXIST means the directory appeared since stat, made by another process or, for "a/", by the
    // recursive call for "a". The sync of the parent then makes the new entry itself durable.
    if (::mkdir(directory.c_str(), 0700) != 0 && errno != EEXIST) {
        ThrowIo("Cannot create save directory", directory, errno);
    }
    SyncDirectory(ParentOf(directory));
}

bool Exists(const std::filesystem::path& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0) {
        return true;
    }
    // These two codes mean absent. Others, such as a denied permission, raise, so a file that
    // cannot be looked at is not taken for a missing one.
    if (errno == ENOENT || errno == ENOTDIR) {
        return false;
    }
    ThrowIo("Cannot inspect save file", path, errno);
}

SaveFileRead ReadLimited(const std::filesystem::path& path, std::size_t maxBytes) {
    FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.Get() < 0) {
        if (errno == ENOENT || errno == ENOTDIR) {
            return {};
        }
        ThrowIo("Cannot open save file", path, errno);
    }
    struct stat info {};
    if (::fstat(file.Get(), &info) != 0) {
        ThrowIo("Cannot inspect save file", path, errno);
    }
    if (!S_ISREG(info.st_mode)) {
        ThrowIo("Cannot read save file", path, S_ISDIR(info.st_mode) ? EISDIR : EINVAL);
    }
    if (static_cast<std::uintmax_t>(info.st_size) > maxBytes) {
        return {SaveFileReadStatus::TooLarge, {}};
    }
    // Read at most one byte past the limit, in case the file grows meanwhile.
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(info.st_size) + 1);
    std::size_t total = 0;
    // For a file of 10 bytes the buffer has 11: the first read may fill 10, and the next returns
    // 0, which marks the end. If the file grew, the buffer fills up and is doubled, capped at
    // maxBytes + 1.
    while (total < bytes.size()) {
        const auto count = ::read(file.Get(), bytes.data() + total, bytes.size() - total);
        if (count < 0) {
            if (errno == EINTR) {
                continue;
            }
            ThrowIo("Cannot read save file", path, errno);
        }
        if (count == 0) {
            break;
        }
        total += static_cast<std::size_t>(count);
        if (total > maxBytes) {
            return {SaveFileReadStatus::TooLarge, {}};
        }
        if (total == bytes.size()) {
            bytes.resize(std::min(bytes.size() * 2, maxBytes + 1));
        }
    }
    bytes.resize(total);
    return {SaveFileReadStatus::Read, std::move(bytes)};
}

void WriteAndSync(const std::filesystem::path& path, std::span<const std::uint8_t> bytes, bool createNew) {
    // O_EXCL makes an existing file an error, while O_TRUNC empties it. Mode 0600 applies when the
    // file is created; a truncated one keeps the mode it had.
    const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (createNew ? O_EXCL : O_TRUNC);
    FileDescriptor file(::open(path.c_str(), flags, 0600));
    if (file.Get() < 0) {
        ThrowIo("Cannot create save file", path, errno);
    }
    std::size_t written = 0;
    while (written < bytes.size()) {
        const auto count = ::write(file.Get(), bytes.data() + written, bytes.size() - written);
        if (count < 0) {
            if (errno == EINTR) {
                continue;
            }
            ThrowIo("Cannot write save file", path, errno);
        }
        written += static_cast<std::size_t>(count);
    }
    // The flush comes before the caller can rename the file, so the final name does not come to
    // stand for data that is still in memory.
    if (::fsync(file.Get()) != 0) {
        ThrowIo("Cannot flush save file", path, errno);
    }
    if (file.Close() != 0) {
        ThrowIo("Cannot close save file", path, errno);
    }
}

void RenameAndSync(const std::filesystem::path& from, const std::filesystem::path& to) {
    if (::rename(from.c_str(), to.c_str()) != 0) {
        ThrowIo("Cannot commit save file", to, errno);
    }
    SyncDirectory(ParentOf(to));
}

bool TryLinkOver(const std::filesystem::path& from, const std::filesystem::path& to) {
    // link fails when its target exists, so for "slot.bak" the link is first made as
    // "slot.bak.tmp" and rename then puts it over the old file in one step. A leftover staging
    // name is removed beforehand for the same reason.
    auto staging = to;
    staging += ".tmp";
    RemoveFileIfExists(staging);
    if (::link(from.c_str(), staging.c_str()) != 0) {
        const int error = errno;
        if (error == EPERM || error == EXDEV || error == EMLINK || error == ENOTSUP || error == ENOSYS) {
            return false;
        }
        ThrowIo("Cannot link save file", staging, error);
    }
    if (::rename(staging.c_str(), to.c_str()) != 0) {
        // Saved first, because the cleanup call can overwrite errno.
        const int error = errno;
        RemoveFileIfExists(staging);
        ThrowIo("Cannot commit save file", to, error);
    }
    return true;
}

void SyncDirectory(const std::filesystem::path& directory) {
    FileDescriptor handle(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (handle.Get() < 0) {
        ThrowIo("Cannot open save directory", directory, errno);
    }
    // EINVAL is let through: some file systems do not support fsync on a directory.
    if (::fsync(handle.Get()) != 0 && errno != EINVAL) {
        ThrowIo("Cannot flush save directory", directory, errno);
    }
}

bool RemoveFileIfExists(const std::filesystem::path& path) {
    if (::unlink(path.c_str()) == 0) {
        return true;
    }
    if (errno == ENOENT || errno == ENOTDIR) {
        return false;
    }
    ThrowIo("Cannot delete save file", path, errno);
}

}  // namespace Quorvane::Pellowick::Persistence::Storage::SaveFileSystem
