/*
 * Turns the room enumerations into text and builds, copies and checks the records that travel
 * between the transport and a room service. The ToString overloads share one table lookup, indexed
 * by the numeric enum value, so the tables here and the enumerations in the header must change
 * together. Constructors clean list input by skipping or capping entries and do not report it;
 * only TryValidate tells the caller that something is wrong. The With functions leave the source
 * record as it is and return a changed copy.
 */
#include "online/rooms/contract/room_records.hpp"

#include "core/foundation/text.hpp"

#include <array>
#include <utility>

namespace Quorvane::Pellowick::Networking::ZadEzi {

namespace {

// Looks the value up by position, with a range check on both ends: for a table of two names, 1
// gives the second name, while 2 and -1 come back as "2" and "-1". N has to equal the number of
// names listed, since a missing one would be a null pointer turned into a std::string.
template <std::size_t N>
std::string NameOf(const std::array<const char*, N>& names, std::int32_t value) {
    if (value >= 0 && static_cast<std::size_t>(value) < N) {
        return names[static_cast<std::size_t>(value)];
    }
    return std::to_string(value);
}

}  // namespace

std::string ToString(OnlinePlatform value) {
    static constexpr std::array<const char*, 2> names{"ZadEzi", "Steam"};
    return NameOf(names, static_cast<std::int32_t>(value));
}

std::string ToString(ZadEziRuntimeRegion value) {
    static constexpr std::array<const char*, 2> names{"China", "Overseas"};
    return NameOf(names, static_cast<std::int32_t>(value));
}

std::string ToString(ZadEziRecipientMode value) {
    static constexpr std::array<const char*, 2> names{"BroadcastToOthers", "SelectedPlayers"};
    return NameOf(names, static_cast<std::int32_t>(value));
}

// Names stand in the order of the enum values, so a new operation goes at the same position in
// both; for example 7 must stay "SendMessage".
std::string ToString(ZadEziTransportOperation value) {
    static constexpr std::array<const char*, 11> names{
        "None",      "Login",      "Connect",     "CreateRoom", "JoinRoom",          "LeaveRoom",
        "Disconnect", "SendMessage", "ListRooms", "UpdatePlayerStatus", "KickPlayer"};
    return NameOf(names, static_cast<std::int32_t>(value));
}

std::string ToString(ZadEziTransportState value) {
    static constexpr std::array<const char*, 14> names{
        "Created",  "Initialized", "Authenticating", "Authenticated", "Connecting", "Connected", "CreatingRoom",
        "JoiningRoom", "InRoom",   "LeavingRoom",    "Disconnecting", "Disconnected", "Faulted", "Disposed"};
    return NameOf(names, static_cast<std::int32_t>(value));
}

// Inserting a kind in the middle shifts the names after it; append at the end and raise the array
// size with it.
std::string ToString(ZadEziFailureKind value) {
    static constexpr std::array<const char*, 19> names{
        "Unknown",         "InvalidConfiguration", "InvalidState",     "Authentication", "Network",
        "RateLimited",     "ConcurrentOperation",  "PermissionDenied", "RoomFull",       "RoomNotFound",
        "TooManyConnections", "MaliciousUser",     "PayloadTooLarge",  "TooManyReceivers", "QueueOverflow",
        "Canceled",        "UnsupportedPlatform",  "Sdk",              "FriendsUnavailable"};
    return NameOf(names, static_cast<std::int32_t>(value));
}

std::string ToString(ZadEziSdkNotificationKind value) {
    static constexpr std::array<const char*, 11> names{
        "MessageReceived", "Disconnected", "BattleServiceError", "RoomPropertiesChanged",
        "PlayerPropertiesChanged", "PlayerStatusChanged", "PlayerEntered", "PlayerLeft",
        "PlayerOffline", "PlayerKicked", "FrameSyncUnexpected"};
    return NameOf(names, static_cast<std::int32_t>(value));
}

// RoomFull with raw code 7 and message "full" gives "RoomFull [7]: full", and without the code
// "RoomFull: full". The namespace qualifier is needed because this member hides the free ToString
// overloads.
std::string ZadEziTransportError::ToString() const {
    if (RawCode.has_value()) {
        return ZadEzi::ToString(Kind) + " [" + std::to_string(*RawCode) + "]: " + Message;
    }
    return ZadEzi::ToString(Kind) + ": " + Message;
}

// Filters the friend list while copying it into a set. An unusable id is skipped and does not fail
// the account.
ZadEziAccountInfo::ZadEziAccountInfo(std::string openId, std::string unionId, std::string displayName,
                                     const std::vector<std::string>& friendOpenIds, std::string avatarUrl)
    : _openId(std::move(openId)),
      _unionId(std::move(unionId)),
      _displayName(std::move(displayName)),
      _avatarUrl(std::move(avatarUrl)) {
    for (const auto& id : friendOpenIds) {
        // Counts stored ids and not list entries, so duplicates, blanks and overlong ids use up
        // none of the limit.
        if (_friends.size() >= MaxFriendIds) {
            break;
        }
        if (Foundation::Text::IsNullOrWhiteSpace(id) || Foundation::Text::Utf16Length(id) > MaxFriendIdLength) {
            continue;
        }
        _friends.insert(id);
    }
}

// Blank ids are never stored, so a blank question is answered without a search.
bool ZadEziAccountInfo::HasFriend(std::string_view openId) const {
    if (Foundation::Text::IsNullOrWhiteSpace(openId)) {
        return false;
    }
    return _friends.find(openId) != _friends.end();
}

// Copies the whole record and changes one field; the caller has to put the copy back where the old
// one was.
ZadEziPlayerInfo ZadEziPlayerInfo::WithOnline(bool online) const {
    ZadEziPlayerInfo copy = *this;
    copy.IsOnline = online;
    return copy;
}

ZadEziPlayerInfo ZadEziPlayerInfo::WithStatus(std::int32_t status) const {
    ZadEziPlayerInfo copy = *this;
    copy.CustomStatus = status;
    return copy;
}

ZadEziPlayerInfo ZadEziPlayerInfo::WithProperties(std::string properties) const {
    ZadEziPlayerInfo copy = *this;
    copy.CustomProperties = std::move(properties);
    return copy;
}

ZadEziRoomInfo::ZadEziRoomInfo(std::string roomId, std::string ownerPlayerId, std::string roomType,
                               std::string roomName, std::int32_t status, std::string customProperties,
                               std::int32_t maxPlayerCount, std::vector<ZadEziPlayerInfo> players,
                               std::string createTime)
    : _roomId(std::move(roomId)),
      _ownerPlayerId(std::move(ownerPlayerId)),
      _roomType(std::move(roomType)),
      _roomName(std::move(roomName)),
      _status(status),
      _customProperties(std::move(customProperties)),
      _maxPlayerCount(maxPlayerCount),
      _players(std::move(players)),
      _createTime(std::move(createTime)) {}

// Delegates with an explicitly typed empty list, which selects the other constructor, then appends
// the members that are present. Entries A, none, B give the players A, B.
ZadEziRoomInfo::ZadEziRoomInfo(std::string roomId, std::string ownerPlayerId, std::string roomType,
                               std::string roomName, std::int32_t status, std::string customProperties,
                               std::int32_t maxPlayerCount,
                               const std::vector<std::optional<ZadEziPlayerInfo>>& players, std::string createTime)
    : ZadEziRoomInfo(std::move(roomId), std::move(ownerPlayerId), std::move(roomType), std::move(roomName), status,
                     std::move(customProperties), maxPlayerCount, std::vector<ZadEziPlayerInfo>{},
                     std::move(createTime)) {
    for (const auto& player : players) {
        if (player.has_value()) {
            _players.push_back(*player);
        }
    }
}

// The player list is replaced as a whole and not merged, so the caller passes everyone who should
// remain.
ZadEziRoomInfo ZadEziRoomInfo::WithRoomData(std::string ownerPlayerId, std::string roomName,
                                            std::string customProperties,
                                            std::vector<ZadEziPlayerInfo> players) const {
    return ZadEziRoomInfo(_roomId, std::move(ownerPlayerId), _roomType, std::move(roomName), _status,
                          std::move(customProperties), _maxPlayerCount, std::move(players), _createTime);
}

// Parameters go into a map one by one: ("mode", "a") followed by ("mode", "b") leaves "b".
// Capacity, texts and status are stored as given, without a check.
ZadEziCreateRoomRequest::ZadEziCreateRoomRequest(std::string roomType, std::string roomName,
                                                 std::int32_t maxPlayerCount, std::string roomProperties,
                                                 std::int32_t playerStatus, std::string playerProperties,
                                                 const std::vector<std::pair<std::string, std::string>>& matchParameters)
    : _roomType(std::move(roomType)),
      _roomName(std::move(roomName)),
      _maxPlayerCount(maxPlayerCount),
      _roomProperties(std::move(roomProperties)),
      _playerStatus(playerStatus),
      _playerProperties(std::move(playerProperties)) {
    for (const auto& [key, value] : matchParameters) {
        _matchParameters.insert_or_assign(key, value);
    }
}

// Does not set Platform, which therefore keeps its ZadEzi default; ForSteam changes it afterwards.
// No check happens here either: call TryValidate before relying on the values.
ZadEziRuntimeOptions::ZadEziRuntimeOptions(std::string clientId, std::string clientToken, ZadEziRuntimeRegion region,
                                           bool enableSdkLog, std::int32_t screenOrientation, bool requireFriends,
                                           bool loadFriendList, bool enableAnalytics)
    : EnableAnalytics(enableAnalytics),
      RequireFriends(requireFriends),
      LoadFriendList(loadFriendList),
      ClientId(std::move(clientId)),
      ClientToken(std::move(clientToken)),
      Region(region),
      EnableSdkLog(enableSdkLog),
      ScreenOrientation(screenOrientation) {}

// Carries the application id in ClientId as decimal text: 42 becomes "42", and 0 becomes the empty
// string, meaning no id was given. The token stays empty and the region is only filler, which
// passes because TryValidate does not look at them for Steam.
ZadEziRuntimeOptions ZadEziRuntimeOptions::ForSteam(std::uint32_t applicationId) {
    ZadEziRuntimeOptions options(applicationId == 0 ? std::string() : std::to_string(applicationId), std::string(),
                                 ZadEziRuntimeRegion::China, false, 1, false, false, false);
    options.Platform = OnlinePlatform::Steam;
    return options;
}

// Clears reason first, so text left from an earlier call cannot turn a pass into a failure: the
// result is simply whether reason is still empty.
bool ZadEziRuntimeOptions::TryValidate(std::string& reason) const {
    reason.clear();
    // Has to come before the checks below, which the empty token from ForSteam would fail.
    if (Platform == OnlinePlatform::Steam) {
        return true;
    }
    // One chain, so only the first problem is reported: with both id and token blank, the reason
    // names the id.
    if (Foundation::Text::IsNullOrWhiteSpace(ClientId)) {
        reason = "ZadEzi client ID is required.";
    } else if (Foundation::Text::IsNullOrWhiteSpace(ClientToken)) {
        reason = "ZadEzi client token is required.";
    } else if (Region != ZadEziRuntimeRegion::China && Region != ZadEziRuntimeRegion::Overseas) {
        // Reached when a number outside the enumeration was cast to the region type.
        reason = "ZadEzi region must be China or Overseas.";
    } else if (ScreenOrientation != 0 && ScreenOrientation != 1) {
        reason = "ZadEzi screen orientation must be 0 (portrait) or 1 (landscape).";
    }
    return reason.empty();
}

}  // namespace Quorvane::Pellowick::Networking::ZadEzi
