#pragma once

// How this device's player takes part in a store, as analytics events: participation (entered, ready, engaged,
// each once a session, and the first success of each counted action), presence intervals ("participation_interval":
// time on screen, active time counting at most 60 s past the last input, advert time; the background not counted)
// and progress snapshots every 120 s while ready, with a summary when presence ends. Free of the scene: what it
// reads of the store comes through PlayerAnalyticsReads, time through the clock. Without a front nothing is built,
// the participation stages are still recorded. Main thread only.

#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>

#include "core/client/entry/client_entry_records.hpp"
#include "features/player/input/player_input_frame.hpp"
#include "session/store_day/wiring/analytics/analytics_front.hpp"

namespace Quorvane::Pellowick::Session::StoreDay {

// What the player events read of the store; an empty function reads as not ready, 0 or "".
struct PlayerAnalyticsReads {
    std::function<bool()> ClientReady;
    std::function<std::int64_t()> AppliedRevision;
    std::function<std::string()> StorePhase;    // the store-day phase's name
    std::function<std::string()> TutorialStep;  // the tutorial step's name
    std::function<std::int32_t()> OnlinePlayers;
    std::function<std::int32_t()> BusinessDay;
    std::function<std::int32_t()> Level;
};

class PlayerAnalytics {
public:
    using Clock = std::function<double()>;  // monotonic seconds
    using Front = std::function<Analytics::IAnalytics*()>;

    static constexpr double ActiveWindowSeconds = 60.0;
    static constexpr double IntervalSeconds = 60.0;
    static constexpr double SnapshotSeconds = 120.0;

    // `clock` empty: a steady clock started here. `utcOrigin`: Unix milliseconds at construction.
    PlayerAnalytics(Front front, PlayerAnalyticsReads reads, Clock clock = {}, std::int64_t utcOrigin = 0);

    // The scene is bound: participation active; on entry the role and join stages are fixed.
    void Begin(bool host);
    // The scene is unbound (after End with "unknown").
    void Deactivate() noexcept { _active = false; }
    void ObserveCommand(const Pellowick::Client::Entry::ClientCommandResultNotification& result);
    // Every frame: presence first, then the participation stages and the counted actions the client has applied.
    void Tick();
    void ConfigurePresence(std::string_view room, bool paused, std::string_view joinAttempt);
    void SetAdFlow(bool active);
    void MarkActive();
    // The local avatar's sampled input; nothing while interaction input is blocked.
    void ObserveInput(const Features::Player::Client::PlayerInputFrame& frame, bool interactionBlocked);
    // Once only: the last interval, the summary when the player had entered; presence stops.
    void End(std::string_view reason);

    const std::string& ParticipationSession() const noexcept { return _session; }
    const std::string& Role() const noexcept { return _role; }
    bool Entered() const noexcept { return _entered; }
    bool Ready() const noexcept { return _ready; }
    bool Engaged() const noexcept { return _engaged; }
    bool PresenceEnded() const noexcept { return _ended; }

    // The participation clock's seconds to three decimals, halves to the even digit.
    static double RoundMilliseconds(double seconds);

private:
    bool ClientReady() const { return _reads.ClientReady && _reads.ClientReady(); }
    bool IsReadyNow() const { return _active && _entered && ClientReady(); }
    double Now() const { return _clock(); }
    void Track(std::string_view name, const Analytics::AnalyticsFields& fields);
    void TrackParticipation(std::string_view name, std::string_view stage, std::string_view action);
    void TrackSnapshot(std::string_view name, std::string_view reason);
    void Advance();
    void Flush(std::string_view reason);
    void TickPresence();

    Front _front;
    PlayerAnalyticsReads _reads;
    Clock _clock;
    std::string _session;
    bool _active = false;
    bool _entered = false;
    bool _ready = false;
    bool _engaged = false;
    std::string _role;
    std::string _joinStoreStage;
    std::string _joinTutorialProgress;
    double _enteredAt = 0.0;
    std::map<std::string, std::int64_t> _pending;
    std::set<std::string> _actions;
    std::string _lastAction;
    std::string _lastError;

    std::int64_t _utcOrigin = 0;
    double _presenceAt = 0.0;
    double _presenceStart = 0.0;
    double _presenceSeconds = 0.0;
    double _activeSeconds = 0.0;
    double _adFlowSeconds = 0.0;
    double _lastActiveAt = -std::numeric_limits<double>::infinity();
    double _snapshotAt = 0.0;
    std::int32_t _sequence = 0;
    bool _paused = false;
    bool _adFlow = false;
    bool _running = false;
    bool _ended = false;
    std::string _room;
    std::string _joinAttempt;
};

}  // namespace Quorvane::Pellowick::Session::StoreDay
