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
// Seats: a guest's connection takes one of the host's maxGuestCount seats when
// it carries its first Hello envelope, not at its id frame, and one that has
// none within HandshakeTimeoutSeconds of its accept is closed, so a connection
// that stops after its id frame keeps nobody out. A seated guest whose
// connection ends is seated again at its id frame for SeatHoldSeconds (the
// session's 15 s lease and the removal after it), so that it comes back over a
// new connection without a new Hello; a hold takes no seat of its own (the
// session's peer registry keeps the player's place meanwhile). Frames of a connection without a seat still reach the
// inbound queue (the router admits nobody without a Hello). A Hello while
// every seat is taken is passed on too, so the router answers it with its
// Reject; that connection is closed at the time-out. A host created with
// seatAtHello false seats each guest at its id frame instead (raw frame use).

#include "core/runtime/transport/queued_wire_transport_base.hpp"
#include "core/runtime/transport/wire_transport_reach.hpp"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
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
                                                 public Transport::IWireTransportReach {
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
    static constexpr double SeatHoldSeconds = 20.0;
    // Connections without a seat open at once; further ones are closed at accept.
    static constexpr std::size_t MaxUnseatedConnections = 32;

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
    // A connection to the player is up (on a guest: to its host), so a reliable send waits out a reconnect.
    bool CanReach(std::string_view playerId) const override;

protected:
    bool TryDeliver(const Transport::OutboundWirePacket& packet, std::string& failureDetail) override;
    void OnTransportStart() override;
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
    // Seats a registered connection whose frame is a Hello envelope, while a seat is free.
    void SeatOnHello(detail::LocalhostConnection& connection, const std::string& text);
    // Seated connections; under _gate. Drops the holds that ran out.
    std::size_t SeatsTakenLocked(std::chrono::steady_clock::time_point now);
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
    std::map<std::string, std::chrono::steady_clock::time_point> _heldSeats;  // departed seated guests, until when

    std::mutex _runGate;  // start and stop
    bool _running = false;
    std::atomic<bool> _stopping{false};
    int _stopEvent = -1;  // eventfd, readable once stop begins
    std::thread _connectionThread;
    std::atomic<bool> _listening{false};
    std::atomic<std::int32_t> _boundPort;

    std::atomic<std::int64_t> _sendAttempts{0};
    std::atomic<std::int64_t> _deliveredPackets{0};
    std::atomic<std::int64_t> _failedSends{0};
};

}  // namespace Quorvane::Pellowick::Networking::Development
