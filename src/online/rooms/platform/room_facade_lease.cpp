/*
 * Stands between a borrowed room facade and its user, checking a disposed flag before passing
 * calls on. The lease implements the optional facade interfaces itself, so a cast on the lease
 * succeeds even when the inner facade lacks one; the gap shows up at the call, as a failed task.
 * Response timing is handled differently: Create picks the timed type only when the inner facade
 * has it, so there a cast does tell. Dispose flips the flag and then runs the release action, and
 * the destructor calls it for leases that were not disposed by hand.
 */
#include "online/rooms/platform/room_facade_lease.hpp"

#include "core/foundation/errors.hpp"

#include <utility>

namespace Quorvane::Pellowick::Networking::Platform {

namespace {

// Reports a missing interface through the task, not by throwing, for example
// "IZadEziPlayerStatusFacade is unavailable." The default type serves operations without a result.
template <class T = void>
ZadEzi::RoomTask<T> NotSupported(const char* interfaceName) {
    return ZadEzi::RoomTask<T>::FromException(
        Foundation::InvalidOperationError(std::string(interfaceName) + " is unavailable."));
}

}  // namespace

std::unique_ptr<OnlineRoomFacadeLease> OnlineRoomFacadeLease::Create(ZadEzi::IOnlineRoomFacade* inner,
                                                                     std::function<void()> release) {
    // Casting a null pointer gives null, so a missing inner facade falls through to the plain
    // lease, whose constructor raises the error.
    if (const auto* timing = dynamic_cast<const Transport::IWireResponseTiming*>(inner)) {
        return std::make_unique<TimedLease>(inner, timing, std::move(release));
    }
    return std::make_unique<OnlineRoomFacadeLease>(inner, std::move(release));
}

// When a check throws, the destructor does not run, so the release action is not called for a
// lease that was never built.
OnlineRoomFacadeLease::OnlineRoomFacadeLease(ZadEzi::IOnlineRoomFacade* inner, std::function<void()> release)
    : _inner(inner), _release(std::move(release)) {
    if (inner == nullptr) {
        throw Foundation::ArgumentNullError("inner");
    }
    if (!_release) {
        throw Foundation::ArgumentNullError("release");
    }
}

OnlineRoomFacadeLease::~OnlineRoomFacadeLease() {
    try {
        Dispose();
    } catch (...) {
        // A failing release action must not escape a destructor.
    }
}

// Throws directly from the calling method, before any task exists, so callers must expect this
// error at the call and not at the await.
void OnlineRoomFacadeLease::ThrowIfDisposed() const {
    if (_disposed) {
        throw Foundation::ObjectDisposedError("OnlineRoomFacadeLease");
    }
}

// Answers 0 after disposal instead of throwing, so a reader that compares counts can see the value
// fall back.
std::int32_t OnlineRoomFacadeLease::DroppedNotificationCount() const {
    return _disposed ? 0 : _inner->DroppedNotificationCount();
}

void OnlineRoomFacadeLease::Initialize(const ZadEzi::ZadEziRuntimeOptions& options) {
    ThrowIfDisposed();
    _inner->Initialize(options);
}

// The disposed check covers the moment of the call; the lease keeps no hold on the task it
// returns.
ZadEzi::RoomTask<ZadEzi::ZadEziAccountInfo> OnlineRoomFacadeLease::LoginAsync() {
    ThrowIfDisposed();
    return _inner->LoginAsync();
}

ZadEzi::RoomTask<std::string> OnlineRoomFacadeLease::ConnectAsync() {
    ThrowIfDisposed();
    return _inner->ConnectAsync();
}

ZadEzi::RoomTask<ZadEzi::ZadEziRoomInfo> OnlineRoomFacadeLease::CreateRoomAsync(
    const ZadEzi::ZadEziCreateRoomRequest& request) {
    ThrowIfDisposed();
    return _inner->CreateRoomAsync(request);
}

ZadEzi::RoomTask<ZadEzi::ZadEziRoomInfo> OnlineRoomFacadeLease::JoinRoomAsync(
    const ZadEzi::ZadEziJoinRoomRequest& request) {
    ThrowIfDisposed();
    return _inner->JoinRoomAsync(request);
}

ZadEzi::RoomTask<> OnlineRoomFacadeLease::LeaveRoomAsync() {
    ThrowIfDisposed();
    return _inner->LeaveRoomAsync();
}

// Disconnects the inner facade but leaves the lease open; the release action still waits for
// Dispose.
ZadEzi::RoomTask<> OnlineRoomFacadeLease::DisconnectAsync() {
    ThrowIfDisposed();
    return _inner->DisconnectAsync();
}

ZadEzi::RoomTask<> OnlineRoomFacadeLease::SendCustomMessageAsync(const std::string& message,
                                                                 ZadEzi::ZadEziRecipientMode recipientMode,
                                                                 const std::vector<std::string>& receiverPlayerIds) {
    ThrowIfDisposed();
    return _inner->SendCustomMessageAsync(message, recipientMode, receiverPlayerIds);
}

// After disposal the caller gets a blank notification and false, so a polling loop ends as it
// would on an empty queue.
bool OnlineRoomFacadeLease::TryDequeueNotification(ZadEzi::ZadEziSdkNotification& notification) {
    if (_disposed) {
        notification = {};
        return false;
    }
    return _inner->TryDequeueNotification(notification);
}

// Has no disposed check, so an error caught after disposal can still be mapped; the inner facade
// must still be alive at that point.
ZadEzi::ZadEziTransportError OnlineRoomFacadeLease::MapException(std::exception_ptr error,
                                                                 ZadEzi::ZadEziTransportOperation operation) const {
    return _inner->MapException(std::move(error), operation);
}

ZadEzi::ZadEziTransportError OnlineRoomFacadeLease::MapSdkError(std::int32_t rawCode, const std::string& rawMessage,
                                                                ZadEzi::ZadEziTransportOperation operation) const {
    return _inner->MapSdkError(rawCode, rawMessage, operation);
}

void OnlineRoomFacadeLease::Dispose() {
    if (_disposed) {
        return;
    }
    // Set before the release action runs, so a nested Dispose returns at once and an action that
    // throws is not run a second time.
    _disposed = true;
    // The action moves to a local so it survives even if it destroys this lease; no member is
    // touched after the call.
    auto release = std::move(_release);
    _release = nullptr;
    release();
}

ZadEzi::RoomTask<ZadEzi::ZadEziRoomPage> OnlineRoomFacadeLease::GetRoomsAsync(const std::string& roomType,
                                                                              std::int32_t offset, std::int32_t limit) {
    ThrowIfDisposed();
    auto* directory = dynamic_cast<ZadEzi::IZadEziRoomDirectoryFacade*>(_inner);
    if (directory == nullptr) {
        return NotSupported<ZadEzi::ZadEziRoomPage>("IZadEziRoomDirectoryFacade");
    }
    return directory->GetRoomsAsync(roomType, offset, limit);
}

ZadEzi::RoomTask<> OnlineRoomFacadeLease::UpdatePlayerStatusAsync(std::int32_t status) {
    ThrowIfDisposed();
    auto* statusFacade = dynamic_cast<ZadEzi::IZadEziPlayerStatusFacade*>(_inner);
    if (statusFacade == nullptr) {
        return NotSupported("IZadEziPlayerStatusFacade");
    }
    return statusFacade->UpdatePlayerStatusAsync(status);
}

ZadEzi::RoomTask<> OnlineRoomFacadeLease::KickPlayerAsync(const std::string& playerId) {
    ThrowIfDisposed();
    auto* moderation = dynamic_cast<ZadEzi::IZadEziRoomModerationFacade*>(_inner);
    if (moderation == nullptr) {
        return NotSupported("IZadEziRoomModerationFacade");
    }
    return moderation->KickPlayerAsync(playerId);
}

ZadEzi::RoomTask<> OnlineRoomFacadeLease::SendMessageAsync(const std::string& message,
                                                           ZadEzi::ZadEziRecipientMode mode,
                                                           const std::vector<std::string>& receivers,
                                                           Transport::TransportPriority priority) {
    ThrowIfDisposed();
    // Without priority support the message still goes out as an ordinary custom message and the
    // priority is dropped.
    if (auto* prioritized = dynamic_cast<ZadEzi::IPrioritizedMessageFacade*>(_inner)) {
        return prioritized->SendMessageAsync(message, mode, receivers, priority);
    }
    return _inner->SendCustomMessageAsync(message, mode, receivers);
}

bool TimedLease::TryGetResponseMilliseconds(std::int32_t& milliseconds, double& ageSeconds) const {
    // Both outputs are zeroed after disposal, so a caller that ignores the result does not read
    // stale timing.
    if (IsDisposed()) {
        milliseconds = 0;
        ageSeconds = 0.0;
        return false;
    }
    return _timing->TryGetResponseMilliseconds(milliseconds, ageSeconds);
}

}  // namespace Quorvane::Pellowick::Networking::Platform
