// The room's bookkeeping: closing it, losing the host, failing the lease, the
// terminal notification, the notification queue and the failure mapping.

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>
#include <utility>

#include "online/desktop_store/steam_online_session.hpp"
#include "online/desktop_store/steam_session_text.hpp"

namespace Quorvane::Pellowick::Networking::Steam {

using ZadEzi::ZadEziFailureKind;
using ZadEzi::ZadEziTransportError;
using namespace Detail;

namespace {

// Sets the retry flag for native codes in MapSdkError alone; the other errors built here state
// theirs outright.
bool IsRetryableKind(ZadEziFailureKind kind) {
    return kind == ZadEziFailureKind::Network || kind == ZadEziFailureKind::RateLimited ||
           kind == ZadEziFailureKind::ConcurrentOperation;
}

std::exception_ptr ToException(const ZadEziTransportError& error) {
    return std::make_exception_ptr(
        SteamOperationException(error.Kind, error.Message, error.IsRetryable, error.RawCode));
}

// Budget charge for one queued note, not its exact memory use: a flat 64 plus the byte lengths
// below, so even an empty note costs something. A 3-byte room id, a 4-byte player id and a 5-byte
// message come to 76.
std::int64_t Utf8Size(const ZadEzi::ZadEziSdkNotification& note) {
    std::int64_t size = 64;
    size += static_cast<std::int64_t>(note.RoomId.size() + note.PlayerId.size() + note.Message.size() +
                                      note.Properties.size());
    if (note.Player) {
        size += static_cast<std::int64_t>(note.Player->CustomProperties.size());
    }
    return size;
}

// The failure's class name without its namespaces.
std::string ClassName(const std::exception& failure) {
    int status = 0;
    // __cxa_demangle returns a malloc buffer, hence free as the deleter. On a non-zero status the
    // mangled name is used instead.
    std::unique_ptr<char, decltype(&std::free)> demangled(
        abi::__cxa_demangle(typeid(failure).name(), nullptr, nullptr, &status), &std::free);
    std::string name = status == 0 && demangled ? demangled.get() : typeid(failure).name();
    // For A::B::Failure the last separator is at 4, and skipping its two characters leaves
    // Failure.
    const auto colon = name.rfind("::");
    return colon == std::string::npos ? name : name.substr(colon + 2);
}

}  // namespace

void SteamOnlineSession::CloseHandle(std::uint32_t handle) {
    if (handle != 0) {
        _api->CloseConnection(handle);
    }
}

void SteamOnlineSession::LeaveDeferredLobbies() {
    // Emptied before the first call, so a lobby added during the loop waits for the next run.
    auto lobbies = std::exchange(_deferredLobbyLeaves, {});
    for (const auto lobby : lobbies) {
        _api->LeaveLobby(lobby);
    }
}

// Resets the session's own state first and releases native handles from local copies afterwards,
// so code that runs during a close already sees the room gone. Without a room it still advances
// the generation and leaves the deferred lobbies.
void SteamOnlineSession::CloseRoom() {
    ++_generation;
    auto connections = std::exchange(_connections, {});
    const auto listen = std::exchange(_listen, 0U);
    const auto lobby = std::exchange(_lobby, 0ULL);
    const bool wasActive = std::exchange(_roomActive, false);
    _authority = 0;
    _members.clear();
    _banned.clear();
    std::exception_ptr failure;
    // Runs one release step and keeps only the first exception, so a connection that fails to
    // close cannot stop the listen socket or the lobby from being released.
    const auto attempt = [&](auto&& action) {
        try {
            action();
        } catch (...) {
            if (!failure) {
                failure = std::current_exception();
            }
        }
    };
    for (const auto& [peer, connection] : connections) {
        const auto handle = connection.Handle;
        attempt([&] { CloseHandle(handle); });
    }
    if (listen != 0) {
        attempt([&] { _api->CloseListenSocket(listen); });
    }
    if (wasActive && lobby != 0) {
        attempt([&] { _api->LeaveLobby(lobby); });
    }
    attempt([&] { LeaveDeferredLobbies(); });
    if (failure) {
        std::rethrow_exception(failure);
    }
}

// A pending room operation fails with the same reason that the terminal notification carries. With
// neither a room nor a pending operation nothing is reported, though CloseRoom still runs.
void SteamOnlineSession::LoseAuthority(std::optional<ZadEziTransportError> error) {
    const auto reason = error.value_or(
        ZadEziTransportError{ZadEziFailureKind::Network, "Steam authority connection lost.", true, std::nullopt});
    auto operation = std::exchange(_roomOperation, std::nullopt);
    // Must be read before CloseRoom, which clears _roomActive.
    const bool hadRoom = _roomActive || operation.has_value();
    CloseRoom();
    if (operation) {
        operation->Completion.TrySetException(ToException(reason));
    }
    if (hadRoom) {
        // Notes still queued are discarded, leaving the terminal one as the room's last word.
        _notifications.clear();
        _notificationBytes = 0;
        SetTerminalError(reason);
    }
}

void SteamOnlineSession::FailLease(const std::string& text) {
    FailLease(ZadEziTransportError{ZadEziFailureKind::QueueOverflow, text, false, std::nullopt});
}

// Goes further than LoseAuthority: it also ends a pending directory request and records the
// terminal error even when no room was open. A cleanup exception is held until that error is
// stored, so a failing native call cannot hide the reason.
void SteamOnlineSession::FailLease(const ZadEziTransportError& error) {
    auto operation = std::exchange(_roomOperation, std::nullopt);
    auto directory = std::exchange(_directory, std::nullopt);
    if (operation) {
        operation->Completion.TrySetException(ToException(error));
    }
    std::exception_ptr failure;
    if (directory) {
        directory->Completion.TrySetException(ToException(error));
        try {
            _api->CancelDirectoryRequest(directory->Id);
        } catch (...) {
            failure = std::current_exception();
        }
    }
    if (_initialized) {
        try {
            CloseRoom();
        } catch (...) {
            if (!failure) {
                failure = std::current_exception();
            }
        }
    }
    _notifications.clear();
    _notificationBytes = 0;
    SetTerminalError(error);
    if (failure) {
        std::rethrow_exception(failure);
    }
}

// The terminal note is kept outside _notifications, so neither capacity limit can refuse it. There
// is one slot, and a later error replaces the earlier one.
void SteamOnlineSession::SetTerminalError(const ZadEziTransportError& error) {
    _lastFaultReason = error.Message;
    ZadEzi::ZadEziSdkNotification note;
    note.Kind = ZadEzi::ZadEziSdkNotificationKind::Disconnected;
    note.Error = error;
    note.RawErrorCode = error.RawCode.value_or(0);
    note.RawErrorMessage = error.Message;
    _terminalNotification = std::move(note);
}

// With no active room the note is discarded and not counted. A full queue adds one to the dropped
// count and ends the room through FailLease.
void SteamOnlineSession::Notify(ZadEzi::ZadEziSdkNotification notification) {
    if (!_roomActive || TryNotify(notification)) {
        return;
    }
    ++_droppedNotifications;
    FailLease("Steam room notification ingress overflowed.");
}

// Moves from the note only on success, so after false the caller still has it intact. Reaching the
// byte limit exactly is allowed: with 150 of 200 bytes used, a note of 50 fits and one of 51 does
// not.
bool SteamOnlineSession::TryNotify(ZadEzi::ZadEziSdkNotification& notification) {
    const auto size = Utf8Size(notification);
    if (_notifications.size() >= static_cast<std::size_t>(_options.NotificationCapacity()) ||
        _notificationBytes + size > _options.NotificationByteCapacity()) {
        return false;
    }
    _notificationBytes += size;
    _notifications.push_back({std::move(notification), size});
    return true;
}

// Reads _lobby and _authority as they are now, so the note has to be built before CloseRoom zeroes
// them.
ZadEzi::ZadEziSdkNotification SteamOnlineSession::MemberNote(ZadEzi::ZadEziSdkNotificationKind kind,
                                                             std::uint64_t member) const {
    ZadEzi::ZadEziSdkNotification note;
    note.Kind = kind;
    note.RoomId = Decimal(_lobby);
    note.PlayerId = Decimal(member);
    if (kind == ZadEzi::ZadEziSdkNotificationKind::PlayerLeft ||
        kind == ZadEzi::ZadEziSdkNotificationKind::PlayerOffline) {
        note.OwnerPlayerId = Decimal(_authority);
    }
    return note;
}

// Properties go first: if that write throws, ready keeps its old value.
void SteamOnlineSession::WriteMemberData(std::int32_t status, const std::string& properties) {
    _api->SetMemberData(_lobby, "properties", properties);
    _api->SetMemberData(_lobby, "ready", std::to_string(status));
}

ZadEziTransportError SteamOnlineSession::MapException(std::exception_ptr error,
                                                      ZadEzi::ZadEziTransportOperation operation) const {
    // Peels nested aggregates while they hold exactly one error. One holding several is kept whole
    // and classified by its own type.
    while (const auto* aggregate = Foundation::ErrorAs<Foundation::AggregateError>(error)) {
        if (aggregate->InnerErrors().size() != 1) {
            break;
        }
        error = aggregate->InnerErrors().front();
    }
    // rethrow_exception needs a non-null pointer, so an empty one is mapped here.
    if (!error) {
        return {ZadEziFailureKind::Network, "Steam operation failed: unknown", true, std::nullopt};
    }
    try {
        std::rethrow_exception(error);
    } catch (const SteamOperationException& failure) {
        return {failure.Kind(), failure.Message(), failure.Retryable(), failure.RawCode()};
    } catch (const std::exception& failure) {
        const std::string named = "Steam operation failed: " + ClassName(failure);
        const auto make = [&](ZadEziFailureKind kind, bool retryable) {
            return ZadEziTransportError{kind, named, retryable, std::nullopt};
        };
        // ObjectDisposedError is ruled out for ListRooms so that a disposed object is not reported
        // as a request still running; it goes on to the checks below.
        const auto* invalid = dynamic_cast<const Foundation::InvalidOperationError*>(&failure);
        const bool disposed = dynamic_cast<const Foundation::ObjectDisposedError*>(&failure) != nullptr;
        if (operation == ZadEzi::ZadEziTransportOperation::ListRooms && invalid && !disposed) {
            return {ZadEziFailureKind::ConcurrentOperation,
                    "Wait for the previous native Steam directory request to finish.", true, std::nullopt};
        }
        if (dynamic_cast<const SteamPlatformNotSupportedError*>(&failure)) {
            return make(ZadEziFailureKind::UnsupportedPlatform, false);
        }
        if (dynamic_cast<const SteamUnauthorizedAccessError*>(&failure)) {
            return make(ZadEziFailureKind::PermissionDenied, false);
        }
        if (dynamic_cast<const Foundation::OperationCanceledError*>(&failure)) {
            return make(ZadEziFailureKind::Canceled, false);
        }
        if (dynamic_cast<const Foundation::ArgumentError*>(&failure) ||
            dynamic_cast<const Foundation::InvalidDataError*>(&failure)) {
            return make(ZadEziFailureKind::InvalidConfiguration, false);
        }
        if (invalid) {
            return make(ZadEziFailureKind::InvalidState, false);
        }
        return make(ZadEziFailureKind::Network, true);
    } catch (...) {
        return {ZadEziFailureKind::Network, "Steam operation failed: unknown", true, std::nullopt};
    }
}

// The passed text and operation are ignored: the message is the same for every code, so callers
// tell failures apart by kind and raw code.
ZadEziTransportError SteamOnlineSession::MapSdkError(std::int32_t rawCode, const std::string&,
                                                     ZadEzi::ZadEziTransportOperation) const {
    const auto kind = ClassifyNativeFailure(rawCode);
    return {kind, "Steam native operation failed.", IsRetryableKind(kind), rawCode};
}

}  // namespace Quorvane::Pellowick::Networking::Steam
