/*
 * Plain value types that pass between the kit's service interfaces and their callers. Accounts,
 * rooms, friend pages, archives and scores come back through tasks and callbacks, while the
 * config, metadata and options structs go in as arguments. The structs own their strings and
 * containers, so a copy stands on its own, and their plain integer and bool members start at zero
 * or false. In list pages absence has two levels: the list itself may be missing, and so may a
 * single entry inside it, so both need testing before use.
 */
#pragma once

// The records the platform kit hands over and takes. They mirror what the kit
// delivers; a missing record is an empty optional, a missing list an empty
// optional too, so callers can tell "none" from "empty".

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "core/foundation/errors.hpp"

namespace Quorvane::Pellowick::Networking::Kit {

// A failure the kit reports: an integer code and its message.
class KitError : public Foundation::Error {
public:
    // The code is kept beside the message so that a handler can branch on Code() without parsing
    // text.
    KitError(std::int32_t code, std::string message) : Foundation::Error(std::move(message)), _code(code) {}
    std::int32_t Code() const noexcept { return _code; }

private:
    std::int32_t _code;
};

struct KitAccessToken {
    std::string KeyId;
    std::string TokenType;
    std::string MacKey;
    std::string MacAlgorithm;
    std::optional<std::set<std::string>> Scopes;
};

struct KitAccount {
    std::string OpenId;
    std::string UnionId;
    std::string Name;
    std::string AvatarUrl;
    std::optional<KitAccessToken> AccessToken;
};

struct KitPlayer {
    std::string PlayerId;
    std::int32_t ConnectionStatus = 0;  // 1 online
    std::int32_t CustomStatus = 0;
    std::string CustomProperties;
};

struct KitRoom {
    std::string RoomId;
    std::string Name;
    std::string RoomType;
    std::string OwnerPlayerId;
    std::int32_t Status = 0;
    std::string CustomProperties;
    std::int32_t MaxPlayerCount = 0;
    std::optional<std::vector<std::optional<KitPlayer>>> Players;
    std::string CreateTime;
};

// Unlike KitRoom, this gives only a number of players and no list of them, and its id and name may
// be missing.
struct KitRoomSummary {
    std::optional<std::string> RoomId;
    std::optional<std::string> Name;
    std::string RoomType;
    std::optional<std::string> CustomProperties;
    std::int32_t MaxPlayerCount = 0;
    std::int32_t PlayerCount = 0;
    std::string CreateTime;
};

// A default-made page has HasMore false, so a loop that continues on HasMore stops after it; a
// NextOffset of 0 alone does not say that.
struct KitRoomListPage {
    std::optional<std::vector<std::optional<KitRoomSummary>>> Rooms;
    std::int32_t NextOffset = 0;
    bool HasMore = false;
};

struct KitRoomConfig {
    std::int32_t MaxPlayerCount = 0;
    std::string RoomType;
    std::string RoomName;
    std::string CustomProperties;
    std::optional<std::map<std::string, std::string>> MatchParameters;
};

struct KitPlayerConfig {
    std::int32_t CustomStatus = 0;
    std::string CustomProperties;
};

struct KitFrameSyncRoom {
    std::string RoomId;
};

struct KitFrameSync {
    std::optional<KitFrameSyncRoom> Room;
};

struct KitFrame {
    std::int32_t Id = 0;
    std::string Payload;
};

struct KitFriendUser {
    std::string OpenId;
};

struct KitFriendEntry {
    std::int32_t FollowStatus = 0;
    std::string CreateTime;
    std::optional<KitFriendUser> User;
};

struct KitFriendPage {
    std::optional<std::vector<std::optional<KitFriendEntry>>> Entries;
    // Keep a missing token distinct from an empty one: GetFriendPageAsync takes the empty token as
    // the first page, so mixing them up would restart a paging loop.
    std::optional<std::string> NextPageToken;
};

// One cloud archive as the kit lists it.
struct KitArchive {
    std::string Uuid;
    std::string FileId;
    std::string Name;
    std::int64_t Size = 0;
    std::string Summary;
    std::string Extra;
};

// Carries no size or id. The file to upload is passed separately, as a path.
struct KitArchiveMetadata {
    std::string Name;
    std::string Summary;
    std::string Extra;
    std::int64_t PlayTime = 0;
};

struct KitScorePlayer {
    std::optional<std::string> Name;
    std::string OpenId;
};

// ScriptedKit fills this by position in SubmitScoresAsync, so reordering the members changes what
// those values mean.
struct KitScore {
    std::optional<std::int64_t> Rank;
    std::optional<std::int64_t> Score;
    std::string ScoreDisplay;
    std::optional<KitScorePlayer> Player;
};

struct KitScorePage {
    std::optional<std::string> CurrentPeriod;  // the board's current period token
    std::optional<std::vector<std::optional<KitScore>>> Scores;
    std::optional<std::string> NextPage;
};

// Also built by position in SubmitScoresAsync. BoardId, OpenId and Period are all strings, so
// swapping them would still compile.
struct KitSubmittedScore {
    std::string BoardId;
    std::string OpenId;
    std::string Period;
    std::optional<KitScore> Score;
    std::string UnionId;
};

// One analytics property value as the kit takes it.
using KitEventValue = std::variant<std::string, std::int64_t, double, bool>;
using KitEventProperties = std::vector<std::pair<std::string, KitEventValue>>;

struct KitCoreOptions {
    std::string ClientId;
    std::string ClientToken;
    std::int32_t Region = 0;  // 0 China, 1 Overseas
    bool EnableLog = false;
    std::int32_t ScreenOrientation = 0;
};

struct KitAnalyticsOptions {
    bool EnablePlatformEvents = false;
    bool EnableAutoPurchaseEvents = false;
    // Phrased in the negative, so the false default leaves the event enabled, whereas false in the
    // Enable flags above means off.
    bool DisableAutoDeviceLoginEvent = false;
    bool CollectAdvertiserId = false;
    bool ReflectionDeviceIdLookup = false;
};

struct KitComplianceOptions {
    bool ShowSwitchAccount = false;
    bool UseAgeRange = false;
};

}  // namespace Quorvane::Pellowick::Networking::Kit
