#pragma once

// The platform kit as this program sees it: one small interface per kit
// service. Operations that the kit finishes later return tasks; those tasks and
// every callback may complete on any thread. A second implementation (over a
// socket to a stand-in daemon, or over the real kit) only has to meet these
// call-site expectations.

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/foundation/threading/task.hpp"
#include "online/kit/kit_records.hpp"

namespace Quorvane::Pellowick::Networking::Kit {

template <class T = void>
using KitTask = Foundation::Threading::Task<T>;

// Told once, on any thread, how the kit's initialisation ended.
class IKitInitializationCallback {
public:
    virtual ~IKitInitializationCallback() = default;
    virtual void OnInitializationSucceeded() = 0;
    virtual void OnInitializationFailed(std::int32_t code, const std::string& message) = 0;
};

// Start-up and the initialisation callbacks. A callback added after the kit
// finished (either way) is told at once.
class IKitStartup {
public:
    virtual ~IKitStartup() = default;
    // Throws KitError when the kit refuses the options.
    virtual void Initialize(const KitCoreOptions& core, const KitAnalyticsOptions& analytics,
                            const KitComplianceOptions& compliance) = 0;
    virtual void AddInitializationCallback(IKitInitializationCallback* callback) = 0;
    virtual void RemoveInitializationCallback(IKitInitializationCallback* callback) = 0;
};

class IKitLogin {
public:
    virtual ~IKitLogin() = default;
    virtual KitTask<std::optional<KitAccount>> CurrentAccountAsync() = 0;
    // The platform's interactive log-in screen with the given scopes.
    virtual KitTask<std::optional<KitAccount>> LoginAsync(std::vector<std::string> scopes) = 0;
    virtual KitTask<> LogoutAsync() = 0;
};

// The online-battle room callbacks, called on kit threads.
class IKitBattleCallbacks {
public:
    virtual ~IKitBattleCallbacks() = default;
    virtual void OnDisconnected(std::int32_t code, const std::string& message) = 0;
    virtual void OnBattleServiceError() = 0;
    virtual void OnRoomPropertiesChanged(const std::string& roomId, const std::string& name,
                                         const std::string& properties) = 0;
    virtual void OnPlayerPropertiesChanged(const std::string& playerId, const std::string& properties) = 0;
    virtual void OnPlayerStatusChanged(const std::string& playerId, std::int32_t status) = 0;
    virtual void OnFrameSyncStarted(const std::optional<KitFrameSync>& frameSync) = 0;
    virtual void OnFrameReceived(const std::optional<KitFrame>& frame) = 0;
    virtual void OnFrameSyncStopped(const std::string& roomId, std::int32_t frameSyncId, std::int32_t reason) = 0;
    virtual void OnPlayerOffline(const std::string& roomId, const std::string& ownerId,
                                 const std::string& playerId) = 0;
    virtual void OnPlayerLeft(const std::string& roomId, const std::string& ownerId, const std::string& playerId) = 0;
    virtual void OnPlayerEntered(const std::string& roomId, const std::optional<KitPlayer>& player) = 0;
    virtual void OnCustomMessage(const std::string& senderPlayerId, const std::string& text) = 0;
    virtual void OnPlayerKicked(const std::string& roomId, const std::string& playerId) = 0;
};

// Online-battle rooms. The callbacks object must outlive the kit.
class IKitBattle {
public:
    virtual ~IKitBattle() = default;
    virtual void RegisterCallbacks(IKitBattleCallbacks* callbacks) = 0;
    virtual KitTask<std::string> ConnectAsync() = 0;
    virtual KitTask<> DisconnectAsync() = 0;
    virtual KitTask<std::optional<KitRoom>> CreateRoomAsync(const KitRoomConfig& room,
                                                            const KitPlayerConfig& player) = 0;
    virtual KitTask<std::optional<KitRoom>> JoinRoomAsync(const std::string& roomId, const KitPlayerConfig& player) = 0;
    virtual KitTask<> LeaveRoomAsync() = 0;
    // Recipient type 0 every other member, 1 the listed players; no list for 0.
    virtual KitTask<> SendCustomMessageAsync(const std::string& text, std::int32_t recipientType,
                                             const std::optional<std::vector<std::string>>& receivers) = 0;
    virtual KitTask<std::optional<KitRoomListPage>> GetRoomListAsync(const std::string& roomType, std::int32_t offset,
                                                                     std::int32_t limit) = 0;
    virtual KitTask<> UpdatePlayerStatusAsync(std::int32_t status) = 0;
    virtual KitTask<> KickPlayerAsync(const std::string& playerId) = 0;
};

// Play-time compliance: the check for one user and its exit; results reach the
// one registered callback as a code and a message.
class IKitCompliance {
public:
    virtual ~IKitCompliance() = default;
    virtual void RegisterCallback(std::function<void(std::int32_t code, const std::string& message)> callback) = 0;
    // Throws when the kit cannot start the check.
    virtual void Startup(const std::string& userIdentifier) = 0;
    virtual void Exit() = 0;
};

// Friend pages, profile cards and their result codes (one registered callback).
class IKitRelations {
public:
    virtual ~IKitRelations() = default;
    // The first page has the empty token.
    virtual KitTask<std::optional<KitFriendPage>> GetFriendPageAsync(const std::string& pageToken) = 0;
    virtual void ShowProfile(const std::string& openId, const std::string& extra) = 0;
    virtual void RegisterRelationCallback(std::function<void(std::int32_t code)> callback) = 0;
    virtual void RemoveRelationCallback() = 0;
};

// Invitations received, called on kit threads.
class IKitInvitationCallbacks {
public:
    virtual ~IKitInvitationCallbacks() = default;
    virtual void OnGameInviteReceived(const std::string& openId, const std::string& unionId) = 0;
    virtual void OnTeamInviteReceived(const std::string& openId, const std::string& unionId,
                                      const std::string& teamId) = 0;
};

// Team invitations: the platform's invitation for a team id.
class IKitInvitations {
public:
    virtual ~IKitInvitations() = default;
    // Throws KitError when the kit cannot open the invitation.
    virtual void SendTeamInvite(const std::string& teamId) = 0;
    virtual void RegisterInviteCallbacks(IKitInvitationCallbacks* callbacks) = 0;
    virtual void RemoveInviteCallbacks(IKitInvitationCallbacks* callbacks) = 0;
};

// The signed-in account's cloud archives. Uploads read the file at the given path (no cover image).
class IKitCloud {
public:
    virtual ~IKitCloud() = default;
    virtual KitTask<std::optional<std::vector<KitArchive>>> ListArchivesAsync() = 0;
    virtual KitTask<std::vector<std::uint8_t>> ReadArchiveDataAsync(const std::string& uuid,
                                                                    const std::string& fileId) = 0;
    virtual KitTask<> CreateArchiveAsync(const KitArchiveMetadata& metadata, const std::string& filePath) = 0;
    virtual KitTask<> UpdateArchiveAsync(const std::string& uuid, const KitArchiveMetadata& metadata,
                                         const std::string& filePath) = 0;
    virtual KitTask<> DeleteArchiveAsync(const std::string& uuid) = 0;
};

// Leaderboards; the collection is "public" or "friends".
class IKitLeaderboards {
public:
    virtual ~IKitLeaderboards() = default;
    virtual KitTask<std::optional<KitScorePage>> LoadScoresAsync(const std::string& boardId,
                                                                 const std::string& collection,
                                                                 const std::optional<std::string>& nextPage,
                                                                 const std::optional<std::string>& period) = 0;
    virtual KitTask<std::optional<KitScore>> LoadMyScoreAsync(const std::string& boardId, const std::string& collection,
                                                              const std::optional<std::string>& period) = 0;
    virtual KitTask<std::optional<std::vector<KitSubmittedScore>>> SubmitScoresAsync(
        const std::vector<std::pair<std::string, std::int64_t>>& scores) = 0;
};

// The kit's forced-update check: asked, never answered.
class IKitUpdate {
public:
    virtual ~IKitUpdate() = default;
    virtual void CheckForceUpdate() = 0;
};

// Event analytics.
class IKitAnalytics {
public:
    virtual ~IKitAnalytics() = default;
    // Throws KitError when the kit refuses the event.
    virtual void LogEvent(const std::string& name, const KitEventProperties& properties) = 0;
    virtual void SetUser(const std::string& userId) = 0;
    virtual void ClearUser() = 0;
};

// Every kit service of one application instance.
struct KitServices {
    IKitStartup* Startup = nullptr;
    IKitLogin* Login = nullptr;
    IKitBattle* Battle = nullptr;
    IKitCompliance* Compliance = nullptr;
    IKitRelations* Relations = nullptr;
    IKitInvitations* Invitations = nullptr;
    IKitCloud* Cloud = nullptr;
    IKitLeaderboards* Leaderboards = nullptr;
    IKitUpdate* Update = nullptr;
    IKitAnalytics* Analytics = nullptr;
};

}  // namespace Quorvane::Pellowick::Networking::Kit
