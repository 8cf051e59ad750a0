/*
 * Watches one session process from inside its tick, prints what changes and gives the host or
 * guest its next push. Each tick reports the session state first, then runs the host or the guest
 * half, then reports the applied revision. The host half relies on flags set by that first step,
 * and remembered values such as the last state, revision and known peers keep lines from repeating
 * every tick. Ticks do nothing until Bind has supplied the composition.
 */
#include "local_session_monitor.hpp"

#include <cstdio>
#include <vector>

#include "core/runtime/multiplayer/router/network_session_state.hpp"

namespace Quorvane::Pellowick::Apps::LocalSession {
namespace {

using Foundation::Lifecycle::RuntimePhase;
using Foundation::Lifecycle::RuntimePhaseMask;
using Networking::Multiplayer::NetworkSessionState;

// A host waits this long after its own Ready for the expected guests before it starts gameplay anyway.
constexpr double GameplayStartGraceSeconds = 3.0;
constexpr double SubmitIntervalSeconds = 1.0;

// Flushed at once so that a reader on a pipe sees each line as it happens.
void Say(const std::string& line) {
    std::printf("[Session] %s\n", line.c_str());
    std::fflush(stdout);
}

}  // namespace

LocalSessionMonitor::LocalSessionMonitor(
    LocalSessionArguments arguments,
    std::shared_ptr<Networking::Development::LocalhostDevelopmentWireTransport> transport,
    const Runtime::Development::DevelopmentCounterReplica& replica)
    : RuntimeModuleBase("development.local-session-monitor", RuntimePhaseMask::Diagnostics,
                        {"runtime.multiplayer-router"}),
      _arguments(std::move(arguments)),
      _transport(std::move(transport)),
      _replica(replica) {
    // Read from the member, since the parameter has been moved from.
    _floodLeft = _arguments.FloodCommands;
}

// Also works before Bind, giving revision 0. The counter and the hash come from the same replica
// value.
std::string LocalSessionMonitor::FinalLine() const {
    const std::int64_t revision = _composition ? _composition->Client()->Replication().AppliedRevision() : 0;
    return "[Session] final " + _arguments.PlayerId + " ready=" + (_reachedReady ? "yes" : "no") +
           " revision=" + std::to_string(revision) + " counter=" + std::to_string(_replica.Value) +
           " hash=" + Runtime::Development::DevelopmentCounterStateHash(_replica.Value);
}

void LocalSessionMonitor::OnTick(RuntimePhase, const Foundation::Lifecycle::RuntimeTickContext& context) {
    if (_composition == nullptr) {
        return;
    }
    const double now = context.ElapsedSeconds();
    if (_firstTick < 0.0) {
        _firstTick = now;
    }
    ReportState(now);
    if (_composition->IsHost()) {
        TickHost(now);
    } else {
        TickGuest(now);
    }
    ReportCommits();
}

void LocalSessionMonitor::ReportState(double now) {
    auto& router = *_composition->Router();
    const auto state = router.SessionState();
    const auto name = Networking::Multiplayer::ToString(state);
    if (name != _lastState) {
        _lastState = name;
        Say(_arguments.PlayerId + " session " + name);
        // Only the first Ready sets the time the host's grace period runs from; a return to Ready
        // after a lost session prints the state line alone.
        if (state == NetworkSessionState::Ready && !_reachedReady) {
            _reachedReady = true;
            _readyAt = now;
            Say(_arguments.PlayerId + " Ready");
        }
    }
    if (!_gameplayStarted && router.ClientGameplayStarted()) {
        _gameplayStarted = true;
        Say(_arguments.PlayerId + " gameplay started in " + router.GameplaySceneId());
    }
}

void LocalSessionMonitor::ReportCommits() {
    const std::int64_t revision = _composition->Client()->Replication().AppliedRevision();
    // The stored revision starts at -1, so revision 0 is reported too. Several revisions applied
    // between two ticks give one line with the newest.
    if (revision != _lastRevision) {
        _lastRevision = revision;
        Say(_arguments.PlayerId + " applied revision " + std::to_string(revision) + ": counter " +
            std::to_string(_replica.Value) + " hash " +
            Runtime::Development::DevelopmentCounterStateHash(_replica.Value));
    }
}

void LocalSessionMonitor::TickHost(double now) {
    if (_transport && !_portReported && _transport->IsListening()) {
        _portReported = true;
        Say("host listening on port " + std::to_string(_transport->BoundPort()));
    }
    auto& peers = _composition->Server()->Peers();
    std::set<std::string> current;
    for (const auto* peer : peers.Snapshot()) {
        // The host is left out so that it does not count as one of the expected guests.
        if (peer->PlayerId == HostPlayerId) {
            continue;
        }
        current.insert(peer->PlayerId);
        _lastSeenAt[peer->PlayerId] = peer->LastSeenAtSeconds;
        if (_peers.insert(peer->PlayerId).second) {
            Say("host: peer " + peer->PlayerId + " joined");
        }
        if (peers.IsReady(peer->PlayerId, peer->ClientInstanceId) && _readyPeers.insert(peer->PlayerId).second) {
            Say("host: peer " + peer->PlayerId + " Ready");
        }
    }
    for (auto it = _peers.begin(); it != _peers.end();) {
        if (current.contains(*it)) {
            ++it;
            continue;
        }
        // The lease counts from the peer's last message, so the line says how long the host had not heard it.
        char silence[32];
        // Absent peers are not refreshed above, so the stored time is the last one seen: heard at
        // 12.5 and missed at 17.75 prints 5.250.
        std::snprintf(silence, sizeof silence, "%.3f", now - _lastSeenAt[*it]);
        Say("host: peer " + *it + " removed after " + silence + " s of silence");
        // Forgetting the peer in all three containers lets it print joined and Ready again if it
        // returns.
        _lastSeenAt.erase(*it);
        _readyPeers.erase(*it);
        it = _peers.erase(it);
    }

    auto& router = *_composition->Router();
    if (_gameplayStarted || !router.StartId().empty() || !_reachedReady ||
        !peers.IsReady(HostPlayerId, _composition->Client()->ClientInstanceId())) {
        return;
    }
    const bool allGuests = static_cast<std::int32_t>(_readyPeers.size()) >= _arguments.GuestCount;
    // With GuestCount 2, one guest ready and the host Ready at 10.0, the start waits until 13.0; a
    // second ready guest brings it forward. Without a transport the wait has no time limit. After
    // a refusal the retry time holds back even a full set of guests.
    if ((!allGuests && (!_transport || now - _readyAt < GameplayStartGraceSeconds)) || now < _retryStartAt) {
        return;
    }
    std::string reason;
    if (!router.TryStartGameplay(GameplaySceneId, reason)) {
        Say("host: gameplay start refused: " + reason);
        _readyAt = now;  // try again after another grace period
        _retryStartAt = now + GameplayStartGraceSeconds;
    }
}

void LocalSessionMonitor::TickGuest(double now) {
    auto& router = *_composition->Router();
    const auto state = router.SessionState();
    // Over a room the room handle begins the handshake.
    const bool connected = _transport && _transport->IsConnected();
    const bool needsHandshake =
        !_joined || state == NetworkSessionState::Reconnecting || state == NetworkSessionState::Disconnected;
    // The first handshake starts as soon as the transport is connected; later ones are over a
    // second apart, so a state that has not changed yet does not start one every tick.
    if (connected && needsHandshake && (_joinedAt < 0.0 || now - _joinedAt > 1.0)) {
        Say(_arguments.PlayerId + (_joined ? " connected again, new handshake" : " connected, handshake begun"));
        router.BeginGuestHandshake(HostPlayerId, "", 0);
        _joined = true;
        _joinedAt = now;
    }
    if (state != NetworkSessionState::Ready || !router.ClientGameplayStarted()) {
        return;
    }
    if (_floodLeft > 0) {
        // The client holds a bounded number of commands; the rest follow as it sends them on.
        while (_floodLeft > 0 &&
               _composition->Client()->TrySubmitIntent(Runtime::Development::MakeDevelopmentCounterIntent(1))) {
            --_floodLeft;
        }
        // A refused command stays counted and is tried again next tick; the once-a-second commands
        // wait until the flood is through.
        if (_floodLeft > 0) {
            return;
        }
        Say(_arguments.PlayerId + " flood of " + std::to_string(_arguments.FloodCommands) + " commands handed on");
    }
    if (now < _nextSubmitAt) {
        return;
    }
    // Counted from the first tick, not from the start of gameplay; 0 sets no limit.
    if (_arguments.SubmitForSeconds > 0.0 && now - _firstTick > _arguments.SubmitForSeconds) {
        return;
    }
    // Set before the attempt, so a refusal is not followed by another try until a second later,
    // and late ticks do not build up a backlog.
    _nextSubmitAt = now + SubmitIntervalSeconds;
    if (!_composition->Client()->TrySubmitIntent(Runtime::Development::MakeDevelopmentCounterIntent(1))) {
        Say(_arguments.PlayerId + ": counter command refused by the client");
    }
}

}  // namespace Quorvane::Pellowick::Apps::LocalSession
