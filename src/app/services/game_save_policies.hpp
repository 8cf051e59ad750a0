#pragma once

// The two save policies. Both only name paths (nothing is created); the ZadEzi policy also refuses an account
// directory reached through a link below the persistent root, the root itself resolved once (a linked home folder
// is fine), as the save store does.

#include "app/services/game_online_services.hpp"

namespace Quorvane::Pellowick::App::Services {

// The production platform's saves: <generation root>/ZadEziAccounts/<identity hash>, no store slot needed to host,
// and the earlier per-player store save as the legacy scope.
class ZadEziSavePolicy final : public IGameSavePolicy {
public:
    bool RequiresSelectedStore() const override { return false; }
    // Also IoError "Account save directory must not be redirected." when the directory or a parent strictly below
    // the persistent root is a link.
    std::filesystem::path AccountDirectory(const std::filesystem::path& root,
                                           std::string_view accountId) const override;
    std::filesystem::path PersonalWardrobeDirectory(const std::filesystem::path& root,
                                                    std::string_view accountOpenId) const override;
    // PlayerLocalSaveScope::ForZadEzi (save id "store"); ArgumentError "A verified local player identity is
    // required." for a blank player id.
    std::optional<Persistence::Storage::PlayerLocalSaveScope> LegacyPlayerScope(
        const std::filesystem::path& root, std::string_view playerId) const override;
};

// The desktop store's saves, as pure paths: <generation root>/SteamAccounts/<identity hash>; a store slot must be
// selected before hosting; no legacy scope.
class SteamSavePolicy final : public IGameSavePolicy {
public:
    bool RequiresSelectedStore() const override { return true; }
    std::filesystem::path AccountDirectory(const std::filesystem::path& root,
                                           std::string_view accountId) const override;
    std::filesystem::path PersonalWardrobeDirectory(const std::filesystem::path& root,
                                                    std::string_view accountOpenId) const override;
    std::optional<Persistence::Storage::PlayerLocalSaveScope> LegacyPlayerScope(const std::filesystem::path&,
                                                                                std::string_view) const override {
        return std::nullopt;
    }
};

}  // namespace Quorvane::Pellowick::App::Services
