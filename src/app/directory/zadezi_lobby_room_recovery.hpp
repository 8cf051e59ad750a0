#pragma once

// The recovery of a room after a network loss during gameplay: reconnect to
// the platform (a connect at once, then every 2 s after a failed one), rejoin
// the same room and resume it; leave a room whose ownership moved to another
// player and ask whether to reopen the store; reopen a vanished room at once
// for a host who was alone watching an advert, else after asking. Each attempt
// has a 15 s deadline (the question has none); every other ending is a failure
// recorded from the network-loss event. The lobby runtime module owns one
// recovery and hands it its Disconnected events in Gameplay, every platform
// event and its tick in the three recovery states, and the player's answer.

#include <functional>
#include <optional>
#include <string>

#include "app/runtime/zadezi_lobby_flow_host.hpp"

namespace Quorvane::Pellowick::App::Directory {

class ZadEziLobbyRoomRecovery final {
public:
    static constexpr double AttemptSeconds = 15.0;
    static constexpr double ReconnectBackoffSeconds = 2.0;
    // The platform code of a network loss that recovery applies to (with kind Network).
    static constexpr std::int32_t NetworkLossCode = 6;
    // The platform code of a rejoin whose room no longer exists (with kind RoomNotFound).
    static constexpr std::int32_t RoomGoneCode = 24;

    static constexpr const char* LostMessage = "与联机服务的网络连接已断开。";
    static constexpr const char* RefusedMessage = "联机服务拒绝恢复连接。";

    // The host must outlive the recovery.
    explicit ZadEziLobbyRoomRecovery(Runtime::IZadEziLobbyFlowHost& host) : _host(host) {}

    // Recovery may start at all (set by the controller).
    bool AllowRoomReconnect = false;
    // Whether a rewarded advert is on screen now; none answers false.
    std::function<bool()> IsPresentingRewardedAd;

    // The player declined to reopen the store's room.
    bool DeclinedRoomReopen() const noexcept { return _declinedRoomReopen; }
    // The loss happened while the host was alone with an advert on screen.
    bool RecoversSoloAdvert() const noexcept { return _recoverSoloAd; }
    // The event that started or last fed the recovery, or none.
    const std::optional<Networking::ZadEzi::ZadEziTransportEvent>& NetworkLoss() const noexcept { return _networkLoss; }

    // RecoveringRoom, AwaitingRoomReopen or ReopeningRoom.
    static bool IsRecoveryState(Runtime::ZadEziLobbyFlowState state) noexcept;

    // A Disconnected event in Gameplay: enters RecoveringRoom and answers true when recovery applies (allowed, not
    // kicked, a reconnect binding, a joined room, an error of kind Network with code 6); false leaves everything to
    // the module's failure.
    bool TryStart(const Networking::ZadEzi::ZadEziTransportEvent& event);
    // The tick in a recovery state: the deadline and the next connect.
    void Step();
    // One platform event in a recovery state.
    void HandleEvent(const Networking::ZadEzi::ZadEziTransportEvent& event);
    // The player's answer in AwaitingRoomReopen (nothing elsewhere): reopen, or fail; then publishes.
    void ChooseRoomReopen(bool reopen);

private:
    Runtime::IZadEziRoomReconnectBinding* ReconnectBinding() const;
    bool LocalPlayerUnchanged() const;
    bool IsSoloAdvertCase() const;
    void HandleSuccess(const Networking::ZadEzi::ZadEziTransportEvent& event);
    void HandleFailure(const Networking::ZadEzi::ZadEziTransportEvent& event);
    void HandleDisconnected(const Networking::ZadEzi::ZadEziTransportEvent& event);
    bool RoomMovedToAnotherOwner() const;
    bool TryReopen();
    void Resume(bool replacement);
    void AllowConnectLater();
    void Fail();

    Runtime::IZadEziLobbyFlowHost& _host;
    bool _recoverSoloAd = false;
    std::optional<Networking::ZadEzi::ZadEziTransportEvent> _networkLoss;
    double _reconnectDeadline = 0.0;
    double _nextReconnect = 0.0;
    bool _connectQueued = false;
    bool _leavingMigratedRoom = false;
    bool _declinedRoomReopen = false;
};

}  // namespace Quorvane::Pellowick::App::Directory
