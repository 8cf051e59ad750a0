// The stand-in kit's threads, start-up, log-in, online-battle rooms, compliance and the daemon's pushes.

#include "online/kit_standin/standin_kit.hpp"

#include <cstdlib>
#include <exception>

#include "core/crypto/random.hpp"
#include "core/foundation/errors.hpp"
#include "online/kit_standin/standin_kit_detail.hpp"
#include "online/standin/standin_client.hpp"

namespace Quorvane::Pellowick::Networking::Kit {

using namespace StandinDetail;
using Foundation::Threading::TaskCompletionSource;
namespace Code = Online::Standin::StandinCode;

namespace {

// A value given in the options wins over the environment. An unset variable becomes an empty
// string, because building a std::string from a null pointer is not allowed.
std::string FromEnvironment(const std::string& given, const char* name) {
    if (!given.empty()) return given;
    const char* value = std::getenv(name);
    return value != nullptr ? std::string(value) : std::string();
}

// Picks the port from the options if it is above zero, else from the environment. Text that is not
// a number becomes 0 through atoi and is refused: "abc" and "70000" both throw, "8080" gives 8080.
// It runs in the constructor's initialiser list, so a missing port fails the construction.
int PortOf(const StandinKitOptions& options) {
    if (options.Port > 0) return options.Port;
    const auto text = FromEnvironment({}, "PELLOWICK_STANDIN_PORT");
    const int port = text.empty() ? 0 : std::atoi(text.c_str());
    if (port <= 0 || port > 65535) {
        throw Foundation::ArgumentError("The platform stand-in's port is not set.", "PELLOWICK_STANDIN_PORT");
    }
    return port;
}

KitPlayer PlayerOf(const Json::Value& record) {
    KitPlayer player;
    player.PlayerId = TextOf(record, "openId");
    // The record's connection state is not read: a player the daemon lists counts as connected.
    player.ConnectionStatus = 1;
    player.CustomStatus = static_cast<std::int32_t>(IntegerOf(record, "status"));
    player.CustomProperties = TextOf(record, "properties");
    return player;
}

KitRoom RoomOf(const Json::Value& record) {
    KitRoom room;
    room.RoomId = TextOf(record, "roomId");
    room.Name = TextOf(record, "name");
    room.RoomType = TextOf(record, "type");
    room.OwnerPlayerId = TextOf(record, "owner");
    room.CustomProperties = TextOf(record, "properties");
    room.MaxPlayerCount = static_cast<std::int32_t>(IntegerOf(record, "maxPlayers"));
    // Makes the list present even when the record has no players. CreateRoomAsync and
    // JoinRoomAsync dereference it without a check.
    room.Players.emplace();
    for (const auto& player : ItemsOf(record, "players")) room.Players->push_back(PlayerOf(player));
    return room;
}

}  // namespace

// Members are initialised in the order the class declares them, not the order written here. The
// threads start running at once, so the mutex, the queues and the client they use must be declared
// before them.
StandinKit::StandinKit(StandinKitOptions options)
    : _options(std::move(options)),
      _client(std::make_unique<Online::Standin::StandinClient>(PortOf(_options))),
      _worker([this] { WorkLoop(); }),
      _callbackThread([this] { CallbackLoop(); }),
      _reader([this] { ReadLoop(); }) {}

// Listeners are detached first, so none of them is called during the shutdown. The flag is set
// under _mutex so that a loop about to wait cannot miss the wake-up, and the client is closed
// before the joins so that work still queued fails instead of holding them up. This must not run
// on one of the kit's own threads, since a thread cannot join itself.
StandinKit::~StandinKit() {
    DetachCallbacks();
    {
        std::lock_guard lock(_mutex);
        _stopping = true;
    }
    _changed.notify_all();
    _client->Close();
    _reader.join();
    _worker.join();
    _callbackThread.join();
}

// The same object is passed once per interface as a plain pointer, so the result must not be used
// after the kit is destroyed.
KitServices StandinKit::Services() { return KitServices{this, this, this, this, this, this, this, this, this, this}; }

// Closes the connection only; the three threads keep running until the destructor. Once the client
// reports the loss, ReadLoop tells a connected battle listener.
void StandinKit::Close() { _client->Close(); }

void StandinKit::DetachCallbacks() {
    // Taking _calling waits for a callback that is running, so after this returns the listeners
    // cleared below are not called again by the kit. The order, _calling before _mutex, is the one
    // CallbackLoop uses; turning it round could deadlock.
    std::lock_guard calling(_calling);
    std::lock_guard lock(_mutex);
    _initializationCallbacks.clear();
    _battle = nullptr;
    _compliance = nullptr;
    _relation = nullptr;
    _invitations = nullptr;
}

// Makes one request to the daemon and turns a refusal into a KitError with the daemon's code. It
// waits for the answer, so call it without holding _mutex; otherwise the kit's other threads would
// stand still for the whole round trip.
Json::Value StandinKit::Call(const std::string& op, const Json::Value& arguments) {
    auto answer = _client->Call(op, arguments, _options.CallTimeout);
    if (!answer.Ok) {
        throw KitError(answer.Code, answer.Message.empty() ? "platform stand-in call failed" : answer.Message);
    }
    return std::move(answer.Body);
}

void StandinKit::Post(std::function<void()> work) {
    {
        std::lock_guard lock(_mutex);
        _work.push_back(std::move(work));
    }
    // Both loops wait on the same condition variable, so all are woken: notify_one could wake the
    // callback thread for work that only the worker takes.
    _changed.notify_all();
}

// Queues a listener call for the callback thread. Keeping these off the worker means that a slow
// listener does not hold up requests to the daemon.
void StandinKit::Callback(std::function<void()> work) {
    {
        std::lock_guard lock(_mutex);
        _callbacks.push_back(std::move(work));
    }
    _changed.notify_all();
}

// Work queued before the kit goes still runs (the closed connection fails it), so no task is left pending.
void StandinKit::WorkLoop() {
    std::unique_lock lock(_mutex);
    for (;;) {
        _changed.wait(lock, [&] { return _stopping || !_work.empty(); });
        // Awake with an empty queue can only mean stopping, so the loop ends after the last queued
        // item and not before it.
        if (_work.empty()) return;
        auto work = std::move(_work.front());
        _work.pop_front();
        // Work runs unlocked because it locks _mutex itself. It must not throw: an exception that
        // leaves a thread's function ends the process.
        lock.unlock();
        work();
        lock.lock();
    }
}

void StandinKit::CallbackLoop() {
    std::unique_lock lock(_mutex);
    for (;;) {
        _changed.wait(lock, [&] { return _stopping || !_callbacks.empty(); });
        if (_callbacks.empty()) return;
        auto work = std::move(_callbacks.front());
        _callbacks.pop_front();
        lock.unlock();
        {
            // Marks a listener call in progress. DetachCallbacks and RemoveInitializationCallback
            // wait on this mutex, while _mutex stays free so that a listener can call back into
            // the kit.
            std::lock_guard calling(_calling);
            work();
        }
        lock.lock();
    }
}

void StandinKit::ReadLoop() {
    // Makes sure the lost connection is queued once and not on every later turn of the loop.
    bool told = false;
    for (;;) {
        {
            std::lock_guard lock(_mutex);
            if (_stopping) return;
        }
        // The short wait bounds how long the loop goes without checking _stopping. Events are
        // taken before the connection is examined, so those already received are delivered ahead
        // of the notice of its loss.
        if (auto event = _client->NextEvent(std::chrono::milliseconds(50))) {
            Callback([this, event = std::move(*event)] { Deliver(event); });
        } else if (!told && !_client->Connected()) {
            told = true;
            Callback([this] {
                IKitBattleCallbacks* battle = nullptr;
                {
                    std::lock_guard lock(_mutex);
                    // Only a listener whose battle service is connected is told. The flag is read
                    // when the callback runs, so a disconnect or log-out finished before then
                    // suppresses the notice.
                    if (_battleConnected) battle = _battle;
                    _battleConnected = false;
                }
                if (battle != nullptr) battle->OnDisconnected(Code::Network, "platform stand-in connection lost");
            });
        }
    }
}

// Runs on the callback thread and sorts a push by its event name: compliance, invite, and the rest
// for the battle listener. Each listener is copied under _mutex and called after the lock is
// released. A name that matches nothing is dropped.
void StandinKit::Deliver(const Json::Value& event) {
    const auto name = TextOf(event, "event");
    if (name == "compliance") {
        std::function<void(std::int32_t, const std::string&)> compliance;
        {
            std::lock_guard lock(_mutex);
            compliance = _compliance;
        }
        if (compliance) compliance(static_cast<std::int32_t>(IntegerOf(event, "code")), TextOf(event, "message"));
        return;
    }
    if (name == "invite") {
        // This hook runs even when no invitation listener is registered. It gets the room id for a
        // team invite and an empty string for any other kind.
        if (_options.InvitationArrived) {
            _options.InvitationArrived(TextOf(event, "fromName"),
                                       TextOf(event, "kind") == "team" ? TextOf(event, "roomId") : std::string());
        }
        IKitInvitationCallbacks* invitations = nullptr;
        {
            std::lock_guard lock(_mutex);
            invitations = _invitations;
        }
        if (invitations == nullptr) return;
        const auto from = TextOf(event, "from");
        if (TextOf(event, "kind") == "team") {
            // The union id is built by the same rule as in LoginAsync, so open id "p7" gives
            // "union-p7" in both places.
            invitations->OnTeamInviteReceived(from, "union-" + from, TextOf(event, "roomId"));
        } else {
            invitations->OnGameInviteReceived(from, "union-" + from);
        }
        return;
    }
    IKitBattleCallbacks* battle = nullptr;
    std::string roomName;
    {
        std::lock_guard lock(_mutex);
        battle = _battle;
        roomName = _roomName;
    }
    if (battle == nullptr) return;
    const auto roomId = TextOf(event, "roomId");
    if (name == "PlayerEntered") {
        KitPlayer player;
        player.PlayerId = TextOf(event, "openId");
        player.ConnectionStatus = 1;
        battle->OnPlayerEntered(roomId, player);
    } else if (name == "PlayerLeft") {
        battle->OnPlayerLeft(roomId, TextOf(event, "owner"), TextOf(event, "openId"));
    } else if (name == "message") {
        battle->OnCustomMessage(TextOf(event, "from"), TextOf(event, "text"));
    } else if (name == "PlayerStatusChanged") {
        // One event becomes two calls, status first and then properties.
        battle->OnPlayerStatusChanged(TextOf(event, "openId"), static_cast<std::int32_t>(IntegerOf(event, "status")));
        battle->OnPlayerPropertiesChanged(TextOf(event, "openId"), TextOf(event, "properties"));
    } else if (name == "RoomPropertiesChanged") {
        // The name comes from the last create or join, not from the event.
        battle->OnRoomPropertiesChanged(roomId, roomName, TextOf(event, "properties"));
    } else if (name == "Kicked") {
        // The kicked player is reported as the signed-in account, or as an empty id if there is
        // none. The room name is cleared before the listener hears of it.
        std::string self;
        {
            std::lock_guard lock(_mutex);
            if (_account) self = _account->OpenId;
            _roomName.clear();
        }
        battle->OnPlayerKicked(roomId, self);
    }
}

// Ignores its options and does nothing on a second call. The listeners are copied because
// NotifyInitialization goes through Callback, which locks _mutex itself.
void StandinKit::Initialize(const KitCoreOptions&, const KitAnalyticsOptions&, const KitComplianceOptions&) {
    std::vector<IKitInitializationCallback*> waiting;
    {
        std::lock_guard lock(_mutex);
        if (_initialized) return;
        _initialized = true;
        waiting = _initializationCallbacks;
    }
    for (auto* callback : waiting) NotifyInitialization(callback);
}

void StandinKit::NotifyInitialization(IKitInitializationCallback* callback) {
    Callback([this, callback] {
        {
            std::lock_guard lock(_mutex);
            // The listener may have been removed while this waited in the queue. The pointer is
            // only compared here, so one that is already destroyed is not touched.
            if (std::find(_initializationCallbacks.begin(), _initializationCallbacks.end(), callback) ==
                _initializationCallbacks.end()) {
                return;
            }
        }
        // The outcome follows the connection at delivery time, not at the time Initialize was
        // called.
        if (_client->Connected()) {
            callback->OnInitializationSucceeded();
        } else {
            callback->OnInitializationFailed(Code::Network, "platform stand-in not reachable");
        }
    });
}

void StandinKit::AddInitializationCallback(IKitInitializationCallback* callback) {
    bool initialized = false;
    {
        std::lock_guard lock(_mutex);
        _initializationCallbacks.push_back(callback);
        // Read under the same lock as the insertion. A listener added around the time of
        // Initialize is thus either in the copied list or sees the flag set, and is notified once,
        // not twice or never.
        initialized = _initialized;
    }
    if (initialized) NotifyInitialization(callback);
}

void StandinKit::RemoveInitializationCallback(IKitInitializationCallback* callback) {
    // Waits for a running callback before removing, so a caller on another thread may destroy the
    // listener once this returns. All entries for the same pointer go, even if it was added twice.
    std::lock_guard calling(_calling);
    std::lock_guard lock(_mutex);
    std::erase(_initializationCallbacks, callback);
}

// Answers from memory without asking the daemon; the result is empty when nobody is logged in.
KitTask<std::optional<KitAccount>> StandinKit::CurrentAccountAsync() {
    return Run<std::optional<KitAccount>>([this] {
        std::lock_guard lock(_mutex);
        return _account;
    });
}

KitTask<std::optional<KitAccount>> StandinKit::LoginAsync(std::vector<std::string> scopes) {
    return Run<std::optional<KitAccount>>([this, scopes = std::move(scopes)]() -> std::optional<KitAccount> {
        const auto account = FromEnvironment(_options.Account, "PELLOWICK_STANDIN_ACCOUNT");
        const auto token = FromEnvironment(_options.Token, "PELLOWICK_STANDIN_TOKEN");
        if (account.empty() || token.empty()) {
            throw KitError(Code::Authentication, "no platform stand-in account is configured");
        }
        // A refused log-in throws here, before _account is touched, so an earlier account stays in
        // place.
        const auto profile = Call("login", Object({Field("account", Text(account)), Field("token", Text(token))}));
        // The player grants what the log-in asks for, beside what the account already had.
        std::set<std::string> granted(scopes.begin(), scopes.end());
        for (const auto& scope : ItemsOf(profile, "scopes")) {
            if (const auto* text = scope.AsString()) granted.insert(*text);
        }
        KitAccount signedIn;
        signedIn.OpenId = TextOf(profile, "openId");
        signedIn.UnionId = "union-" + signedIn.OpenId;
        signedIn.Name = TextOf(profile, "name");
        signedIn.AvatarUrl = TextOf(profile, "avatar");
        KitAccessToken access;
        access.KeyId = "standin-" + signedIn.OpenId;
        access.TokenType = "mac";
        access.MacKey = Crypto::NewRandomHexId128();  // a session key of its own: the account token stays here
        access.MacAlgorithm = "hmac-sha-1";
        access.Scopes = granted;
        signedIn.AccessToken = std::move(access);
        {
            std::lock_guard lock(_mutex);
            _account = signedIn;
        }
        // Comes after the account is stored and with _mutex released.
        SendUnsent();
        return signedIn;
    });
}

KitTask<> StandinKit::LogoutAsync() {
    return Run<void>([this] {
        // The daemon is asked first: if it refuses, the exception skips the lines below and the
        // account stays signed in.
        Call("logout", {});
        std::lock_guard lock(_mutex);
        _account.reset();
        _battleConnected = false;
    });
}

// Replaces the listener before it; null stops battle events, since Deliver checks for it.
void StandinKit::RegisterCallbacks(IKitBattleCallbacks* callbacks) {
    std::lock_guard lock(_mutex);
    _battle = callbacks;
}

// Needs no request of its own: the client's connection serves the battle service too, so this
// checks log-in, then connection, and sets the flag that room creation and joining require. The
// player id is the open id.
KitTask<std::string> StandinKit::ConnectAsync() {
    return Run<std::string>([this] {
        std::lock_guard lock(_mutex);
        if (!_account) throw KitError(Code::NotLoggedIn, "not logged in");
        if (!_client->Connected()) throw KitError(Code::Network, "platform stand-in connection lost");
        _battleConnected = true;
        return _account->OpenId;
    });
}

KitTask<> StandinKit::DisconnectAsync() {
    return Run<void>([this] {
        bool connected = false;
        {
            std::lock_guard lock(_mutex);
            // Reads and clears the flag in one step, so a second disconnect sends no further
            // request. The local state is cleared even if the request below fails.
            connected = std::exchange(_battleConnected, false);
            _roomName.clear();
        }
        // Leaving the battle service leaves its room too.
        if (connected && _client->Connected()) Call("room.leave", {});
    });
}

KitTask<std::optional<KitRoom>> StandinKit::CreateRoomAsync(const KitRoomConfig& room, const KitPlayerConfig& player) {
    return Run<std::optional<KitRoom>>([this, room, player]() -> std::optional<KitRoom> {
        {
            std::lock_guard lock(_mutex);
            if (!_battleConnected) throw KitError(Code::InvalidState, "battle service not connected");
        }
        auto created =
            RoomOf(Call("room.create", Object({Field("type", Text(room.RoomType)), Field("name", Text(room.RoomName)),
                                               Field("properties", Text(room.CustomProperties)),
                                               Field("maxPlayers", Number(room.MaxPlayerCount))})));
        // Creating a room does not carry the player's own status, so a second request sets it. If
        // that fails, the room is left again; otherwise the caller would get an error while the
        // daemon still had the player in a room.
        try {
            Call("room.status", Object({Field("status", Number(player.CustomStatus)),
                                        Field("properties", Text(player.CustomProperties))}));
        } catch (...) {
            try {
                Call("room.leave", {});
            } catch (...) {
            }
            throw;
        }
        // The record was made before the status was set, so the owner's entry is brought up to
        // date by hand.
        for (auto& member : *created.Players) {
            if (member && member->PlayerId == created.OwnerPlayerId) {
                member->CustomStatus = player.CustomStatus;
                member->CustomProperties = player.CustomProperties;
            }
        }
        std::lock_guard lock(_mutex);
        _roomName = created.Name;
        return created;
    });
}

KitTask<std::optional<KitRoom>> StandinKit::JoinRoomAsync(const std::string& roomId, const KitPlayerConfig& player) {
    return Run<std::optional<KitRoom>>([this, roomId, player]() -> std::optional<KitRoom> {
        std::string self;
        {
            std::lock_guard lock(_mutex);
            if (!_battleConnected) throw KitError(Code::InvalidState, "battle service not connected");
            self = _account ? _account->OpenId : std::string();
        }
        auto joined = RoomOf(Call("room.join", Object({Field("roomId", Text(roomId))})));
        // A joiner with status 0 and no properties has nothing to set and costs one request;
        // status 2 costs two. The joined record is older than the second request, so the player's
        // own entry is patched below.
        if (player.CustomStatus != 0 || !player.CustomProperties.empty()) {
            Call("room.status", Object({Field("status", Number(player.CustomStatus)),
                                        Field("properties", Text(player.CustomProperties))}));
            for (auto& member : *joined.Players) {
                if (member && member->PlayerId == self) {
                    member->CustomStatus = player.CustomStatus;
                    member->CustomProperties = player.CustomProperties;
                }
            }
        }
        std::lock_guard lock(_mutex);
        _roomName = joined.Name;
        return joined;
    });
}

KitTask<> StandinKit::LeaveRoomAsync() {
    return Run<void>([this] {
        // If the daemon refuses, the exception keeps the room name, which RoomPropertiesChanged
        // events still need.
        Call("room.leave", {});
        std::lock_guard lock(_mutex);
        _roomName.clear();
    });
}

KitTask<> StandinKit::SendCustomMessageAsync(const std::string& text, std::int32_t recipientType,
                                             const std::optional<std::vector<std::string>>& receivers) {
    return Run<void>([this, text, recipientType, receivers] {
        auto arguments = Object({Field("text", Text(text))});
        // Only type 1 uses the list; with any other type the receivers are ignored and the message
        // goes out without them.
        if (recipientType == 1) {
            // The listed players only: an empty list reaches nobody (the daemon reads none as everyone).
            if (!receivers || receivers->empty()) return;
            std::vector<Json::Value> ids;
            for (const auto& id : *receivers) ids.push_back(Text(id));
            arguments.Members().push_back(Field("receivers", Json::Value::Array(std::move(ids))));
        }
        Call("room.send", arguments);
    });
}

KitTask<std::optional<KitRoomListPage>> StandinKit::GetRoomListAsync(const std::string& roomType, std::int32_t offset,
                                                                     std::int32_t limit) {
    return Run<std::optional<KitRoomListPage>>([this, roomType, offset, limit]() -> std::optional<KitRoomListPage> {
        const auto listed = Call("rooms.list", Object({Field("type", Text(roomType)), Field("offset", Number(offset)),
                                                       Field("limit", Number(limit))}));
        KitRoomListPage page;
        page.Rooms.emplace();
        for (const auto& record : ItemsOf(listed, "rooms")) {
            KitRoomSummary summary;
            summary.RoomId = TextOf(record, "roomId");
            summary.Name = TextOf(record, "name");
            summary.RoomType = TextOf(record, "type");
            summary.CustomProperties = TextOf(record, "properties");
            summary.MaxPlayerCount = static_cast<std::int32_t>(IntegerOf(record, "maxPlayers"));
            summary.PlayerCount = static_cast<std::int32_t>(ItemsOf(record, "players").size());
            page.Rooms->push_back(std::move(summary));
        }
        // Offset 20 with 15 rooms gives 35, and a total of 40 means there is more; offset 30 with
        // 10 rooms gives 40, which ends the list. A negative offset counts as 0, and the sum is
        // made in 64 bits so that it cannot overflow.
        const auto next =
            static_cast<std::int64_t>(std::max(offset, 0)) + static_cast<std::int64_t>(page.Rooms->size());
        page.NextOffset = static_cast<std::int32_t>(next);
        page.HasMore = next < IntegerOf(listed, "total");
        return page;
    });
}

// The daemon keeps the player's properties when only the status is given.
KitTask<> StandinKit::UpdatePlayerStatusAsync(std::int32_t status) {
    return Run<void>([this, status] { Call("room.status", Object({Field("status", Number(status))})); });
}

KitTask<> StandinKit::KickPlayerAsync(const std::string& playerId) {
    // The daemon's open id is the player id here, as PlayerOf sets it.
    return Run<void>([this, playerId] { Call("room.kick", Object({Field("openId", Text(playerId))})); });
}

// Replaces the callback before it; an empty function turns compliance answers off, because Deliver
// tests it before calling.
void StandinKit::RegisterCallback(std::function<void(std::int32_t, const std::string&)> callback) {
    std::lock_guard lock(_mutex);
    _compliance = std::move(callback);
}

// Unlike the task methods, this asks the daemon on the caller's own thread, with a limit of five
// seconds instead of the options' CallTimeout, and throws straight to the caller. The identifier
// is not used: the signed-in account counts.
void StandinKit::Startup(const std::string&) {
    {
        std::lock_guard lock(_mutex);
        if (!_account) throw KitError(Code::NotLoggedIn, "not logged in");
    }
    // The daemon answers at once; its codes follow as pushes.
    auto answer = _client->Call("compliance.start", {}, std::chrono::seconds(5));
    if (!answer.Ok) throw KitError(answer.Code, answer.Message);
}

void StandinKit::Exit() {
    // Queued, so the caller returns at once and the exit follows requests posted earlier. The
    // catch is needed because an exception would otherwise leave WorkLoop.
    Post([this] {
        try {
            Call("compliance.exit", {});
        } catch (const std::exception&) {
            // Nothing to exit, or the daemon is gone: no answer follows, as with the real kit.
        }
    });
}

}  // namespace Quorvane::Pellowick::Networking::Kit
