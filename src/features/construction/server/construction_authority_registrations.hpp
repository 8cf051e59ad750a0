#pragma once

// The objects through which the construction authority serves the server and the save registry: its command
// handlers (schema 3), snapshot section 440 and save section 110, and the trailer preset handler that is never
// registered. Each holds a reference to the authority, which must outlive it.

#include <cstdint>
#include <memory>

#include "content/persistence/sections/save_section_registry.hpp"
#include "core/server/commands/authority_command_plan.hpp"
#include "core/server/snapshots/authority_snapshot_composer.hpp"

namespace Quorvane::Pellowick::Construction::Server {

class ConstructionAuthorityRuntime;

// The handler of command 240, 241, 242, 243 or 244: the payload read as that command's request (blank text is
// no request; unreadable JSON is refused with InvalidPayload "Construction request JSON is invalid."), planned
// with the trusted sender as actor. ArgumentOutOfRangeError "commandTypeId" for any other command.
std::shared_ptr<Pellowick::Server::Commands::IAuthorityCommandHandler> MakeConstructionCommandHandler(
    ConstructionAuthorityRuntime& authority, std::uint16_t commandTypeId);
std::shared_ptr<Pellowick::Server::Snapshots::IAuthoritySnapshotSectionProvider> MakeConstructionSnapshotProvider(
    const ConstructionAuthorityRuntime& authority);
std::shared_ptr<Persistence::Sections::ISaveSectionSource> MakeConstructionSaveSource(
    const ConstructionAuthorityRuntime& authority);

// Command 245 (schema 1): refuses every command with PermissionDenied "请由房主通过GM改写存档并重新建房。". It is
// not registered, so the processor answers 245 as an unknown command type.
std::shared_ptr<Pellowick::Server::Commands::IAuthorityCommandHandler> MakeTrailerPresetHandler();

}  // namespace Quorvane::Pellowick::Construction::Server
