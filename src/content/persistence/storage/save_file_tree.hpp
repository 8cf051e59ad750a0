#pragma once

// Directory-tree steps below a persistent root that never follow a link: every
// directory below the root is opened component by component with O_NOFOLLOW,
// and entries are removed with unlinkat relative to their directory. The root
// itself is resolved once by its owner, so a root reached through a link (a
// linked home directory) is fine.

#include <filesystem>
#include <string>
#include <vector>

namespace Quorvane::Pellowick::Persistence::Storage::SaveFileTree {

// The absolute, lexically normal form of a path; the root form also resolves
// the links of its existing part (realpath).
std::filesystem::path Normalize(const std::filesystem::path& path);
std::filesystem::path ResolveRoot(const std::filesystem::path& root);

// `path` starts with `root` followed by a separator (case-sensitive).
bool IsStrictlyBelow(const std::filesystem::path& root, const std::filesystem::path& path);

enum class EntryKind { Missing, File, Directory, Link };
// What `path` itself is, without following a link at its end.
EntryKind Inspect(const std::filesystem::path& path);

// True when `path` or one of its parents strictly below `root` is a link.
bool HasLinkBelow(const std::filesystem::path& root, const std::filesystem::path& path);

// The names in a directory (no "." or ".."), not following a link.
std::vector<std::string> ListNames(const std::filesystem::path& directory);

// Removes `target` (a file, a link or a whole directory tree) strictly below
// `root` without following links. A link met on the way down to `target`
// raises IoError "Cleanup refuses redirected directories."; other failures raise IoError.
void RemoveBelow(const std::filesystem::path& root, const std::filesystem::path& target);

}  // namespace Quorvane::Pellowick::Persistence::Storage::SaveFileTree
