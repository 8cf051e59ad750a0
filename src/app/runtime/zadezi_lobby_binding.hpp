#pragma once

// The lobby runtime module reaches the platform session, the room and the
// session router only through these small interfaces, and
// ZadEziHandleLobbyRuntimeBinding is their one implementation: every member
// forwards to a ZadEziRuntimeHandle. Only the runtime binding is required; the
// others serve browsing, the ready toggle, the first state transfer's
// progress, the compatibility check and room recovery.

#include <cstdint>
#include <optional>
#include <string>

#include "app/runtime/zadezi_runtime_handle.hpp"
#include "core/runtime/multiplayer/router/network_session_state.hpp"
#include "online/rooms/contract/room_records.hpp"
#include "online/rooms/transport/transport_event.hpp"

namespace Quorvane::Pellowick::App::Runtime {

class IZadEziLobbyRuntimeBinding {
public:
    virtual ~IZadEziLobbyRuntimeBinding() = default;

    virtual Networking::ZadEzi::ZadEziTransportState SessionState() const = 0;
    // The signed-in account, or none.
    virtual const std::optional<Networking::ZadEzi::ZadEziAccountInfo>& Account() const = 0;
    // This device's platform player id, or "".
    virtual std::string LocalPlayerId() const = 0;
    virtual const std::optional<Networking::ZadEzi::ZadEziRoomInfo>& CurrentRoom() const = 0;
    // The room's owner is listed as online.
    virtual bool IsAuthorityPeerOnline() const = 0;
    virtual Networking::Multiplayer::NetworkSessionState RouterState() const = 0;
    virtual bool ClientGameplayStarted() const = 0;
    virtual std::string GameplaySceneId() const = 0;
    // Each queues one platform command; false with the queueing error when it was not queued.
    virtual bool TryLogin(Networking::ZadEzi::ZadEziControlEnqueueError& error) = 0;
    virtual bool TryConnect(Networking::ZadEzi::ZadEziControlEnqueueError& error) = 0;
    virtual bool TryCreateGameRoom(const std::string& roomType, const std::string& roomName,
                                   Networking::ZadEzi::ZadEziControlEnqueueError& error) = 0;
    virtual bool TryJoinGameRoom(const std::string& roomId, Networking::ZadEzi::ZadEziControlEnqueueError& error) = 0;
    // The next platform event; false when none waits.
    virtual bool TryDequeueEvent(Networking::ZadEzi::ZadEziTransportEvent& event) = 0;
    // Raises on refusal.
    virtual void ActivateGameSessionFromCurrentRoom() = 0;
    // False with the router's reason.
    virtual bool TryStartGameplay(const std::string& sceneId, std::string& reason) = 0;
};

class IZadEziLobbyDirectoryBinding {
public:
    virtual ~IZadEziLobbyDirectoryBinding() = default;
    // The last listed page, or none.
    virtual const std::optional<Networking::ZadEzi::ZadEziRoomPage>& DirectoryPage() const = 0;
    virtual bool TryList(const std::string& roomType, std::int32_t offset,
                         Networking::ZadEzi::ZadEziControlEnqueueError& error) = 0;
    virtual bool IsDiscoverable(const Networking::ZadEzi::ZadEziRoomListing* listing) const = 0;
};

class IZadEziLobbyReadyBinding {
public:
    virtual ~IZadEziLobbyReadyBinding() = default;
    virtual bool TrySetReady(bool ready, Networking::ZadEzi::ZadEziControlEnqueueError& error) = 0;
};

class IZadEziLobbySynchronizationBinding {
public:
    virtual ~IZadEziLobbySynchronizationBinding() = default;
    virtual std::int32_t SnapshotReceivedBytes() const = 0;
    virtual std::int32_t SnapshotTotalBytes() const = 0;
    // The world snapshot is applied and the commits after it are being received.
    virtual bool IsCatchingUp() const = 0;
};

class ILobbyCompatibilityBinding {
public:
    virtual ~ILobbyCompatibilityBinding() = default;
    virtual bool HasCompatibilityFailure() const = 0;
};

class IZadEziRoomReconnectBinding {
public:
    virtual ~IZadEziRoomReconnectBinding() = default;
    virtual bool TryRejoinRoom(const std::string& roomId) = 0;
    // Leaves the room a migration left behind; only whether the leave was queued.
    virtual bool TryLeaveMigratedRoom() = 0;
    virtual bool ResumeRecoveredRoom(const std::optional<Networking::ZadEzi::ZadEziRoomInfo>& originalRoom,
                                     const std::string& originalPlayerId, bool replacement) = 0;
};

class ZadEziHandleLobbyRuntimeBinding final : public IZadEziLobbyRuntimeBinding,
                                              public IZadEziLobbyDirectoryBinding,
                                              public IZadEziLobbyReadyBinding,
                                              public IZadEziLobbySynchronizationBinding,
                                              public ILobbyCompatibilityBinding,
                                              public IZadEziRoomReconnectBinding {
public:
    // The handle must outlive the binding; ArgumentNullError "handle".
    explicit ZadEziHandleLobbyRuntimeBinding(ZadEziRuntimeHandle* handle);

    Networking::ZadEzi::ZadEziTransportState SessionState() const override;
    const std::optional<Networking::ZadEzi::ZadEziAccountInfo>& Account() const override;
    std::string LocalPlayerId() const override;
    const std::optional<Networking::ZadEzi::ZadEziRoomInfo>& CurrentRoom() const override;
    bool IsAuthorityPeerOnline() const override;
    Networking::Multiplayer::NetworkSessionState RouterState() const override;
    bool ClientGameplayStarted() const override;
    std::string GameplaySceneId() const override;
    bool TryLogin(Networking::ZadEzi::ZadEziControlEnqueueError& error) override;
    bool TryConnect(Networking::ZadEzi::ZadEziControlEnqueueError& error) override;
    bool TryCreateGameRoom(const std::string& roomType, const std::string& roomName,
                           Networking::ZadEzi::ZadEziControlEnqueueError& error) override;
    bool TryJoinGameRoom(const std::string& roomId, Networking::ZadEzi::ZadEziControlEnqueueError& error) override;
    bool TryDequeueEvent(Networking::ZadEzi::ZadEziTransportEvent& event) override;
    void ActivateGameSessionFromCurrentRoom() override;
    bool TryStartGameplay(const std::string& sceneId, std::string& reason) override;

    const std::optional<Networking::ZadEzi::ZadEziRoomPage>& DirectoryPage() const override;
    bool TryList(const std::string& roomType, std::int32_t offset,
                 Networking::ZadEzi::ZadEziControlEnqueueError& error) override;
    bool IsDiscoverable(const Networking::ZadEzi::ZadEziRoomListing* listing) const override;

    // Room status ReadyPlayerStatus for ready, 0 for not ready.
    bool TrySetReady(bool ready, Networking::ZadEzi::ZadEziControlEnqueueError& error) override;

    std::int32_t SnapshotReceivedBytes() const override;
    std::int32_t SnapshotTotalBytes() const override;
    bool IsCatchingUp() const override;

    bool HasCompatibilityFailure() const override;

    bool TryRejoinRoom(const std::string& roomId) override;
    bool TryLeaveMigratedRoom() override;
    bool ResumeRecoveredRoom(const std::optional<Networking::ZadEzi::ZadEziRoomInfo>& originalRoom,
                             const std::string& originalPlayerId, bool replacement) override;

private:
    Networking::Multiplayer::MultiplayerSessionRouter& Router() const;

    ZadEziRuntimeHandle* _handle;
};

}  // namespace Quorvane::Pellowick::App::Runtime
