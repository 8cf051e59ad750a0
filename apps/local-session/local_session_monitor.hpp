#pragma once

// The module that drives and reports one process of a local session, ticked in
// the Diagnostics phase after the router: the guest begins its handshake once
// its transport is connected (again once the session is lost) and adds 1 to the
// shared counter every second once gameplay has started; the host starts
// gameplay once it is Ready and its expected guests are (or after a grace
// period); a flooding guest (--pwk-flood=N) also sends N counter commands at once
// as fast as its client takes them. Progress goes to stdout as "[Session] ..." lines; a removed peer's
// line says how long the host had not heard from it. Over a room (no
// localhost transport) the room handle begins the guest's handshake and the
// host waits for its expected guests with no grace period.

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "core/foundation/lifecycle/runtime_module_base.hpp"
#include "local_session_arguments.hpp"
#include "core/runtime/compositions/runtime_composition.hpp"
#include "core/runtime/development/development_counter_feature.hpp"
#include "core/runtime/localhost/localhost_development_wire_transport.hpp"

namespace Quorvane::Pellowick::Apps::LocalSession {

inline constexpr const char* HostPlayerId = "host";
inline constexpr const char* GameplaySceneId = "StorePrototype";

class LocalSessionMonitor final : public Foundation::Lifecycle::RuntimeModuleBase {
public:
    // `transport` is null over a room.
    LocalSessionMonitor(LocalSessionArguments arguments,
                        std::shared_ptr<Networking::Development::LocalhostDevelopmentWireTransport> transport,
                        const Runtime::Development::DevelopmentCounterReplica& replica);

    // Set before the kernel starts.
    void Bind(const Runtime::RuntimeComposition& composition) { _composition = &composition; }

    bool ReachedReady() const noexcept { return _reachedReady; }
    bool GameplayStarted() const noexcept { return _gameplayStarted; }
    // One line: "[Session] final <id> ready=yes|no revision=R counter=V hash=H".
    std::string FinalLine() const;

protected:
    void OnTick(Foundation::Lifecycle::RuntimePhase phase,
                const Foundation::Lifecycle::RuntimeTickContext& context) override;

private:
    void TickHost(double now);
    void TickGuest(double now);
    void ReportState(double now);
    void ReportCommits();

    LocalSessionArguments _arguments;
    std::shared_ptr<Networking::Development::LocalhostDevelopmentWireTransport> _transport;
    const Runtime::Development::DevelopmentCounterReplica& _replica;
    const Runtime::RuntimeComposition* _composition = nullptr;

    std::string _lastState;
    bool _reachedReady = false;
    bool _gameplayStarted = false;
    bool _portReported = false;
    bool _joined = false;
    double _joinedAt = -1.0;
    double _readyAt = -1.0;
    double _retryStartAt = 0.0;
    double _firstTick = -1.0;
    double _nextSubmitAt = 0.0;
    std::int32_t _floodLeft = 0;  // counter commands of the flood not yet handed to the client
    std::int64_t _lastRevision = -1;
    std::set<std::string> _peers;
    std::set<std::string> _readyPeers;
    std::map<std::string, double> _lastSeenAt;  // host: each peer's last-seen time, in runtime seconds
};

}  // namespace Quorvane::Pellowick::Apps::LocalSession
