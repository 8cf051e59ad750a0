#pragma once

// The room facade of local-network rooms. One class plays the host (owns the
// room, listens for guests, answers searches) or a guest (searches, joins one
// host, talks only to it) over framed TCP connections and UDP discovery.
// Sockets are non-blocking and polled by Pump on the main thread; join and
// search completions are posted to the current dispatcher, never run inside
// Pump. The network seam (bind address, discovery targets, interface list,
// clock) is injectable so that tests stay on 127.0.0.0/8.

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/protocol/wire_protocol.hpp"
#include "core/runtime/transport/wire_transport_seats.hpp"
#include "online/lan/lan_connection.hpp"
#include "online/lan/lan_discovery.hpp"
#include "online/lan/lan_packet.hpp"
#include "online/rooms/contract/room_facade.hpp"
#include "online/rooms/platform/online_platform.hpp"

namespace Quorvane::Pellowick::Networking::Lan {

// A host's refusal of a join, carrying the text the guest shows.
class LanRejectedError : public Foundation::IoError {
public:
    using Foundation::IoError::IoError;
};

struct LanNetworkOptions {
    std::uint32_t BindAddress = 0;  // listener, discovery and search sockets; 0 is every interface
    // Where a search sends "discover"; none: 255.255.255.255 and the subnet broadcasts.
    std::optional<std::vector<std::uint32_t>> DiscoveryTargets;
    std::function<std::optional<std::vector<LanInterfaceAddress>>()> Interfaces = ListInterfaces;
    std::function<double()> Clock;  // seconds; none: a monotonic clock from construction
    // A host's seats follow the room session (off only for tests of the room's own packets). A member must send
    // the session's Hello (a "data" message holding a Hello envelope) within SessionHelloSeconds of its welcome,
    // and the session must welcome it (a Welcome sent to it) within SessionAnswerSeconds of that Hello; a Reject
    // sent to it before, or the session releasing the player (Release), ends the membership at once. It gets no
    // broadcast before the session's Welcome; its selected sends and the lobby's rosters still reach it.
    bool AwaitSessionHello = true;
};

class LanRoomFacade final : public ZadEzi::IOnlineRoomFacade,
                            public ZadEzi::IZadEziRoomDirectoryFacade,
                            public ZadEzi::IZadEziPlayerStatusFacade,
                            public ZadEzi::IZadEziRoomModerationFacade,
                            public ZadEzi::IPrioritizedMessageFacade,
                            public ZadEzi::IOnlineRoomRequestBudget,
                            public Transport::IWireTransportSeats {
public:
    // Connections that have not joined yet, apart from the members' seats; at most one per source address. A new
    // one beyond them closes the oldest, so holders cannot keep a player away from a free seat.
    static constexpr std::size_t MaxUnjoinedConnections = 8;
    static constexpr std::size_t MaxNotifications = 1024;
    static constexpr std::int64_t MaxNotificationBytes = 1048576;
    static constexpr double UnjoinedSeconds = 5.0;
    static constexpr double SilenceSeconds = 15.0;
    static constexpr double PingSeconds = 2.0;
    static constexpr double JoinSeconds = 10.0;
    static constexpr double SearchSeconds = 1.2;
    static constexpr double PauseSeconds = 2.0;
    static constexpr double SessionHelloSeconds = 5.0;
    static constexpr double SessionAnswerSeconds = 5.0;
    // A member that ended without the session ever synchronising it (no Hello, a Hello the session refused or
    // never answered, released before its snapshot) leaves its address unable to join for this long; a member
    // the session synchronised may come back at once.
    static constexpr double NeverJoinedCooldownSeconds = 30.0;
    // A member the session let go keeps its connection this long for what it is still told, then it closes.
    static constexpr double ReleaseGraceSeconds = 0.5;
    // A member's id stays bound to its seat this long after its connection ended: the host's session keeps the
    // player (its peer, its selling right) until the player's 15 s lease has run out and its removal has run, and
    // nobody may take over that seat, or that right, by joining under the id meanwhile.
    // Only the session cuts a hold short (Release: it no longer keeps the player), and a member the session never
    // welcomed leaves none; what keeps the holds few is that one address joins at most MaxJoinsPerAddress times
    // within DepartureHoldSeconds (a further hello is refused with "房主拒绝了加入请求，请刷新后重试。", as is a hello
    // from an address cooling down after a member that never joined).
    static constexpr double DepartureHoldSeconds = 20.0;
    static constexpr std::size_t MaxJoinsPerAddress = 8;
    static constexpr const char* RealtimeKey = "realtime";

    // Raises ArgumentNullError "account", InvalidOperationError "Prepared identity is required."
    // (blank open id, blank or over-long player id) or ArgumentOutOfRangeError "port".
    LanRoomFacade(std::optional<ZadEzi::ZadEziAccountInfo> account, std::string playerId, std::string compatibility,
                  std::int32_t port, LanNetworkOptions network = {});
    ~LanRoomFacade() override;

    static const Platform::OnlineRuntimeProfile& Profile();
    static bool TryParseAddress(const std::string& text, std::string& address, std::int32_t& port, std::string& roomId);

    std::int32_t DroppedNotificationCount() const override { return _dropped; }
    void Initialize(const ZadEzi::ZadEziRuntimeOptions& options) override;
    ZadEzi::RoomTask<ZadEzi::ZadEziAccountInfo> LoginAsync() override;
    ZadEzi::RoomTask<std::string> ConnectAsync() override;
    ZadEzi::RoomTask<ZadEzi::ZadEziRoomInfo> CreateRoomAsync(const ZadEzi::ZadEziCreateRoomRequest& request) override;
    ZadEzi::RoomTask<ZadEzi::ZadEziRoomInfo> JoinRoomAsync(const ZadEzi::ZadEziJoinRoomRequest& request) override;
    ZadEzi::RoomTask<> LeaveRoomAsync() override;
    ZadEzi::RoomTask<> DisconnectAsync() override;
    ZadEzi::RoomTask<> SendCustomMessageAsync(const std::string& message, ZadEzi::ZadEziRecipientMode mode,
                                              const std::vector<std::string>& receivers) override;
    ZadEzi::RoomTask<> SendMessageAsync(const std::string& message, ZadEzi::ZadEziRecipientMode mode,
                                        const std::vector<std::string>& receivers,
                                        Transport::TransportPriority priority) override;
    ZadEzi::RoomTask<ZadEzi::ZadEziRoomPage> GetRoomsAsync(const std::string& roomType, std::int32_t offset,
                                                           std::int32_t limit) override;
    ZadEzi::RoomTask<> UpdatePlayerStatusAsync(std::int32_t status) override;
    ZadEzi::RoomTask<> KickPlayerAsync(const std::string& playerId) override;
    std::int32_t MaximumRequestsPerSecond() const override { return 200; }
    bool TryDequeueNotification(ZadEzi::ZadEziSdkNotification& notification) override;
    ZadEzi::ZadEziTransportError MapException(std::exception_ptr error,
                                              ZadEzi::ZadEziTransportOperation operation) const override;
    ZadEzi::ZadEziTransportError MapSdkError(std::int32_t rawCode, const std::string& rawMessage,
                                             ZadEzi::ZadEziTransportOperation operation) const override;
    void Dispose() override;

    void SetGameStarted(bool started) noexcept { _gameStarted = started; }
    bool IsHost() const noexcept { return _listener.IsOpen(); }
    std::string LocalAddress() const;
    const std::optional<ZadEzi::ZadEziRoomInfo>& CurrentRoom() const noexcept { return _room; }
    void Pump();

    // The room session's verdicts on a host, through the room transport (runtime thread). TryAdmit: the session
    // takes the member's handshake; true when the player is a member here (its seat was taken at its hello).
    // Release: the session no longer holds the player; its membership and seat end at once, its connection closes
    // after ReleaseGraceSeconds once what it was told is written, and a departed player's id is free again at
    // once. No arrivals: a connection has no player id before its hello, and the hello makes it a member.
    bool TryAdmit(std::string_view playerId) override;
    void Release(std::string_view playerId) override;
    bool TryTakeArrival(std::string&) override { return false; }

private:
    struct Search {
        LanSocket Socket;
        std::unique_ptr<LanSearchCollector> Rows;
        Foundation::Threading::TaskCompletionSource<ZadEzi::ZadEziRoomPage> Done;
        Foundation::Threading::Task<ZadEzi::ZadEziRoomPage> Task;
        double Deadline = 0.0;
    };
    struct Join {
        // Declared, so the optional holding it can make one inside this class (clang asks for it complete).
        Join() {}
        ZadEzi::ZadEziJoinRoomRequest Request;
        std::string ExpectedRoom;
        Foundation::Threading::TaskCompletionSource<ZadEzi::ZadEziRoomInfo> Done;
        double Deadline = 0.0;
    };

    double Now() const;
    void RequireInitialized() const;
    void RequireConnected() const;
    void RequireRoom() const;
    void PumpJoin(double now);
    void PumpAccept(double now);
    void PumpDiscovery(double now);
    void PumpSearch(double now);
    void PumpConnections(double now);
    void Receive(LanConnection& connection, const std::string& body);
    void ReceiveAtHost(LanConnection& connection, const LanPacket& packet);
    void ReceiveAtGuest(LanConnection& connection, const LanPacket& packet);
    void AcceptGuest(LanConnection& connection, const LanPacket& hello);
    void ApplyRoster(const ZadEzi::ZadEziRoomInfo& roster);
    void SetStatus(const std::string& playerId, std::int32_t status);
    void RemoveMember(LanConnection& connection);
    // Closes a member's connection once its queue is written and removes the member.
    void EndMembership(LanConnection& connection);
    // What the session's message of `kind` to a member says of it (a Welcome, a Reject, the snapshot's
    // acknowledgement); the kind of a session message, none for other text.
    void ObserveSessionAnswer(LanConnection& connection, Networking::Protocol::WireMessageKind kind);
    static std::optional<Networking::Protocol::WireMessageKind> SessionMessageKind(const std::string& message);
    void HoldDeparture(const std::string& playerId);
    void ReleaseDepartures(double now);
    // Counts a join from `address` now; false when it already joined MaxJoinsPerAddress times in the window.
    bool TryCountJoin(std::uint32_t address, double now);
    void RosterToAll(const LanConnection* except = nullptr);
    bool QueuePacket(LanConnection& connection, const LanPacket& packet);
    void Drop(LanConnection* connection);
    void FailJoin(std::exception_ptr error);
    void TerminalDisconnect();
    void CloseRoom();
    void Notify(ZadEzi::ZadEziSdkNotification notification);
    ZadEzi::ZadEziSdkNotification Note(ZadEzi::ZadEziSdkNotificationKind kind, std::string playerId) const;

    ZadEzi::ZadEziAccountInfo _account;
    std::string _playerId;
    std::string _compatibility;
    std::uint16_t _port;
    LanNetworkOptions _network;
    double _started = 0.0;
    std::vector<std::unique_ptr<LanConnection>> _connections;
    // Dropped connections outlive the pump that dropped them.
    std::vector<std::unique_ptr<LanConnection>> _retired;
    std::deque<std::pair<ZadEzi::ZadEziSdkNotification, std::int64_t>> _notifications;
    std::int64_t _notificationBytes = 0;
    std::int32_t _dropped = 0;
    std::set<std::string, std::less<>> _removedIds;
    // Departed members' ids and when each may join again; the same ids as a set for the join check.
    std::vector<std::pair<std::string, double>> _departures;  // oldest first
    std::set<std::string, std::less<>> _departingIds;
    std::map<std::uint32_t, std::deque<double>> _joinsByAddress;  // accepted joins within the hold, oldest first
    std::map<std::uint32_t, double> _cooledAddresses;  // addresses of members that never joined, and until when
    LanSocket _listener;
    LanSocket _discovery;
    LanAnswerBudget _answerBudget;
    std::optional<Search> _search;
    LanSocket _connecting;
    std::optional<Join> _join;
    std::optional<ZadEzi::ZadEziRoomInfo> _room;
    std::optional<std::string> _endpoint;
    double _lastPump = 0.0;
    bool _initialized = false;
    bool _connected = false;
    bool _disposed = false;
    bool _gameStarted = false;
};

}  // namespace Quorvane::Pellowick::Networking::Lan
