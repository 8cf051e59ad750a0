/*
 * Moves wire texts between the runtime and loopback TCP connections. A host accepts on one thread
 * and runs each connection on another; a guest connects, serves its connection and reconnects on a
 * single thread. Both list usable connections in _peers by player id, where sends find their
 * targets and seats are marked, and received texts go to TryAcceptInbound. _gate guards the shared
 * collections and is not held while a thread is joined, because connection threads take it on
 * their way out. _runGate keeps a start and a stop from overlapping.
 */
#include "core/runtime/localhost/localhost_development_wire_transport.hpp"

#include "core/foundation/errors.hpp"
#include "core/foundation/text.hpp"
#include "core/runtime/localhost/localhost_connection.hpp"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace Quorvane::Pellowick::Networking::Development {
namespace {

using detail::LocalhostConnection;

// The cast keeps the port intact only because both factories pass it through CheckedPort first;
// 65536 would wrap to 0.
sockaddr_in LoopbackAddress(std::int32_t port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

// Turns off Nagle's algorithm, so a small frame goes out at once instead of waiting for earlier
// data to be acknowledged.
void SetNoDelay(int socket) {
    const int one = 1;
    ::setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

// A host may pass 0 and let the system choose; a guest must name the port it connects to, so its
// lower bound is 1.
std::int32_t CheckedPort(std::int32_t port, bool allowZero) {
    if (port < (allowZero ? 0 : 1) || port > 65535) {
        throw Foundation::ArgumentOutOfRangeError("port", static_cast<std::int64_t>(port),
                                                  "The port must be between 0 and 65535.");
    }
    return port;
}

}  // namespace

std::shared_ptr<LocalhostDevelopmentWireTransport> LocalhostDevelopmentWireTransport::CreateHost(
    std::string localPlayerId, std::int32_t port, std::shared_ptr<Foundation::Scheduling::IMonotonicClock> clock,
    std::optional<Transport::TransportLimits> limits, std::int32_t maxGuestCount, bool seatAtHello) {
    CheckedPort(port, true);
    if (maxGuestCount < 1) {
        throw Foundation::ArgumentOutOfRangeError("maxGuestCount", static_cast<std::int64_t>(maxGuestCount),
                                                  "A host accepts at least one guest.");
    }
    // std::make_shared cannot reach the private constructor, hence the plain new.
    return std::shared_ptr<LocalhostDevelopmentWireTransport>(
        new LocalhostDevelopmentWireTransport("network.development.localhost.host", std::move(localPlayerId), true, "",
                                              port, std::move(clock), std::move(limits), maxGuestCount,
                                              seatAtHello));
}

std::shared_ptr<LocalhostDevelopmentWireTransport> LocalhostDevelopmentWireTransport::CreateGuest(
    std::string localPlayerId, std::string authorityPlayerId, std::int32_t port,
    std::shared_ptr<Foundation::Scheduling::IMonotonicClock> clock, std::optional<Transport::TransportLimits> limits) {
    CheckedPort(port, false);
    if (Foundation::Text::IsNullOrWhiteSpace(authorityPlayerId)) {
        throw Foundation::ArgumentError("A guest requires an authority player id.", "authorityPlayerId");
    }
    // Built before the constructor call, because that call moves localPlayerId away and the
    // evaluation order of its arguments is not fixed.
    std::string moduleId = "network.development.localhost." + localPlayerId;
    return std::shared_ptr<LocalhostDevelopmentWireTransport>(new LocalhostDevelopmentWireTransport(
        std::move(moduleId), std::move(localPlayerId), false, std::move(authorityPlayerId), port, std::move(clock),
        std::move(limits), 1, false));
}

LocalhostDevelopmentWireTransport::LocalhostDevelopmentWireTransport(
    std::string moduleId, std::string localPlayerId, bool isHost, std::string authorityPlayerId, std::int32_t port,
    std::shared_ptr<Foundation::Scheduling::IMonotonicClock> clock, std::optional<Transport::TransportLimits> limits,
    std::int32_t maxGuestCount, bool seatAtHello)
    : QueuedWireTransportBase(std::move(moduleId), std::move(localPlayerId), std::move(clock), std::move(limits)),
      _isHost(isHost),
      _port(port),
      _authorityPlayerId(std::move(authorityPlayerId)),
      _maxGuestCount(maxGuestCount),
      _seatAtHello(seatAtHello),
      _boundPort(port) {}

// The threads use this class's members, so they must end before those members are destroyed.
LocalhostDevelopmentWireTransport::~LocalhostDevelopmentWireTransport() { CloseAll(); }

// On a guest this is true as soon as the TCP connect succeeds, before CanReach would agree; on a
// host, peers without a seat count too.
bool LocalhostDevelopmentWireTransport::IsConnected() const {
    std::lock_guard lock(_gate);
    return !_peers.empty();
}

std::vector<std::string> LocalhostDevelopmentWireTransport::ConnectedPlayerIds() const {
    std::lock_guard lock(_gate);
    std::vector<std::string> ids;
    for (const auto& [id, peer] : _peers) {
        ids.push_back(id);
    }
    return ids;
}

// Each counter is loaded on its own, so the three values may not belong to one moment while
// threads are running.
DevelopmentLocalhostStatistics LocalhostDevelopmentWireTransport::Statistics() const {
    return {_sendAttempts.load(), _deliveredPackets.load(), _failedSends.load()};
}

// When listening fails, _running is still false as the error leaves, so a later start can try
// again and CloseAll has nothing to undo.
void LocalhostDevelopmentWireTransport::OnTransportStart() {
    std::lock_guard run(_runGate);
    if (_running) {
        return;
    }
    _stopEvent = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    // Cleared before either thread starts; after a stop and a restart the loops would otherwise
    // see the old flag and end at once.
    _stopping.store(false, std::memory_order_release);
    if (_isHost) {
        const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const int one = 1;
        ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        auto address = LoopbackAddress(_port);
        if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(listener, 4) != 0) {
            // Saved first, since close may overwrite errno before the message is built.
            const int error = errno;
            if (listener >= 0) {
                ::close(listener);
            }
            ::close(_stopEvent);
            _stopEvent = -1;
            // A taken port says so plainly: another host (or any program) listens there already.
            throw Foundation::IoError("Cannot listen on 127.0.0.1:" + std::to_string(_port) + ": " +
                                      (error == EADDRINUSE ? std::string("address in use") : std::strerror(error)));
        }
        // Reads back the port really bound: with _port 0 the system picked one, and BoundPort has
        // to report that one.
        socklen_t length = sizeof address;
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
        _boundPort.store(ntohs(address.sin_port), std::memory_order_release);
        // Set before the accept thread exists, because that thread clears it on exit; the other
        // order could leave it true with nothing listening.
        _listening.store(true, std::memory_order_release);
        // From here the accept thread owns the listener and closes it when its loop ends.
        _connectionThread = std::thread([this, listener] { AcceptLoop(listener); });
    } else {
        _connectionThread = std::thread([this] { ConnectLoop(); });
    }
    _running = true;
}

// Stop, shutdown, dispose and the destructor all come here; _running turns repeated calls into
// no-ops until the next start.
void LocalhostDevelopmentWireTransport::CloseAll() {
    std::lock_guard run(_runGate);
    if (!_running) {
        return;
    }
    _running = false;
    _stopping.store(true, std::memory_order_release);
    const std::uint64_t one = 1;
    // The flag is set before this write, so a thread woken by the event also finds Stopping()
    // true. AcceptLoop and WaitForStop poll the event without reading it, so one write keeps it
    // readable for both.
    [[maybe_unused]] const auto written = ::write(_stopEvent, &one, sizeof one);
    if (_connectionThread.joinable()) {
        // Joined before the connections are collected: the accept thread is the one that adds to
        // _connections, so the list cannot grow afterwards.
        _connectionThread.join();
    }
    std::vector<std::shared_ptr<LocalhostConnection>> connections;
    {
        // The list is taken under the lock but joined without it. Each connection thread calls
        // Unregister as it ends, which needs _gate, so joining while holding it would deadlock.
        std::lock_guard lock(_gate);
        connections.swap(_connections);
        _peers.clear();
        _admitted.clear();
        _arrivals.clear();
        _released.clear();
    }
    for (auto& connection : connections) {
        if (connection->Thread.joinable()) {
            connection->Thread.join();  // it has seen the stop event
        }
    }
    connections.clear();
    ::close(_stopEvent);
    _stopEvent = -1;
    _listening.store(false, std::memory_order_release);
    _boundPort.store(_port, std::memory_order_release);
}

// Pauses for up to the given time and returns true once a stop has begun; 0.05 becomes a 50 ms
// poll. A poll interrupted by a signal returns -1, so the answer then comes from the flag and the
// pause is merely shorter.
bool LocalhostDevelopmentWireTransport::WaitForStop(double seconds) const {
    pollfd fd{_stopEvent, POLLIN, 0};
    return ::poll(&fd, 1, static_cast<int>(seconds * 1000)) > 0 || Stopping();
}

// Runs on the accept thread, which is also the one that assigns connection->Thread after listing
// the connection. A connection is therefore never reaped before its thread is stored, and no
// connection thread tries to join itself.
void LocalhostDevelopmentWireTransport::ReapFinished() {
    std::vector<std::shared_ptr<LocalhostConnection>> finished;
    {
        std::lock_guard lock(_gate);
        for (auto it = _connections.begin(); it != _connections.end();) {
            if ((*it)->Finished.load(std::memory_order_acquire)) {
                finished.push_back(std::move(*it));
                it = _connections.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (auto& connection : finished) {
        connection->Thread.join();  // outside the lock; the thread has ended or is about to
    }
}

void LocalhostDevelopmentWireTransport::AcceptLoop(int listener) {
    const auto options = [this] {
        detail::LocalhostConnectionOptions o;
        o.ExpectHandshake = true;
        o.ExpectSeat = _seatAtHello;
        o.MaxIdFrameBytes = MaxIdFrameBytes;
        o.MaxFrameBytes = Limits().HardMaxWireUtf8Bytes();
        o.MaxQueuedFrames = MaxQueuedFramesPerPeer;
        o.HandshakeTimeout = std::chrono::milliseconds(static_cast<int>(HandshakeTimeoutSeconds * 1000));
        o.SendTimeout = std::chrono::milliseconds(static_cast<int>(SendTimeoutSeconds * 1000));
        return o;
    }();
    while (!Stopping()) {
        pollfd fds[2] = {{listener, POLLIN, 0}, {_stopEvent, POLLIN, 0}};
        // The 200 ms limit lets finished threads be reaped even when nobody connects. After EINTR
        // both revents still hold their initial 0, so the pass falls through to the next poll.
        if (::poll(fds, 2, 200) < 0 && errno != EINTR) {
            break;
        }
        ReapFinished();
        if (fds[1].revents != 0) {
            break;
        }
        if ((fds[0].revents & POLLIN) == 0) {
            continue;
        }
        const int client = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) {
            continue;
        }
        SetNoDelay(client);
        auto connection = std::make_shared<LocalhostConnection>(client, "", options);
        {
            std::lock_guard lock(_gate);
            // Seated is false during the handshake, while a player waits for admission and again
            // after Release, so all of these count. With 32 of them listed, the next connection is
            // turned away.
            const auto unseated = std::ranges::count_if(_connections, [](const auto& c) { return !c->Seated; });
            if (static_cast<std::size_t>(unseated) >= MaxUnseatedConnections) {
                continue;  // the connection closes here
            }
            _connections.push_back(connection);
        }
        // The handshake runs on the connection's own thread, so a silent client never blocks this loop. The
        // thread holds the connection; the transport joins it before letting its own reference go.
        connection->Thread = std::thread([this, connection] {
            connection->Run(
                _stopEvent,
                [this, &connection](const std::string&) {
                    std::string reason;
                    return TryRegisterGuest(connection, reason);
                },
                [this, &connection](const std::string& text) { AcceptFrame(connection->PlayerId(), text); });
            // The peer entry goes first; only then does Finished let ReapFinished join the thread
            // and drop the connection.
            Unregister(*connection);
            connection->Finished.store(true, std::memory_order_release);
        });
    }
    _listening.store(false, std::memory_order_release);
    ::close(listener);
}

// The checks and the insertion share one lock, so when two connections announce the same id
// together, one is registered and the other is refused as a duplicate.
bool LocalhostDevelopmentWireTransport::TryRegisterGuest(const std::shared_ptr<LocalhostConnection>& connection,
                                                         std::string& reason) {
    if (!connection) {
        return false;
    }
    const std::string& id = connection->PlayerId();
    if (Foundation::Text::IsNullOrWhiteSpace(id) || id == LocalPlayerId()) {
        reason = "Invalid localhost guest identity.";
        return false;
    }
    std::lock_guard lock(_gate);
    if (const auto existing = _peers.find(id); existing != _peers.end()) {
        // A live connection keeps its id against a newcomer; only a released one gives way. When
        // the old thread later calls Unregister, the new entry stays.
        if (!existing->second->Released.load(std::memory_order_acquire)) {
            reason = "Duplicate localhost player id '" + id + "'.";
            return false;
        }
        existing->second->RequestClose();  // the player is back before its released connection closed
        _peers.erase(existing);
    }
    // Without seatAtHello the peer count is the limit: with _maxGuestCount 3 and three peers, a
    // fourth id is refused. With it, guests may register without a seat and TryAdmit does the
    // counting.
    if (!_seatAtHello) {
        if (static_cast<std::int32_t>(_peers.size()) >= _maxGuestCount) {
            reason = "The localhost room is full.";
            return false;
        }
        connection->Seated.store(true, std::memory_order_release);
    } else if (_admitted.contains(id)) {
        connection->Seated.store(true, std::memory_order_release);  // a held player back over a new connection
    } else {
        // A 65th waiting id pushes out the oldest. Only the report is lost; that guest's
        // connection stays registered.
        if (_arrivals.size() >= MaxPendingArrivals) {
            _arrivals.pop_front();
        }
        _arrivals.push_back(id);
    }
    _peers.emplace(id, connection);
    return true;
}

// Counts players, not connections: an admission outlives a lost connection, and admitting a held
// player again takes no second seat. With _maxGuestCount 3, a fourth id gets false until Release
// frees a place.
bool LocalhostDevelopmentWireTransport::TryAdmit(std::string_view playerId) {
    if (!_isHost || !_seatAtHello) {
        return true;
    }
    std::lock_guard lock(_gate);
    if (!_admitted.contains(playerId)) {
        if (_admitted.size() >= static_cast<std::size_t>(_maxGuestCount)) {
            return false;
        }
        _admitted.emplace(playerId);
    }
    // A player without a connection right now is seated by TryRegisterGuest when one arrives.
    if (const auto it = _peers.find(std::string(playerId));
        it != _peers.end() && !it->second->Released.load(std::memory_order_acquire)) {
        it->second->Seated.store(true, std::memory_order_release);
    }
    return true;
}

// The admission ends at once, while the connection stays open for 250 ms. Packets addressed to
// this player still pass in that time, because TryDeliver checks the seat for broadcasts only.
void LocalhostDevelopmentWireTransport::Release(std::string_view playerId) {
    if (!_isHost) {
        return;
    }
    std::lock_guard lock(_gate);
    if (const auto held = _admitted.find(playerId); held != _admitted.end()) {
        _admitted.erase(held);
    } else if (_seatAtHello) {
        // A player who was never admitted has nothing to give back, so the connection is left to
        // its own time-out.
        return;
    }
    // The exchange makes a second call for the same connection do nothing, so it is listed once
    // and its deadline is not extended.
    if (const auto it = _peers.find(std::string(playerId));
        it != _peers.end() && !it->second->Released.exchange(true, std::memory_order_acq_rel)) {
        it->second->Seated.store(false, std::memory_order_release);  // no more broadcasts
        _released.emplace_back(it->second, std::chrono::steady_clock::now() +
                                               std::chrono::milliseconds(static_cast<std::int64_t>(
                                                   ReleaseGraceSeconds * 1000)));
    }
}

bool LocalhostDevelopmentWireTransport::TryTakeArrival(std::string& playerId) {
    std::lock_guard lock(_gate);
    if (_arrivals.empty()) {
        return false;
    }
    playerId = std::move(_arrivals.front());
    _arrivals.pop_front();
    return true;
}

void LocalhostDevelopmentWireTransport::OnTransportEgressComplete() {
    std::lock_guard lock(_gate);
    if (_released.empty()) {
        return;
    }
    const auto now = std::chrono::steady_clock::now();
    std::erase_if(_released, [&](const auto& released) {
        if (released.second > now) {
            return false;
        }
        released.first->RequestCloseAfterFlush();  // no socket work here: its own thread writes and closes
        // The id may already belong to a newer connection that registered during the grace, so the
        // entry goes only if it is this very object.
        if (const auto it = _peers.find(released.first->PlayerId());
            it != _peers.end() && it->second == released.first) {
            _peers.erase(it);
        }
        return true;
    });
}

// A refused duplicate carries the same id as the registered connection; comparing addresses keeps
// its exit from removing the other's entry. A repeated call is harmless, which matters because
// TryDeliver and the connection's thread may both make one.
void LocalhostDevelopmentWireTransport::Unregister(const LocalhostConnection& connection) {
    std::lock_guard lock(_gate);
    const auto it = _peers.find(connection.PlayerId());
    if (it != _peers.end() && it->second.get() == &connection) {
        _peers.erase(it);
    }
}

// _deliveredPackets counts received texts that the base class accepted, not packets sent.
void LocalhostDevelopmentWireTransport::AcceptFrame(const std::string& playerId, const std::string& text) {
    if (TryAcceptInbound(playerId, text, CurrentTimestampMilliseconds())) {
        _deliveredPackets.fetch_add(1);
    }
}

void LocalhostDevelopmentWireTransport::ConnectLoop() {
    detail::LocalhostConnectionOptions options;
    options.MaxFrameBytes = Limits().HardMaxWireUtf8Bytes();
    options.MaxQueuedFrames = MaxQueuedFramesPerPeer;
    options.SendTimeout = std::chrono::milliseconds(static_cast<int>(SendTimeoutSeconds * 1000));
    double backoff = ReconnectDelaySeconds;
    // Successive pauses last 0.05, 0.1, 0.2, 0.4, 0.8 and then 1.0 seconds. Returns true when a
    // stop cut in.
    const auto pauseAndBackOff = [this, &backoff] {
        const double pause = backoff;
        backoff = std::min(backoff * 2, MaxReconnectDelaySeconds);
        return WaitForStop(pause);
    };
    while (!Stopping()) {
        const int client = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        auto address = LoopbackAddress(_port);
        if (client < 0 || ::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            // errno is read before close can change it. A refused connect retries at a fixed
            // interval and leaves the backoff as it was.
            const bool refused = client >= 0 && errno == ECONNREFUSED;
            if (client >= 0) {
                ::close(client);
            }
            if (refused ? WaitForStop(ConnectRetrySeconds) : pauseAndBackOff()) {
                break;
            }
            continue;
        }
        SetNoDelay(client);
        auto connection = std::make_shared<LocalhostConnection>(client, _authorityPlayerId, options);
        // Queued before the connection appears in _peers: from then on TryDeliver may queue frames
        // from another thread, and the host expects the handshake as the first bytes.
        connection->TryQueueRaw(detail::EncodeHandshake(LocalPlayerId()));
        {
            std::lock_guard lock(_gate);
            _peers[_authorityPlayerId] = connection;
        }
        bool carriedFrames = false;
        connection->Run(
            _stopEvent, [](const std::string&) { return true; },
            [this, &carriedFrames](const std::string& text) {
                carriedFrames = true;
                AcceptFrame(_authorityPlayerId, text);
            });
        Unregister(*connection);
        // Reset before the pause below, so a guest that lost a working connection tries again
        // after 0.05 seconds.
        if (carriedFrames) {
            backoff = ReconnectDelaySeconds;
        }
        if (pauseAndBackOff()) {
            break;
        }
    }
}

// A host's peers have already completed their handshake, so an open connection is enough there; a
// guest has had no answer to its own and needs the extra proof.
bool LocalhostDevelopmentWireTransport::CanReach(std::string_view playerId) const {
    const auto provedUp = std::chrono::milliseconds(static_cast<std::int64_t>(ProvedUpSeconds * 1000));
    std::lock_guard lock(_gate);
    return std::any_of(_peers.begin(), _peers.end(), [&](const auto& peer) {
        return peer.first == playerId && !peer.second->IsClosing() &&
               (_isHost || peer.second->HasProvedUp(provedUp));
    });
}

// True means that at least one peer's queue took the frame, not that it arrived. With two targets
// and one full queue, the result is true and the stalled peer is dropped. _failedSends therefore
// counts packets, not peers.
bool LocalhostDevelopmentWireTransport::TryDeliver(const Transport::OutboundWirePacket& packet,
                                                   std::string& failureDetail) {
    _sendAttempts.fetch_add(1);
    _deliveryTargets.clear();
    {
        // Targets are copied under the lock and written to after it is released: dropping a peer
        // calls Unregister, which locks _gate again, and std::mutex is not recursive.
        std::lock_guard lock(_gate);
        for (const auto& [id, peer] : _peers) {
            const bool broadcast = packet.Target().Mode() == Transport::TransportDeliveryMode::Broadcast;
            // A host's broadcast reaches the players it seats, never a connection the session does not hold.
            const bool wanted = _isHost ? packet.Target().Includes(id) &&
                                              (!broadcast || peer->Seated.load(std::memory_order_acquire))
                                        : (broadcast || packet.Target().Includes(_authorityPlayerId));
            if (wanted && !peer->IsClosing()) {
                _deliveryTargets.push_back(peer);
            }
        }
    }
    if (_deliveryTargets.empty()) {
        _failedSends.fetch_add(1);
        failureDetail = "No matching localhost peer is connected.";
        return false;
    }
    bool anyWritten = false;
    for (const auto& peer : _deliveryTargets) {
        if (peer->TryQueueFrame(packet.WireText())) {
            anyWritten = true;
            continue;
        }
        // A peer that stopped reading: drop it rather than stall everyone else.
        peer->RequestClose();
        Unregister(*peer);
    }
    // Lets go of the references, so a closed connection is not kept alive until the next send; the
    // vector keeps its capacity.
    _deliveryTargets.clear();
    if (!anyWritten) {
        _failedSends.fetch_add(1);
        failureDetail = "All matching localhost peers disconnected during send.";
        return false;
    }
    failureDetail.clear();
    return true;
}

}  // namespace Quorvane::Pellowick::Networking::Development
