#pragma once

// Joins separate processes on one machine into one room over TCP on 127.0.0.1:
// the host listens, every guest connects and announces its player id.
//
// Wire format (little-endian): a frame is a 4-byte signed length N (1 to the
// transport's hard maximum) and N bytes of UTF-8. A guest opens with the 4-byte
// magic 0x50574C31 and one frame of at most 256 bytes holding its player id; the
// host answers nothing. Afterwards both directions carry one wire text per frame.
//
// Threads: the host's accept thread, one I/O thread per connection, and the
// guest's connect thread, which also serves its connection and reconnects after
// a loss (see ConnectRetrySeconds). Socket I/O never runs on the runtime
// thread: TryDeliver only queues the frame for the peer's I/O thread. A peer
// whose queue overflows, or whose socket takes no bytes for SendTimeoutSeconds,
// is dropped. A host handshake that does not complete within
// HandshakeTimeoutSeconds closes that connection; the host keeps accepting.
// Stop joins every thread and closes every socket; it is idempotent.
//
// Seats: a guest's connection takes one of the host's maxGuestCount seats only while the session router holds
// its player (IWireTransportSeats): the router admits the player when it takes the player's Hello and releases it
// when the player leaves the session, which closes the connection (after ReleaseGraceSeconds, for what the session
// still tells it, such as a removal's Reject). A connection whose player the router does not
// hold is closed HandshakeTimeoutSeconds after its accept, so a connection that stops after its id frame, or whose
// Hello the router refused or never took, keeps nobody out; frames of such a connection still reach the inbound
// queue (the router admits nobody without a Hello). A held player's new connection (a guest back after a cut,
// within the session's lease) is seated at its id frame. The host's broadcasts go to seated connections only.
// Each connection opened for a player not held is reported once (TryTakeArrival), so the router can tell a
// device of a session it does not know at once. A host created with seatAtHello false seats each guest at its id
// frame instead (raw frame use).
//
// A guest counts its connection as reaching the host (CanReach) once a frame came over it from the host or it
// stayed up for ProvedUpSeconds: a link that accepts and at once drops each connection costs no send attempts.

#include "core/runtime/transport/queued_wire_transport_base.hpp"
#include "core/runtime/transport/wire_transport_reach.hpp"
#include "core/runtime/transport/wire_transport_seats.hpp"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace Quorvane::Pellowick::Networking::Development {

struct DevelopmentLocalhostStatistics {
    std::int64_t SendAttempts = 0;
    std::int64_t DeliveredPackets = 0;
    std::int64_t FailedSends = 0;

    friend bool operator==(const DevelopmentLocalhostStatistics&, const DevelopmentLocalhostStatistics&) = default;
};

namespace detail {
class LocalhostConnection;
}

class LocalhostDevelopmentWireTransport final : public Transport::QueuedWireTransportBase,
                                                 public Transport::IWireTransportReach,
                                                 public Transport::IWireTransportSeats {
public:
    static constexpr std::uint32_t Magic = 0x50574C31;
    static constexpr std::int32_t MaxIdFrameBytes = 256;
    static constexpr std::int32_t DefaultMaxGuestCount = 3;
    static constexpr double HandshakeTimeoutSeconds = 2.0;
    static constexpr double SendTimeoutSeconds = 5.0;
    // A guest retries a refused connect (nothing listens yet) this often, so it joins soon after the host listens.
    static constexpr double ConnectRetrySeconds = 0.05;
    // Other failures (a connect error, a connection the host closed before sending anything, such as a refused
    // handshake) back off from the first delay, doubling up to the last; a connection that carried a frame from
    // the host resets the backoff.
    static constexpr double ReconnectDelaySeconds = 0.05;
    static constexpr double MaxReconnectDelaySeconds = 1.0;
    // Frames waiting per peer before the peer counts as stalled and is dropped.
    static constexpr std::size_t MaxQueuedFramesPerPeer = 512;
    // Connections without a seat open at once; further ones are closed at accept.
    static constexpr std::size_t MaxUnseatedConnections = 32;
    // Arrivals kept for the router; the oldest go first beyond it.
    static constexpr std::size_t MaxPendingArrivals = 64;
    // A guest's connection that neither brought a frame from the host nor stayed up this long does not reach it.
    static constexpr double ProvedUpSeconds = 0.5;
    // A released player's connection stays this long for what the session still tells it (its Reject), then
    // closes once that is written.
    static constexpr double ReleaseGraceSeconds = 0.25;

    // Module id "network.development.localhost.host". Port 0 picks a free port
    // (see BoundPort). At most maxGuestCount guests are registered at once;
    // further handshakes are refused. Raises ArgumentOutOfRangeError ("port") for
    // a port outside 0 to 65535 and ("maxGuestCount") for a count below 1.
    // seatAtHello: see Seats above.
    static std::shared_ptr<LocalhostDevelopmentWireTransport> CreateHost(
        std::string localPlayerId, std::int32_t port, std::shared_ptr<Foundation::Scheduling::IMonotonicClock> clock,
        std::optional<Transport::TransportLimits> limits = std::nullopt,
        std::int32_t maxGuestCount = DefaultMaxGuestCount, bool seatAtHello = true);

    // Module id "network.development.localhost." + localPlayerId. Raises
    // ArgumentError "A guest requires an authority player id." (authorityPlayerId)
    // for a blank id, and ArgumentOutOfRangeError ("port") as above (0 is refused).
    static std::shared_ptr<LocalhostDevelopmentWireTransport> CreateGuest(
        std::string localPlayerId, std::string authorityPlayerId, std::int32_t port,
        std::shared_ptr<Foundation::Scheduling::IMonotonicClock> clock,
        std::optional<Transport::TransportLimits> limits = std::nullopt);

    ~LocalhostDevelopmentWireTransport() override;

    bool IsHost() const noexcept { return _isHost; }
    std::int32_t Port() const noexcept { return _port; }
    // The port the host listens on while running (the chosen one for port 0); otherwise Port().
    std::int32_t BoundPort() const noexcept { return _boundPort.load(std::memory_order_acquire); }
    const std::string& AuthorityPlayerId() const noexcept { return _authorityPlayerId; }
    bool IsListening() const noexcept { return _listening.load(std::memory_order_acquire); }
    bool IsConnected() const;
    std::vector<std::string> ConnectedPlayerIds() const;
    DevelopmentLocalhostStatistics Statistics() const;
    // A connection to the player is up (on a guest: to its host, and proved up), so a reliable send waits out a
    // reconnect.
    bool CanReach(std::string_view playerId) const override;
    // Seats (see Seats above). On a guest, and on a host created with seatAtHello false, TryAdmit is always true
    // and there are no arrivals.
    bool TryAdmit(std::string_view playerId) override;
    void Release(std::string_view playerId) override;
    bool TryTakeArrival(std::string& playerId) override;

protected:
    bool TryDeliver(const Transport::OutboundWirePacket& packet, std::string& failureDetail) override;
    void OnTransportStart() override;
    // Closes the connections of released players once their grace is over and their frames are written.
    void OnTransportEgressComplete() override;
    void OnTransportStop() override { CloseAll(); }
    void OnTransportShutdown() override { CloseAll(); }
    void OnTransportDispose() override { CloseAll(); }

private:
    friend class detail::LocalhostConnection;

    LocalhostDevelopmentWireTransport(std::string moduleId, std::string localPlayerId, bool isHost,
                                      std::string authorityPlayerId, std::int32_t port,
                                      std::shared_ptr<Foundation::Scheduling::IMonotonicClock> clock,
                                      std::optional<Transport::TransportLimits> limits, std::int32_t maxGuestCount,
                                      bool seatAtHello);

    void AcceptLoop(int listener);
    void ConnectLoop();
    void ReapFinished();
    // Registers a host peer after its handshake; false with the refusal reason.
    bool TryRegisterGuest(const std::shared_ptr<detail::LocalhostConnection>& connection, std::string& reason);
    void Unregister(const detail::LocalhostConnection& connection);
    void AcceptFrame(const std::string& playerId, const std::string& text);
    bool Stopping() const noexcept { return _stopping.load(std::memory_order_acquire); }
    bool WaitForStop(double seconds) const;
    void CloseAll();

    const bool _isHost;
    const std::int32_t _port;
    const std::string _authorityPlayerId;
    const std::int32_t _maxGuestCount;
    const bool _seatAtHello;

    mutable std::mutex _gate;
    std::map<std::string, std::shared_ptr<detail::LocalhostConnection>> _peers;
    std::vector<std::shared_ptr<detail::LocalhostConnection>> _connections;  // every open one, for stop
    std::set<std::string, std::less<>> _admitted;  // players the router holds (seatAtHello hosts)
    std::deque<std::string> _arrivals;             // connections opened for players not held
    // Released connections and when their grace ends.
    std::vector<std::pair<std::shared_ptr<detail::LocalhostConnection>, std::chrono::steady_clock::time_point>>
        _released;

    std::mutex _runGate;  // start and stop
    bool _running = false;
    std::atomic<bool> _stopping{false};
    int _stopEvent = -1;  // eventfd, readable once stop begins
    std::thread _connectionThread;
    std::atomic<bool> _listening{false};
    std::atomic<std::int32_t> _boundPort;

    // The peers one TryDeliver writes to (runtime thread only; kept between calls so a send allocates nothing).
    std::vector<std::shared_ptr<detail::LocalhostConnection>> _deliveryTargets;

    std::atomic<std::int64_t> _sendAttempts{0};
    std::atomic<std::int64_t> _deliveredPackets{0};
    std::atomic<std::int64_t> _failedSends{0};
};

}  // namespace Quorvane::Pellowick::Networking::Development
