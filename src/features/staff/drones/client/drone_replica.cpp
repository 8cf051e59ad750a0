/*
 * Mirrors one drone on a client and turns it into frames. Events and snapshots replace the whole
 * state once Parse has read and validated it, while clock samples refresh only battery, timer and
 * clock within the same revision. All of them set the target clock; AdvancePresentation lets the
 * presentation clock follow it and samples battery, timer and flight at that time. Undo and
 * rollback restore state and clocks together, because a clock without its state would place the
 * drone wrongly.
 */
#include "features/staff/drones/client/drone_replica.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "core/foundation/errors.hpp"
#include "core/json/reader.hpp"
#include "core/protocol/mapping/record_json.hpp"

namespace Quorvane::Pellowick::Features::Drones::Client {

using Shared::DroneState;
using Shared::DroneWire;
namespace RecordJson = ::Quorvane::Pellowick::Networking::Protocol::Mapping::RecordJson;

// The constructor is private, out of reach of make_shared. Shared ownership is required, since
// Register, Apply and Stage call shared_from_this.
std::shared_ptr<DroneReplica> DroneReplica::Create(bool second) {
    return std::shared_ptr<DroneReplica>(new DroneReplica(second));
}

void DroneReplica::Register(Pellowick::Client::Replication::ClientReplicaRegistry* registry) {
    if (!registry) {
        throw Foundation::ArgumentNullError("registry");
    }
    registry->RegisterEventApplier(shared_from_this());
    registry->RegisterSnapshotConsumer(shared_from_this());
}

std::uint16_t DroneReplica::EventTypeId() const { return _second ? DroneWire::SecondEvent : DroneWire::Event; }
std::uint16_t DroneReplica::SectionTypeId() const { return _second ? DroneWire::SecondSnapshot : DroneWire::Snapshot; }
std::uint16_t DroneReplica::PoseTypeId() const noexcept { return _second ? DroneWire::SecondPose : DroneWire::Pose; }

DroneState DroneReplica::Parse(std::string_view payload) {
    DroneState state;
    std::string error;
    if (!RecordJson::TryReadObject(payload, state, &error)) {
        throw Foundation::ArgumentError("Invalid drone state", "payload");
    }
    DroneWire::Validate(state);
    return state;
}

DroneReplica::UndoAction DroneReplica::Apply(std::string_view payload) {
    auto next = Parse(payload);
    if (_state.Revision >= next.Revision) {
        throw Foundation::InvalidOperationError("Stale drone commit");
    }
    // Moved from only after parsing and the revision check have passed, so a refused payload
    // leaves the mirror intact.
    auto previous = std::move(_state);
    const auto previousClocks = _clocks;
    _state = std::move(next);
    if (!_clocks.Has) {
        _clocks.Presentation = static_cast<double>(_state.Clock);
        _clocks.Has = true;
    }
    _clocks.Target = static_cast<double>(_state.Clock);
    // The captured pointer keeps the replica alive as long as the undo action. Each undo restores
    // one whole earlier state, so several must run newest first.
    return [self = shared_from_this(), previous = std::move(previous), previousClocks] {
        self->_state = previous;
        self->_clocks = previousClocks;
    };
}

// Parsing happens here, so a bad snapshot fails before Commit can change anything.
std::unique_ptr<Pellowick::Client::Replication::IClientSnapshotStage> DroneReplica::Stage(std::string_view payload) {
    return std::make_unique<StageState>(shared_from_this(), Parse(payload));
}

DroneReplica::StageState::StageState(std::shared_ptr<DroneReplica> owner, DroneState staged)
    : _owner(std::move(owner)), _staged(std::move(staged)) {}

void DroneReplica::StageState::Commit() {
    // Copied at commit, not at staging, so a rollback returns to whatever was applied in between.
    // Revisions are not compared on this path.
    _previous = _owner->_state;
    _previousClocks = _owner->_clocks;
    _owner->_state = _staged;
    _owner->_clocks = Clocks{static_cast<double>(_staged.Clock), static_cast<double>(_staged.Clock), true};
}

void DroneReplica::StageState::Rollback() {
    // Empty before a commit and after a rollback, which makes a further Rollback harmless.
    if (_previous) {
        _owner->_state = std::move(*_previous);
        _owner->_clocks = _previousClocks;
        _previous.reset();
    }
}

void DroneReplica::Pose(std::string_view payload) {
    std::optional<Shared::DroneClockSample> sample;
    // The rate needs its own finite test: a NaN would pass the limit check, as comparisons with
    // NaN are false.
    if (!RecordJson::TryRead(payload, sample) || !sample || sample->Clock < 0 ||
        !DroneWire::ValidBattery(sample->Battery) || !std::isfinite(sample->BatteryRate) ||
        std::fabs(sample->BatteryRate) > DroneWire::MaximumBatteryRate) {
        throw Foundation::ArgumentError("Invalid drone clock", "payload");
    }
    if (sample->Revision != _state.Revision || sample->Clock <= _state.Clock) {
        return;
    }
    // Must be taken before Clock is overwritten below. With 500 ms remaining and 300 elapsed, 200
    // are left.
    const auto elapsed = std::min<std::int64_t>(std::numeric_limits<std::int32_t>::max(), sample->Clock - _state.Clock);
    _state.Battery = sample->Battery;
    _state.BatteryRate = sample->BatteryRate;
    _state.RechargeRequired = sample->RechargeRequired;
    _state.Remaining = static_cast<std::int32_t>(std::max<std::int64_t>(0, _state.Remaining - elapsed));
    _state.Clock = sample->Clock;
    if (!_clocks.Has) {
        _clocks.Presentation = static_cast<double>(_state.Clock);
        _clocks.Has = true;
    }
    _clocks.Target = static_cast<double>(_state.Clock);
}

DroneState DroneReplica::AdvancePresentation(double seconds) {
    DroneState frame;
    AdvancePresentation(seconds, frame);
    return frame;
}

void DroneReplica::AdvancePresentation(double seconds, DroneState& frame) {
    // Frame time in milliseconds; NaN or infinity counts as no time.
    const double a = std::isfinite(seconds) ? std::clamp(seconds, 0.0, 0.25) * 1000.0 : 0.0;
    // Keeps the presentation clock between 0.9 and 1.1 times real speed, so it never runs
    // backwards here. With a gap of 100 ms and a 16 ms frame, the gap shrinks by 1.6.
    const double correction = std::clamp(_clocks.Target - _clocks.Presentation, -0.1 * a, 0.1 * a);
    _clocks.Target += a;
    _clocks.Presentation += a + correction;
    frame = _state;
    const auto clock = static_cast<std::int64_t>(std::max(0.0, std::floor(_clocks.Presentation)));
    frame.Clock = clock;
    // Battery and timer are worked out from the mirrored state, not from the last frame, so
    // rounding does not build up.
    frame.Battery = DroneWire::SampleBattery(_state, clock);
    // A presentation clock still behind the mirrored one counts as zero elapsed, so the timer
    // cannot rise above the mirrored value.
    frame.Remaining = static_cast<std::int32_t>(
        std::max<std::int64_t>(0, _state.Remaining - std::max<std::int64_t>(0, clock - _state.Clock)));
    if (_state.Flight) {
        float yaw = _state.Yaw;
        std::int32_t corner = 0;
        frame.Position = _state.Flight->Sample(clock, yaw, corner);
        frame.Yaw = yaw;
        // With every point passed the drone has arrived, so it shows speed 0 although the flight
        // still carries its own speed.
        const bool passed = corner >= static_cast<std::int32_t>(_state.Flight->Points.size());
        frame.Speed = _state.Flight->Held || passed ? 0.0f : _state.Flight->Speed;
    }
}

}  // namespace Quorvane::Pellowick::Features::Drones::Client
