/*
 * Names account and wardrobe directories, leaving the layout to SaveGeneration. ZadEzi lookups
 * share one helper that adds a link check against the disk, while Steam lookups join plain paths.
 * No state is kept, so each ZadEzi call checks afresh.
 */
#include "app/services/game_save_policies.hpp"

#include "content/persistence/storage/save_file_tree.hpp"
#include "core/foundation/errors.hpp"

namespace Quorvane::Pellowick::App::Services {

using Persistence::Storage::PlayerLocalSaveScope;
using Persistence::Storage::SaveGeneration;
namespace Tree = Persistence::Storage::SaveFileTree;

constexpr const char* WardrobeFolder = "PersonalWardrobe";

namespace {

// The account directory (then `folder`) of `id`, refused when a link strictly below the resolved root leads there.
std::filesystem::path Unredirected(const std::filesystem::path& root, std::string_view id, const char* folder) {
    // This path, built from the root as given, is what the caller gets; the resolved twin below
    // serves only the check.
    auto directory = SaveGeneration::AccountDirectory(root, id);
    const auto resolved = Tree::ResolveRoot(root);
    auto checked = SaveGeneration::AccountDirectory(resolved, id);
    // Both paths take the folder, so the check reaches the wardrobe folder itself and not just the
    // account directory above it.
    if (folder != nullptr) {
        directory /= folder;
        checked /= folder;
    }
    // Starting from the resolved root keeps links in the root's own path out of the check: with
    // home linked to real, only what lies below real counts.
    if (Tree::HasLinkBelow(resolved, checked)) {
        throw Foundation::IoError("Account save directory must not be redirected.");
    }
    return directory;
}

}  // namespace

std::filesystem::path ZadEziSavePolicy::AccountDirectory(const std::filesystem::path& root,
                                                         std::string_view accountId) const {
    return Unredirected(root, accountId, nullptr);
}

std::filesystem::path ZadEziSavePolicy::PersonalWardrobeDirectory(const std::filesystem::path& root,
                                                                  std::string_view accountOpenId) const {
    return Unredirected(root, accountOpenId, WardrobeFolder);
}

std::optional<PlayerLocalSaveScope> ZadEziSavePolicy::LegacyPlayerScope(const std::filesystem::path& root,
                                                                        std::string_view playerId) const {
    return PlayerLocalSaveScope::ForZadEzi(root, playerId);
}

std::filesystem::path SteamSavePolicy::AccountDirectory(const std::filesystem::path& root,
                                                        std::string_view accountId) const {
    return SaveGeneration::SteamAccountDirectory(root, accountId);
}

std::filesystem::path SteamSavePolicy::PersonalWardrobeDirectory(const std::filesystem::path& root,
                                                                 std::string_view accountOpenId) const {
    // Going through AccountDirectory gives the wardrobe the same refusals of a blank root or id.
    return AccountDirectory(root, accountOpenId) / WardrobeFolder;
}

}  // namespace Quorvane::Pellowick::App::Services
