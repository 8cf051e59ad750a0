/*
 * Runs the host's traffic clock and decides when the cars need new instructions. A step moves the
 * clock, gives the sweep both ends of the interval, captures the cars and compares them with what
 * the last instructions predict. If a car has departed, a plan with the whole new list is queued;
 * the list and the revision change only when that plan commits. Snapshots and clock samples read
 * the same fields, so they pair committed instructions with the running clock.
 */
#include "features/events/server/traffic_authority.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <utility>

#include "core/foundation/errors.hpp"
#include "core/protocol/mapping/record_json.hpp"
#include "core/server/commands/authority_command_plan.hpp"
#include "core/server/commands/authority_commit_limit.hpp"
#include "core/server/snapshots/authority_snapshot_composer.hpp"

namespace Quorvane::Pellowick::Features::Traffic::Server {

using Shared::TrafficClock;
using Shared::TrafficMotion;
using Shared::TrafficTimeSample;
using Shared::TrafficWire;
namespace Protocol = ::Quorvane::Pellowick::Networking::Protocol;
namespace Mapping = Protocol::Mapping;
namespace Commands = ::Quorvane::Pellowick::Server::Commands;

class TrafficAuthority::SnapshotProvider final
    : public ::Quorvane::Pellowick::Server::Snapshots::IAuthoritySnapshotSectionProvider {
public:
    explicit SnapshotProvider(const TrafficAuthority& authority) : _authority(authority) {}
    std::uint16_t SectionTypeId() const override { return TrafficWire::Snapshot; }
    std::uint16_t SchemaVersion() const override { return TrafficWire::Schema; }
    std::string CapturePayload() override { return _authority.CapturePayload(); }

private:
    const TrafficAuthority& _authority;
};

class TrafficAuthority::PoseHandler final : public ::Quorvane::Pellowick::Server::Entry::IAuthorityEphemeralStateHandler {
public:
    explicit PoseHandler(const TrafficAuthority& authority) : _authority(authority) {}
    std::uint16_t StateTypeId() const override { return TrafficWire::Pose; }
    std::uint16_t SchemaVersion() const override { return TrafficWire::Schema; }
    bool TryCanonicalize(std::string_view sender, double, const Protocol::EphemeralMessage& incoming,
                         Protocol::EphemeralMessage& canonical) override {
        return _authority.TryCanonicalize(sender, incoming, canonical);
    }

private:
    const TrafficAuthority& _authority;
};

TrafficAuthority::TrafficAuthority(::Quorvane::Pellowick::Server::Entry::AuthorityServerEntry* server, HostId host,
                                   Ready ready, Sweep sweep)
    : _server(server), _host(std::move(host)), _ready(std::move(ready)), _sweep(std::move(sweep)) {
    if (!_server) {
        throw Foundation::ArgumentNullError("server");
    }
    if (!_host) {
        throw Foundation::ArgumentNullError("host");
    }
    if (!_ready) {
        throw Foundation::ArgumentNullError("ready");
    }
    if (!_sweep) {
        throw Foundation::ArgumentNullError("sweep");
    }
    // Registration follows the argument checks, so a refused argument leaves the server with
    // nothing that refers to a half-built authority.
    _server->Snapshots().Register(std::make_shared<SnapshotProvider>(*this));
    _server->Ephemeral().Register(std::make_shared<PoseHandler>(*this));
}

// A list still waiting in the queue does not show here. The clock may be well past an
// instruction's StartedAt, and the reader works the car's place out from the two.
std::string TrafficAuthority::CapturePayload() const {
    return Mapping::RecordJson::Write(TrafficClock{_milliseconds, _revision, _instructions});
}

std::string TrafficAuthority::CaptureTimePayload() const {
    return Mapping::RecordJson::Write(TrafficTimeSample{_milliseconds, _revision});
}

bool TrafficAuthority::TryCanonicalize(std::string_view sender, const Protocol::EphemeralMessage& incoming,
                                       Protocol::EphemeralMessage& canonical) const {
    // An empty sender is refused on its own, as it would otherwise match an empty host ID. On
    // refusal canonical stays untouched; on success only the sequence is taken from the incoming
    // message.
    if (!_server->SessionActive() || incoming.Payload != "{}" || sender.empty() || sender != _host()) {
        return false;
    }
    canonical = Protocol::EphemeralMessage{std::string(sender), incoming.Sequence, TrafficWire::Pose,
                                           TrafficWire::Schema, CaptureTimePayload()};
    return true;
}

// Tells whether the last instruction still predicts this car at the current clock. The travel gap
// is turned into metres at cruise speed: at 8 m/s, 18 ms is 0.144 m and passes, 19 ms is 0.152 m
// and does not. Standing and moving are compared separately, since a car creeping at 0.2 m/s would
// otherwise pass for a stopped one under the 0.35 limit.
bool TrafficAuthority::Keeps(const TrafficMotion& last, const TrafficMotion& car) const {
    const auto now = _milliseconds;
    const float speed = last.SpeedAt(now);
    return last.LaunchAt == car.LaunchAt && last.AirborneUntil == car.AirborneUntil &&
           last.SignalUntil == car.SignalUntil && ((car.Speed == 0.0F) == (speed == 0.0F)) &&
           std::fabs(car.TravelMilliseconds - last.TravelAt(now)) * 0.001 * last.CruiseSpeed <= 0.15 &&
           std::fabs(car.Speed - speed) <= 0.35F;
}

void TrafficAuthority::Tick(std::int64_t milliseconds) {
    auto& commands = _server->Commands();
    if (milliseconds <= 0 || !_server->SessionActive() || !_ready()) {
        return;
    }
    const auto previous = _milliseconds;
    if (_milliseconds > std::numeric_limits<std::int64_t>::max() - milliseconds) {
        throw Foundation::OverflowError("Traffic clock overflow.");
    }
    // The clock and the flow run on every step; only new instructions wait for the last ones to commit and for
    // room in the queue (other features' queued plans do not hold them back).
    _milliseconds += milliseconds;
    _sweep(previous, _milliseconds);
    // Keeps compares with committed instructions, so without _pending the same departure would be
    // queued again on later steps under the same revision. The room is checked after the sweep
    // because the sweep may queue plans too.
    if (_pending || !::Quorvane::Pellowick::Server::Commands::HasRoomForSystemPlan(commands)) {
        return;
    }
    // Both lists are the authority's own, refilled each step: a steady road allocates nothing.
    auto& cars = _cars;
    cars.clear();
    if (CaptureCars) {
        CaptureCars(cars);
    }
    if (cars.empty()) {
        return;
    }
    bool changed = cars.size() != _instructions.size();
    auto& next = _next;
    next.clear();
    for (std::size_t i = 0; i < cars.size(); ++i) {
        // A kept car carries its old instruction over, StartedAt included; only departed cars get
        // a new starting point.
        if (i < _instructions.size() && Keeps(_instructions[i], cars[i])) {
            next.push_back(_instructions[i]);
            continue;
        }
        auto instruction = cars[i].Copy();
        instruction.StartedAt = _milliseconds;
        // A standing or cruising car gets zero acceleration, so its prediction holds that speed.
        // With a cruise speed of 8, a car at 5 slowing by 9 is sent with -7.
        const bool steady = instruction.Speed <= 0.001F || instruction.Speed >= instruction.CruiseSpeed - 0.001F;
        instruction.Acceleration = steady ? 0.0F : std::clamp(instruction.Acceleration, -7.0F, 2.2F);
        next.push_back(instruction);
        changed = true;
    }
    if (!changed) {
        return;
    }
    if (_revision == std::numeric_limits<std::uint64_t>::max()) {
        throw Foundation::OverflowError("Traffic revision overflow.");
    }
    const auto revision = _revision + 1;
    auto text = Mapping::RecordJson::Write(TrafficClock{_milliseconds, revision, next});
    // The decoded value is dropped. An exception here comes before anything is queued, so _pending
    // and the committed state stay as they were.
    TrafficClock::Decode(text);
    auto plan = Commands::AuthorityCommandPlan::Accept(
        [this, revision, next] {
            _instructions = next;
            _revision = revision;
            _pending = false;
        },
        {Protocol::DomainEventRecord{TrafficWire::Event, TrafficWire::Schema, std::move(text)}});
    commands.EnqueueSystemPlan("traffic-instruction-" + std::to_string(revision), plan);
    // Set after queuing, so that a throw from the queue does not leave later steps waiting for a
    // commit.
    _pending = true;
}

}  // namespace Quorvane::Pellowick::Features::Traffic::Server
