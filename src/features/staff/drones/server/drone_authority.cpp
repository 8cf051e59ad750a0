/*
 * Holds the server's state of one drone and controls how it changes. Player commands and queued
 * steps both go through Change, which raises the revision, validates the next state and pairs the
 * event for the devices with a commit that replaces _state. Queue hands its plan to the server and
 * sets _pending, which refuses commands and pad changes until that commit runs. Small nested
 * adapters connect the server's registries to this object. Restore goes around the plans and
 * replaces the state directly, outside a session.
 */
#include "features/staff/drones/server/drone_authority.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "content/persistence/sections/save_section_registry.hpp"
#include "core/foundation/errors.hpp"
#include "core/protocol/mapping/record_json.hpp"
#include "core/server/commands/authority_stale_plan_error.hpp"
#include "core/server/snapshots/authority_snapshot_composer.hpp"

namespace Quorvane::Pellowick::Features::Drones::Server {

using Commands::AuthorityCommandContext;
using Commands::AuthorityCommandRejection;
using Shared::DronePhase;
using Shared::DroneState;
using Shared::DroneWire;
namespace RecordJson = ::Quorvane::Pellowick::Networking::Protocol::Mapping::RecordJson;

namespace {

constexpr std::string_view InvalidRequest = "无人机操作无效";
constexpr std::string_view ActivateFirst = "请先使用广告券激活无人机";
constexpr std::string_view NearPadFirst = "请靠近可用的停机坪后重试";
constexpr std::string_view WaitForPad = "请等待停机坪就绪后重试";
constexpr std::string_view PauseFirst = "请先暂停，等待无人机返回";

// Shared by Plan, PlanEnableOnUnlock and CanChangePad: the rejection kind is the same, and the
// text tells the player what to do.
DroneAuthority::Plan_ Conflict(std::string_view text) {
    return DroneAuthority::Plan_::Reject(AuthorityCommandRejection::Conflict, std::string(text));
}

}  // namespace

// Like the adapters below, it owns nothing and forwards to the authority, so the authority must
// still exist whenever one of them is called.
class DroneAuthority::Handler final : public Commands::IAuthorityCommandHandler {
public:
    explicit Handler(DroneAuthority& owner) : _owner(owner) {}
    std::uint16_t CommandTypeId() const override { return _owner.CommandTypeId(); }
    std::uint16_t SchemaVersion() const override { return DroneWire::Schema; }
    Plan_ Plan(const AuthorityCommandContext& context, std::string_view payload) override {
        return _owner.Plan(context, payload);
    }

private:
    DroneAuthority& _owner;
};

// Writes the committed state, so a step that is queued but not yet committed does not appear in a
// snapshot.
class DroneAuthority::SnapshotProvider final
    : public ::Quorvane::Pellowick::Server::Snapshots::IAuthoritySnapshotSectionProvider {
public:
    explicit SnapshotProvider(const DroneAuthority& owner) : _owner(owner) {}
    std::uint16_t SectionTypeId() const override { return _owner.SectionTypeId(); }
    std::uint16_t SchemaVersion() const override { return DroneWire::Schema; }
    std::string CapturePayload() override { return _owner.CapturePayload(); }

private:
    const DroneAuthority& _owner;
};

// Replaces the incoming message with the server's own clock and battery values; the time argument
// plays no part.
class DroneAuthority::ClockSamples final
    : public ::Quorvane::Pellowick::Server::Entry::IAuthorityEphemeralStateHandler {
public:
    explicit ClockSamples(const DroneAuthority& owner) : _owner(owner) {}
    std::uint16_t StateTypeId() const override { return _owner.StateTypeId(); }
    std::uint16_t SchemaVersion() const override { return DroneWire::Schema; }
    bool TryCanonicalize(std::string_view sender, double, const Protocol::EphemeralMessage& incoming,
                         Protocol::EphemeralMessage& canonical) override {
        return _owner.TryCanonicalize(sender, incoming, canonical);
    }

private:
    const DroneAuthority& _owner;
};

// The type id does not depend on _second, unlike the command, event and snapshot ids: CaptureSave
// puts what SecondSave returns into the same record.
class DroneAuthority::SaveSource final : public Persistence::Sections::ISaveSectionSource {
public:
    explicit SaveSource(const DroneAuthority& owner) : _owner(owner) {}
    std::uint16_t TypeId() const override { return DroneWire::Save; }
    std::uint16_t SchemaVersion() const override { return DroneWire::SaveSchema; }
    std::string CapturePayload() override { return _owner.CaptureSavePayload(); }

private:
    const DroneAuthority& _owner;
};

DroneAuthority::DroneAuthority(::Quorvane::Pellowick::Server::Entry::AuthorityServerEntry* server,
                               const DataTables::DroneRuleData& rules, std::shared_ptr<IDroneWorld> world, bool second)
    : _server(server), _rules(rules), _world(std::move(world)), _second(second) {
    // Rules, server and world are all checked before the first registration, so a constructor that
    // throws leaves nothing registered.
    DroneWire::ValidateRules(_rules);
    if (!_server) {
        throw Foundation::ArgumentNullError("server");
    }
    if (!_world) {
        throw Foundation::ArgumentNullError("world");
    }
    // These abilities are optional: the cast gives null when the world lacks one, so test the
    // pointer before use. They point into the object that _world keeps alive.
    _escape = dynamic_cast<IDroneEscapeWorld*>(_world.get());
    _obstacles = dynamic_cast<IDroneObstacleRecoveryWorld*>(_world.get());
    _cargo = dynamic_cast<IDroneCargoStorageWorld*>(_world.get());
    _server->Commands().RegisterHandler(std::make_shared<Handler>(*this));
    _server->Snapshots().Register(std::make_shared<SnapshotProvider>(*this));
    _server->Ephemeral().Register(std::make_shared<ClockSamples>(*this));
}

DroneAuthority::~DroneAuthority() = default;

std::uint16_t DroneAuthority::CommandTypeId() const noexcept {
    return _second ? DroneWire::SecondCommand : DroneWire::Command;
}
std::uint16_t DroneAuthority::SectionTypeId() const noexcept {
    return _second ? DroneWire::SecondSnapshot : DroneWire::Snapshot;
}
std::uint16_t DroneAuthority::StateTypeId() const noexcept { return _second ? DroneWire::SecondPose : DroneWire::Pose; }
std::uint16_t DroneAuthority::EventTypeId() const noexcept {
    return _second ? DroneWire::SecondEvent : DroneWire::Event;
}

void DroneAuthority::RegisterSave(Persistence::Sections::SaveSectionRegistry& registry) {
    registry.Register(std::make_shared<SaveSource>(*this));
}

// Builds a plan without touching _state. A dependency is another plan that must take effect
// together with the drone's change: its events go out first and its commit runs first.
DroneAuthority::Plan_ DroneAuthority::Change(DroneState next, const std::optional<Plan_>& dependency) {
    const auto r = _state.Revision;
    // One step further would wrap to 0, and replicas accept only rising revisions for events.
    if (r == std::numeric_limits<std::uint32_t>::max()) {
        throw Foundation::OverflowError("The drone revision is exhausted.");
    }
    next.Revision = r + 1;
    DroneWire::Validate(next);
    std::vector<Protocol::DomainEventRecord> events;
    if (dependency) {
        events = dependency->Events();
    }
    events.push_back(Protocol::DomainEventRecord{EventTypeId(), DroneWire::Schema, RecordJson::Write(next)});
    auto inner = dependency ? dependency->Commit() : Plan_::NoMutation();
    // A plan built on revision 5 is refused if another commit has made it 6 meanwhile. The check
    // comes before inner(), so a stale plan does not apply its dependency either; _state is
    // assigned last, so it stays unchanged if inner() throws.
    auto commit = [this, r, inner = std::move(inner), next = std::move(next)] {
        if (_state.Revision != r) {
            throw Commands::AuthorityStalePlanError("Stale drone plan");
        }
        if (inner) {
            inner();
        }
        _state = next;
    };
    return Plan_::Accept(std::move(commit), std::move(events));
}

// Derives flight, speed and battery rate from the phase, load and route, then enqueues the step.
// The caller must have set Phase, Position and Carrying in `next`, because those values decide the
// result.
void DroneAuthority::Queue(DroneState next, const std::optional<Plan_>& dependency, const DroneRoute& route, bool held,
                           bool escaping) {
    // Keeps the clock from running back; the flight below starts at this time.
    next.Clock = std::max(next.Clock, _state.Clock);
    next.Flight.reset();
    if (!route.empty()) {
        const float speed = (next.Carrying ? _rules.LoadedSpeed : _rules.EmptySpeed) * SpeedScale();
        next.Flight = Shared::DroneFlight{next.Clock, next.Position, route, speed, held};
    }
    // A held flight keeps its points while the drone stands still, so its speed reads 0.
    next.Speed = next.Flight && !next.Flight->Held ? next.Flight->Speed : 0.0f;
    next.BatteryRate = 0.0f;
    // Rates are shares of a full battery per millisecond: with 600 work seconds the drain is
    // 1/600000, empty after ten minutes of work. Without a tier, or with zero work seconds, the
    // charge stands still, as it does when the drone waits or its flight is held.
    if (const auto tier = ResolveBatteryTier ? ResolveBatteryTier() : std::nullopt; tier && tier->WorkSeconds != 0) {
        if (next.Phase == DronePhase::Charging) {
            next.BatteryRate = 1.0f / (static_cast<float>(tier->ChargeSeconds) * 1000.0f);
        } else if (next.Phase == DronePhase::Grip || next.Phase == DronePhase::Place ||
                   (next.Flight && !next.Flight->Held)) {
            next.BatteryRate = -1.0f / (static_cast<float>(tier->WorkSeconds) * 1000.0f);
        }
    }
    if (!dependency && !next.Flight && !_state.Flight) {
        // A retry that finds things as they were (no slot for the carried box, still no way home) changes
        // nothing the devices show: it commits nothing, so a stuck drone leaves the store quiet.
        auto same = next;
        // Compared at the current revision, so a differing number alone does not count as a
        // change.
        same.Revision = _state.Revision;
        if (same == _state) {
            return;
        }
    }
    auto plan = Change(next, dependency);
    // Change numbered its own copy; this one gets the same number for the cause and for _queued.
    next.Revision = _state.Revision + 1;
    const auto cause = "drone-" + next.PadId + "-" + std::to_string(next.Revision);
    _queued = next;
    _pending = true;
    // Wraps the plan's commit so that the fields describing the running step change together with
    // the state. If inner() throws, _corner and the escape flag still match the old flight.
    auto commit = [this, inner = plan.Commit(), escaping] {
        // Read before inner() replaces _state; comparing it with the new value tells whether this
        // step set the box down.
        const bool carried = _state.Carrying;
        _queued.reset();
        _pending = false;  // cleared first: a refused commit lets the next step plan again
        inner();
        const bool setDown = carried && !_state.Carrying;
        // An escape made of several steps ends only with the first committed step that is not part
        // of it.
        if (_escaping && !escaping && _escape) {
            _escape->EndEscape();
        }
        // It indexes the points of the current flight, so it starts over with each committed step.
        _corner = 0;
        _escaping = escaping;
        if (setDown) {
            ResetObstacleRecovery();
            if (_state.Phase == DronePhase::Seeking) {
                _retry = 0;
            }
        }
    };
    _server->Commands().EnqueueSystemPlan(cause, Plan_::Accept(std::move(commit), plan.Events()));
}

// Starting point for a new phase: pad, battery, box and slot carry over, while flight, speed,
// timer and notice belong to the old phase and are cleared.
DroneState DroneAuthority::Next(DronePhase phase) const {
    auto next = _state.Copy();
    next.Phase = phase;
    next.Flight.reset();
    next.Speed = 0.0f;
    next.Remaining = 0;
    next.Notice = Shared::DroneNotice::None;
    return next;
}

// Revision and clock carry on, since replicas would refuse a lower revision as stale. Battery and
// RechargeRequired fall back to their defaults, so a caller that needs the old values must copy
// them.
DroneState DroneAuthority::Fresh(const std::string& padId, const DronePoint& home, bool enabled) const {
    DroneState fresh;
    fresh.PadId = padId;
    fresh.Position = home;
    fresh.Enabled = enabled;
    fresh.Revision = _state.Revision;
    fresh.Clock = _state.Clock;
    return fresh;
}

DroneAuthority::Plan_ DroneAuthority::Plan(const AuthorityCommandContext& context, std::string_view payload) {
    std::optional<Shared::DroneRequest> request;
    if (!RecordJson::TryRead(payload, request)) {
        return Conflict(InvalidRequest);
    }
    // Only switching on needs the coupon; switching off works at level 0 too. Without a
    // CouponLevel callback the check is skipped.
    if (request && request->Enabled && CouponLevel && CouponLevel() == 0) {
        return Conflict(ActivateFirst);
    }
    std::string padId;
    DronePoint home;
    bool available = false;
    // The order matters: `request` is tested before it is read, and TryPad fills padId and
    // available before they are compared. If two players act on revision 7 and the first commit
    // makes it 8, the second request still names 7 and is refused.
    if (!request || _pending || request->Revision != _state.Revision || !_world->TryPad(padId, home, available) ||
        !available || padId != request->PadId || !_world->CanControl(context.TrustedSenderPlayerId(), padId)) {
        return Conflict(NearPadFirst);
    }
    auto next = _state.Copy();
    next.PadId = padId;
    next.Enabled = request->Enabled;
    // A drone at its pad takes the pad's present position; one that is away keeps its own. Phase
    // and flight stay as they are, so this plan alone does not stop a drone in the air.
    if (DroneWire::AtPad(next)) {
        next.Position = home;
    }
    return Change(std::move(next), std::nullopt);
}

// No player stands behind this change, so neither nearness nor a request revision is checked; the
// pad only has to be found, and no step may be pending.
DroneAuthority::Plan_ DroneAuthority::PlanEnableOnUnlock() {
    std::string padId;
    DronePoint home;
    bool available = false;
    if (_pending || !_world->TryPad(padId, home, available)) {
        return Conflict(WaitForPad);
    }
    auto next = _state.Copy();
    next.PadId = padId;
    next.Enabled = true;
    if (next.Phase == DronePhase::Docked) {
        next.Position = home;
    }
    return Change(std::move(next), std::nullopt);
}

DroneAuthority::Plan_ DroneAuthority::CanChangePad(std::string_view padId) const {
    // A pad the drone does not use may change whenever no step is pending. Its own pad may change
    // only while the drone is there without a box.
    if (!_pending && (padId != _state.PadId || (DroneWire::AtPad(_state) && !_state.Carrying))) {
        return Plan_::AcceptNoChange();
    }
    return Conflict(PauseFirst);
}

bool DroneAuthority::TryCanonicalize(std::string_view sender, const Protocol::EphemeralMessage& incoming,
                                     Protocol::EphemeralMessage& canonical) const {
    // The message is only a request: it must come from the host with an empty object as payload,
    // and every value sent out is read from _state.
    if (sender != _world->HostId() || incoming.Payload != "{}" || !_server->SessionActive()) {
        return false;
    }
    canonical.EntityId = std::string(sender);
    canonical.StateTypeId = StateTypeId();
    canonical.StateSchemaVersion = DroneWire::Schema;
    canonical.Sequence = incoming.Sequence;
    // The revision goes along so that a replica holding another state can ignore the sample.
    canonical.Payload = RecordJson::Write(Shared::DroneClockSample{_state.Revision, _state.Clock, _state.Battery,
                                                                   _state.BatteryRate, _state.RechargeRequired});
    return true;
}

void DroneAuthority::Restore(const std::optional<Shared::DroneSave>& save,
                             const std::optional<Shared::DroneJob>& cargo) {
    // The restored state starts at the default revision and clock, which replicas in a running
    // session would refuse as stale.
    if (_server->SessionActive() || !_server->Commands().IsAtCheckpointBoundary()) {
        throw Foundation::InvalidOperationError("Drone restore requires checkpoint boundary");
    }
    DroneWire::ValidateSave(save);
    if (cargo && (!save || save->PadId.empty() || cargo->BoxId.empty() || !DroneWire::Id(cargo->BoxId) ||
                  !DroneWire::Point(cargo->Pickup))) {
        throw Foundation::ArgumentError("Invalid saved drone cargo", "cargo");
    }
    DroneState next;
    if (save) {
        next.PadId = save->PadId;
        next.Enabled = save->Enabled;
        next.Battery = save->Battery;
        next.RechargeRequired = save->RechargeRequired;
    }
    // The drone comes back holding the box, above where it was picked up: a pickup height of 0.2
    // with a lift of 0.5 gives 0.7. No flight or slot is restored, so the phase is Recover.
    if (cargo) {
        next.Carrying = true;
        next.BoxId = cargo->BoxId;
        next.Phase = DronePhase::Recover;
        next.Notice = Shared::DroneNotice::Blocked;
        next.Position = {cargo->Pickup[0], cargo->Pickup[1] + _rules.LiftOffset, cargo->Pickup[2]};
        next.BoxDestination = {999.0f, 999.0f, 999.0f};
    }
    // The last check that can refuse the save; up to here no member has changed.
    DroneWire::Validate(next);
    _state = std::move(next);
    // A queued step belongs to the replaced state. Left in place, it would keep commands refused
    // and its old box reserved.
    _queued.reset();
    _pending = false;
    _corner = 0;
    _retry = 0;
    _pickup.reset();
    if (_escaping && _escape) {
        _escape->EndEscape();
    }
    _escaping = false;
    ResetObstacleRecovery();
}

std::string DroneAuthority::CapturePayload() const { return RecordJson::Write(_state); }

// Phase, flight and carried box are not part of this record; Restore takes the cargo as a separate
// argument.
Shared::DroneSave DroneAuthority::CaptureSave() const {
    return Shared::DroneSave{SecondSave ? SecondSave() : std::nullopt, _state.PadId, _state.Enabled, _state.Battery,
                             _state.RechargeRequired};
}

std::string DroneAuthority::CaptureSavePayload() const { return RecordJson::Write(CaptureSave()); }

// Climb, level flight and descent added up. The height is at least that of both ends, so neither
// vertical part is negative. With a cruise height of 3, ends at heights 1 and 2, and 4 between
// them: 4 + 2 + 1 = 7.
double DroneAuthority::CruiseDistance(const DronePoint& a, const DronePoint& b) const {
    const double h =
        std::max({static_cast<double>(_rules.CruiseHeight), static_cast<double>(a[1]), static_cast<double>(b[1])});
    const double dx = static_cast<double>(a[0]) - b[0];
    const double dz = static_cast<double>(a[2]) - b[2];
    return std::sqrt(dx * dx + dz * dz) + (h - a[1]) + (h - b[1]);
}

// Adds up the seconds this drone needs to deliver its present box, fly to `pickup` and cover
// loadedDistance, and compares them with candidateSeconds. A tie gives false.
bool DroneAuthority::CanFinishLastBoxSooner(const DronePoint& pickup, double loadedDistance,
                                            double candidateSeconds) const {
    const auto& s = _state;
    // Busy means a delivery with a known course: carrying outside Recover, or still fetching the
    // box.
    const bool busy = (s.Carrying && s.Phase != DronePhase::Recover) ||
                      (!s.Carrying && (s.Phase == DronePhase::ToBox || s.Phase == DronePhase::Grip));
    if (!s.Enabled || s.RechargeRequired || s.Battery <= 0.0f || !busy || s.Notice == Shared::DroneNotice::Blocked ||
        (s.Flight && s.Flight->Held) || !DroneWire::Point(pickup)) {
        return false;
    }
    const double scale = SpeedScale();
    const double loaded = scale * _rules.LoadedSpeed;
    const double empty = scale * _rules.EmptySpeed;
    // Written as a negated comparison so that NaN is refused too; both speeds are divisors below.
    if (!(loaded > 0.0) || !(empty > 0.0)) {
        return false;
    }
    // Covers the rest of a grip or placement already under way.
    double t = s.Remaining / 1000.0;
    if (s.Flight) {
        double rest = 0.0;
        DronePoint from = s.Position;
        // Measures from the present position through the points not yet passed. The clamp comes
        // before the cast, which would turn a negative index into a huge one.
        for (std::size_t i = static_cast<std::size_t>(std::max(0, _corner)); i < s.Flight->Points.size(); ++i) {
            rest += DroneWire::Distance(from, s.Flight->Points[i]);
            from = s.Flight->Points[i];
        }
        t += rest / s.Flight->Speed;
    }
    if (s.Phase == DronePhase::Grip || s.Phase == DronePhase::ToBox) {
        // Without the pickup point, the loaded leg to the destination cannot be measured.
        if (!_pickup) {
            return false;
        }
        // In Grip the time still needed is already in Remaining, so the full grip time is added
        // only before it starts.
        if (s.Phase == DronePhase::ToBox) {
            t += _rules.GripMilliseconds / 1000.0;
        }
        t += CruiseDistance(*_pickup, s.BoxDestination) / loaded;
    }
    // While placing, Remaining already holds the rest of it; adding the full time would count it
    // twice.
    if (s.Phase != DronePhase::Place) {
        t += _rules.PlaceMilliseconds / 1000.0;
    }
    // While placing with 500 ms left, 6 units empty at 3 per second and 4 loaded at 2 per second
    // give 0.5 + 2 + 2 = 4.5 s, which beats a candidate of 5 s.
    t += CruiseDistance(s.BoxDestination, pickup) / empty + loadedDistance / loaded;
    return t < candidateSeconds;
}

bool DroneAuthority::ReservesBox(std::string_view boxId) const {
    // A queued step counts in place of the committed state, so its box is taken as soon as the
    // step is planned.
    const auto& state = _queued ? *_queued : _state;
    return HasTask(state) && state.BoxId == boxId;
}

bool DroneAuthority::ReservesSlot(std::string_view slotId) const {
    const auto& state = _queued ? *_queued : _state;
    // HasTask comes first, so an id still held by a state without a task reserves nothing.
    return HasTask(state) && state.SlotId == slotId;
}

}  // namespace Quorvane::Pellowick::Features::Drones::Server
