/*
 * Inspects, lists and deletes entries below a root, treating symbolic links there as entries and
 * not as ways into other directories. The containment check is textual, so it needs a root in the
 * form ResolveRoot gives and a path in the form Normalize gives. RemoveBelow makes that check,
 * opens the target's parent one component at a time through OpenBelow, and hands over to
 * RemoveEntry. From there deletion goes by open descriptors and names, so a directory swapped for
 * a link meanwhile does not redirect it.
 */
#include "content/persistence/storage/save_file_tree.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "core/foundation/errors.hpp"

namespace Quorvane::Pellowick::Persistence::Storage::SaveFileTree {
namespace {

[[noreturn]] void ThrowIo(const std::string& what, const std::filesystem::path& path, int error) {
    throw Foundation::IoError(what + " '" + path.string() + "': " + std::strerror(error));
}

class Descriptor {
public:
    explicit Descriptor(int fd = -1) noexcept : _fd(fd) {}
    Descriptor(Descriptor&& other) noexcept : _fd(std::exchange(other._fd, -1)) {}
    Descriptor& operator=(Descriptor&& other) noexcept {
        // The swap hands the old descriptor to other, whose destructor closes it.
        std::swap(_fd, other._fd);
        return *this;
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() {
        if (_fd >= 0) {
            ::close(_fd);
        }
    }
    int Get() const noexcept { return _fd; }

private:
    int _fd;
};

constexpr int kDirectoryFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// Opens `directory` below `root` without following links below the root;
// an invalid descriptor and the system's error code on failure.
Descriptor OpenBelow(const std::filesystem::path& root, const std::filesystem::path& directory, int& error) {
    error = 0;
    // The root itself may be a link, so it is opened without O_NOFOLLOW, unlike the components
    // below it.
    Descriptor current(::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (current.Get() < 0) {
        error = errno;
        return current;
    }
    // For root "/r" and directory "/r/a/b" this opens a, then b inside the open a. When directory
    // is the root, the relative path is "." and is skipped.
    for (const auto& component : directory.lexically_relative(root)) {
        if (component.empty() || component == ".") {
            continue;
        }
        Descriptor next(::openat(current.Get(), component.c_str(), kDirectoryFlags));
        if (next.Get() < 0) {
            error = errno;
            return next;
        }
        current = std::move(next);
    }
    return current;
}

std::vector<std::string> NamesOf(int directoryFd, const std::filesystem::path& shownPath) {
    // closedir also closes the descriptor behind the stream, so the stream gets a duplicate and
    // the caller's own stays open for the calls that follow.
    const int copy = ::dup(directoryFd);
    if (copy < 0) {
        ThrowIo("Cannot list directory", shownPath, errno);
    }
    DIR* stream = ::fdopendir(copy);
    if (stream == nullptr) {
        const int error = errno;
        ::close(copy);
        ThrowIo("Cannot list directory", shownPath, error);
    }
    std::vector<std::string> names;
    while (auto* entry = ::readdir(stream)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") {
            names.push_back(name);
        }
    }
    ::closedir(stream);
    return names;
}

void RemoveEntry(int parentFd, const std::string& name, const std::filesystem::path& shownPath) {
    struct stat info {};
    if (::fstatat(parentFd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
        // An entry that is already gone counts as removed, here and at the unlinkat calls, so
        // another process deleting the same tree does not make this fail.
        if (errno == ENOENT) {
            return;
        }
        ThrowIo("Cannot inspect", shownPath, errno);
    }
    if (S_ISDIR(info.st_mode)) {
        Descriptor directory(::openat(parentFd, name.c_str(), kDirectoryFlags));
        if (directory.Get() < 0) {
            ThrowIo("Cannot open directory", shownPath, errno);
        }
        // Children go first, because AT_REMOVEDIR needs an empty directory. Their names are
        // gathered before the first removal, so deleting does not disturb a running readdir.
        for (const auto& child : NamesOf(directory.Get(), shownPath)) {
            RemoveEntry(directory.Get(), child, shownPath / child);
        }
        if (::unlinkat(parentFd, name.c_str(), AT_REMOVEDIR) != 0 && errno != ENOENT) {
            ThrowIo("Cannot remove directory", shownPath, errno);
        }
        return;
    }
    // Files and links alike: unlinking a link removes the link, never its target.
    if (::unlinkat(parentFd, name.c_str(), 0) != 0 && errno != ENOENT) {
        ThrowIo("Cannot remove", shownPath, errno);
    }
}

}  // namespace

// Works on the text without resolving links: "/a/../b/" becomes "/b". Trailing slashes go because
// a path ending in one has an empty filename, and RemoveBelow takes the entry's name from there.
std::filesystem::path Normalize(const std::filesystem::path& path) {
    auto normal = std::filesystem::absolute(path).lexically_normal();
    auto text = normal.string();
    while (text.size() > 1 && text.back() == '/') {
        text.pop_back();
    }
    return text;
}

// Resolves links in the part of the path that exists; parts not yet created are kept by name.
std::filesystem::path ResolveRoot(const std::filesystem::path& root) {
    return Normalize(std::filesystem::weakly_canonical(std::filesystem::absolute(root)));
}

bool IsStrictlyBelow(const std::filesystem::path& root, const std::filesystem::path& path) {
    auto prefix = root.string();
    while (prefix.size() > 1 && prefix.back() == '/') {
        prefix.pop_back();
    }
    // The closing slash makes the match end at a component: root "/a/b" gives the prefix "/a/b/",
    // which "/a/b/c" has but "/a/bc" and the root itself do not.
    if (prefix != "/") {
        prefix.push_back('/');
    }
    const auto text = path.string();
    return text.size() > prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

// lstat describes a link itself, even a dangling one. Whatever is neither link nor directory, a
// socket for instance, counts as File.
EntryKind Inspect(const std::filesystem::path& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) {
        if (errno == ENOENT || errno == ENOTDIR) {
            return EntryKind::Missing;
        }
        ThrowIo("Cannot inspect", path, errno);
    }
    if (S_ISLNK(info.st_mode)) {
        return EntryKind::Link;
    }
    return S_ISDIR(info.st_mode) ? EntryKind::Directory : EntryKind::File;
}

bool HasLinkBelow(const std::filesystem::path& root, const std::filesystem::path& path) {
    // Climbs from path to just under the root: for root "/r" and path "/r/a/b" it looks at
    // "/r/a/b" and "/r/a" but not at "/r". Missing components are passed over, and a path outside
    // the root gives false.
    for (auto current = Normalize(path); IsStrictlyBelow(root, current); current = current.parent_path()) {
        if (Inspect(current) == EntryKind::Link) {
            return true;
        }
    }
    return false;
}

std::vector<std::string> ListNames(const std::filesystem::path& directory) {
    Descriptor handle(::open(directory.c_str(), kDirectoryFlags));
    if (handle.Get() < 0) {
        ThrowIo("Cannot open directory", directory, errno);
    }
    return NamesOf(handle.Get(), directory);
}

void RemoveBelow(const std::filesystem::path& root, const std::filesystem::path& target) {
    const auto path = Normalize(target);
    if (!IsStrictlyBelow(root, path)) {
        throw Foundation::IoError("Cleanup escaped its application root.");
    }
    int error = 0;
    auto parent = OpenBelow(root, path.parent_path(), error);
    if (parent.Get() < 0) {
        // Without a parent directory there is nothing left to remove.
        if (error == ENOENT) {
            return;
        }
        // Opening a link with O_NOFOLLOW and O_DIRECTORY fails with one of these codes; a plain
        // file in a directory's place gives ENOTDIR too.
        if (error == ELOOP || error == ENOTDIR) {
            throw Foundation::IoError("Cleanup refuses redirected directories.");
        }
        ThrowIo("Cannot open directory", path.parent_path(), error);
    }
    RemoveEntry(parent.Get(), path.filename().string(), path);
}

}  // namespace Quorvane::Pellowick::Persistence::Storage::SaveFileTree
