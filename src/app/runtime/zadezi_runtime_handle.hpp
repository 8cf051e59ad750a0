#pragma once

// The one object through which the application reaches a room's runtime: the
// composition, the room transport with its platform session and room
// controllers, the room flags, and the room operations. It wraps the online
// runtime handle, adding the single-player and local-network kinds, and leaves
// the room and stops the runtime in one bounded shutdown.
//
// The room operations and the shutdown first run the engine bridge's
// main-thread check (for the room operations only when `BridgeEngine` is set);
// the online handle then applies its own thread guard.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/foundation/threading/cancellation.hpp"
#include "core/foundation/threading/task.hpp"
#include "engine/core/engine_instance.hpp"
#include "online/runtime/online_runtime_handle.hpp"
#include "presentation/runtime_bridge/game_runtime_behaviour.hpp"

namespace Quorvane::Pellowick::App::Runtime {

// The application's name for a room's metadata record; it adds nothing.
struct ZadEziGameRoomProperties final : Pellowick::Runtime::Online::OnlineGameRoomProperties {};

class ZadEziRuntimeHandle final {
public:
    using OnlinePointer = std::unique_ptr<Pellowick::Runtime::Online::OnlineRuntimeHandle>;
    // Stops the runtime the handle belongs to; the engine bridge's shutdown in production.
    using StopRuntime = std::function<Foundation::Threading::Task<void>()>;

    static constexpr const char* ShutdownFailedMessage = "Leaving the room and stopping the runtime both failed.";

    // ArgumentNullError "onlineRuntime".
    explicit ZadEziRuntimeHandle(OnlinePointer onlineRuntime);

    Pellowick::Runtime::Online::OnlineRuntimeHandle& OnlineRuntime() const noexcept { return *_online; }
    const std::optional<Networking::Platform::OnlineRuntimeProfile>& Profile() const noexcept {
        return _online->Profile();
    }
    const std::shared_ptr<Pellowick::Runtime::RuntimeComposition>& Composition() const noexcept {
        return _online->Composition();
    }
    const Pellowick::Runtime::Online::OnlineRuntimeHandle::TransportPointer& Transport() const noexcept {
        return _online->Transport();
    }
    Networking::ZadEzi::ZadEziSessionController& Session() const noexcept { return _online->Session(); }
    Networking::ZadEzi::ZadEziRoomController& Rooms() const noexcept { return _online->Rooms(); }

    // Kept on the online handle: a room created from here is public / open to the host's friends; browsing
    // uses the friends' directory.
    bool PublicRoom() const noexcept { return _online->PublicRoom; }
    void SetPublicRoom(bool value) noexcept { _online->PublicRoom = value; }
    bool FriendsRoom() const noexcept { return _online->FriendsRoom; }
    void SetFriendsRoom(bool value) noexcept { _online->FriendsRoom = value; }
    bool FriendsDirectory() const noexcept { return _online->FriendsDirectory; }
    void SetFriendsDirectory(bool value) noexcept { _online->FriendsDirectory = value; }
    // Raised with the authority player id just before a host session is activated.
    Pellowick::Runtime::Online::OnlineRuntimeHandle::PreparingHostSessionEvent& PreparingHostSession() noexcept {
        return _online->PreparingHostSession();
    }

    // This runtime is the single-player store (set only by the factory's local session).
    bool IsSinglePlayer = false;
    // This runtime is a room on the local network (set by the controller right after creation).
    bool IsLocalMultiplayer = false;
    // The engine whose bridge's main-thread check guards the room operations; none skips that check.
    const Engine::EngineInstance* BridgeEngine = nullptr;

    // Friends directory: friends rooms whose host is among the account's friends; public directory: public rooms.
    static bool IsVisibleToDirectory(const ZadEziGameRoomProperties* properties, bool friends,
                                     const Networking::ZadEzi::ZadEziAccountInfo* account);
    // On a local-network runtime: the id is a local-network host address (IPv4 unicast[:port][/room id]).
    // Otherwise the online handle's directory rule.
    bool IsDiscoverable(const Networking::ZadEzi::ZadEziRoomListing* listing) const;

    // Host only: creates the platform room with the room metadata and this player's properties.
    bool TryCreateGameRoom(const std::string& roomType, const std::string& roomName,
                           Networking::ZadEzi::ZadEziControlEnqueueError& error);
    // Guest only: joins a room by id with this player's properties.
    bool TryJoinGameRoom(const std::string& roomId, Networking::ZadEzi::ZadEziControlEnqueueError& error);
    // Host session for the room owner, handshake with the declared authority for a guest; raises on refusal.
    void ActivateGameSessionFromCurrentRoom();

    // Leaves the room within `timeoutSeconds` (the token reaches only this step), then always asks the bridge to
    // stop the runtime (Requested, no cancellation). Faults with the leave error alone, the stop error alone, or
    // an AggregateError holding both in that order. The thread check, ArgumentNullError "behaviour" and
    // ArgumentOutOfRangeError "timeout" (not above zero) fault the task before anything runs. A current
    // dispatcher is needed for the leave. The handle must outlive the task.
    Foundation::Threading::Task<void> ShutdownGracefullyAsync(Pellowick::Runtime::GameRuntimeBehaviour* behaviour,
                                                              double timeoutSeconds,
                                                              Foundation::Threading::CancellationToken token = {});
    // The same steps with another runtime stop (ArgumentNullError "stopRuntime"); the thread check only with
    // `BridgeEngine` set.
    Foundation::Threading::Task<void> ShutdownGracefullyAsync(StopRuntime stopRuntime, double timeoutSeconds,
                                                              Foundation::Threading::CancellationToken token = {});

private:
    void EnsureBridgeThread() const;
    Foundation::Threading::Task<void> RunShutdown(StopRuntime stopRuntime, double timeoutSeconds,
                                                  Foundation::Threading::CancellationToken token);

    OnlinePointer _online;
};

}  // namespace Quorvane::Pellowick::App::Runtime
