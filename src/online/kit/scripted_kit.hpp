/*
 * Plays ten service interfaces of the kit in one object, so that a test can run game code against
 * answers it has chosen. A test first scripts answers, failures or hangs per KitCall, hands out
 * what Services() returns, drives the code under test, emits callbacks and then reads back the
 * recorded calls and arguments. Task results go through Finish and the work queue instead of
 * completing on the caller's stack. Script, records and queue live side by side in the same
 * object, so a test that checks the effect of a callback calls Flush before it looks.
 */
#pragma once

// A deterministic stand-in for the platform kit, for tests. Every operation
// succeeds with the scripted values unless told to fail with a kit code or to
// hang; task completions and every callback are delivered, in call order, from
// one helper thread (Flush waits until it has delivered everything so far).

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "online/kit/kit_services.hpp"

namespace Quorvane::Pellowick::Networking::Kit::Testing {

// Names one operation for both scripting and counting: the same value arms a failure or a hang,
// releases hung calls and asks for a count. It is the key of the maps _calls, _failures, _hangs
// and _hung, so a new kit operation needs its own value here before it can be scripted apart from
// the others.
enum class KitCall {
    Initialize,
    CurrentAccount,
    Login,
    Logout,
    Connect,
    Disconnect,
    CreateRoom,
    JoinRoom,
    LeaveRoom,
    SendMessage,
    RoomList,
    PlayerStatus,
    Kick,
    ComplianceStartup,
    ComplianceExit,
    FriendPage,
    TeamInvite,
    CloudList,
    CloudRead,
    CloudCreate,
    CloudUpdate,
    CloudDelete,
    LoadScores,
    LoadMyScore,
    SubmitScores,
    UpdateCheck,
    LogEvent,
    SetUser,
    ClearUser,
};

// How the kit reports the end of its initialisation.
enum class InitializationOutcome { Succeed, Fail, Never };

// An account with credentials and the given scopes.
KitAccount MakeAccount(const std::string& openId, std::set<std::string> scopes = {"public_profile"},
                       const std::string& keyId = "key-1");

// One object stands behind every interface, so a log-in made through one of them can be seen
// through another. It is final and owns its helper thread, which works on the fields below.
class ScriptedKit final : public IKitStartup,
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
    ScriptedKit();
    // The helper thread must be joined before the members go: destroying a std::thread that is
    // still joinable ends the process.
    ~ScriptedKit() override;
    // Copying is ruled out because the object owns a thread and mutexes, and because listeners and
    // services refer to this one instance.
    ScriptedKit(const ScriptedKit&) = delete;
    ScriptedKit& operator=(const ScriptedKit&) = delete;

    // The services refer to this kit and do not keep it alive, so the kit has to outlive the code
    // that uses them.
    KitServices Services();

    // Script.
    void FailNext(KitCall call, std::int32_t code, std::string message = "scripted failure");
    // The next call's task stays pending until ReleaseHung (then it completes as scripted) or forever.
    void HangNext(KitCall call);
    // Takes a KitCall, so releasing Login leaves a hung Connect pending.
    void ReleaseHung(KitCall call);
    // The failure code matters for Fail alone; its default lets Succeed and Never be set without
    // one.
    void SetInitializationOutcome(InitializationOutcome outcome, std::int32_t failureCode = 0);
    // An empty optional means that nobody is signed in, which is an answer and not a failure; use
    // FailNext for a failing call.
    void SetCurrentAccount(std::optional<KitAccount> account);
    void SetLoginResult(std::optional<KitAccount> account);
    void SetLogoutKeepsAccount(bool keeps);
    void SetConnectPlayerId(std::string playerId);
    // An empty optional lets create or join succeed without giving a room, a case callers must
    // handle apart from a KitError.
    void SetRoomResult(std::optional<KitRoom> room);
    void SetRoomListPage(std::optional<KitRoomListPage> page);
    void SetAnswerComplianceExit(bool answers);
    // The page answered for a token; a token without one is answered with no page.
    void SetFriendPage(const std::string& token, std::optional<KitFriendPage> page);
    // Cloud archives held in memory; an upload stores the file's bytes under a new or the given archive.
    void SetArchives(std::optional<std::vector<KitArchive>> archives);
    // The bytes are filed by archive uuid and are separate from the archive list, so a listed
    // archive can be given data later.
    void SetArchiveData(const std::string& uuid, std::vector<std::uint8_t> bytes);
    void SetScorePage(std::optional<KitScorePage> page);
    void SetMyScore(std::optional<KitScore> score);
    // Without a script, a submission confirms every score for the current account's open id.
    void SetSubmitAnswer(std::optional<std::vector<KitSubmittedScore>> answer);

    // Callbacks, delivered from the helper thread.
    void EmitBattle(std::function<void(IKitBattleCallbacks&)> callback);
    // Code and message have the order and types of the compliance callback's parameters.
    void EmitCompliance(std::int32_t code, std::string message = "");
    void EmitTeamInvite(std::string teamId);
    void EmitRelationResult(std::int32_t code);
    // Waits until the helper thread has run everything posted so far.
    void Flush();

    // What was asked.
    std::int32_t Calls(KitCall call) const;
    // Counts registrations apart from Calls, since KitCall has no value for registering battle
    // callbacks.
    std::int32_t BattleRegistrations() const;
    std::vector<std::string> LastLoginScopes() const;
    std::vector<std::string> ComplianceStartups() const;
    std::optional<KitCoreOptions> LastCoreOptions() const;
    std::optional<KitRoomConfig> LastRoomConfig() const;
    std::optional<KitPlayerConfig> LastPlayerConfig() const;
    std::string LastMessage() const;
    // Gives -1 as long as no message has been sent, so a test can tell that state from recipient
    // type 0.
    std::int32_t LastRecipientType() const;
    // The optional keeps "no list given" apart from "an empty list given", as
    // SendCustomMessageAsync accepts both.
    std::optional<std::vector<std::string>> LastReceivers() const;
    std::int32_t InitializationCallbacks() const;
    std::vector<std::string> TeamInvites() const;
    std::vector<std::string> ShownProfiles() const;
    std::optional<std::vector<KitArchive>> Archives() const;
    std::optional<KitArchiveMetadata> LastArchiveMetadata() const;
    std::vector<std::string> UploadPaths() const;
    std::vector<std::string> DeletedArchives() const;
    std::string LastCollection() const;
    std::vector<std::pair<std::string, std::int64_t>> LastSubmittedScores() const;
    // Keeps the user beside each event, so a later SetUser or ClearUser does not change what an
    // earlier event shows.
    struct LoggedEvent {
        std::string Name;
        KitEventProperties Properties;
        std::string User;
    };
    // Returns a copy, as the other readers do, so the test can walk it while the helper thread
    // goes on working.
    std::vector<LoggedEvent> LoggedEvents() const;

    // IKitStartup
    void Initialize(const KitCoreOptions& core, const KitAnalyticsOptions& analytics,
                    const KitComplianceOptions& compliance) override;
    // The pointer is not owned. A listener has to be removed before it is destroyed.
    void AddInitializationCallback(IKitInitializationCallback* callback) override;
    void RemoveInitializationCallback(IKitInitializationCallback* callback) override;

    // IKitLogin
    KitTask<std::optional<KitAccount>> CurrentAccountAsync() override;
    KitTask<std::optional<KitAccount>> LoginAsync(std::vector<std::string> scopes) override;
    KitTask<> LogoutAsync() override;

    // IKitBattle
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

    // IKitCompliance
    void RegisterCallback(std::function<void(std::int32_t, const std::string&)> callback) override;
    void Startup(const std::string& userIdentifier) override;
    void Exit() override;

    // IKitRelations
    KitTask<std::optional<KitFriendPage>> GetFriendPageAsync(const std::string& pageToken) override;
    void ShowProfile(const std::string& openId, const std::string& extra) override;
    void RegisterRelationCallback(std::function<void(std::int32_t)> callback) override;
    void RemoveRelationCallback() override;

    // IKitInvitations
    void SendTeamInvite(const std::string& teamId) override;
    void RegisterInviteCallbacks(IKitInvitationCallbacks* callbacks) override;
    void RemoveInviteCallbacks(IKitInvitationCallbacks* callbacks) override;

    // IKitCloud
    KitTask<std::optional<std::vector<KitArchive>>> ListArchivesAsync() override;
    KitTask<std::vector<std::uint8_t>> ReadArchiveDataAsync(const std::string& uuid,
                                                            const std::string& fileId) override;
    KitTask<> CreateArchiveAsync(const KitArchiveMetadata& metadata, const std::string& filePath) override;
    KitTask<> UpdateArchiveAsync(const std::string& uuid, const KitArchiveMetadata& metadata,
                                 const std::string& filePath) override;
    KitTask<> DeleteArchiveAsync(const std::string& uuid) override;

    // IKitLeaderboards
    KitTask<std::optional<KitScorePage>> LoadScoresAsync(const std::string& boardId, const std::string& collection,
                                                         const std::optional<std::string>& nextPage,
                                                         const std::optional<std::string>& period) override;
    KitTask<std::optional<KitScore>> LoadMyScoreAsync(const std::string& boardId, const std::string& collection,
                                                      const std::optional<std::string>& period) override;
    KitTask<std::optional<std::vector<KitSubmittedScore>>> SubmitScoresAsync(
        const std::vector<std::pair<std::string, std::int64_t>>& scores) override;

    // IKitUpdate
    void CheckForceUpdate() override;

    // IKitAnalytics
    void LogEvent(const std::string& name, const KitEventProperties& properties) override;
    void SetUser(const std::string& userId) override;
    void ClearUser() override;

private:
    // Stores the bytes of the file at path for this uuid; as with BeginLocked, _mutex is to be
    // held by the caller.
    void StoreArchiveLocked(const std::string& uuid, const KitArchiveMetadata& metadata, const std::string& path);

    // One scripted failure, carrying the code and message given to FailNext until a call takes it.
    struct Failure {
        std::int32_t Code;
        std::string Message;
    };

    // Queues work for the helper thread; the single queue is what keeps completions and callbacks
    // in call order.
    void Post(std::function<void()> work);
    void Run();
    // Counts the call and takes its scripted failure, if any. Holds _mutex.
    std::optional<Failure> BeginLocked(KitCall call);
    // Completes through the helper thread: now, or when the hung call is released.
    template <class T, class Make>
    KitTask<T> Finish(KitCall call, Make make);
    void NotifyInitialization(IKitInitializationCallback* callback);

    // Mutable because the const readers must lock it too.
    mutable std::mutex _mutex;
    // Separate from _mutex, so holding it does not block threads that only need the script or the
    // records.
    std::mutex _initializationCallMutex;
    std::mutex _inviteCallMutex;
    std::condition_variable _changed;
    std::deque<std::function<void()>> _work;
    bool _running = false;
    bool _stopping = false;
    std::thread _worker;

    std::map<KitCall, std::int32_t> _calls;
    // A queue per call lets several failures wait for the same operation: two FailNext calls for
    // Login are meant for two log-ins.
    std::map<KitCall, std::deque<Failure>> _failures;
    // A count and not a flag, so more than one coming call of the same kind can be made to hang.
    std::map<KitCall, std::int32_t> _hangs;
    // Completions held back by a hang, grouped by call so that ReleaseHung can let go of one kind.
    std::map<KitCall, std::vector<std::function<void()>>> _hung;

    bool _initialized = false;
    InitializationOutcome _initializationOutcome = InitializationOutcome::Succeed;
    std::int32_t _initializationFailureCode = 0;
    // Borrowed pointers; each must stay valid until it is removed.
    std::vector<IKitInitializationCallback*> _initializationCallbacks;
    std::int32_t _initializationCallbacksRun = 0;
    std::optional<KitCoreOptions> _coreOptions;

    std::optional<KitAccount> _currentAccount;
    // Kept apart from _currentAccount, so a test can script who a log-in will give while nobody is
    // signed in yet.
    std::optional<KitAccount> _loginResult;
    bool _logoutKeepsAccount = false;
    std::vector<std::string> _lastScopes;

    // Null until a listener registers; there is room for one, so a new registration replaces the
    // last.
    IKitBattleCallbacks* _battle = nullptr;
    std::int32_t _battleRegistrations = 0;
    std::string _connectPlayerId = "player-1";
    std::optional<KitRoom> _roomResult;
    std::optional<KitRoomListPage> _roomListPage;
    std::optional<KitRoomConfig> _lastRoomConfig;
    std::optional<KitPlayerConfig> _lastPlayerConfig;
    std::string _lastMessage;
    std::int32_t _lastRecipientType = -1;
    std::optional<std::vector<std::string>> _lastReceivers;

    std::function<void(std::int32_t, const std::string&)> _complianceCallback;
    std::vector<std::string> _complianceStartups;
    bool _answerComplianceExit = true;

    std::map<std::string, std::optional<KitFriendPage>> _friendPages;
    std::vector<std::string> _shownProfiles;
    std::function<void(std::int32_t)> _relationCallback;
    IKitInvitationCallbacks* _inviteCallbacks = nullptr;
    std::vector<std::string> _teamInvites;

    // Starts as an empty list, which means "no archives yet"; an empty optional is the different
    // answer "no list at all".
    std::optional<std::vector<KitArchive>> _archives = std::vector<KitArchive>{};
    std::map<std::string, std::vector<std::uint8_t>> _archiveData;
    std::optional<KitArchiveMetadata> _lastArchiveMetadata;
    std::vector<std::string> _uploadPaths;
    std::vector<std::string> _deletedArchives;
    std::int32_t _archiveSequence = 0;

    // Starts as a page without scripted content, while _myScore starts absent, so an unscripted
    // board answers but the player has no score on it.
    std::optional<KitScorePage> _scorePage = KitScorePage{};
    std::optional<KitScore> _myScore;
    // The two layers give three states: outer empty means no script, so each score is confirmed;
    // outer set with inner empty answers with no list; both set answers with the given list.
    // Flattening them would lose the middle case.
    std::optional<std::optional<std::vector<KitSubmittedScore>>> _submitAnswer;
    std::string _lastCollection;
    std::vector<std::pair<std::string, std::int64_t>> _lastSubmitted;

    std::string _analyticsUser;
    std::vector<LoggedEvent> _loggedEvents;
};

}  // namespace Quorvane::Pellowick::Networking::Kit::Testing
