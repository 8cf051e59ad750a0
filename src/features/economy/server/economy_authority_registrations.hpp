#pragma once

// The objects through which the economy authority serves the server and the
// save registry: its command handlers, snapshot section 411 and save section
// 100. Each holds a reference to the authority, which must outlive it.

#include <cstdint>
#include <memory>

#include "content/persistence/sections/save_section_registry.hpp"
#include "core/server/commands/authority_command_plan.hpp"
#include "core/server/snapshots/authority_snapshot_composer.hpp"

namespace Quorvane::Pellowick::Features::Economy::Server {

class EconomyAuthorityRuntime;

// The handler of command 220, 221, 222 or 224 (schema 11); raises ArgumentOutOfRangeError naming "commandTypeId"
// for any other command, 223 among them: the development money grant has no handler in any build.
std::shared_ptr<Pellowick::Server::Commands::IAuthorityCommandHandler> MakeEconomyCommandHandler(
    EconomyAuthorityRuntime& authority, std::uint16_t commandTypeId);
std::shared_ptr<Pellowick::Server::Snapshots::IAuthoritySnapshotSectionProvider> MakeEconomySnapshotProvider(
    EconomyAuthorityRuntime& authority);
std::shared_ptr<Persistence::Sections::ISaveSectionSource> MakeEconomySaveSource(EconomyAuthorityRuntime& authority);

}  // namespace Quorvane::Pellowick::Features::Economy::Server
