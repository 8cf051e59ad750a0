/*
 * Turns the game's room calls into Steam lobby requests, lobby data writes and message sends.
 * Creating or joining a room validates the request, takes the single room operation slot through
 * BeginRoomOperation and hands back a task; Pump later matches the platform's completion by
 * request id and generation and settles that task. Start comes first and fixes the thread that
 * guarded calls must run on. Sends go straight to peers whose connection is open in the current
 * generation. Dispose ends the room and the directory query but keeps the session usable, while
 * after Shutdown a new Start throws.
 */
#include "online/desktop_store/steam_online_session.hpp"

#include <fstream>
#include <iterator>
#include <utility>

#include "core/foundation/text.hpp"
#include "core/json/reader.hpp"
#include "online/desktop_store/steam_session_text.hpp"

namespace Quorvane::Pellowick::Networking::Steam {

using ZadEzi::ZadEziFailureKind;
using namespace Detail;

namespace {

constexpr const char* SessionName = "SteamOnlineSession";
constexpr const char* DisposedText = "Recreate the application platform service after shutdown.";

// Linux exposes the arguments as one block with a NUL after each. "game\0+connect_lobby\0123\0"
// gives three entries, and an empty argument between two NULs is kept as an empty string. Where
// the file cannot be opened the block is empty and so is the result.
SteamOnlineSession::CommandLine ProcessCommandLine() {
    SteamOnlineSession::CommandLine arguments;
    std::ifstream file("/proc/self/cmdline", std::ios::binary);
    std::string all((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::size_t start = 0;
    while (start < all.size()) {
        const auto end = all.find('\0', start);
        const auto stop = end == std::string::npos ? all.size() : end;
        arguments.push_back(all.substr(start, stop - start));
        start = stop + 1;
    }
    return arguments;
}

void RequireProperties(const std::string& properties) {
    if (properties.size() > MaxPropertiesBytes) {
        throw Foundation::ArgumentError("Steam properties exceed 2048 UTF-8 bytes.", "request");
    }
}

}  // namespace

// Maps a store result code to the failure kind callers act on. Unlisted codes become Network,
// which the callers treat as worth retrying: 84 gives RateLimited and may be retried, 15 gives
// PermissionDenied and may not.
ZadEziFailureKind ClassifyNativeFailure(std::int32_t resultCode) noexcept {
    switch (resultCode) {
        case 8:
            return ZadEziFailureKind::InvalidConfiguration;
        case 11:
            return ZadEziFailureKind::InvalidState;
        case 15:
        case 17:
        case 41:
            return ZadEziFailureKind::PermissionDenied;
        case 25:
        case 84:
            return ZadEziFailureKind::RateLimited;
        default:
            return ZadEziFailureKind::Network;
    }
}

// Join answers use their own numbering, so they must not go through ClassifyNativeFailure: 11 is
// PermissionDenied here but InvalidState there. A 5, or a value above 11, falls through to
// Network.
ZadEziFailureKind ClassifyJoinFailure(std::int32_t enterResponse) noexcept {
    if (enterResponse == 2) return ZadEziFailureKind::RoomNotFound;
    if (enterResponse == 3) return ZadEziFailureKind::PermissionDenied;
    if (enterResponse == 4) return ZadEziFailureKind::RoomFull;
    if (enterResponse >= 6 && enterResponse <= 11) return ZadEziFailureKind::PermissionDenied;
    return ZadEziFailureKind::Network;
}

SteamOnlineSession::SteamOnlineSession(const std::string& productKey)
    : SteamOnlineSession(SteamSessionOptions::ForProduct(productKey)) {}

SteamOnlineSession::SteamOnlineSession(const SteamSessionOptions& options)
    : SteamOnlineSession(options, nullptr, std::make_shared<Foundation::Scheduling::StopwatchMonotonicClock>()) {}

SteamOnlineSession::SteamOnlineSession(const SteamSessionOptions& options, std::shared_ptr<ISteamPlatformApi> api,
                                       std::shared_ptr<Foundation::Scheduling::IMonotonicClock> clock,
                                       std::optional<CommandLine> commandLine)
    : _options(options), _api(std::move(api)), _clock(std::move(clock)), _commandLine(std::move(commandLine)) {
    // Now() dereferences the clock without a check, so a missing one is refused here. A missing
    // platform interface is accepted and reported by Start instead.
    if (!_clock) {
        throw Foundation::ArgumentNullError("clock");
    }
}

SteamOnlineSession::~SteamOnlineSession() {
    try {
        Shutdown();
    } catch (...) {
        // A failing platform must not escape a destructor.
    }
}

void SteamOnlineSession::RequireNotShutdown() const {
    if (_shutdown) {
        throw Foundation::ObjectDisposedError(SessionName, DisposedText);
    }
}

// Before Start the stored id is the default one, which matches no running thread, so callers test
// _initialized first wherever an unstarted session is allowed.
void SteamOnlineSession::RequireOwnerThread() const {
    if (std::this_thread::get_id() != _ownerThread) {
        throw Foundation::InvalidOperationError("Steam operations require the owning thread.");
    }
}

void SteamOnlineSession::RequireStarted() const {
    RequireNotShutdown();
    if (!_initialized) {
        throw Foundation::InvalidOperationError("Steam application service has not started.");
    }
    RequireOwnerThread();
}

void SteamOnlineSession::Start(std::uint32_t appId) {
    RequireNotShutdown();
    // Starting again with the same id on the owning thread does nothing, so the launch invitation
    // is not offered twice. A different id is refused even if the room is closed.
    if (_initialized) {
        RequireOwnerThread();
        if (appId != _appId) {
            throw Foundation::InvalidOperationError("Steam AppID cannot change.");
        }
        return;
    }
    if (appId == 0) {
        throw Foundation::ArgumentOutOfRangeError("appId", appId, "An application id is required.");
    }
    if (!_api) {
        throw SteamPlatformNotSupportedError("Steam is enabled only for Windows builds.");
    }
    // If this throws, nothing below is recorded and the session still counts as not started.
    _api->Start(appId);
    _ownerThread = std::this_thread::get_id();
    _appId = appId;
    _local = _api->LocalUserId();
    // Takes the current count as the baseline, so Pump reacts only to drops that happen after this
    // point.
    _observedNativeDrops = _api->DroppedEventCount();
    _initialized = true;
    const auto arguments = _commandLine ? *_commandLine : ProcessCommandLine();
    // The bound i + 1 keeps a trailing "+connect_lobby" without a value from reading past the end,
    // and holds for an empty list too. With {"game", "+connect_lobby", "123"} the match at index 1
    // offers "123".
    for (std::size_t i = 0; i + 1 < arguments.size(); ++i) {
        if (arguments[i] == "+connect_lobby") {
            _invites.Offer(arguments[i + 1]);
        }
    }
}

void SteamOnlineSession::ConfigureCompatibility(const std::string& protocolVersion, const std::string& buildVersion,
                                                const std::string& contentHash) {
    // May be called before Start, when no owning thread exists yet; once started it is bound to
    // that thread.
    RequireNotShutdown();
    if (_initialized) {
        RequireOwnerThread();
    }
    // IsCompatible reads these values while a join or a directory query is under way, so changing
    // them midway would judge lobbies by two different standards.
    if (_roomActive || _roomOperation || _directory) {
        throw Foundation::InvalidOperationError("Compatibility cannot change during a session operation.");
    }
    // All three are checked before one is stored, so a rejected call leaves the previous set
    // whole. A value left empty switches off its comparison in IsCompatible.
    for (const auto* value : {&protocolVersion, &buildVersion, &contentHash}) {
        if (value->size() > MaxPropertiesBytes) {
            throw Foundation::ArgumentError("Compatibility identifiers must be at most 2048 UTF-8 bytes.",
                                            "protocolVersion");
        }
    }
    _protocol = protocolVersion;
    _build = buildVersion;
    _content = contentHash;
}

bool SteamOnlineSession::TryTakeInvitation(std::string& roomId) { return _invites.TryTake(roomId); }

// Returns text to show the player, or an empty string once the invitation was handed to the
// platform. The room id must match the current lobby's decimal text exactly, so an id kept from an
// earlier room is refused.
std::string SteamOnlineSession::Invite(const std::string& roomId) {
    RequireStarted();
    if (!_roomActive || roomId != Decimal(_lobby)) {
        return "当前没有可邀请的房间。";
    }
    if (!_api->IsOverlayEnabled()) {
        return "请开启 Steam 游戏内界面。";
    }
    _api->Invite(_lobby);
    return "";
}

void SteamOnlineSession::Initialize(const ZadEzi::ZadEziRuntimeOptions& options) {
    // Only checks that the session runs and that the options name this platform; nothing from the
    // options is stored.
    RequireStarted();
    if (options.Platform != ZadEzi::OnlinePlatform::Steam) {
        throw Foundation::ArgumentError("Wrong platform configuration.", "options");
    }
}

ZadEzi::RoomTask<ZadEzi::ZadEziAccountInfo> SteamOnlineSession::LoginAsync() {
    RequireStarted();
    // Thrown directly to the caller rather than through the task. The task returned below is
    // already complete, because the platform answers these queries at once.
    if (!_api->IsLoggedOn()) {
        throw SteamOperationException(ZadEziFailureKind::Authentication, "Steam login unavailable.", true);
    }
    std::vector<std::string> friends;
    for (const auto id : _api->GetFriends()) {
        friends.push_back(Decimal(id));
    }
    return Foundation::Threading::FromResult(
        ZadEzi::ZadEziAccountInfo(Decimal(_local), "", _api->PersonaName(), friends, ""));
}

ZadEzi::RoomTask<std::string> SteamOnlineSession::ConnectAsync() {
    RequireStarted();
    if (!_api->IsLoggedOn()) {
        throw SteamOperationException(ZadEziFailureKind::Authentication, "Steam login unavailable.", true);
    }
    return Foundation::Threading::FromResult(Decimal(_local));
}

// Claims the one room operation slot and returns the request id that the platform's completion
// must carry. The caller fills in Create or Join next, since ApplyCompletion picks its path by
// which of them is set.
std::int64_t SteamOnlineSession::BeginRoomOperation() {
    RequireStarted();
    if (_roomActive || _roomOperation) {
        throw Foundation::InvalidOperationError("Already in a room operation.");
    }
    if (_api->PendingRequestCount() >= 8) {
        throw SteamOperationException(ZadEziFailureKind::ConcurrentOperation,
                                      "Pending Steam requests must finish before retrying.", true);
    }
    // A closing notice left from the previous room would otherwise be delivered as if it concerned
    // the new one.
    _terminalNotification.reset();
    const auto id = ++_nextRequestId;
    // Connections and completions carry the generation they were made in, so raising it makes
    // those of an earlier room count as stale.
    ++_generation;
    _roomOperation = RoomOperation{};
    _roomOperation->Id = id;
    _roomOperation->Generation = _generation;
    _roomOperation->Started = Now();
    return id;
}

ZadEzi::RoomTask<ZadEzi::ZadEziRoomInfo> SteamOnlineSession::CreateRoomAsync(
    const ZadEzi::ZadEziCreateRoomRequest& request) {
    if (request.MaxPlayerCount() < 1 || request.MaxPlayerCount() > 250) {
        throw Foundation::ArgumentOutOfRangeError("request", request.MaxPlayerCount(),
                                                  "A room holds 1 to 250 players.");
    }
    RequireProperties(request.RoomProperties());
    RequireProperties(request.PlayerProperties());
    // Parsed now, before a lobby exists, because FinishCreate reads the same text again and
    // dereferences its root without checking.
    const auto parsed = Json::Read(request.RoomProperties());
    if (!parsed.Ok() || !parsed.Root->IsObject()) {
        throw Foundation::InvalidDataError(parsed.Ok() ? "Room properties must be a JSON object." : parsed.Detail);
    }
    const auto* publicRoom = parsed.Root->Find("PublicRoom");
    // Hidden only when neither flag is true; a missing flag counts as false. {"FriendsRoom": true}
    // is therefore created as Public, and the "discovery" text written by FinishCreate tells it
    // apart from an open room.
    const bool isPrivate = !(publicRoom && publicRoom->AsBool().value_or(false)) && [&] {
        const auto* friends = parsed.Root->Find("FriendsRoom");
        return !(friends && friends->AsBool().value_or(false));
    }();
    // Claimed only after the request passed its checks, so a bad request neither occupies the slot
    // nor raises the generation.
    const auto id = BeginRoomOperation();
    _roomOperation->Create = request;
    auto task = _roomOperation->Completion.GetTask();
    try {
        _api->CreateLobby(id, isPrivate ? SteamLobbyVisibility::Invisible : SteamLobbyVisibility::Public,
                          request.MaxPlayerCount());
    } catch (...) {
        // No completion will come for a request that failed to go out. Keeping the slot would make
        // later room calls fail with "Already in a room operation." until the timeout.
        _roomOperation.reset();
        throw;
    }
    return task;
}

ZadEzi::RoomTask<ZadEzi::ZadEziRoomInfo> SteamOnlineSession::JoinRoomAsync(
    const ZadEzi::ZadEziJoinRoomRequest& request) {
    // Checked before the slot is claimed, for the same reason as in CreateRoomAsync.
    const auto lobby = ParseNonZero(request.RoomId);
    if (!lobby) {
        throw Foundation::ArgumentError("Invalid Steam lobby id.", "request");
    }
    RequireProperties(request.PlayerProperties);
    const auto id = BeginRoomOperation();
    _roomOperation->Join = request;
    auto task = _roomOperation->Completion.GetTask();
    try {
        _api->JoinLobby(id, *lobby);
    } catch (...) {
        _roomOperation.reset();
        throw;
    }
    return task;
}

ZadEzi::RoomTask<> SteamOnlineSession::LeaveRoomAsync() {
    RequireStarted();
    // The slot is emptied before the task is cancelled, so a completion that arrives later finds
    // no match, and ApplyCompletion then leaves the lobby it reports. Works without an active room
    // as well.
    auto operation = std::exchange(_roomOperation, std::nullopt);
    if (operation) {
        operation->Completion.TrySetCanceled();
    }
    CloseRoom();
    return Foundation::Threading::CompletedTask();
}

ZadEzi::RoomTask<> SteamOnlineSession::DisconnectAsync() { return LeaveRoomAsync(); }

ZadEzi::RoomTask<> SteamOnlineSession::SendCustomMessageAsync(const std::string& message,
                                                              ZadEzi::ZadEziRecipientMode mode,
                                                              const std::vector<std::string>& receivers) {
    return SendMessageAsync(message, mode, receivers, Transport::TransportPriority::Reliable);
}

ZadEzi::RoomTask<> SteamOnlineSession::SendMessageAsync(const std::string& message, ZadEzi::ZadEziRecipientMode mode,
                                                        const std::vector<std::string>& receivers,
                                                        Transport::TransportPriority priority) {
    // Sends to every target it can before reporting a failure, so an exception does not mean that
    // nobody received the message. Retrying the whole call can deliver it twice to the recipients
    // that succeeded.
    RequireStarted();
    if (!_roomActive) {
        throw Foundation::InvalidOperationError("No Steam room.");
    }
    // The budget counts UTF-8 bytes, not characters. An empty message is refused under the same
    // kind, and ReceiveMessages drops both cases on the other side.
    if (message.empty() || message.size() > static_cast<std::size_t>(_options.MaxWireUtf8Bytes())) {
        throw SteamOperationException(ZadEziFailureKind::PayloadTooLarge,
                                      "Steam message exceeds configured wire budget.", false);
    }
    if (!Foundation::Text::IsValidUtf8(message)) {
        throw Foundation::ArgumentError("Steam messages must be valid UTF-8.", "message");
    }
    std::vector<std::uint64_t> targets;
    if (mode == ZadEzi::ZadEziRecipientMode::BroadcastToOthers) {
        // With no other member present the list stays empty, and the call completes without
        // sending.
        for (const auto& [member, info] : _members) {
            if (member != _local && !_banned.contains(member)) {
                targets.push_back(member);
            }
        }
    } else if (mode == ZadEzi::ZadEziRecipientMode::SelectedPlayers && !receivers.empty()) {
        for (const auto& receiver : receivers) {
            const auto id = ParseNonZero(receiver);
            if (!id) {
                throw Foundation::ArgumentError("Invalid Steam recipient.", "receivers");
            }
            // A receiver named twice gets the message once: {"5", "7", "5"} becomes 5, 7.
            if (std::find(targets.begin(), targets.end(), *id) == targets.end()) {
                targets.push_back(*id);
            }
        }
    } else {
        throw Foundation::ArgumentError("Invalid Steam recipients.", "receivers");
    }
    std::exception_ptr firstFailure;
    // Counts each failed target but keeps only the first failure to report, so with three failures
    // the counter grows by three and one exception is thrown.
    const auto fail = [&](std::exception_ptr failure) {
        ++_failedTargets;
        if (!firstFailure) {
            firstFailure = std::move(failure);
        }
    };
    const bool ephemeral = priority == Transport::TransportPriority::Ephemeral;
    for (const auto target : targets) {
        const auto connection = _connections.find(target);
        // The lobby's member list and the open connections change separately, so both must agree.
        // The generation test rejects a connection left over from an earlier room.
        const bool reachable = _members.contains(target) && !_banned.contains(target) &&
                               connection != _connections.end() && connection->second.Connected &&
                               connection->second.Generation == _generation;
        if (!reachable) {
            // Ephemeral messages may be lost, so an unreachable peer is counted as skipped and the
            // call still succeeds.
            if (ephemeral) {
                ++_skippedEphemeralTargets;
            } else {
                fail(std::make_exception_ptr(
                    SteamOperationException(ZadEziFailureKind::Network, "A Steam recipient is disconnected.", true)));
            }
            continue;
        }
        try {
            const auto result = _api->Send(connection->second.Handle, message, priority);
            // Result 1 is success. Result 41 is tolerated for ephemeral messages only; for a
            // reliable one it becomes PermissionDenied, which is not retryable.
            if (result != 1 && !(result == 41 && ephemeral)) {
                const auto kind = ClassifyNativeFailure(result);
                const bool retryable = kind == ZadEziFailureKind::Network || kind == ZadEziFailureKind::RateLimited ||
                                       kind == ZadEziFailureKind::ConcurrentOperation;
                fail(std::make_exception_ptr(SteamOperationException(kind, "Steam send rejected.", retryable, result)));
            }
        } catch (...) {
            fail(std::make_exception_ptr(
                SteamOperationException(ZadEziFailureKind::Network, "Steam send failed.", true)));
        }
    }
    // Raised only now, after the loop has tried the remaining targets.
    if (firstFailure) {
        std::rethrow_exception(firstFailure);
    }
    return Foundation::Threading::CompletedTask();
}

ZadEzi::RoomTask<> SteamOnlineSession::UpdatePlayerStatusAsync(std::int32_t status) {
    RequireStarted();
    if (!_roomActive) {
        throw Foundation::InvalidOperationError("No Steam room.");
    }
    // Other members read this "ready" entry in their own RefreshMembers. The refresh below updates
    // the local copy at once instead of waiting for the platform's event.
    _api->SetMemberData(_lobby, "ready", std::to_string(status));
    RefreshMembers();
    return Foundation::Threading::CompletedTask();
}

ZadEzi::RoomTask<> SteamOnlineSession::KickPlayerAsync(const std::string& playerId) {
    RequireStarted();
    const auto target = ParseUnsigned(playerId);
    // Only the host may kick, and neither itself nor someone outside the member list. Unreadable
    // ids end in the same error.
    if (!_roomActive || _authority != _local || !target || *target == _local || !_members.contains(*target)) {
        throw SteamUnauthorizedAccessError();
    }
    // Written before anything changes locally, so a refusal leaves the player in the room. The
    // marker makes the kicked player's own RefreshMembers give up the room, and FinishJoin refuses
    // a return while it stands.
    if (!_api->SetLobbyData(_lobby, "kick_" + Decimal(*target), "1")) {
        throw SteamOperationException(ZadEziFailureKind::InvalidConfiguration, "Steam lobby metadata rejected.", false);
    }
    _banned.insert(*target);
    if (const auto connection = _connections.find(*target); connection != _connections.end()) {
        // Copied out because erasing the entry destroys the record that holds it.
        const auto handle = connection->second.Handle;
        _connections.erase(connection);
        CloseHandle(handle);
    }
    // Removed here so the next RefreshMembers does not report PlayerLeft on top of the
    // PlayerKicked note below.
    _members.erase(*target);
    ZadEzi::ZadEziSdkNotification note;
    note.Kind = ZadEzi::ZadEziSdkNotificationKind::PlayerKicked;
    note.RoomId = Decimal(_lobby);
    note.PlayerId = Decimal(*target);
    Notify(std::move(note));
    return Foundation::Threading::CompletedTask();
}

bool SteamOnlineSession::TryDequeueNotification(ZadEzi::ZadEziSdkNotification& notification) {
    // The closing notice overtakes whatever is still queued. No started session is required, so a
    // notice set after Shutdown can still be collected.
    if (_terminalNotification) {
        notification = std::move(*_terminalNotification);
        _terminalNotification.reset();
        return true;
    }
    if (_notifications.empty()) {
        return false;
    }
    notification = std::move(_notifications.front().Notification);
    // Gives back the size recorded when the entry was queued. It must be read before the entry is
    // popped.
    _notificationBytes -= _notifications.front().Bytes;
    _notifications.pop_front();
    return true;
}

bool SteamOnlineSession::TryGetResponseMilliseconds(std::int32_t& milliseconds, double& ageSeconds) const {
    ageSeconds = 0.0;
    if (!_initialized || _shutdown || !_roomActive || std::this_thread::get_id() != _ownerThread) {
        return false;
    }
    bool known = false;
    std::int32_t largest = 0;
    // Reports the slowest current peer: pings of 30 and 80 give 80. Without a usable ping the
    // result is false and milliseconds keeps the caller's value.
    for (const auto& [peer, connection] : _connections) {
        std::int32_t ping = 0;
        if (connection.Connected && connection.Generation == _generation && _api->TryGetPing(connection.Handle, ping)) {
            largest = known ? std::max(largest, ping) : ping;
            known = true;
        }
    }
    if (known) {
        milliseconds = largest;
    }
    return known;
}

void SteamOnlineSession::Dispose() {
    if (!_initialized) {
        return;
    }
    RequireOwnerThread();
    // Both operations are taken out of the session first, so anything reacting to their
    // cancellation finds the slots free.
    auto operation = std::exchange(_roomOperation, std::nullopt);
    auto directory = std::exchange(_directory, std::nullopt);
    std::exception_ptr failure;
    try {
        if (directory) {
            _api->CancelDirectoryRequest(directory->Id);
        }
        CloseRoom();
    } catch (...) {
        // Held back so that the queue is still cleared and both tasks are still settled; otherwise
        // their callers would wait forever.
        failure = std::current_exception();
    }
    _notifications.clear();
    _notificationBytes = 0;
    _terminalNotification.reset();
    if (operation) {
        operation->Completion.TrySetCanceled();
    }
    if (directory) {
        directory->Completion.TrySetCanceled();
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
}

void SteamOnlineSession::Shutdown() {
    if (_shutdown) {
        return;
    }
    std::exception_ptr failure;
    try {
        Dispose();
    } catch (...) {
        failure = std::current_exception();
    }
    // Runs even when Dispose failed, so the platform is still shut down. The first failure is the
    // one reported.
    if (_initialized) {
        try {
            _api->Shutdown();
        } catch (...) {
            if (!failure) {
                failure = std::current_exception();
            }
        }
    }
    // Set before the failure is rethrown, so a second call, such as the one from the destructor,
    // returns at once.
    _initialized = false;
    _shutdown = true;
    _invites.Dispose();
    if (failure) {
        std::rethrow_exception(failure);
    }
}

}  // namespace Quorvane::Pellowick::Networking::Steam
