/*
 * Turns a profile name into folder paths and guards a folder with a non-blocking flock on a file
 * inside it. ResolveProfile checks the name, then finds the root from the environment, then
 * derives the paths without touching the disk; PersistentFolderLock::Acquire is what creates the
 * folder. Failures come back as nullopt with the reason in error, which success leaves unchanged.
 */
#include "app/profile/player_profile.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>

namespace Quorvane::Pellowick::App::Profile {
namespace {

bool IsAbsolute(const char* value) { return value != nullptr && value[0] == '/'; }

}  // namespace

// The length is in bytes. Refusing a leading '.' also rules out "." and "..", so a valid name
// stays one component below the root.
bool IsValidProfileName(std::string_view name) noexcept {
    if (name.empty() || name.size() > MaxProfileNameLength || name.front() == '.') {
        return false;
    }
    for (const char c : name) {
        const bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                             c == '_' || c == '-';
        if (!allowed) {
            return false;
        }
    }
    return true;
}

std::optional<std::filesystem::path> ProfilesRoot() {
    // A relative or empty XDG_DATA_HOME counts as unset: "data" falls through to HOME.
    if (const char* data = std::getenv("XDG_DATA_HOME"); IsAbsolute(data)) {
        return std::filesystem::path(data) / "pellowick" / "profiles";
    }
    if (const char* home = std::getenv("HOME"); IsAbsolute(home)) {
        return std::filesystem::path(home) / ".local" / "share" / "pellowick" / "profiles";
    }
    return std::nullopt;
}

ProfileFolders ProfileFolders::For(const std::filesystem::path& profileRoot) {
    return ProfileFolders{profileRoot, profileRoot / "saves", profileRoot / "players"};
}

std::optional<ProfileFolders> ResolveProfile(std::string_view name, std::string& error) {
    if (!IsValidProfileName(name)) {
        error = std::string(ProfileSwitch) + " takes 1 to 32 of A-Z a-z 0-9 . _ - (not beginning with '.').";
        return std::nullopt;
    }
    const auto root = ProfilesRoot();
    if (!root) {
        error = "No folder for player profiles: neither XDG_DATA_HOME nor HOME is an absolute path.";
        return std::nullopt;
    }
    // The check above leaves no '/' in the name; an absolute right-hand operand would replace the
    // root instead of extending it.
    return ProfileFolders::For(*root / std::string(name));
}

std::string FolderInUseMessage(const std::filesystem::path& folder) {
    return "Another Pellowick process is using " + folder.string() +
           ". Each process needs its own player profile: start this one with " + std::string(ProfileSwitch) +
           "NAME and another name.";
}

std::optional<PersistentFolderLock> PersistentFolderLock::Acquire(const std::filesystem::path& folder,
                                                                  std::string& error) {
    std::error_code failure;
    std::filesystem::create_directories(folder, failure);
    if (failure) {
        error = "Cannot create " + folder.string() + ": " + failure.message();
        return std::nullopt;
    }
    const auto file = folder / LockFileName;
    // O_NOFOLLOW makes the open fail on a symbolic link at this name instead of creating or
    // locking its target.
    const int descriptor = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (descriptor < 0) {
        error = "Cannot open " + file.string() + ": " + std::strerror(errno);
        return std::nullopt;
    }
    // The lock belongs to the open file description, so a second Acquire is refused even within
    // one process.
    if (::flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
        // close may overwrite errno, so the cause is saved first.
        const int cause = errno;
        ::close(descriptor);
        error = cause == EWOULDBLOCK ? FolderInUseMessage(folder)
                                     : "Cannot lock " + file.string() + ": " + std::strerror(cause);
        return std::nullopt;
    }
    return PersistentFolderLock(folder, descriptor);
}

PersistentFolderLock::PersistentFolderLock(PersistentFolderLock&& other) noexcept
    : _folder(std::move(other._folder)), _descriptor(other._descriptor) {
    // -1 marks the source as owning nothing; otherwise two destructors would close the same
    // descriptor number.
    other._descriptor = -1;
}

PersistentFolderLock& PersistentFolderLock::operator=(PersistentFolderLock&& other) noexcept {
    if (this != &other) {
        // Closing releases the lock held so far before the other's is taken over.
        if (_descriptor >= 0) {
            ::close(_descriptor);
        }
        _folder = std::move(other._folder);
        _descriptor = other._descriptor;
        other._descriptor = -1;
    }
    return *this;
}

PersistentFolderLock::~PersistentFolderLock() {
    if (_descriptor >= 0) {
        ::close(_descriptor);
    }
}

}  // namespace Quorvane::Pellowick::App::Profile
