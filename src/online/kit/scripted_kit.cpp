/*
 * Plays the platform kit in memory: one object implements the ten service interfaces, answers from
 * values a test sets beforehand and records what it was asked. Operations that return tasks go
 * through Finish, which settles the outcome under _mutex on the calling thread and leaves the
 * completion to a single worker thread. The Emit methods deliver callbacks through the same queue.
 * _mutex guards the queue, the scripted values and the records, and is released before a callback
 * or completion runs. Script a failure or hang before the call it is meant for, and call Flush
 * before checking what a callback did.
 */
#include "online/kit/scripted_kit.hpp"

#include <algorithm>
#include <exception>
#include <fstream>
#include <iterator>
#include <utility>

namespace Quorvane::Pellowick::Networking::Kit::Testing {

using Foundation::Threading::TaskCompletionSource;

// Derives every field from the two ids so that a test can predict them: openId "a" with keyId "k"
// gives UnionId "union-a", Name "name-a" and MacKey "mac-k". The token is always present, and so
// is its scope set, even when that set has no entries.
KitAccount MakeAccount(const std::string& openId, std::set<std::string> scopes, const std::string& keyId) {
    KitAccount account;
    account.OpenId = openId;
    account.UnionId = "union-" + openId;
    account.Name = "name-" + openId;
    account.AvatarUrl = "https://avatar.invalid/" + openId;
    KitAccessToken token;
    token.KeyId = keyId;
    token.TokenType = "mac";
    token.MacKey = "mac-" + keyId;
    token.MacAlgorithm = "hmac-sha-1";
    token.Scopes = std::move(scopes);
    account.AccessToken = std::move(token);
    return account;
}

// The worker enters Run at once and uses _mutex, _changed, _work and the flags, so the class has
// to declare those members ahead of _worker.
ScriptedKit::ScriptedKit() : _worker([this] { Run(); }) {}

// Work already queued still runs before the join returns, because Run leaves its loop only once
// the queue is empty. Completions parked in _hung are not queued here; ReleaseHung has to be
// called first if they should run. Must not run on the worker, which cannot join itself.
ScriptedKit::~ScriptedKit() {
    {
        std::lock_guard lock(_mutex);
        _stopping = true;
    }
    _changed.notify_all();
    _worker.join();
}

// Filled by position, one pointer for each member of KitServices; a member added there without
// another entry here would stay null. The pointers do not own the kit and are valid only while it
// lives.
KitServices ScriptedKit::Services() { return KitServices{this, this, this, this, this, this, this, this, this, this}; }

// Queues work for the worker, which runs it in posting order. Takes _mutex itself, so a caller
// that already holds it would deadlock.
void ScriptedKit::Post(std::function<void()> work) {
    {
        std::lock_guard lock(_mutex);
        _work.push_back(std::move(work));
    }
    // The worker and any thread in Flush wait on the same condition variable, so waking just one
    // could pick the wrong waiter.
    _changed.notify_all();
}

// The worker loop. It runs one item at a time with _mutex released, so the work may call back into
// the kit or post more. Work must not throw, since an exception leaving this thread function
// terminates the process.
void ScriptedKit::Run() {
    std::unique_lock lock(_mutex);
    for (;;) {
        _changed.wait(lock, [&] { return _stopping || !_work.empty(); });
        // The wait has ended with nothing queued, which can only mean _stopping is set. Testing
        // the queue rather than the flag is what drains remaining work first.
        if (_work.empty()) {
            return;
        }
        auto work = std::move(_work.front());
        _work.pop_front();
        // Set in the same locked section that removes the item, so Flush cannot see an empty queue
        // while the last item is still about to run.
        _running = true;
        lock.unlock();
        work();
        lock.lock();
        _running = false;
        _changed.notify_all();
    }
}

// Waits until the queue is empty and no item is running, including items that running work posts
// meanwhile. Hung completions do not count. Calling it from a callback on the worker would wait
// forever, as _running stays true until that callback returns.
void ScriptedKit::Flush() {
    std::unique_lock lock(_mutex);
    _changed.wait(lock, [&] { return _work.empty() && !_running; });
}

// Failures queue up per call kind and each is used up by one call: two FailNext calls for Login
// make the next two log-ins fail, in that order, and the third succeed.
void ScriptedKit::FailNext(KitCall call, std::int32_t code, std::string message) {
    std::lock_guard lock(_mutex);
    _failures[call].push_back({code, std::move(message)});
}

// Counts up, so two calls hold back the next two operations of that kind. Only operations that go
// through Finish look at this count.
void ScriptedKit::HangNext(KitCall call) {
    std::lock_guard lock(_mutex);
    ++_hangs[call];
}

// Queues the held completions in the order their operations were started. The list is swapped out
// under the lock and posted after it, because Post locks _mutex again. Operations that start later
// are not affected, and a kind with nothing held is a no-op.
void ScriptedKit::ReleaseHung(KitCall call) {
    std::vector<std::function<void()>> released;
    {
        std::lock_guard lock(_mutex);
        released.swap(_hung[call]);
    }
    for (auto& work : released) Post(std::move(work));
}

// The outcome is read when a notification is delivered, not when Initialize is called, so a change
// made in between applies to notifications still queued.
void ScriptedKit::SetInitializationOutcome(InitializationOutcome outcome, std::int32_t failureCode) {
    std::lock_guard lock(_mutex);
    _initializationOutcome = outcome;
    _initializationFailureCode = failureCode;
}

// Like the other scripted results, this applies to operations started afterwards; a task already
// handed out keeps the value it took when it began.
void ScriptedKit::SetCurrentAccount(std::optional<KitAccount> account) {
    std::lock_guard lock(_mutex);
    _currentAccount = std::move(account);
}

void ScriptedKit::SetLoginResult(std::optional<KitAccount> account) {
    std::lock_guard lock(_mutex);
    _loginResult = std::move(account);
}

// When true, a log-out completes normally yet CurrentAccountAsync goes on returning the account.
void ScriptedKit::SetLogoutKeepsAccount(bool keeps) {
    std::lock_guard lock(_mutex);
    _logoutKeepsAccount = keeps;
}

void ScriptedKit::SetConnectPlayerId(std::string playerId) {
    std::lock_guard lock(_mutex);
    _connectPlayerId = std::move(playerId);
}

void ScriptedKit::SetRoomResult(std::optional<KitRoom> room) {
    std::lock_guard lock(_mutex);
    _roomResult = std::move(room);
}

void ScriptedKit::SetRoomListPage(std::optional<KitRoomListPage> page) {
    std::lock_guard lock(_mutex);
    _roomListPage = std::move(page);
}

void ScriptedKit::SetAnswerComplianceExit(bool answers) {
    std::lock_guard lock(_mutex);
    _answerComplianceExit = answers;
}

// The registered object is looked up when the work runs, so a registration made after this call
// but before delivery still receives the event. With none registered the event is dropped.
void ScriptedKit::EmitBattle(std::function<void(IKitBattleCallbacks&)> callback) {
    Post([this, callback = std::move(callback)] {
        IKitBattleCallbacks* battle = nullptr;
        {
            std::lock_guard lock(_mutex);
            battle = _battle;
        }
        if (battle != nullptr) callback(*battle);
    });
}

void ScriptedKit::EmitCompliance(std::int32_t code, std::string message) {
    Post([this, code, message = std::move(message)] {
        std::function<void(std::int32_t, const std::string&)> callback;
        {
            std::lock_guard lock(_mutex);
            // Copied so that the call can run without _mutex and the function stays alive even if
            // it is replaced during the call.
            callback = _complianceCallback;
        }
        if (callback) callback(code, message);
    });
}

// Counts attempts, including those that failed or hang, for the operations that pass through
// BeginLocked. A kind not called yet gives 0.
std::int32_t ScriptedKit::Calls(KitCall call) const {
    std::lock_guard lock(_mutex);
    const auto found = _calls.find(call);
    return found == _calls.end() ? 0 : found->second;
}

std::int32_t ScriptedKit::BattleRegistrations() const {
    std::lock_guard lock(_mutex);
    return _battleRegistrations;
}

// Operations record their arguments before they return, so this and the similar getters need no
// Flush. A log-in with a scripted failure leaves the earlier scopes in place.
std::vector<std::string> ScriptedKit::LastLoginScopes() const {
    std::lock_guard lock(_mutex);
    return _lastScopes;
}

std::vector<std::string> ScriptedKit::ComplianceStartups() const {
    std::lock_guard lock(_mutex);
    return _complianceStartups;
}

std::optional<KitCoreOptions> ScriptedKit::LastCoreOptions() const {
    std::lock_guard lock(_mutex);
    return _coreOptions;
}

std::optional<KitRoomConfig> ScriptedKit::LastRoomConfig() const {
    std::lock_guard lock(_mutex);
    return _lastRoomConfig;
}

std::optional<KitPlayerConfig> ScriptedKit::LastPlayerConfig() const {
    std::lock_guard lock(_mutex);
    return _lastPlayerConfig;
}

std::string ScriptedKit::LastMessage() const {
    std::lock_guard lock(_mutex);
    return _lastMessage;
}

std::int32_t ScriptedKit::LastRecipientType() const {
    std::lock_guard lock(_mutex);
    return _lastRecipientType;
}

std::optional<std::vector<std::string>> ScriptedKit::LastReceivers() const {
    std::lock_guard lock(_mutex);
    return _lastReceivers;
}

// The count goes up on the worker just before each callback is invoked, so call Flush first for a
// settled number. Notifications under the Never outcome are not counted.
std::int32_t ScriptedKit::InitializationCallbacks() const {
    std::lock_guard lock(_mutex);
    return _initializationCallbacksRun;
}

// Counts the call and takes the oldest scripted failure for it, if there is one. The caller must
// hold _mutex and decides what a failure means: Finish puts it in the task, other callers throw
// it, and Exit, SetUser and ClearUser discard it.
std::optional<ScriptedKit::Failure> ScriptedKit::BeginLocked(KitCall call) {
    ++_calls[call];
    auto& failures = _failures[call];
    if (failures.empty()) return std::nullopt;
    auto failure = failures.front();
    failures.pop_front();
    return failure;
}

// Common path of the task-returning operations. make runs at once, under _mutex and on the calling
// thread, so it can read and change members directly but must not lock _mutex or call Post. A
// scripted failure skips make, so a failed operation changes no state and records no arguments.
// Only the completion is deferred to the worker.
template <class T, class Make>
KitTask<T> ScriptedKit::Finish(KitCall call, Make make) {
    TaskCompletionSource<T> source;
    std::function<void()> complete;
    {
        std::lock_guard lock(_mutex);
        if (auto failure = BeginLocked(call)) {
            auto error = std::make_exception_ptr(KitError(failure->Code, failure->Message));
            // The closure keeps its own copy of source, which relies on copies sharing one task:
            // the copy completes the task that GetTask hands to the caller.
            complete = [source, error]() mutable { source.TrySetException(error); };
        } else if constexpr (std::is_void_v<T>) {
            make();
            complete = [source]() mutable { source.TrySetResult(); };
        } else {
            // The result is taken now, so later changes to the script do not alter it. It is moved
            // out on completion, which makes the closure good for one run only.
            complete = [source, value = make()]() mutable { source.TrySetResult(std::move(value)); };
        }
        // Checked after the outcome is settled, so a failure and a hang scripted for the same call
        // combine: the task stays pending and fails once ReleaseHung runs. State changed by make
        // is visible even while the task hangs.
        if (_hangs[call] > 0) {
            --_hangs[call];
            _hung[call].push_back(std::move(complete));
            return source.GetTask();
        }
    }
    // Outside the locked block because Post takes _mutex.
    Post(std::move(complete));
    return source.GetTask();
}

void ScriptedKit::Initialize(const KitCoreOptions& core, const KitAnalyticsOptions&, const KitComplianceOptions&) {
    std::vector<IKitInitializationCallback*> waiting;
    {
        std::lock_guard lock(_mutex);
        // A scripted refusal throws on the calling thread and leaves _initialized false, so no
        // callback is told and Initialize can be called again.
        if (auto failure = BeginLocked(KitCall::Initialize)) throw KitError(failure->Code, failure->Message);
        _initialized = true;
        _coreOptions = core;
        // Setting the flag and copying the list in one locked section pairs with
        // AddInitializationCallback: a callback added concurrently is either in this copy or sees
        // the flag set, so it is neither missed nor told twice.
        waiting = _initializationCallbacks;
    }
    for (auto* callback : waiting) NotifyInitialization(callback);
}

// Delivers the scripted outcome to one callback on the worker. Under Never the work runs but calls
// nothing. The lock order is _initializationCallMutex first, then _mutex, as in
// RemoveInitializationCallback; _mutex is released before the call so the callback can use the
// kit.
void ScriptedKit::NotifyInitialization(IKitInitializationCallback* callback) {
    Post([this, callback] {
        // Held across the call, so that once RemoveInitializationCallback returns no call is in flight.
        std::lock_guard calling(_initializationCallMutex);
        InitializationOutcome outcome;
        std::int32_t code = 0;
        {
            std::lock_guard lock(_mutex);
            // A callback removed meanwhile is not called.
            if (std::find(_initializationCallbacks.begin(), _initializationCallbacks.end(), callback) ==
                _initializationCallbacks.end()) {
                return;
            }
            outcome = _initializationOutcome;
            code = _initializationFailureCode;
            if (outcome != InitializationOutcome::Never) ++_initializationCallbacksRun;
        }
        if (outcome == InitializationOutcome::Succeed) callback->OnInitializationSucceeded();
        if (outcome == InitializationOutcome::Fail) callback->OnInitializationFailed(code, "scripted failure");
    });
}

// Registering the same pointer twice stores it twice, so Initialize notifies it twice; one removal
// drops both entries.
void ScriptedKit::AddInitializationCallback(IKitInitializationCallback* callback) {
    bool initialized = false;
    {
        std::lock_guard lock(_mutex);
        _initializationCallbacks.push_back(callback);
        initialized = _initialized;
    }
    if (initialized) NotifyInitialization(callback);
}

void ScriptedKit::RemoveInitializationCallback(IKitInitializationCallback* callback) {
    std::unique_lock calling(_initializationCallMutex, std::defer_lock);
    // Off the worker, this waits for a notification in progress, so the callback may be destroyed
    // once removal returns. On the worker the lock is skipped, because a callback that removes
    // itself is running while the worker already holds this mutex.
    if (std::this_thread::get_id() != _worker.get_id()) calling.lock();
    std::lock_guard lock(_mutex);
    std::erase(_initializationCallbacks, callback);
}

KitTask<std::optional<KitAccount>> ScriptedKit::CurrentAccountAsync() {
    return Finish<std::optional<KitAccount>>(KitCall::CurrentAccount, [this] { return _currentAccount; });
}

KitTask<std::optional<KitAccount>> ScriptedKit::LoginAsync(std::vector<std::string> scopes) {
    return Finish<std::optional<KitAccount>>(KitCall::Login, [this, scopes = std::move(scopes)] {
        _lastScopes = scopes;
        // The account changes when the log-in starts, not when its task completes, so
        // CurrentAccountAsync already reports it while a log-in hangs. An empty scripted result
        // signs the current account out.
        _currentAccount = _loginResult;
        return _loginResult;
    });
}

KitTask<> ScriptedKit::LogoutAsync() {
    return Finish<void>(KitCall::Logout, [this] {
        if (!_logoutKeepsAccount) _currentAccount.reset();
    });
}

void ScriptedKit::RegisterCallbacks(IKitBattleCallbacks* callbacks) {
    std::lock_guard lock(_mutex);
    _battle = callbacks;
    ++_battleRegistrations;
}

KitTask<std::string> ScriptedKit::ConnectAsync() {
    return Finish<std::string>(KitCall::Connect, [this] { return _connectPlayerId; });
}

KitTask<> ScriptedKit::DisconnectAsync() {
    return Finish<void>(KitCall::Disconnect, [] {});
}

KitTask<std::optional<KitRoom>> ScriptedKit::CreateRoomAsync(const KitRoomConfig& room, const KitPlayerConfig& player) {
    return Finish<std::optional<KitRoom>>(KitCall::CreateRoom, [this, room, player] {
        _lastRoomConfig = room;
        _lastPlayerConfig = player;
        return _roomResult;
    });
}

// Answers with the same scripted room as CreateRoomAsync whatever id is asked for, and leaves the
// last room config as it was.
KitTask<std::optional<KitRoom>> ScriptedKit::JoinRoomAsync(const std::string&, const KitPlayerConfig& player) {
    return Finish<std::optional<KitRoom>>(KitCall::JoinRoom, [this, player] {
        _lastPlayerConfig = player;
        return _roomResult;
    });
}

KitTask<> ScriptedKit::LeaveRoomAsync() {
    return Finish<void>(KitCall::LeaveRoom, [] {});
}

KitTask<> ScriptedKit::SendCustomMessageAsync(const std::string& text, std::int32_t recipientType,
                                              const std::optional<std::vector<std::string>>& receivers) {
    return Finish<void>(KitCall::SendMessage, [this, text, recipientType, receivers] {
        _lastMessage = text;
        _lastRecipientType = recipientType;
        _lastReceivers = receivers;
    });
}

KitTask<std::optional<KitRoomListPage>> ScriptedKit::GetRoomListAsync(const std::string&, std::int32_t, std::int32_t) {
    return Finish<std::optional<KitRoomListPage>>(KitCall::RoomList, [this] { return _roomListPage; });
}

KitTask<> ScriptedKit::UpdatePlayerStatusAsync(std::int32_t) {
    return Finish<void>(KitCall::PlayerStatus, [] {});
}

KitTask<> ScriptedKit::KickPlayerAsync(const std::string&) {
    return Finish<void>(KitCall::Kick, [] {});
}

void ScriptedKit::RegisterCallback(std::function<void(std::int32_t, const std::string&)> callback) {
    std::lock_guard lock(_mutex);
    _complianceCallback = std::move(callback);
}

// Success only records the identifier. The compliance result is not sent from here; a test sends
// it with EmitCompliance.
void ScriptedKit::Startup(const std::string& userIdentifier) {
    std::lock_guard lock(_mutex);
    if (auto failure = BeginLocked(KitCall::ComplianceStartup)) throw KitError(failure->Code, failure->Message);
    _complianceStartups.push_back(userIdentifier);
}

void ScriptedKit::Exit() {
    bool answer = false;
    {
        std::lock_guard lock(_mutex);
        BeginLocked(KitCall::ComplianceExit);
        answer = _answerComplianceExit;
    }
    // The answer is queued after _mutex is released, since Post locks it, and so reaches the
    // callback on the worker rather than inside Exit.
    if (answer) EmitCompliance(1000, "exited");
}

void ScriptedKit::SetFriendPage(const std::string& token, std::optional<KitFriendPage> page) {
    std::lock_guard lock(_mutex);
    _friendPages[token] = std::move(page);
}

void ScriptedKit::EmitTeamInvite(std::string teamId) {
    Post([this, teamId = std::move(teamId)] {
        // Held across the call so that RemoveInviteCallbacks can wait for an invitation being
        // delivered. Taken before _mutex, the same order as there.
        std::lock_guard calling(_inviteCallMutex);
        IKitInvitationCallbacks* callbacks = nullptr;
        {
            std::lock_guard lock(_mutex);
            callbacks = _inviteCallbacks;
        }
        if (callbacks != nullptr) callbacks->OnTeamInviteReceived("sender-open", "sender-union", teamId);
    });
}

void ScriptedKit::EmitRelationResult(std::int32_t code) {
    Post([this, code] {
        std::function<void(std::int32_t)> callback;
        {
            std::lock_guard lock(_mutex);
            callback = _relationCallback;
        }
        if (callback) callback(code);
    });
}

std::vector<std::string> ScriptedKit::TeamInvites() const {
    std::lock_guard lock(_mutex);
    return _teamInvites;
}

std::vector<std::string> ScriptedKit::ShownProfiles() const {
    std::lock_guard lock(_mutex);
    return _shownProfiles;
}

// A token with no scripted page gives an empty optional, not a failure.
KitTask<std::optional<KitFriendPage>> ScriptedKit::GetFriendPageAsync(const std::string& pageToken) {
    return Finish<std::optional<KitFriendPage>>(KitCall::FriendPage,
                                                [this, pageToken]() -> std::optional<KitFriendPage> {
                                                    const auto found = _friendPages.find(pageToken);
                                                    return found == _friendPages.end() ? std::nullopt : found->second;
                                                });
}

void ScriptedKit::ShowProfile(const std::string& openId, const std::string&) {
    std::lock_guard lock(_mutex);
    _shownProfiles.push_back(openId);
}

void ScriptedKit::RegisterRelationCallback(std::function<void(std::int32_t)> callback) {
    std::lock_guard lock(_mutex);
    _relationCallback = std::move(callback);
}

// Clears the slot without waiting: a callback the worker has already copied out still runs to its
// end.
void ScriptedKit::RemoveRelationCallback() {
    std::lock_guard lock(_mutex);
    _relationCallback = nullptr;
}

void ScriptedKit::SendTeamInvite(const std::string& teamId) {
    std::lock_guard lock(_mutex);
    if (auto failure = BeginLocked(KitCall::TeamInvite)) throw KitError(failure->Code, failure->Message);
    _teamInvites.push_back(teamId);
}

void ScriptedKit::RegisterInviteCallbacks(IKitInvitationCallbacks* callbacks) {
    std::lock_guard lock(_mutex);
    _inviteCallbacks = callbacks;
}

// Waits for a delivery in progress unless called on the worker, which may be holding
// _inviteCallMutex for the very callback that is removing itself.
void ScriptedKit::RemoveInviteCallbacks(IKitInvitationCallbacks* callbacks) {
    std::unique_lock calling(_inviteCallMutex, std::defer_lock);
    if (std::this_thread::get_id() != _worker.get_id()) calling.lock();
    std::lock_guard lock(_mutex);
    // Only the object currently registered is cleared, so a late removal by an earlier owner does
    // not drop its successor.
    if (_inviteCallbacks == callbacks) _inviteCallbacks = nullptr;
}

void ScriptedKit::SetArchives(std::optional<std::vector<KitArchive>> archives) {
    std::lock_guard lock(_mutex);
    _archives = std::move(archives);
}

void ScriptedKit::SetArchiveData(const std::string& uuid, std::vector<std::uint8_t> bytes) {
    std::lock_guard lock(_mutex);
    _archiveData[uuid] = std::move(bytes);
}

std::optional<std::vector<KitArchive>> ScriptedKit::Archives() const {
    std::lock_guard lock(_mutex);
    return _archives;
}

std::optional<KitArchiveMetadata> ScriptedKit::LastArchiveMetadata() const {
    std::lock_guard lock(_mutex);
    return _lastArchiveMetadata;
}

std::vector<std::string> ScriptedKit::UploadPaths() const {
    std::lock_guard lock(_mutex);
    return _uploadPaths;
}

std::vector<std::string> ScriptedKit::DeletedArchives() const {
    std::lock_guard lock(_mutex);
    return _deletedArchives;
}

// Adds or replaces one archive from a file; the caller holds _mutex. The file is read during the
// upload call, so it may be deleted as soon as that call returns, even if the task hangs. A file
// that cannot be opened yields no bytes and a Size of 0. A uuid not in the list is added, also for
// an update.
void ScriptedKit::StoreArchiveLocked(const std::string& uuid, const KitArchiveMetadata& metadata,
                                     const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    _lastArchiveMetadata = metadata;
    _uploadPaths.push_back(path);
    if (!_archives) _archives.emplace();
    auto found =
        std::find_if(_archives->begin(), _archives->end(), [&](const KitArchive& a) { return a.Uuid == uuid; });
    if (found == _archives->end()) {
        KitArchive added;
        added.Uuid = uuid;
        // insert may move the elements and invalidate found, so its result replaces the iterator.
        found = _archives->insert(_archives->end(), added);
    }
    // Each store gives a new FileId, so replacing an archive changes its FileId while its Uuid
    // stays.
    found->FileId = "file-" + std::to_string(++_archiveSequence);
    found->Name = metadata.Name;
    found->Size = static_cast<std::int64_t>(bytes.size());
    found->Summary = metadata.Summary;
    found->Extra = metadata.Extra;
    // Moved last, because Size above is taken from bytes.
    _archiveData[uuid] = std::move(bytes);
}

KitTask<std::optional<std::vector<KitArchive>>> ScriptedKit::ListArchivesAsync() {
    return Finish<std::optional<std::vector<KitArchive>>>(KitCall::CloudList, [this] { return _archives; });
}

KitTask<std::vector<std::uint8_t>> ScriptedKit::ReadArchiveDataAsync(const std::string& uuid, const std::string&) {
    // An unknown uuid gives an empty byte list, and the lookup leaves an empty entry behind in
    // _archiveData.
    return Finish<std::vector<std::uint8_t>>(KitCall::CloudRead, [this, uuid] { return _archiveData[uuid]; });
}

KitTask<> ScriptedKit::CreateArchiveAsync(const KitArchiveMetadata& metadata, const std::string& filePath) {
    return Finish<void>(KitCall::CloudCreate, [this, metadata, filePath] {
        // Uses the number that StoreArchiveLocked is about to assign. With _archiveSequence at 0
        // this makes "archive-1" with "file-1"; an update then takes "file-2", and the next create
        // makes "archive-3" with "file-3".
        StoreArchiveLocked("archive-" + std::to_string(_archiveSequence + 1), metadata, filePath);
    });
}

KitTask<> ScriptedKit::UpdateArchiveAsync(const std::string& uuid, const KitArchiveMetadata& metadata,
                                          const std::string& filePath) {
    return Finish<void>(KitCall::CloudUpdate,
                        [this, uuid, metadata, filePath] { StoreArchiveLocked(uuid, metadata, filePath); });
}

KitTask<> ScriptedKit::DeleteArchiveAsync(const std::string& uuid) {
    return Finish<void>(KitCall::CloudDelete, [this, uuid] {
        // Recorded even when the uuid is not in the list, so DeletedArchives shows the requests
        // made rather than the entries removed.
        _deletedArchives.push_back(uuid);
        if (_archives) std::erase_if(*_archives, [&](const KitArchive& a) { return a.Uuid == uuid; });
    });
}

void ScriptedKit::SetScorePage(std::optional<KitScorePage> page) {
    std::lock_guard lock(_mutex);
    _scorePage = std::move(page);
}

void ScriptedKit::SetMyScore(std::optional<KitScore> score) {
    std::lock_guard lock(_mutex);
    _myScore = std::move(score);
}

// Once called, the answer is fixed, even when it is an empty optional: that scripts a reply
// without a list, which differs from never having set one.
void ScriptedKit::SetSubmitAnswer(std::optional<std::vector<KitSubmittedScore>> answer) {
    std::lock_guard lock(_mutex);
    _submitAnswer = std::move(answer);
}

std::string ScriptedKit::LastCollection() const {
    std::lock_guard lock(_mutex);
    return _lastCollection;
}

std::vector<std::pair<std::string, std::int64_t>> ScriptedKit::LastSubmittedScores() const {
    std::lock_guard lock(_mutex);
    return _lastSubmitted;
}

KitTask<std::optional<KitScorePage>> ScriptedKit::LoadScoresAsync(const std::string&, const std::string& collection,
                                                                  const std::optional<std::string>&,
                                                                  const std::optional<std::string>&) {
    return Finish<std::optional<KitScorePage>>(KitCall::LoadScores, [this, collection] {
        _lastCollection = collection;
        return _scorePage;
    });
}

KitTask<std::optional<KitScore>> ScriptedKit::LoadMyScoreAsync(const std::string&, const std::string&,
                                                               const std::optional<std::string>&) {
    return Finish<std::optional<KitScore>>(KitCall::LoadMyScore, [this] { return _myScore; });
}

KitTask<std::optional<std::vector<KitSubmittedScore>>> ScriptedKit::SubmitScoresAsync(
    const std::vector<std::pair<std::string, std::int64_t>>& scores) {
    // Without a scripted answer, echoes each pair as a first-ranked score in period "p".
    // Submitting board "b" with 120 gives Rank 1, Score 120 and ScoreDisplay "120", with the
    // current account's OpenId, or an empty one when nobody is signed in.
    return Finish<std::optional<std::vector<KitSubmittedScore>>>(KitCall::SubmitScores, [this, scores] {
        _lastSubmitted = scores;
        if (_submitAnswer) return *_submitAnswer;
        std::vector<KitSubmittedScore> items;
        const auto openId = _currentAccount ? _currentAccount->OpenId : std::string();
        for (const auto& [board, score] : scores) {
            items.push_back(KitSubmittedScore{board, openId, "p", KitScore{1, score, std::to_string(score), {}}, ""});
        }
        return std::optional(items);
    });
}

void ScriptedKit::CheckForceUpdate() {
    std::lock_guard lock(_mutex);
    if (auto failure = BeginLocked(KitCall::UpdateCheck)) throw KitError(failure->Code, failure->Message);
}

std::vector<ScriptedKit::LoggedEvent> ScriptedKit::LoggedEvents() const {
    std::lock_guard lock(_mutex);
    return _loggedEvents;
}

void ScriptedKit::LogEvent(const std::string& name, const KitEventProperties& properties) {
    std::lock_guard lock(_mutex);
    if (auto failure = BeginLocked(KitCall::LogEvent)) throw KitError(failure->Code, failure->Message);
    // Keeps the user set at that moment, so later SetUser or ClearUser calls do not alter events
    // already logged. A refused event is counted but not stored.
    _loggedEvents.push_back(LoggedEvent{name, properties, _analyticsUser});
}

void ScriptedKit::SetUser(const std::string& userId) {
    std::lock_guard lock(_mutex);
    BeginLocked(KitCall::SetUser);
    _analyticsUser = userId;
}

void ScriptedKit::ClearUser() {
    std::lock_guard lock(_mutex);
    BeginLocked(KitCall::ClearUser);
    _analyticsUser.clear();
}

}  // namespace Quorvane::Pellowick::Networking::Kit::Testing
