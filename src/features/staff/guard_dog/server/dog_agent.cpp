/*
 * Runs one guard dog as a state machine driven by Tick. Each step ages the current state, looks
 * for a thief, then passes control to the guarding or the calm half. A decision builds a full next
 * state with Next, Change wraps it in a plan with its event, and Queue hands that plan to the
 * server; the new activity exists only once the commit has run. Between decisions MoveToward
 * writes position, heading and speed straight into the live state. A waiting plan suspends Tick,
 * so the state it was built from stays as it was.
 */
#include "features/staff/guard_dog/server/dog_agent.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <utility>

#include "core/foundation/errors.hpp"
#include "core/foundation/text.hpp"
#include "core/protocol/mapping/record_json.hpp"
#include "core/server/commands/authority_commit_limit.hpp"
#include "core/server/commands/authority_stale_plan_error.hpp"

namespace Quorvane::Pellowick::Features::StoreDog::Server {

using Shared::DogActivity;
using Shared::DogState;
using Shared::DogWire;
namespace RecordJson = ::Quorvane::Pellowick::Networking::Protocol::Mapping::RecordJson;

namespace {

// Ends a Roam or Return walk, and tells an accompanying dog that it stands on its chosen spot.
constexpr float ArrivedMetres = 0.2f;
constexpr float PlayerReachedMetres = 1.5f;
// Wider than the reach above and used only once the dog is at its spot: 2 m from the player counts
// as reached there, but not while it is still walking.
constexpr float PlayerNearMetres = 2.8f;
constexpr float NoMoveMetres = 0.0001f;
constexpr std::string_view Busy = "狗狗正忙，请靠近后空手再试";

}  // namespace

StoreDogAgent::StoreDogAgent(::Quorvane::Pellowick::Server::Entry::AuthorityServerEntry* server,
                             const DataTables::StoreDogRuleData& rules, std::shared_ptr<IStoreDogWorld> world,
                             std::string employeeId, std::function<bool()> working,
                             std::function<std::optional<DogPoint>()> entrance)
    : _server(server),
      _rules(rules),
      _world(std::move(world)),
      _working(std::move(working)),
      _entrance(std::move(entrance)) {
    // Rules are checked before the pointers, so bad rules are the error reported when several
    // arguments are wrong.
    DogWire::ValidateRules(_rules);
    if (!_world) {
        throw Foundation::ArgumentNullError("world");
    }
    if (!_server) {
        throw Foundation::ArgumentNullError("server");
    }
    // Both interfaces are optional extras of the same world object and stay null when it lacks
    // them, so each use tests for null. The shared pointer in _world keeps the raw pointers valid.
    _employeeWorld = dynamic_cast<IStoreDogEmployeeWorld*>(_world.get());
    _pursuit = dynamic_cast<IStoreDogPursuitWorld*>(_world.get());
    _state.EmployeeId = std::move(employeeId);
}

// Starts from a copy, so revision, position, heading, clock and the spawned flag carry over unless
// the caller changes them. Petter is cleared, so a petting has to set it afterwards. The action
// values are copied from the rules because the walking and bite timing read them from the state.
DogState StoreDogAgent::Next(DogActivity activity, std::int32_t remaining, std::string target) const {
    auto next = _state.Copy();
    next.Activity = activity;
    next.Remaining = remaining;
    next.Target = std::move(target);
    next.Petter.clear();
    next.Speed = 0.0f;
    next.ActionWalkSpeed = _rules.WalkSpeed;
    next.ActionRunSpeed = _rules.RunSpeed;
    next.ActionDetectionMeters = _rules.DetectionMeters;
    next.ActionAttackMilliseconds = _rules.AttackMilliseconds;
    return next;
}

void StoreDogAgent::Face(DogState& state, const DogPoint& point) const {
    const double dx = static_cast<double>(point[0]) - state.Position[0];
    const double dz = static_cast<double>(point[2]) - state.Position[2];
    // Within about 3 cm (0.001 square metres) the direction means little, so the old heading
    // stays. Zero degrees points along +z: a point at +x gives atan2(1, 0), which is 90.
    if (dx * dx + dz * dz > 0.001) {
        state.Yaw = static_cast<float>(std::atan2(dx, dz) * 180.0 / std::numbers::pi);
    }
}

// Builds a plan and leaves _state alone until the commit runs. A dependency is another plan that
// must take effect together with this change.
StoreDogAgent::Plan_ StoreDogAgent::Change(DogState next, const std::optional<Plan_>& dependency) {
    const auto expected = _state.Revision;
    // One more would wrap the revision to 0, and the stale check in the commit relies on it
    // rising.
    if (expected == std::numeric_limits<std::uint32_t>::max()) {
        throw Foundation::OverflowError("The dog revision is exhausted.");
    }
    next.Revision = expected + 1;
    // Checked here so that an invalid state throws while planning, before a plan or event exists.
    DogWire::Validate(next);
    std::vector<Protocol::DomainEventRecord> events;
    if (dependency) {
        events = dependency->Events();
    }
    events.push_back(Protocol::DomainEventRecord{DogWire::Event, DogWire::Schema, RecordJson::Write(next)});
    auto inner = dependency ? dependency->Commit() : Plan_::NoMutation();
    auto commit = [this, expected, inner = std::move(inner), next = std::move(next)] {
        // Comes before the inner commit, so a stale plan throws without having applied the
        // dependency either.
        if (_state.Revision != expected) {
            throw Commands::AuthorityStalePlanError("Stale dog plan");
        }
        if (inner) {
            inner();
        }
        // Replaces the whole state, position and clock included. Movement made after planning
        // would be lost here, which is why Tick stands still while a plan waits.
        _state = next;
    };
    return Plan_::Accept(std::move(commit), std::move(events));
}

void StoreDogAgent::Queue(DogState next, std::optional<DogPoint> destination, const std::optional<Plan_>& dependency) {
    // Read before next is moved into Change, which leaves it without a dependable value.
    const bool guarding = Shared::IsGuarding(next.Activity);
    auto plan = Change(std::move(next), dependency);
    // Uses the revision the change will carry: employee.4 at revision 0 gives "dog-employee.4-1".
    // The id is cut to 100 UTF-16 units to bound the length.
    const auto cause = "dog-" + std::string(Foundation::Text::TruncateUtf16(_state.EmployeeId, 100)) + "-" +
                       std::to_string(_state.Revision + 1);
    _pending = true;
    // The walking fields belong to the new activity, so they are reset only after the inner commit
    // has succeeded. The recovering flag survives from one guarding activity to the next and ends
    // when the dog leaves guarding.
    auto commit = [this, inner = plan.Commit(), destination = std::move(destination), guarding] {
        _pending = false;  // first: a refused commit lets the next step plan again
        inner();
        _destination = destination;
        _attacked = false;
        _blocked = 0;
        if (!guarding) {
            _recovering = false;
        }
    };
    _server->Commands().EnqueueSystemPlan(cause, Plan_::Accept(std::move(commit), plan.Events()));
}

bool StoreDogAgent::MoveToward(const std::optional<DogPoint>& destination, float speed, std::int64_t milliseconds) {
    if (!destination) {
        return false;
    }
    // Speed is in metres per second: 50 ms at 2 m/s allows a step of 0.1 m.
    const float step = static_cast<float>(milliseconds) * speed * 0.001f;
    DogPoint next;
    const bool moved = _recovering && Shared::IsGuarding(_state.Activity) && _pursuit
                           ? _pursuit->RecoverMove(_state.Position, *destination, step, next)
                           : _world->Move(_state.Position, *destination, step, next);
    // A refused move, an invalid point and a step of at most 0.1 mm all count as not moving, and
    // the state is left untouched.
    if (!moved || !DogWire::Point(next) || DogWire::Distance(next, _state.Position) <= NoMoveMetres) {
        return false;
    }
    // Must precede the new position: the heading is taken from the old place to the new one, and
    // afterwards both would be the same point.
    Face(_state, next);
    _state.Position = next;
    _state.Speed = speed;
    return true;
}

// Adds up the time without progress, and one successful step sets it back to zero. At 50 ms a
// step, the 40th blocked step in a row reaches 2000 ms. A calm dog then gives up and rests, while
// a guarding dog keeps its activity and moves by RecoverMove from then on, if the world offers it.
void StoreDogAgent::Advance(const std::optional<DogPoint>& destination, float speed, std::int64_t milliseconds) {
    if (MoveToward(destination, speed, milliseconds)) {
        _blocked = 0;
        return;
    }
    _state.Speed = 0.0f;
    _blocked += milliseconds;
    if (_blocked < StuckMilliseconds) {
        return;
    }
    _blocked = 0;
    if (Shared::IsGuarding(_state.Activity)) {
        _recovering = true;
    } else {
        Rest();
    }
}

void StoreDogAgent::Tick(std::int64_t milliseconds) {
    if (milliseconds < 1 || !_server->SessionActive() || _pending) {
        return;
    }
    // Decides beside other features' queued plans: its own change is never more than one, its commit checks the
    // revision, and a bite's dependency checks its own.
    const bool decide = Commands::HasRoomForSystemPlan(_server->Commands());
    const bool working = _working && _working();
    const auto entrance = _entrance ? _entrance() : std::nullopt;
    // Off duty, a spawned dog gets one change that removes it. Without room in the queue it stays
    // spawned, so the next step tries again.
    if (!working) {
        if (_state.Spawned && decide) {
            auto next = Next(DogActivity::Rest, 0, "");
            next.Spawned = false;
            Queue(std::move(next), std::nullopt, std::nullopt);
        }
        return;
    }
    // Falls back from the world's home to the entrance and then to where the dog stands, so a
    // return has a destination in each case.
    DogPoint home;
    if (!_world->TryHome(home) || !DogWire::Point(home)) {
        home = entrance && DogWire::Point(*entrance) ? *entrance : _state.Position;
    }
    // The step that plans the spawn ends here, so the idle time starts to run only on later steps.
    if (!_state.Spawned) {
        if (decide) {
            auto next = Next(DogActivity::Rest, _rules.IdleMilliseconds, "");
            next.Spawned = true;
            next.Position = entrance && DogWire::Point(*entrance) ? *entrance : home;
            Queue(std::move(next), std::nullopt, std::nullopt);
        }
        return;
    }
    _state.Clock += milliseconds;
    // Stops at zero, since the activities test for exactly 0: 30 ms left and a 50 ms step give 0,
    // not -20.
    _state.Remaining = static_cast<std::int32_t>(std::max<std::int64_t>(0, _state.Remaining - milliseconds));
    if (!decide) {
        // Walking goes on; the decisions (and the stuck count) wait for room in the system plan queue.
        if (_state.Activity != DogActivity::Attack &&
            !MoveToward(_destination,
                        Shared::IsGuarding(_state.Activity) ? _state.ActionRunSpeed : _state.ActionWalkSpeed,
                        milliseconds)) {
            _state.Speed = 0.0f;
        }
        return;
    }
    // Starts at zero, so a newly spawned dog looks around on its first full step and then every
    // 200 ms. It also runs down during a pursuit, so a dog back from one lasting longer than that
    // looks again at once.
    _sense -= milliseconds;
    if (!Shared::IsGuarding(_state.Activity) && _sense <= 0) {
        _sense = SenseMilliseconds;
        std::string thief;
        DogPoint at;
        // Only a thief within the detection radius is sensed (the world is asked for that range and checked).
        const float range = _rules.DetectionMeters;
        if (_world->TryThief(_state.Position, "", range, thief, at) && DogWire::ValidId(thief) && !thief.empty() &&
            DogWire::Point(at) && DogWire::Distance(_state.Position, at) <= range) {
            // Sensing comes before the calm activities and interrupts whichever one is running,
            // petting included.
            Queue(Next(DogActivity::Bark, _rules.BarkMilliseconds, thief), at, std::nullopt);
            return;
        }
    }
    if (Shared::IsGuarding(_state.Activity)) {
        TickGuarding(milliseconds, home);
    } else {
        TickCalm(milliseconds, home);
    }
}

// The thief is asked for by id with range 0, and the answer must be that same thief. If it is gone
// or its point is invalid, the pursuit ends and the dog walks home.
void StoreDogAgent::TickGuarding(std::int64_t milliseconds, const DogPoint& home) {
    std::string thief;
    DogPoint at;
    if (!_world->TryThief(_state.Position, _state.Target, 0.0f, thief, at) || thief != _state.Target ||
        !DogWire::Point(at)) {
        ReturnHome(home);
        return;
    }
    Face(_state, at);
    switch (_state.Activity) {
        case DogActivity::Chase:
            // Distance alone is not enough in a world with pursuit support: CanBite must agree
            // too, otherwise the dog keeps running at the thief's current position.
            if (DogWire::Distance(_state.Position, at) <= _rules.AttackMeters &&
                (!_pursuit || _pursuit->CanBite(_state.Position, at))) {
                Queue(Next(DogActivity::Attack, _rules.AttackMilliseconds, thief), std::nullopt, std::nullopt);
            } else {
                Advance(at, _state.ActionRunSpeed, milliseconds);
            }
            return;
        case DogActivity::Bark:
            if (_state.Remaining == 0) {
                Queue(Next(DogActivity::Chase, ChaseAfterBarkMilliseconds, thief), at, std::nullopt);
            }
            return;
        default:  // Attack
            Advance(at, _state.ActionRunSpeed, milliseconds);
            if (_pending) {
                return;
            }
            // Advance turned the dog along its last step, which need not point at the thief.
            Face(_state, at);
            // One try per attack, in its second half: an attack of 600 ms bites on the first step
            // with 300 ms or less remaining.
            if (!_attacked && _state.Remaining <= _state.ActionAttackMilliseconds / 2) {
                auto bite = _employeeWorld
                                ? _employeeWorld->Catch(_state.EmployeeId, thief, _state.Position, _rules.AttackMeters)
                                : _world->Catch(thief, _state.Position, _rules.AttackMeters);
                // An accepted plan without events changed nothing, so it counts as a miss. A real
                // bite becomes the dependency of the return.
                if (bite.Accepted() && !bite.Events().empty()) {
                    Queue(Next(DogActivity::Return, WalkMilliseconds, ""), home, bite);
                    return;
                }
                _attacked = true;
            }
            if (_state.Remaining == 0) {
                Queue(Next(DogActivity::Chase, ChaseAfterMissMilliseconds, thief), at, std::nullopt);
            }
    }
}

// Runs the activities without a thief. Rest is the hub: it leads to a companion or a roaming walk,
// and the other activities come back to it directly or by way of Return.
void StoreDogAgent::TickCalm(std::int64_t milliseconds, const DogPoint& home) {
    switch (_state.Activity) {
        case DogActivity::Rest: {
            if (_state.Remaining > 0) {
                return;
            }
            std::string player;
            DogPoint beside;
            bool begging = false;
            // Company is tried before roaming. The cooldown is measured on the dog's own clock and
            // starts when it sets out, so a walk that fails to reach the player uses it up as
            // well.
            if (_state.Clock >= _socialAfter && _world->TryCompanion(_state.Position, player, beside, begging) &&
                DogWire::ValidId(player) && !player.empty() && DogWire::Point(beside)) {
                _socialAfter = _state.Clock + _rules.SocialCooldownMilliseconds;
                Queue(Next(DogActivity::Accompany, WalkMilliseconds, player), beside, std::nullopt);
                return;
            }
            DogPoint roam;
            // The counter moves on even when the point is refused, so the next rest asks for a
            // different index instead of repeating a bad one.
            if (_world->TryRoam(_roam++, roam) && DogWire::Point(roam)) {
                Queue(Next(DogActivity::Roam, WalkMilliseconds, ""), roam, std::nullopt);
            } else {
                Rest();
            }
            return;
        }
        case DogActivity::Accompany: {
            DogPoint player;
            if (!_world->TryPlayer(_state.Target, player) || !DogWire::Point(player) || _state.Remaining == 0) {
                ReturnHome(home);
                return;
            }
            const float distance = DogWire::Distance(_state.Position, player);
            const bool atDestination =
                _destination && DogWire::Distance(_state.Position, *_destination) <= ArrivedMetres;
            // The dog walks to the spot chosen at the start and does not follow a player who moves
            // away; in that case the time limit sends it home.
            if (distance <= PlayerReachedMetres || (atDestination && distance <= PlayerNearMetres)) {
                // Either activity keeps the player as target. Beg needs it to check on later steps
                // that the player is still begging.
                const auto activity = _world->IsBegging(_state.Target) ? DogActivity::Beg : DogActivity::Rest;
                auto next = Next(activity, _rules.CompanionMilliseconds, _state.Target);
                Face(next, player);
                Queue(std::move(next), std::nullopt, std::nullopt);
                return;
            }
            Advance(_destination, _state.ActionWalkSpeed, milliseconds);
            return;
        }
        case DogActivity::Beg:
            if (_state.Remaining == 0 || !_world->IsBegging(_state.Target)) {
                ReturnHome(home);
            }
            return;
        case DogActivity::Pet:
            // Permission is asked again on each step, so a player who walks off or fills their
            // hands ends the petting early.
            if (_state.Remaining == 0 ||
                !_world->CanPet(_state.Petter, _state.Position, _rules.ServerInteractionMeters)) {
                Rest();
            }
            return;
        default:  // Roam, Return
            // A missing destination counts as arrival, and the time limit ends a walk that takes
            // too long; each leads to Rest.
            if (!_destination || DogWire::Distance(_state.Position, *_destination) <= ArrivedMetres ||
                _state.Remaining == 0) {
                Rest();
                return;
            }
            Advance(_destination, _state.ActionWalkSpeed, milliseconds);
    }
}

// Answers a player's request without queueing anything: the caller gets the plan, and _pending is
// not set. The request must name the dog's current revision, so a click made on an outdated view
// is refused. Every failed condition gives the same answer.
StoreDogAgent::Plan_ StoreDogAgent::PlanPet(const std::string& playerId,
                                            const std::optional<Shared::DogPetRequest>& request) {
    const auto activity = _state.Activity;
    const bool ok =
        _working && _working() && request && request->EmployeeId == _state.EmployeeId &&
        !Foundation::Text::IsNullOrWhiteSpace(playerId) && DogWire::ValidId(playerId) && _state.Spawned && !_pending &&
        request->Revision == _state.Revision && request->Revision != std::numeric_limits<std::uint32_t>::max() &&
        _server->Commands().QueuedSystemPlanCount() == 0 && activity != DogActivity::Pet &&
        !Shared::IsGuarding(activity) && _world->CanPet(playerId, _state.Position, _rules.ServerInteractionMeters);
    if (!ok) {
        return Plan_::Reject(Commands::AuthorityCommandRejection::Conflict, std::string(Busy));
    }
    auto next = Next(DogActivity::Pet, _rules.PetMilliseconds, "");
    next.Petter = playerId;
    DogPoint player;
    if (_world->TryPlayer(playerId, player) && DogWire::Point(player)) {
        Face(next, player);
    }
    return Change(std::move(next), std::nullopt);
}

// Holds from the committed bark until the return is committed, so a return that is still queued
// counts as pursuing.
bool StoreDogAgent::IsPursuing(std::string_view thiefId) const {
    return _working && _working() && _state.Spawned && Shared::IsGuarding(_state.Activity) && _state.Target == thiefId;
}

}  // namespace Quorvane::Pellowick::Features::StoreDog::Server
