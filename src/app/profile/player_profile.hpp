#pragma once

// A player profile is one player on this machine: its own persistent folder
// (`<profiles root>/NAME`) with its player id, its store saves and its personal
// files, so two processes started with two profiles are two players. One
// process at a time uses a persistent folder: `PersistentFolderLock` holds an
// exclusive lock on it for the process's life, and a second process that asks
// for the same folder is refused with a message naming the profile switch.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace Quorvane::Pellowick::App::Profile {

inline constexpr std::string_view ProfileSwitch = "--pwk-profile=";
inline constexpr std::size_t MaxProfileNameLength = 32;

// 1 to 32 of A-Z a-z 0-9 '.' '_' '-', not beginning with '.': a plain folder name, never a path.
bool IsValidProfileName(std::string_view name) noexcept;

// $XDG_DATA_HOME/pellowick/profiles when XDG_DATA_HOME is an absolute path, else ~/.local/share/pellowick/profiles
// when HOME is one; none when neither is.
std::optional<std::filesystem::path> ProfilesRoot();

// The folders of one profile (nothing is created).
struct ProfileFolders {
    std::filesystem::path Root;      // the profile's folder; the lock is taken here
    std::filesystem::path Saves;     // the store saves of the stores this player hosts
    std::filesystem::path Players;   // the player id (kept in a slot folder below it)

    static ProfileFolders For(const std::filesystem::path& profileRoot);
};

// The folders of profile `name` under ProfilesRoot(); none with `error` for an invalid name or no root.
std::optional<ProfileFolders> ResolveProfile(std::string_view name, std::string& error);

// An exclusive lock on a persistent folder, held until destroyed (or the process ends, however it ends). The lock
// file "<folder>/.pellowick-lock" is opened close-on-exec, so a child process never keeps it.
class PersistentFolderLock {
public:
    static constexpr const char* LockFileName = ".pellowick-lock";

    // Creates `folder` when missing and takes its lock without waiting. None with `error` when another process holds
    // it (the message names the folder and the profile switch) or the folder or its lock file cannot be made.
    static std::optional<PersistentFolderLock> Acquire(const std::filesystem::path& folder, std::string& error);

    PersistentFolderLock(PersistentFolderLock&& other) noexcept;
    PersistentFolderLock& operator=(PersistentFolderLock&& other) noexcept;
    PersistentFolderLock(const PersistentFolderLock&) = delete;
    PersistentFolderLock& operator=(const PersistentFolderLock&) = delete;
    ~PersistentFolderLock();

    const std::filesystem::path& Folder() const noexcept { return _folder; }

private:
    PersistentFolderLock(std::filesystem::path folder, int descriptor) noexcept
        : _folder(std::move(folder)), _descriptor(descriptor) {}

    std::filesystem::path _folder;
    int _descriptor = -1;
};

// The refusal a second process gets for `folder`.
std::string FolderInUseMessage(const std::filesystem::path& folder);

}  // namespace Quorvane::Pellowick::App::Profile
