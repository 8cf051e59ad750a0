#include "session/store_day/wiring/analytics/player_analytics.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <utility>

#include "core/crypto/random.hpp"
#include "core/json/reader.hpp"

namespace Quorvane::Pellowick::Session::StoreDay {
namespace {

using Analytics::AnalyticsFields;
using Pellowick::Client::Commands::ClientCommandCompletion;

constexpr std::int32_t EventVersion = 2;

std::string CompletionName(ClientCommandCompletion completion) {
    switch (completion) {
    case ClientCommandCompletion::Accepted:
        return "Accepted";
    case ClientCommandCompletion::Rejected:
        return "Rejected";
    case ClientCommandCompletion::DuplicateAccepted:
        return "DuplicateAccepted";
    default:
        return "Unknown";
    }
}

// The "Action" of a request payload, when it reads as an integer.
std::optional<std::int64_t> RequestAction(std::string_view payload) {
    auto read = Json::Read(payload);
    if (!read.Ok() || !read.Root->IsObject()) {
        return std::nullopt;
    }
    const auto* action = read.Root->Find("Action");
    return action != nullptr ? action->AsInteger<std::int64_t>() : std::nullopt;
}

// The counted action a command stands for; empty for a command that is not counted.
std::string ActionKey(const Networking::Protocol::CommandMessage& command) {
    switch (command.CommandTypeId) {
    case 210:
        return "pickup";
    case 212:
        return "restock";
    case 220:
        return "pricing";
    case 232:
        return "checkout";
    case 290:
        return "clean";
    case 660: {
        const auto action = RequestAction(command.Payload);
        return action == 3 ? "car_pack" : action == 4 ? "car_delivery" : "";
    }
    case 680:
        return RequestAction(command.Payload) == 1 ? "flyer" : "";
    default:
        return {};
    }
}

bool Moves(const Engine::Vec2& v) { return v.x * v.x + v.y * v.y > 0.0001f; }

template <class T>
T Read(const std::function<T()>& read) {
    return read ? read() : T{};
}

}  // namespace

double PlayerAnalytics::RoundMilliseconds(double seconds) { return std::nearbyint(seconds * 1000.0) / 1000.0; }

PlayerAnalytics::PlayerAnalytics(Front front, PlayerAnalyticsReads reads, Clock clock, std::int64_t utcOrigin)
    : _front(std::move(front)), _reads(std::move(reads)), _session(Crypto::NewGuidHex()), _utcOrigin(utcOrigin) {
    if (clock) {
        _clock = std::move(clock);
    } else {
        const auto start = std::chrono::steady_clock::now();
        _clock = [start] {
            return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        };
    }
    _presenceAt = _presenceStart = Now();
}

void PlayerAnalytics::Track(std::string_view name, const AnalyticsFields& fields) {
    if (auto* front = _front ? _front() : nullptr) {
        front->Track(name, fields);
    }
}

void PlayerAnalytics::TrackParticipation(std::string_view name, std::string_view stage, std::string_view action) {
    if (name == "player_participation" && !_joinAttempt.empty()) {
        Track("join_flow", {{"event_version", EventVersion},
                            {"join_attempt_id", _joinAttempt},
                            {"room_session_id", _room},
                            {"stage", "participation_" + std::string(stage)},
                            {"role", _role},
                            {"failure_kind", std::string("none")},
                            {"raw_code", std::int32_t{0}}});
    }
    Track(name, {{"participation_session_id", _session},
                 {"scope", std::string("player")},
                 {"stage", std::string(stage)},
                 {"action", std::string(action)},
                 {"role", _role},
                 {"join_store_stage", _joinStoreStage},
                 {"join_tutorial_progress", _joinTutorialProgress},
                 {"duration_seconds", RoundMilliseconds(Now() - _enteredAt)}});
}

void PlayerAnalytics::Begin(bool host) {
    _active = true;
    if ((_front ? _front() : nullptr) == nullptr || _entered) {
        return;
    }
    _entered = true;
    _role = host ? "host" : "guest";
    _joinStoreStage = Read(_reads.StorePhase);
    _joinTutorialProgress = Read(_reads.TutorialStep);
    _enteredAt = Now();
    TrackParticipation("player_participation", "entered", "");
}

void PlayerAnalytics::ObserveCommand(const Pellowick::Client::Entry::ClientCommandResultNotification& result) {
    if (!_active || !ClientReady() || (_front ? _front() : nullptr) == nullptr) {
        return;
    }
    if (result.Completion != ClientCommandCompletion::Accepted &&
        result.Completion != ClientCommandCompletion::DuplicateAccepted) {
        _lastError = CompletionName(result.Completion);
        return;
    }
    const std::string key = ActionKey(result.Command);
    if (key.empty()) {
        return;
    }
    const auto revision = result.Result.ResultingRevision;
    const auto [at, added] = _pending.try_emplace(key, revision);
    if (!added) {
        at->second = std::min(at->second, revision);
    }
}

void PlayerAnalytics::Tick() {
    TickPresence();
    if (!IsReadyNow()) {
        return;
    }
    if (!_ready) {
        _ready = true;
        TrackParticipation("player_participation", "ready", "");
    }
    const auto applied = Read(_reads.AppliedRevision);
    const auto pending = _pending;
    for (const auto& [key, revision] : pending) {
        if (revision > applied) {
            continue;
        }
        _pending.erase(key);
        _lastAction = key;
        MarkActive();
        if (!_actions.insert(key).second) {
            continue;
        }
        if (!_engaged) {
            _engaged = true;
            TrackParticipation("player_participation", "engaged", key);
        }
        TrackParticipation("player_action_first", "success", key);
    }
}

void PlayerAnalytics::Advance() {
    const double now = Now();
    if (_running) {
        if (_adFlow) {
            _adFlowSeconds += std::max(0.0, now - _presenceAt);
        } else if (!_paused) {
            _presenceSeconds += std::max(0.0, now - _presenceAt);
            _activeSeconds += std::max(0.0, std::min(now, _lastActiveAt + ActiveWindowSeconds) - _presenceAt);
        }
    }
    _presenceAt = now;
}

void PlayerAnalytics::MarkActive() {
    Advance();
    if (!_paused && !_adFlow) {
        _lastActiveAt = Now();
    }
}

void PlayerAnalytics::ObserveInput(const Features::Player::Client::PlayerInputFrame& frame, bool interactionBlocked) {
    if (interactionBlocked) {
        return;
    }
    if (Moves(frame.Move) || Moves(frame.Look) || frame.InteractHeld || frame.InteractPressed ||
        frame.SecondaryInteractPressed || frame.DropPressed || frame.JumpPressed) {
        MarkActive();
    }
}

void PlayerAnalytics::Flush(std::string_view reason) {
    Advance();
    if (_presenceSeconds + _adFlowSeconds > 0.0 && _front && _front()) {
        Track("participation_interval",
              {{"event_version", EventVersion},
               {"participation_session_id", _session},
               {"room_session_id", _room},
               {"role", _role.empty() ? std::string("unknown") : _role},
               {"join_attempt_id", _joinAttempt},
               {"player_count", Read(_reads.OnlinePlayers)},
               {"interval_start_ms", _utcOrigin + static_cast<std::int64_t>(_presenceStart * 1000.0)},
               {"interval_end_ms", _utcOrigin + static_cast<std::int64_t>(_presenceAt * 1000.0)},
               {"interval_sequence", ++_sequence},
               {"presence_seconds", _presenceSeconds},
               {"active_seconds", _activeSeconds},
               {"ad_flow_seconds", _adFlowSeconds},
               {"time_basis", std::string("monotonic_ad_flow_not_viewing")},
               {"reason", std::string(reason)}});
    }
    _presenceStart = _presenceAt;
    _presenceSeconds = _activeSeconds = _adFlowSeconds = 0.0;
}

void PlayerAnalytics::ConfigurePresence(std::string_view room, bool paused, std::string_view joinAttempt) {
    _room = std::string(room);
    _joinAttempt = std::string(joinAttempt);
    if (paused != _paused) {
        Flush(paused ? "background" : "foreground");
        _paused = paused;
    }
}

void PlayerAnalytics::SetAdFlow(bool active) {
    if (active != _adFlow) {
        Flush(active ? "ad_start" : "ad_end");
        _adFlow = active;
    }
}

void PlayerAnalytics::TickPresence() {
    if (_ended) {
        return;
    }
    Advance();
    const bool ready = IsReadyNow();
    if (ready != _running) {
        Flush(ready ? "ready" : "not_ready");
        _running = ready;
    }
    if (Now() >= _presenceStart + IntervalSeconds) {
        Flush("interval");
    }
    if (ready && Now() >= _snapshotAt) {
        TrackSnapshot("progress_snapshot", "");
        _snapshotAt = Now() + SnapshotSeconds;
    }
}

void PlayerAnalytics::TrackSnapshot(std::string_view name, std::string_view reason) {
    if (!_front || !_front()) {
        return;
    }
    AnalyticsFields fields{{"event_version", EventVersion},
                           {"participation_session_id", _session},
                           {"room_session_id", _room},
                           {"role", _role.empty() ? std::string("unknown") : _role},
                           {"join_attempt_id", _joinAttempt},
                           {"player_count", Read(_reads.OnlinePlayers)},
                           {"business_day", Read(_reads.BusinessDay)},
                           {"level", Read(_reads.Level)},
                           {"stage", Read(_reads.TutorialStep)},
                           {"last_action", _lastAction},
                           {"last_error", _lastError}};
    if (!reason.empty()) {
        fields.insert_or_assign("end_reason", std::string(reason));
    }
    Track(name, fields);
}

void PlayerAnalytics::End(std::string_view reason) {
    if (_ended) {
        return;
    }
    Flush(reason);
    if (_entered) {
        TrackSnapshot("participation_summary", reason);
    }
    _running = false;
    _ended = true;
}

}  // namespace Quorvane::Pellowick::Session::StoreDay
