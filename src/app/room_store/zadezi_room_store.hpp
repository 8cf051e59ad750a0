#pragma once

// One store device over a ZadEzi room: the device's contributors composed by the application's runtime factory
// (host or guest, as the device's role says), the lobby runtime module first among the extra modules and bound to
// the new handle before anything is installed, the device's own modules after it, then the caller's. What the
// application controller builds for every online store room; a test driver process uses it the same way.
//
// Order: construct the device, then this, then bind the device's scene, install and start the handle's
// composition through the engine bridge; at the end leave the room, stop the runtime and shut the device down.
// The device and the platform service outlive this. Main thread.

#include <memory>

#include "app/lobby/zadezi_lobby_runtime_module.hpp"
#include "app/runtime/zadezi_runtime_factory.hpp"
#include "app/runtime/zadezi_runtime_handle.hpp"
#include "core/foundation/event.hpp"
#include "session/store_room/store_room_device.hpp"

namespace Quorvane::Pellowick::App::RoomStore {

struct ZadEziRoomStoreSettings {
    // The platform's runtime options (required).
    const Networking::ZadEzi::ZadEziRuntimeOptions* PlatformOptions = nullptr;
    // Where the room facade comes from: Facade when given, else the platform service's.
    Networking::Platform::IOnlinePlatformService* Platform = nullptr;
    Runtime::ZadEziRuntimeFactory::FacadePointer Facade;
    // The session profile (its send rates and transport limits), or none.
    const Networking::Platform::OnlineRuntimeProfile* Profile = nullptr;
    // None: the factory's monotonic clock.
    Runtime::ZadEziRuntimeFactory::ClockPointer Clock;
    // Modules after the device's own (a scripted driver).
    Runtime::ZadEziRuntimeFactory::ModuleList Modules;
    // A host's room is listed in the public directory.
    bool PublicRoom = true;
};

class ZadEziRoomStore {
public:
    // A lobby module with the room directory and room recovery, room reconnection allowed.
    static std::shared_ptr<Lobby::ZadEziLobbyRuntimeModule> MakeLobby();

    // Composes `device` over a new ZadEzi runtime; `lobby` none: MakeLobby(). ArgumentNullError "platformOptions";
    // the factory's errors propagate (the device stays uncomposed).
    ZadEziRoomStore(Session::StoreRoom::StoreRoomDevice& device, ZadEziRoomStoreSettings settings,
                    std::shared_ptr<Lobby::ZadEziLobbyRuntimeModule> lobby = nullptr);

    Runtime::ZadEziRuntimeHandle& Handle() const noexcept { return *_handle; }
    Lobby::ZadEziLobbyRuntimeModule& Lobby() const noexcept { return *_lobby; }
    const std::shared_ptr<Pellowick::Runtime::RuntimeComposition>& Composition() const noexcept {
        return _handle->Composition();
    }

private:
    std::shared_ptr<Lobby::ZadEziLobbyRuntimeModule> _lobby;
    Runtime::ZadEziRuntimeFactory::HandlePointer _handle;
    Foundation::Subscription _preparingHost;
};

}  // namespace Quorvane::Pellowick::App::RoomStore
