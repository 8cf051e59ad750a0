#pragma once

// What the lobby screen shows, as immutable records published by the lobby
// runtime module: the signed-in account, the room's players, the current
// failure and the whole lobby, with the lobby's derived answers (who is local,
// whether everybody is ready, whether the host may start, whether a guest may
// change "ready", whether friends may be invited). Texts compare ordinally.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/runtime/multiplayer/router/network_session_state.hpp"
#include "online/rooms/contract/room_records.hpp"

namespace Quorvane::Pellowick::App::Runtime {

enum class ZadEziLobbyRole : std::int32_t { None = 0, Host = 1, Guest = 2 };

enum class ZadEziLobbyFlowState : std::uint8_t {
    Idle = 0,
    LoggingIn = 1,
    Connecting = 2,
    EnteringRoom = 3,
    Synchronizing = 4,
    InRoom = 5,
    StartingGameplay = 6,
    Gameplay = 7,
    Leaving = 8,
    Failed = 9,
    Stopped = 10,
    Browsing = 11,
    LoadingRooms = 12,
    SelectingStore = 13,
    ConnectingAuthority = 14,
    RecoveringRoom = 15,
    AwaitingRoomReopen = 16,
    ReopeningRoom = 17,
};

// The room status value that means "ready".
inline constexpr std::int32_t ReadyPlayerStatus = 1;

class ZadEziLobbyAccountSnapshot final {
public:
    ZadEziLobbyAccountSnapshot(std::string openId, std::string unionId, std::string displayName,
                               std::string avatarUrl);

    const std::string& OpenId() const noexcept { return _openId; }
    const std::string& UnionId() const noexcept { return _unionId; }
    const std::string& DisplayName() const noexcept { return _displayName; }
    const std::string& AvatarUrl() const noexcept { return _avatarUrl; }

private:
    std::string _openId;
    std::string _unionId;
    std::string _displayName;
    std::string _avatarUrl;
};

class ZadEziLobbyPlayerSnapshot final {
public:
    ZadEziLobbyPlayerSnapshot(std::string playerId, std::string displayName, bool isOnline, bool isOwner,
                              bool isLocal, bool isReady, std::string socialOpenId = {}, std::string avatarUrl = {});

    const std::string& PlayerId() const noexcept { return _playerId; }
    const std::string& DisplayName() const noexcept { return _displayName; }
    // The avatar picture address, or "".
    const std::string& AvatarUrl() const noexcept { return _avatarUrl; }
    bool IsOnline() const noexcept { return _isOnline; }
    bool IsOwner() const noexcept { return _isOwner; }
    // The player is this device's player.
    bool IsLocal() const noexcept { return _isLocal; }
    // The player's room status is ReadyPlayerStatus.
    bool IsReady() const noexcept { return _isReady; }
    // The platform open id for the social profile card, or "".
    const std::string& SocialOpenId() const noexcept { return _socialOpenId; }

    bool operator==(const ZadEziLobbyPlayerSnapshot&) const = default;

private:
    std::string _playerId;
    std::string _displayName;
    bool _isOnline;
    bool _isOwner;
    bool _isLocal;
    bool _isReady;
    std::string _socialOpenId;
    std::string _avatarUrl;
};

class ZadEziLobbyErrorSnapshot final {
public:
    ZadEziLobbyErrorSnapshot(Networking::ZadEzi::ZadEziFailureKind kind, std::string message, bool isRetryable,
                             std::optional<std::int32_t> rawCode, Networking::ZadEzi::ZadEziTransportOperation operation);

    Networking::ZadEzi::ZadEziFailureKind Kind() const noexcept { return _kind; }
    // The player-facing message.
    const std::string& Message() const noexcept { return _message; }
    // Retry may queue the operation again.
    bool IsRetryable() const noexcept { return _isRetryable; }
    // The platform's own code, when it gave one.
    const std::optional<std::int32_t>& RawCode() const noexcept { return _rawCode; }
    // The operation that failed (None when none applies).
    Networking::ZadEzi::ZadEziTransportOperation Operation() const noexcept { return _operation; }
    // "Operation/Kind/code", "none" without a code: JoinRoom/RoomNotFound/24.
    std::string DiagnosticCode() const;
    // The message, then "\n诊断码：" and the diagnostic code.
    std::string DisplayMessage() const;

private:
    Networking::ZadEzi::ZadEziFailureKind _kind;
    std::string _message;
    bool _isRetryable;
    std::optional<std::int32_t> _rawCode;
    Networking::ZadEzi::ZadEziTransportOperation _operation;
};

// The members of a lobby snapshot, as given to it.
struct ZadEziLobbySnapshotFields {
    ZadEziLobbyFlowState FlowState = ZadEziLobbyFlowState::Idle;
    ZadEziLobbyRole Role = ZadEziLobbyRole::None;
    Networking::ZadEzi::ZadEziTransportState SessionState = Networking::ZadEzi::ZadEziTransportState::Created;
    std::optional<ZadEziLobbyAccountSnapshot> Account;
    std::string LocalPlayerId;
    std::string RoomId;
    std::string RoomName;
    std::string OwnerPlayerId;
    std::int32_t MaximumPlayers = 0;  // 0 without a room
    std::vector<ZadEziLobbyPlayerSnapshot> Players;  // in the room's order
    std::optional<ZadEziLobbyErrorSnapshot> Error;
    Networking::Multiplayer::NetworkSessionState RouterState = Networking::Multiplayer::NetworkSessionState::Lobby;
    bool ClientGameplayStarted = false;
    std::string GameplaySceneId;
    bool ReadyChangePending = false;
    std::int32_t SnapshotReceivedBytes = 0;
    std::int32_t SnapshotTotalBytes = 0;
    bool IsCatchingUp = false;
};

class ZadEziLobbySnapshot final {
public:
    // Copies the fields; the total is at least 0 and the received count lies between 0 and the total.
    explicit ZadEziLobbySnapshot(ZadEziLobbySnapshotFields fields);

    ZadEziLobbyFlowState FlowState() const noexcept { return _fields.FlowState; }
    ZadEziLobbyRole Role() const noexcept { return _fields.Role; }
    Networking::ZadEzi::ZadEziTransportState SessionState() const noexcept { return _fields.SessionState; }
    const std::optional<ZadEziLobbyAccountSnapshot>& Account() const noexcept { return _fields.Account; }
    const std::string& LocalPlayerId() const noexcept { return _fields.LocalPlayerId; }
    const std::string& RoomId() const noexcept { return _fields.RoomId; }
    const std::string& RoomName() const noexcept { return _fields.RoomName; }
    const std::string& OwnerPlayerId() const noexcept { return _fields.OwnerPlayerId; }
    std::int32_t MaximumPlayers() const noexcept { return _fields.MaximumPlayers; }
    const std::vector<ZadEziLobbyPlayerSnapshot>& Players() const noexcept { return _fields.Players; }
    const std::optional<ZadEziLobbyErrorSnapshot>& Error() const noexcept { return _fields.Error; }
    Networking::Multiplayer::NetworkSessionState RouterState() const noexcept { return _fields.RouterState; }
    bool ClientGameplayStarted() const noexcept { return _fields.ClientGameplayStarted; }
    const std::string& GameplaySceneId() const noexcept { return _fields.GameplaySceneId; }
    bool ReadyChangePending() const noexcept { return _fields.ReadyChangePending; }
    std::int32_t SnapshotReceivedBytes() const noexcept { return _fields.SnapshotReceivedBytes; }
    std::int32_t SnapshotTotalBytes() const noexcept { return _fields.SnapshotTotalBytes; }
    bool IsCatchingUp() const noexcept { return _fields.IsCatchingUp; }

    // The first local player, or null.
    const ZadEziLobbyPlayerSnapshot* LocalPlayer() const noexcept;
    bool LocalPlayerReady() const noexcept;
    // The owner is listed and online and every other player is online and ready (an owner alone counts).
    bool AllGuestsReady() const noexcept;
    // In a room with a free place, in the room and Ready, in InRoom or Gameplay.
    bool CanInviteFriends() const noexcept;
    // The owning host, in InRoom and Ready, before gameplay, with every guest ready.
    bool CanStartGameplay() const noexcept;
    // An online guest that is not the owner, in InRoom and Ready, before gameplay, no ready change pending.
    bool CanChangeReady() const noexcept;

    // Every member equal (accounts and errors by their comparisons, players pairwise in order).
    bool ContentEquals(const ZadEziLobbySnapshot* other) const;
    static bool AccountEquals(const ZadEziLobbyAccountSnapshot* left, const ZadEziLobbyAccountSnapshot* right);
    static bool ErrorEquals(const ZadEziLobbyErrorSnapshot* left, const ZadEziLobbyErrorSnapshot* right);

private:
    bool InReadyRoom() const noexcept;

    ZadEziLobbySnapshotFields _fields;
};

}  // namespace Quorvane::Pellowick::App::Runtime
