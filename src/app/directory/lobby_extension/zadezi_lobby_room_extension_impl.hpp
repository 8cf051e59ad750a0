#pragma once

// The lobby runtime module's room extension: a ZadEziLobbyDirectory and a
// ZadEziLobbyRoomRecovery over the module's flow host. The controller passes
// MakeZadEziLobbyRoomExtension to the module's constructor; the module then
// browses, quick-matches and recovers rooms through it.

#include <cstdint>
#include <memory>

#include "app/lobby/zadezi_lobby_room_extension.hpp"

namespace Quorvane::Pellowick::App::Directory {

// A new extension over `host`, which must outlive it (the module's extension factory).
std::unique_ptr<Lobby::IZadEziLobbyRoomExtension> MakeZadEziLobbyRoomExtension(Runtime::IZadEziLobbyFlowHost& host);
// A factory whose extensions pick among equally good rooms with `seed` (tests).
Lobby::ZadEziLobbyRoomExtensionFactory SeededZadEziLobbyRoomExtensions(std::uint64_t seed);

}  // namespace Quorvane::Pellowick::App::Directory
