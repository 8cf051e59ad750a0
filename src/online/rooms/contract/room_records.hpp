/*
 * Declares the data that a room facade takes in and gives back: options and an account to begin
 * with, requests going out, room snapshots, listings and notifications coming back, and errors in
 * one common form. Accounts, rooms and create requests keep their fields private and offer only
 * reading, so a change means building a new object; the plain structs can be filled in field by
 * field. Enumerations have fixed numeric values, which the ToString functions use as positions in
 * their name tables.
 */
#pragma once

// The enumerations and immutable records that cross the seam between the room
// transport machinery and one concrete room service. Records never raise; a
// missing text is the empty string and a missing list is empty.

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace Quorvane::Pellowick::Networking::ZadEzi {

// Selects the rules in ZadEziRuntimeOptions::TryValidate: Steam skips the checks on id, token,
// region and orientation.
enum class OnlinePlatform : std::int32_t { ZadEzi = 0, Steam = 1 };
enum class ZadEziRuntimeRegion : std::int32_t { China = 0, Overseas = 1 };
enum class ZadEziRecipientMode : std::int32_t { BroadcastToOthers = 0, SelectedPlayers = 1 };

// Passed along when a facade maps a failure, so that the same exception or code can be read in the
// light of what was being attempted. None stands for no operation.
enum class ZadEziTransportOperation : std::int32_t {
    None = 0,
    Login = 1,
    Connect = 2,
    CreateRoom = 3,
    JoinRoom = 4,
    LeaveRoom = 5,
    Disconnect = 6,
    SendMessage = 7,
    ListRooms = 8,
    UpdatePlayerStatus = 9,
    KickPlayer = 10,
};

// The numbers follow the usual course from creation to disposal, with Faulted and Disposed last.
// They are also name table positions, so do not reorder them.
enum class ZadEziTransportState : std::int32_t {
    Created = 0,
    Initialized = 1,
    Authenticating = 2,
    Authenticated = 3,
    Connecting = 4,
    Connected = 5,
    CreatingRoom = 6,
    JoiningRoom = 7,
    InRoom = 8,
    LeavingRoom = 9,
    Disconnecting = 10,
    Disconnected = 11,
    Faulted = 12,
    Disposed = 13,
};

// A common vocabulary for failures from different services; the service's own number, if there is
// one, is kept apart in ZadEziTransportError::RawCode.
enum class ZadEziFailureKind : std::int32_t {
    Unknown = 0,
    InvalidConfiguration = 1,
    InvalidState = 2,
    Authentication = 3,
    Network = 4,
    RateLimited = 5,
    ConcurrentOperation = 6,
    PermissionDenied = 7,
    RoomFull = 8,
    RoomNotFound = 9,
    TooManyConnections = 10,
    MaliciousUser = 11,
    PayloadTooLarge = 12,
    TooManyReceivers = 13,
    QueueOverflow = 14,
    Canceled = 15,
    UnsupportedPlatform = 16,
    Sdk = 17,
    FriendsUnavailable = 18,
};

// Tells the reader of a ZadEziSdkNotification which event it describes.
enum class ZadEziSdkNotificationKind : std::int32_t {
    MessageReceived = 0,
    Disconnected = 1,
    BattleServiceError = 2,
    RoomPropertiesChanged = 3,
    PlayerPropertiesChanged = 4,
    PlayerStatusChanged = 5,
    PlayerEntered = 6,
    PlayerLeft = 7,
    PlayerOffline = 8,
    PlayerKicked = 9,
    FrameSyncUnexpected = 10,
};

// Member names; a value outside the enumeration prints as its number.
std::string ToString(OnlinePlatform value);
std::string ToString(ZadEziRuntimeRegion value);
std::string ToString(ZadEziRecipientMode value);
std::string ToString(ZadEziTransportOperation value);
std::string ToString(ZadEziTransportState value);
std::string ToString(ZadEziFailureKind value);
std::string ToString(ZadEziSdkNotificationKind value);

// A failure after mapping. The defaults are the cautious ones: Unknown kind, not retryable, no raw
// code.
struct ZadEziTransportError {
    ZadEziFailureKind Kind = ZadEziFailureKind::Unknown;
    std::string Message;
    bool IsRetryable = false;
    // None means the failure had no service code, which differs from a code of 0: 0 is printed as
    // "[0]".
    std::optional<std::int32_t> RawCode;

    // "{kind} [{raw code}]: {message}", or "{kind}: {message}" without a raw code.
    std::string ToString() const;
};

// A verified platform account. Friend ids are kept when not blank and at most
// 128 UTF-16 units long, up to 2,000 distinct ids; later ids are ignored.
class ZadEziAccountInfo {
public:
    // Limits distinct stored ids, which also bounds the memory and lookup cost of one account.
    static constexpr std::size_t MaxFriendIds = 2000;
    static constexpr std::size_t MaxFriendIdLength = 128;

    // An account without ids or friends; HasFriend is then false for every id.
    ZadEziAccountInfo() = default;
    ZadEziAccountInfo(std::string openId, std::string unionId, std::string displayName,
                      const std::vector<std::string>& friendOpenIds, std::string avatarUrl);

    const std::string& OpenId() const noexcept { return _openId; }
    const std::string& UnionId() const noexcept { return _unionId; }
    const std::string& DisplayName() const noexcept { return _displayName; }
    const std::string& AvatarUrl() const noexcept { return _avatarUrl; }
    std::size_t FriendCount() const noexcept { return _friends.size(); }
    bool HasFriend(std::string_view openId) const;

private:
    std::string _openId;
    std::string _unionId;
    std::string _displayName;
    // The transparent comparator lets HasFriend search with a string_view without building a
    // string. Being a set, it also folds duplicate ids into one.
    std::set<std::string, std::less<>> _friends;
    std::string _avatarUrl;
};

// One member of a room as last known. The With functions return copies, so a player inside a
// ZadEziRoomInfo is changed by building a new list and passing it to WithRoomData.
struct ZadEziPlayerInfo {
    std::string PlayerId;
    bool IsOnline = false;
    std::int32_t CustomStatus = 0;  // the ready flag: 0 not ready, 1 ready
    std::string CustomProperties;

    ZadEziPlayerInfo WithOnline(bool online) const;
    ZadEziPlayerInfo WithStatus(std::int32_t status) const;
    ZadEziPlayerInfo WithProperties(std::string properties) const;
    // Compares all four fields, so a change of ready flag or properties alone makes two records of
    // the same player unequal. Compare PlayerId to ask whether it is the same person.
    bool operator==(const ZadEziPlayerInfo&) const = default;
};

// A snapshot of a room that does not follow later changes: an update arrives as a new object,
// usually through WithRoomData. The getters return references into this object, so copy what has
// to outlive it.
class ZadEziRoomInfo {
public:
    // An empty room: no id, no players, status and capacity 0.
    ZadEziRoomInfo() = default;
    // Missing members (none) are skipped, the rest kept in order.
    ZadEziRoomInfo(std::string roomId, std::string ownerPlayerId, std::string roomType, std::string roomName,
                   std::int32_t status, std::string customProperties, std::int32_t maxPlayerCount,
                   const std::vector<std::optional<ZadEziPlayerInfo>>& players, std::string createTime);
    // Takes a list in which every member is present and moves it in unchanged. Neither duplicates
    // nor a list longer than maxPlayerCount are looked for.
    ZadEziRoomInfo(std::string roomId, std::string ownerPlayerId, std::string roomType, std::string roomName,
                   std::int32_t status, std::string customProperties, std::int32_t maxPlayerCount,
                   std::vector<ZadEziPlayerInfo> players, std::string createTime);

    const std::string& RoomId() const noexcept { return _roomId; }
    const std::string& OwnerPlayerId() const noexcept { return _ownerPlayerId; }
    const std::string& RoomType() const noexcept { return _roomType; }
    const std::string& RoomName() const noexcept { return _roomName; }
    std::int32_t Status() const noexcept { return _status; }
    const std::string& CustomProperties() const noexcept { return _customProperties; }
    std::int32_t MaxPlayerCount() const noexcept { return _maxPlayerCount; }
    const std::vector<ZadEziPlayerInfo>& Players() const noexcept { return _players; }
    const std::string& CreateTime() const noexcept { return _createTime; }

    // Keeps the id, type, status, capacity and creation time; replaces the rest.
    ZadEziRoomInfo WithRoomData(std::string ownerPlayerId, std::string roomName, std::string customProperties,
                                std::vector<ZadEziPlayerInfo> players) const;

private:
    std::string _roomId;
    std::string _ownerPlayerId;
    std::string _roomType;
    std::string _roomName;
    std::int32_t _status = 0;
    std::string _customProperties;
    std::int32_t _maxPlayerCount = 0;
    std::vector<ZadEziPlayerInfo> _players;
    std::string _createTime;
};

// A directory row with player numbers only; the members themselves come with the ZadEziRoomInfo
// that joining returns.
struct ZadEziRoomListing {
    std::string Id;
    std::string Name;
    std::string Properties;
    std::int32_t Players = 0;
    std::int32_t Capacity = 0;
    std::string JoinDisabledReason;
    std::string StatusLabel;
};

// One slice of the room directory. An empty Rooms is a valid answer, so test it before taking the
// first row.
struct ZadEziRoomPage {
    std::vector<ZadEziRoomListing> Rooms;
    std::int32_t NextOffset = 0;
    bool HasMore = false;
};

// What a facade needs to create a room, including the creator's own starting status and
// properties. It cannot be altered once built, so a pending request keeps its values.
class ZadEziCreateRoomRequest {
public:
    using MatchMap = std::map<std::string, std::string, std::less<>>;

    ZadEziCreateRoomRequest() = default;
    // A later pair overwrites an earlier one with the same key.
    ZadEziCreateRoomRequest(std::string roomType, std::string roomName, std::int32_t maxPlayerCount,
                            std::string roomProperties, std::int32_t playerStatus, std::string playerProperties,
                            const std::vector<std::pair<std::string, std::string>>& matchParameters = {});

    const std::string& RoomType() const noexcept { return _roomType; }
    const std::string& RoomName() const noexcept { return _roomName; }
    std::int32_t MaxPlayerCount() const noexcept { return _maxPlayerCount; }
    const std::string& RoomProperties() const noexcept { return _roomProperties; }
    std::int32_t PlayerStatus() const noexcept { return _playerStatus; }
    const std::string& PlayerProperties() const noexcept { return _playerProperties; }
    const MatchMap& MatchParameters() const noexcept { return _matchParameters; }

private:
    std::string _roomType;
    std::string _roomName;
    std::int32_t _maxPlayerCount = 0;
    std::string _roomProperties;
    std::int32_t _playerStatus = 0;
    std::string _playerProperties;
    // Sorted by key, so the order in which the pairs were given is lost.
    MatchMap _matchParameters;
};

// The room id is not checked here; ZadEziInviteInbox::IsValidRoomId does that for ids from
// invitations.
struct ZadEziJoinRoomRequest {
    std::string RoomId;
    std::int32_t PlayerStatus = 0;
    std::string PlayerProperties;
};

// One flat record for every kind of event. Fields a kind has no use for keep their defaults, so
// read Kind first. As the default Kind is MessageReceived, a producer of another event must set
// it.
struct ZadEziSdkNotification {
    ZadEziSdkNotificationKind Kind = ZadEziSdkNotificationKind::MessageReceived;
    std::string RoomId;
    std::string OwnerPlayerId;
    std::string PlayerId;
    // Optional because not every event carries a full player record; test it before use.
    std::optional<ZadEziPlayerInfo> Player;
    std::string Message;
    std::string RoomName;
    std::string Properties;
    std::int32_t Status = 0;
    std::int32_t RawErrorCode = 0;
    std::string RawErrorMessage;
    std::optional<ZadEziTransportError> Error;
};

// What a facade is initialized with.
struct ZadEziRuntimeOptions {
    // Not a constructor parameter: options are for ZadEzi unless ForSteam or the caller sets this.
    OnlinePlatform Platform = OnlinePlatform::ZadEzi;
    bool EnableAnalytics = false;
    bool RequireFriends = false;
    bool LoadFriendList = false;
    std::string ClientId;
    std::string ClientToken;
    ZadEziRuntimeRegion Region = ZadEziRuntimeRegion::China;
    bool EnableSdkLog = false;
    std::int32_t ScreenOrientation = 0;  // 0 portrait, 1 landscape

    // Default options do not pass TryValidate, since the platform is ZadEzi and the client id is
    // empty.
    ZadEziRuntimeOptions() = default;
    ZadEziRuntimeOptions(std::string clientId, std::string clientToken, ZadEziRuntimeRegion region,
                         bool enableSdkLog, std::int32_t screenOrientation, bool requireFriends,
                         bool loadFriendList, bool enableAnalytics);

    // An id of 0 leaves ClientId empty.
    static ZadEziRuntimeOptions ForSteam(std::uint32_t applicationId = 0);

    // Steam options always pass; otherwise the first failing check names the reason.
    bool TryValidate(std::string& reason) const;
};

}  // namespace Quorvane::Pellowick::Networking::ZadEzi
