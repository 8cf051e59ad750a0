#pragma once

// The host's single owner of the store's name and palette. Command 670 (players with the management right)
// edits both against the revision the sender saw; every accepted change is event 671 carrying the whole
// state at revision + 1. Section 672 and save section 200 carry the same JSON. Before the room session
// starts the host restores the checkpoint's state and then seeds the title chosen for the store slot; a slot
// name that fails the title rules seeds the default title rather than stopping the host. Runtime thread
// only; the authority must outlive the server entry and the save registry it registered with.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/server/commands/authority_command_plan.hpp"
#include "core/server/entry/authority_server_entry.hpp"
#include "features/social/shared/store_appearance_rules.hpp"

namespace Quorvane::Pellowick::Persistence::Sections {
class SaveSectionRegistry;
}

namespace Quorvane::Pellowick::Features::StoreManagement::Server {

namespace Commands = ::Quorvane::Pellowick::Server::Commands;

class StoreAppearanceAuthority {
public:
    using ManagementCheck = std::function<bool(std::string_view playerId)>;
    using UtcClock = std::function<std::int64_t()>;  // Unix milliseconds

    // Raises ArgumentNullError naming "canManage" or "utcNow".
    StoreAppearanceAuthority(ManagementCheck canManage, UtcClock utcNow);
    StoreAppearanceAuthority(const StoreAppearanceAuthority&) = delete;
    StoreAppearanceAuthority& operator=(const StoreAppearanceAuthority&) = delete;

    // Registers the handler of command 670 and the provider of section 672. Raises ArgumentNullError "server".
    void Register(::Quorvane::Pellowick::Server::Entry::AuthorityServerEntry* server);
    // Registers save section 200.
    void RegisterSave(Persistence::Sections::SaveSectionRegistry& registry);

    Commands::AuthorityCommandPlan Plan(const Commands::AuthorityCommandContext& context, std::string_view payload);
    std::string CapturePayload() const;
    Shared::StoreAppearanceState Capture() const { return _state.Copy(); }

    // Installs a saved state (the default for none). Raises InvalidOperationError "Appearance restore requires
    // an inactive checkpoint boundary." once a registered server's session is active or its processor has
    // moved on, and ArgumentError "Invalid store appearance." for a broken state; either way nothing changes.
    void Restore(const std::optional<Shared::StoreAppearanceState>& state);
    // Installs the store slot's name with its time, keeping palette and revision: the masked name when it
    // passes the title rules, else "Pellowick". Same precondition as Restore.
    void SeedTitle(std::string_view title, std::int64_t namedAt);

private:
    class CommandHandler;
    class SnapshotProvider;
    class SaveSource;

    ManagementCheck _canManage;
    UtcClock _utcNow;
    Shared::StoreAppearanceState _state;
    ::Quorvane::Pellowick::Server::Entry::AuthorityServerEntry* _server = nullptr;
};

}  // namespace Quorvane::Pellowick::Features::StoreManagement::Server
