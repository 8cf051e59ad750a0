#include "online/rooms/platform/local_session_facade.hpp"

#include "core/crypto/random.hpp"
#include "core/foundation/errors.hpp"

namespace Quorvane::Pellowick::Networking::Platform {

namespace {

template <class T = void>
ZadEzi::RoomTask<T> Failed(std::exception_ptr error) {
    return ZadEzi::RoomTask<T>::FromError(std::move(error));
}

}  // namespace

LocalSessionFacade::LocalSessionFacade(const PreparedApplicationAccount* identity) : _identity(identity) {
    if (identity == nullptr) {
        throw Foundation::ArgumentNullError("identity");
    }
    if (!identity->IsReady()) {
        throw Foundation::InvalidOperationError("Account preparation is required.");
    }
    _account = *identity->Account();
    _playerId = identity->PlayerId();
}

void LocalSessionFacade::RequireReady() const {
    if (_disposed) {
        throw Foundation::ObjectDisposedError("LocalSessionFacade");
    }
    if (!_initialized) {
        throw Foundation::InvalidOperationError("Account preparation is required.");
    }
}

void LocalSessionFacade::Initialize(const ZadEzi::ZadEziRuntimeOptions&) {
    if (_disposed) {
        throw Foundation::ObjectDisposedError("LocalSessionFacade");
    }
    _initialized = true;
}

ZadEzi::RoomTask<ZadEzi::ZadEziAccountInfo> LocalSessionFacade::LoginAsync() {
    try {
        RequireReady();
        _identity->RequireIdentity(_account, _playerId);
    } catch (...) {
        return Failed<ZadEzi::ZadEziAccountInfo>(std::current_exception());
    }
    return Foundation::Threading::FromResult(_account);
}

ZadEzi::RoomTask<std::string> LocalSessionFacade::ConnectAsync() {
    try {
        RequireReady();
        _identity->RequireIdentity(_account, _playerId);
    } catch (...) {
        return Failed<std::string>(std::current_exception());
    }
    _connected = true;
    return Foundation::Threading::FromResult(_playerId);
}

ZadEzi::RoomTask<ZadEzi::ZadEziRoomInfo> LocalSessionFacade::CreateRoomAsync(
    const ZadEzi::ZadEziCreateRoomRequest& request) {
    try {
        RequireReady();
        if (!_connected || _inSession) {
            throw Foundation::InvalidOperationError("Invalid local session state.");
        }
        _inSession = true;
        _identity->RequireIdentity(_account, _playerId);
    } catch (...) {
        return Failed<ZadEzi::ZadEziRoomInfo>(std::current_exception());
    }
    std::vector<ZadEzi::ZadEziPlayerInfo> players{
        ZadEzi::ZadEziPlayerInfo{_playerId, true, request.PlayerStatus(), request.PlayerProperties()}};
    return Foundation::Threading::FromResult(
        ZadEzi::ZadEziRoomInfo(RoomIdPrefix + Crypto::NewGuidHex(), _playerId, request.RoomType(), request.RoomName(),
                               0, request.RoomProperties(), 1, std::move(players), ""));
}

ZadEzi::RoomTask<ZadEzi::ZadEziRoomInfo> LocalSessionFacade::JoinRoomAsync(const ZadEzi::ZadEziJoinRoomRequest&) {
    return Failed<ZadEzi::ZadEziRoomInfo>(
        std::make_exception_ptr(Foundation::InvalidOperationError("Local sessions cannot join remote rooms.")));
}

ZadEzi::RoomTask<> LocalSessionFacade::LeaveRoomAsync() {
    _inSession = false;
    return Foundation::Threading::CompletedTask();
}

ZadEzi::RoomTask<> LocalSessionFacade::DisconnectAsync() {
    _connected = false;
    _inSession = false;
    return Foundation::Threading::CompletedTask();
}

ZadEzi::RoomTask<> LocalSessionFacade::SendCustomMessageAsync(const std::string&,
                                                              ZadEzi::ZadEziRecipientMode recipientMode,
                                                              const std::vector<std::string>& receiverPlayerIds) {
    try {
        RequireReady();
        if (recipientMode == ZadEzi::ZadEziRecipientMode::SelectedPlayers && !receiverPlayerIds.empty()) {
            throw Foundation::InvalidOperationError("Local gameplay must use serialized loopback.");
        }
    } catch (...) {
        return Failed(std::current_exception());
    }
    return Foundation::Threading::CompletedTask();
}

bool LocalSessionFacade::TryDequeueNotification(ZadEzi::ZadEziSdkNotification& notification) {
    notification = {};
    return false;
}

ZadEzi::ZadEziTransportError LocalSessionFacade::MapException(std::exception_ptr,
                                                              ZadEzi::ZadEziTransportOperation) const {
    return ZadEzi::ZadEziTransportError{ZadEzi::ZadEziFailureKind::InvalidState, "本地会话未能完成，请重试。", false,
                                        std::nullopt};
}

ZadEzi::ZadEziTransportError LocalSessionFacade::MapSdkError(std::int32_t, const std::string&,
                                                             ZadEzi::ZadEziTransportOperation) const {
    return ZadEzi::ZadEziTransportError{ZadEzi::ZadEziFailureKind::InvalidState, "本地会话异常。", false,
                                        std::nullopt};
}

void LocalSessionFacade::Dispose() {
    _connected = false;
    _inSession = false;
    _disposed = true;
}

}  // namespace Quorvane::Pellowick::Networking::Platform
