#pragma once

// The platform kit over the local platform stand-in (apps/platform-standin): every kit service maps to the
// daemon's operations through one StandinClient connection. Calls run one at a time in call order on a worker
// thread (their tasks complete there); the daemon's pushes (room events, compliance codes, invitations) and the
// initialisation callbacks reach their callbacks on a callback thread, as the real kit calls back from its own.
//
// Log-in uses the account and token of the options, else of PELLOWICK_STANDIN_ACCOUNT and PELLOWICK_STANDIN_TOKEN;
// the token is sent to the daemon only, never logged nor kept in an account record.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/json/value.hpp"
#include "online/kit/kit_services.hpp"

namespace Quorvane::Pellowick::Online::Standin {
class StandinClient;
}

namespace Quorvane::Pellowick::Networking::Kit {

// A player's profile card as the stand-in shows it (the daemon's "profile" answer).
struct StandinProfileCard {
    std::string OpenId;
    std::string Name;
    bool Online = false;
};

struct StandinKitOptions {
    int Port = 0;  // 0: PELLOWICK_STANDIN_PORT
    std::string Account;
    std::string Token;
    std::string GameVersion = "0";  // told to the update check
    std::chrono::milliseconds CallTimeout = std::chrono::seconds(30);
    // Draws a profile card the game asked for (on the callback thread), in place of the platform's own card;
    // none: the card is checked only. The drawer tells the kit when the player closed it (CloseProfile).
    std::function<void(const StandinProfileCard&)> ProfileShown{};
    // Told of each invitation the daemon delivers (on the callback thread: the sender's name and the room id, empty
    // for a game invitation) before the invitation callbacks take it; none: not told.
    std::function<void(const std::string& fromName, const std::string& roomId)> InvitationArrived{};
};

class StandinKit final : public IKitStartup,
                         public IKitLogin,
                         public IKitBattle,
                         public IKitCompliance,
                         public IKitRelations,
                         public IKitInvitations,
                         public IKitCloud,
                         public IKitLeaderboards,
                         public IKitUpdate,
                         public IKitAnalytics {
public:
    static constexpr std::size_t MaximumArchiveBytes = 10'485'760;
    // The platform's relation codes: a closed profile card; a refused card (the log-in lapsed, no permission,
    // any other failure).
    static constexpr std::int32_t ProfileClosedCode = 500;
    static constexpr std::int32_t RelationLoginLapsedCode = 700001;
    static constexpr std::int32_t RelationNotAuthorizedCode = 700002;
    static constexpr std::int32_t RelationFailedCode = 700003;

    // Connects to the daemon on 127.0.0.1; IoError when nothing answers, ArgumentError without a port.
    explicit StandinKit(StandinKitOptions options);
    ~StandinKit() override;
    StandinKit(const StandinKit&) = delete;
    StandinKit& operator=(const StandinKit&) = delete;

    KitServices Services();
    // Drops the connection as a lost client would (the daemon tells the room).
    void Close();
    // Forgets every registered callback; none runs once this returns. For owners tearing down what the
    // callbacks reach before the kit itself goes (the kit does it first when it goes).
    void DetachCallbacks();

    void Initialize(const KitCoreOptions& core, const KitAnalyticsOptions& analytics,
                    const KitComplianceOptions& compliance) override;
    void AddInitializationCallback(IKitInitializationCallback* callback) override;
    void RemoveInitializationCallback(IKitInitializationCallback* callback) override;

    KitTask<std::optional<KitAccount>> CurrentAccountAsync() override;
    KitTask<std::optional<KitAccount>> LoginAsync(std::vector<std::string> scopes) override;
    KitTask<> LogoutAsync() override;

    void RegisterCallbacks(IKitBattleCallbacks* callbacks) override;
    KitTask<std::string> ConnectAsync() override;
    KitTask<> DisconnectAsync() override;
    KitTask<std::optional<KitRoom>> CreateRoomAsync(const KitRoomConfig& room, const KitPlayerConfig& player) override;
    KitTask<std::optional<KitRoom>> JoinRoomAsync(const std::string& roomId, const KitPlayerConfig& player) override;
    KitTask<> LeaveRoomAsync() override;
    KitTask<> SendCustomMessageAsync(const std::string& text, std::int32_t recipientType,
                                     const std::optional<std::vector<std::string>>& receivers) override;
    KitTask<std::optional<KitRoomListPage>> GetRoomListAsync(const std::string& roomType, std::int32_t offset,
                                                             std::int32_t limit) override;
    KitTask<> UpdatePlayerStatusAsync(std::int32_t status) override;
    KitTask<> KickPlayerAsync(const std::string& playerId) override;

    void RegisterCallback(std::function<void(std::int32_t code, const std::string& message)> callback) override;
    void Startup(const std::string& userIdentifier) override;
    void Exit() override;

    KitTask<std::optional<KitFriendPage>> GetFriendPageAsync(const std::string& pageToken) override;
    void ShowProfile(const std::string& openId, const std::string& extra) override;
    void RegisterRelationCallback(std::function<void(std::int32_t code)> callback) override;
    void RemoveRelationCallback() override;
    // The drawn profile card was closed: the relation callback hears code 500, as from the platform's card.
    void CloseProfile();

    void SendTeamInvite(const std::string& teamId) override;
    void RegisterInviteCallbacks(IKitInvitationCallbacks* callbacks) override;
    void RemoveInviteCallbacks(IKitInvitationCallbacks* callbacks) override;

    KitTask<std::optional<std::vector<KitArchive>>> ListArchivesAsync() override;
    KitTask<std::vector<std::uint8_t>> ReadArchiveDataAsync(const std::string& uuid,
                                                            const std::string& fileId) override;
    KitTask<> CreateArchiveAsync(const KitArchiveMetadata& metadata, const std::string& filePath) override;
    KitTask<> UpdateArchiveAsync(const std::string& uuid, const KitArchiveMetadata& metadata,
                                 const std::string& filePath) override;
    KitTask<> DeleteArchiveAsync(const std::string& uuid) override;

    KitTask<std::optional<KitScorePage>> LoadScoresAsync(const std::string& boardId, const std::string& collection,
                                                         const std::optional<std::string>& nextPage,
                                                         const std::optional<std::string>& period) override;
    KitTask<std::optional<KitScore>> LoadMyScoreAsync(const std::string& boardId, const std::string& collection,
                                                      const std::optional<std::string>& period) override;
    KitTask<std::optional<std::vector<KitSubmittedScore>>> SubmitScoresAsync(
        const std::vector<std::pair<std::string, std::int64_t>>& scores) override;

    void CheckForceUpdate() override;

    void LogEvent(const std::string& name, const KitEventProperties& properties) override;
    void SetUser(const std::string& userId) override;
    void ClearUser() override;

private:
    // One call's answer body; throws KitError with the daemon's code when refused.
    Json::Value Call(const std::string& op, const Json::Value& arguments);
    template <class T, class Work>
    KitTask<T> Run(Work work);
    void Post(std::function<void()> work);      // to the worker (calls)
    void Callback(std::function<void()> work);  // to the callback thread
    void WorkLoop();
    void CallbackLoop();
    void ReadLoop();
    void Deliver(const Json::Value& event);
    void NotifyInitialization(IKitInitializationCallback* callback);
    std::vector<std::string> FriendIds();
    // On the worker: a best-effort call (analytics, the update check) now when signed in, else after the log-in.
    void SendWhenSignedIn(std::string op, Json::Value arguments);
    void SendUnsent();
    std::optional<KitArchive> FindArchive(const std::string& uuid);

    StandinKitOptions _options;
    std::unique_ptr<Online::Standin::StandinClient> _client;

    std::mutex _mutex;
    std::condition_variable _changed;
    std::deque<std::function<void()>> _work;
    std::deque<std::function<void()>> _callbacks;
    bool _stopping = false;

    // Guarded by _mutex.
    bool _initialized = false;
    std::vector<IKitInitializationCallback*> _initializationCallbacks;
    std::optional<KitAccount> _account;
    std::set<std::string> _grantedScopes;
    bool _battleConnected = false;
    std::string _roomName;
    IKitBattleCallbacks* _battle = nullptr;
    std::function<void(std::int32_t, const std::string&)> _compliance;
    std::function<void(std::int32_t)> _relation;
    IKitInvitationCallbacks* _invitations = nullptr;
    std::string _analyticsUser;

    // The worker's own: best-effort calls made before the log-in, sent after it.
    static constexpr std::size_t MaximumUnsent = 256;
    std::deque<std::pair<std::string, Json::Value>> _unsent;

    // Held while a callback runs, so that a removal returning means no call is in flight.
    std::recursive_mutex _calling;
    std::thread _worker;
    std::thread _callbackThread;
    std::thread _reader;
};

// Runs `work` on the worker; its value or its failure completes the task.
template <class T, class Work>
KitTask<T> StandinKit::Run(Work work) {
    Foundation::Threading::TaskCompletionSource<T> source;
    Post([source, work = std::move(work)]() mutable {
        try {
            if constexpr (std::is_void_v<T>) {
                work();
                source.TrySetResult();
            } else {
                source.TrySetResult(work());
            }
        } catch (...) {
            source.TrySetException(std::current_exception());
        }
    });
    return source.GetTask();
}

}  // namespace Quorvane::Pellowick::Networking::Kit
