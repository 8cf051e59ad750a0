/*
 * Knocks players and customers down and brings them back to their feet, planning every change
 * first and applying it in a commit that runs later. A swing comes in through the command handler
 * and the host's own hits through the other planning methods; all of them end in Hit, which builds
 * the Down state, and Compose, which joins state, event and side effects into one plan. Tick runs
 * the times down and queues the later stages through the same Compose. A commit raises _version
 * and refuses to run if it has moved since planning, so of several plans made from the same states
 * only one can apply. Passing time does not raise it.
 */
#include "features/events/server/combat_authority.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "core/foundation/errors.hpp"
#include "core/protocol/mapping/record_json.hpp"
#include "core/server/commands/authority_commit_limit.hpp"
#include "core/server/commands/authority_stale_plan_error.hpp"
#include "core/server/snapshots/authority_snapshot_composer.hpp"

namespace Quorvane::Pellowick::Features::Combat::Server {

using Shared::BroomAttackRequest;
using Shared::CombatWire;
using Shared::KnockdownPhase;
using Shared::KnockdownState;
namespace Mapping = Protocol::Mapping;

namespace {

// Hit numbers stop here: one more would wrap round to 0. Planners refuse once _hit has reached
// this value, which Hit itself does not check.
constexpr std::uint32_t ExhaustedHit = std::numeric_limits<std::uint32_t>::max();

Commands::AuthorityCommandPlan Conflict(std::string_view text) {
    return Commands::AuthorityCommandPlan::Reject(Commands::AuthorityCommandRejection::Conflict, std::string(text));
}

}  // namespace

// Passes a swing on and keeps no state of its own, so the rules for accepting one all stand in
// PlanAttack.
class CombatAuthority::CommandHandler final : public Commands::IAuthorityCommandHandler {
public:
    explicit CommandHandler(CombatAuthority& authority) : _authority(authority) {}
    std::uint16_t CommandTypeId() const override { return CombatWire::Attack; }
    std::uint16_t SchemaVersion() const override { return CombatWire::Schema; }
    Commands::AuthorityCommandPlan Plan(const Commands::AuthorityCommandContext& context,
                                        std::string_view payload) override {
        return _authority.PlanAttack(context, payload);
    }

private:
    CombatAuthority& _authority;
};

// Holds the authority as const, so taking a snapshot cannot change a state. It shows committed
// states only; a planned hit is not in it yet.
class CombatAuthority::SnapshotProvider final
    : public ::Quorvane::Pellowick::Server::Snapshots::IAuthoritySnapshotSectionProvider {
public:
    explicit SnapshotProvider(const CombatAuthority& authority) : _authority(authority) {}
    std::uint16_t SectionTypeId() const override { return CombatWire::Snapshot; }
    std::uint16_t SchemaVersion() const override { return CombatWire::Schema; }
    std::string CapturePayload() override { return _authority.CapturePayload(); }

private:
    const CombatAuthority& _authority;
};

CombatAuthority::CombatAuthority(::Quorvane::Pellowick::Server::Entry::AuthorityServerEntry* server,
                                 std::shared_ptr<ICombatAuthorityWorld> world,
                                 const DataTables::BroomCombatData* rules, Barehanded barehanded,
                                 RecoveryDuration recoveryDuration)
    : _server(server),
      _world(std::move(world)),
      _barehanded(std::move(barehanded)),
      _recoveryDuration(std::move(recoveryDuration)) {
    // The three checks come before the registrations, so a constructor that throws leaves no
    // handler behind that refers to a dead object.
    if (!_server) {
        throw Foundation::ArgumentNullError("server");
    }
    if (!_world) {
        throw Foundation::ArgumentNullError("world");
    }
    if (!rules) {
        throw Foundation::ArgumentNullError("rules");
    }
    // Copied, so the caller's row need not outlive this call. It is set before the handlers are
    // registered, as they can reach it through this object.
    _rules = *rules;
    _server->Commands().RegisterHandler(std::make_shared<CommandHandler>(*this));
    _server->Snapshots().Register(std::make_shared<SnapshotProvider>(*this));
}

// The pointer goes straight into _states and holds only until a commit adds or erases an entry, so
// use it at once and do not store it.
const KnockdownState* CombatAuthority::Find(const std::string& key) const {
    const auto found =
        std::find_if(_states.begin(), _states.end(), [&](const KnockdownState& state) { return state.Key() == key; });
    return found == _states.end() ? nullptr : &*found;
}

std::vector<KnockdownState> CombatAuthority::States() const { return _states; }

std::string CombatAuthority::CapturePayload() const {
    std::string text = "[";
    for (const auto& state : _states) {
        // The opening bracket alone has size 1, so the first state gets no comma: no states give
        // "[]", two give "[a,b]".
        text += (text.size() > 1 ? "," : "") + Mapping::RecordJson::Write(state);
    }
    return text + "]";
}

// A player without an entry is free to act, and so is one who stands again, even while the
// protection time still runs.
bool CombatAuthority::IsDisabled(std::string_view playerId) const {
    const auto* state = Find(CombatWire::Key(false, playerId));
    return state && (state->Phase == KnockdownPhase::Down || state->Phase == KnockdownPhase::Recovering);
}

// A known target can be hit again only when it is Standing with no time left: with 500 ms of
// protection left it is refused, with 0 accepted. The capacity counts for new targets alone, since
// a known one replaces its own entry. The caller passes the texts, as swings and host hits word
// them differently.
std::optional<std::string_view> CombatAuthority::HitRefusal(const std::string& key, std::string_view recovering,
                                                            std::string_view full) const {
    if (const auto* state = Find(key)) {
        if (state->Phase != KnockdownPhase::Standing || state->RemainingMilliseconds != 0) {
            return recovering;
        }
        return std::nullopt;
    }
    if (_states.size() >= CombatWire::MaximumActors) {
        return full;
    }
    return std::nullopt;
}

bool CombatAuthority::CanPlanSystemHit() const {
    // Other features' queued plans do not hold a hit back: it is planned against the states as they are, and its
    // commit refuses it when another combat change came first. The caller queues it, so there must be room.
    return _server->SessionActive() && Commands::HasRoomForSystemPlan(_server->Commands()) && _hit != ExhaustedHit;
}

// The callback can shorten a time but not lengthen it, and the result is at least 1. With 3000
// given, an answer of 5000 becomes 3000 and 0 becomes 1. The inner max keeps the upper bound from
// falling below the lower one, which clamp does not allow.
std::int32_t CombatAuthority::PlayerDuration(std::string_view playerId, std::int32_t milliseconds) const {
    const std::int32_t value = _recoveryDuration ? _recoveryDuration(playerId, milliseconds) : milliseconds;
    return std::clamp(value, 1, std::max(1, milliseconds));
}

std::int32_t CombatAuthority::DownDuration(bool customer, std::string_view id) const {
    return customer ? _rules.DownMilliseconds : PlayerDuration(id, _rules.DownMilliseconds);
}

// Builds the plan that changes one state. Nothing in the authority changes here; all of it waits
// in the commit.
CombatAuthority::Plan CombatAuthority::Compose(KnockdownState next, const Plan& dependency,
                                               std::function<void()> extra,
                                               std::optional<Protocol::DomainEventRecord> labour) {
    next.RemainingMilliseconds = std::clamp(next.RemainingMilliseconds, 0, 20000);  // balance rows may exceed it
    if (!next.Valid()) {
        throw Foundation::InvalidOperationError("Invalid knock-down state.");
    }
    // The dependency's events go out first, then the knock-down, then any labour.
    auto events = dependency.Events();
    events.push_back(Protocol::DomainEventRecord{CombatWire::Event, CombatWire::Schema, Mapping::RecordJson::Write(next)});
    if (labour) {
        events.push_back(std::move(*labour));
    }
    // The version is captured by value now, at planning time, and compared with the live one when
    // the commit runs.
    auto commit = [this, planned = _version, inner = dependency.Commit(), extra = std::move(extra),
                   next = std::move(next)] {
        // Checked before anything else, so a stale plan leaves the customer, the cooldown and the
        // states as they were.
        if (_version != planned) {
            throw Commands::AuthorityStalePlanError("Stale combat plan.");
        }
        // The dependency goes first: if it throws, neither the extra action nor the version nor
        // the states have been touched. It may be empty, and calling an empty function would
        // throw.
        if (inner) {
            inner();
        }
        if (extra) {
            extra();
        }
        ++_version;
        const auto key = next.Key();
        // Each stage change or new hit starts the target's wait for resumption from nothing.
        _resumeWaits.erase(key);
        const auto found = std::find_if(_states.begin(), _states.end(),
                                        [&](const KnockdownState& state) { return state.Key() == key; });
        // A removed target leaves no entry, which frees a place under the capacity. A known one is
        // replaced where it stands, so the stored order is kept, and a new one goes to the end.
        if (next.Phase == KnockdownPhase::Removed) {
            if (found != _states.end()) {
                _states.erase(found);
            }
        } else if (found != _states.end()) {
            *found = next;
        } else {
            _states.push_back(next);
        }
    };
    return Plan::Accept(std::move(commit), std::move(events));
}

CombatAuthority::Plan CombatAuthority::Hit(bool customer, std::string_view id, std::vector<float> position,
                                           std::vector<float> velocity, std::function<void()> extra,
                                           std::optional<Protocol::DomainEventRecord> labour) {
    // The number is only taken in the commit, so a refused or stale plan uses none up. With _hit
    // at 7, two plans made side by side both carry 8; the first commits and the second is stale.
    const std::uint32_t n = _hit + 1;
    // A customer must be interrupted in the world within the same commit, under this hit number,
    // which Tick later hands back to resume it. Players need no such step. A refusal is returned
    // as it is.
    auto dependency = customer ? _world->InterruptCustomer(id, n) : Plan::AcceptNoChange("");
    if (!dependency.Accepted()) {
        return dependency;
    }
    KnockdownState next;
    next.TargetId = std::string(id);
    next.Customer = customer;
    // The host owns a customer's knock-down, while players own their own.
    next.OwnerId = customer ? _world->HostId() : std::string(id);
    next.Hit = n;
    next.Phase = KnockdownPhase::Down;
    next.Position = std::move(position);
    next.Velocity = std::move(velocity);
    next.RemainingMilliseconds = DownDuration(customer, id);
    auto all = [this, n, extra = std::move(extra)] {
        _hit = n;
        if (extra) {
            extra();
        }
    };
    return Compose(std::move(next), dependency, std::move(all), std::move(labour));
}

// Checks a swing from the cheapest test to the hit itself and returns at the first refusal.
// Reading the payload, the request's own fields, the attacker and the distance come before the
// target's state.
CombatAuthority::Plan CombatAuthority::PlanAttack(const Commands::AuthorityCommandContext& context,
                                                  std::string_view payload) {
    std::optional<BroomAttackRequest> request;
    if (!Mapping::RecordJson::TryRead(payload, request)) {
        return Conflict(InvalidAttack);
    }
    // The attacker is the sender the server knows, not a field of the payload, so a client cannot
    // swing in another player's name.
    const std::string attacker(context.TrustedSenderPlayerId());
    // A payload can be read and still hold no request, so the optional is tested before its
    // fields. Only players are barred from hitting themselves; a customer with the same id is
    // another target.
    if (!request || !CombatWire::ValidId(request->TargetId) || !CombatWire::Position(request->Direction) ||
        (!request->Customer && request->TargetId == attacker)) {
        return Conflict(NotReady);
    }
    // The barehanded rule is asked only when there is no broom, and without that callback a broom
    // is required.
    const bool armed = _world->HasBroom(attacker) ||
                       (_barehanded && _barehanded(attacker, request->Customer, request->TargetId));
    const auto cooldown = _cooldowns.find(attacker);
    if (!armed || IsDisabled(attacker) || (cooldown != _cooldowns.end() && cooldown->second >= 1)) {
        return Conflict(NotReady);
    }
    const auto from = _world->TryPosition(false, attacker);
    const auto to = _world->TryPosition(request->Customer, request->TargetId);
    if (!from || !to || !CombatWire::Position(*from) || !CombatWire::Position(*to)) {
        return Conflict(NotReady);
    }
    const double reach = _rules.ServerReachMeters;
    // Squares are compared, which needs no root. With a reach of 2, a target 1.5 away gives 2.25
    // against 4 and is in range; exactly 2 still counts.
    if (CombatWire::DistanceSquared(*from, *to) > reach * reach) {
        return Conflict(NotReady);
    }
    if (const auto refusal = HitRefusal(CombatWire::Key(request->Customer, request->TargetId), Recovering, Full)) {
        return Conflict(*refusal);
    }
    if (_hit == ExhaustedHit) {  // queued plans do not matter: the commit refuses a swing that went stale
        return Conflict(Later);
    }
    std::optional<Protocol::DomainEventRecord> labour;
    // Labour is made only for a customer who counts as a thief, and only when both callbacks are
    // set. It rides in the hit's plan, so a swing that is refused earns none.
    if (request->Customer && CareerEligibleThief && CareerSignal && CareerEligibleThief(request->TargetId)) {
        Labor::CareerLaborRecord record;
        record.ActorPlayerId = attacker;
        record.OutfitId = CareerOutfit ? CareerOutfit(attacker) : std::nullopt;
        record.BusinessDay = CareerBusinessDay ? CareerBusinessDay() : 0;
        record.Kind = Labor::CareerActionKind::CatchThief;
        // Built from the target alone, so catching the same thief again gives the same source id.
        record.SourceId = "thief:" + request->TargetId;
        record.Units = 1;
        record.Natural = true;
        labour = CareerSignal(record);
    }
    // Runs within the commit, so a swing that is refused or goes stale costs no cooldown. The
    // attacker's name is copied because the context is gone by then.
    auto cooldownAction = [this, attacker] { _cooldowns.insert_or_assign(attacker, _rules.CooldownMilliseconds); };
    // With no velocity the target falls where the host saw it, and Tick later leaves it on that
    // spot.
    return Hit(request->Customer, request->TargetId, *to, {0.0F, 0.0F, 0.0F}, std::move(cooldownAction),
               std::move(labour));
}

CombatAuthority::Plan CombatAuthority::PlanVehicleHit(bool customer, std::string_view id, float dx, float dz,
                                                      float distance) {
    // The id is checked before the world is asked about it.
    const auto position = CombatWire::ValidId(id) ? _world->TryPosition(customer, id) : std::nullopt;
    // The finite checks are needed beside the range: NaN is neither below 0 nor above 4 and would
    // slip through both comparisons.
    if (!CanPlanSystemHit() || !position || !CombatWire::Position(*position) || !std::isfinite(dx) ||
        !std::isfinite(dz) || !std::isfinite(distance) || distance < 0.0F || distance > 4.0F) {
        return Conflict(VehicleUnavailable);
    }
    if (const auto refusal = HitRefusal(CombatWire::Key(customer, id), TargetRecovering, CapacityReached)) {
        return Conflict(*refusal);
    }
    const double length = std::sqrt(static_cast<double>(dx) * dx + static_cast<double>(dz) * dz);
    // Too short to give a direction, and dividing by a length near zero would blow the result up.
    if (length < 0.01) {
        return Conflict(InvalidDirection);
    }
    const auto& at = *position;
    // dx and dz give only the direction, distance the length, and the height stays. From (10, 0,
    // 5) with dx 3, dz 4 and distance 2, the length is 5 and the wish is (11.2, 0, 6.6).
    std::vector<float> desired{static_cast<float>(at[0] + dx / length * distance), at[1],
                               static_cast<float>(at[2] + dz / length * distance)};
    auto landing = _world->SafeStandingPosition(customer, id, desired, at);
    // The world may answer with another spot. One that is no valid position, or lies further off
    // than the longest throw of 4 (squared, with a little room for rounding), is dropped and the
    // target falls in place.
    if (!CombatWire::Position(landing) || CombatWire::DistanceSquared(landing, at) > 16.01) {
        landing = at;
    }
    std::vector<float> velocity(3);
    // The speed that covers the way in 0.3 seconds: 1.2 along x becomes 4. Tick multiplies by the
    // same 0.3 to find the landing, so the two figures must change together.
    for (std::size_t i = 0; i < 3; ++i) {
        velocity[i] = static_cast<float>((static_cast<double>(landing[i]) - at[i]) / 0.3);
    }
    return Hit(customer, id, at, std::move(velocity), nullptr, std::nullopt);
}

CombatAuthority::Plan CombatAuthority::PlanGuardDogHit(std::string_view customerId, const std::vector<float>& origin,
                                                       float reach) {
    const auto position = CombatWire::ValidId(customerId) ? _world->TryPosition(true, customerId) : std::nullopt;
    // Both points are validated before the distance between them is measured. The reach must lie
    // above 0 and go no further than 2.
    if (!CanPlanSystemHit() || !CombatWire::Position(origin) || !std::isfinite(reach) || reach <= 0.0F ||
        reach > 2.0F || !position || !CombatWire::Position(*position) ||
        CombatWire::DistanceSquared(*position, origin) > static_cast<double>(reach) * reach) {
        return Conflict(DogUnavailable);
    }
    if (const auto refusal = HitRefusal(CombatWire::Key(true, customerId), TargetRecovering, CapacityReached)) {
        return Conflict(*refusal);
    }
    return Hit(true, customerId, *position, {0.0F, 0.0F, 0.0F}, nullptr, std::nullopt);
}

// For a player who is knocked down without being thrown, so there is no direction or distance to
// check.
CombatAuthority::Plan CombatAuthority::PlanEnvironmentalPlayerHit(std::string_view playerId) {
    const auto position = CombatWire::ValidId(playerId) ? _world->TryPosition(false, playerId) : std::nullopt;
    if (!CanPlanSystemHit() || !position || !CombatWire::Position(*position)) {
        return Conflict(InPlaceUnavailable);
    }
    if (const auto refusal = HitRefusal(CombatWire::Key(false, playerId), TargetRecovering, CapacityReached)) {
        return Conflict(*refusal);
    }
    return Hit(false, playerId, *position, {0.0F, 0.0F, 0.0F}, nullptr, std::nullopt);
}

void CombatAuthority::QueueStage(const std::string& cause, const Plan& plan) {
    // Wraps the stage's commit to clear the pending mark and passes its events on unchanged.
    _server->Commands().EnqueueSystemPlan(cause, Plan::Accept(
                                                     [this, commit = plan.Commit()] {
                                                         _stagePending = false;  // also when stale: planned again
                                                         commit();
                                                     },
                                                     plan.Events()));
    // Set only after queuing has worked. If that throws, the mark stays clear and a later Tick can
    // try again.
    _stagePending = true;
}

// Runs in two parts: first the times, which always move on, then a search for one stage change to
// queue. The step is cut to 20001, just above the longest knock-down time that Compose allows, so
// a huge step still ends any of them and fits 32 bits.
void CombatAuthority::Tick(std::int64_t milliseconds) {
    if (milliseconds < 1 || !_server->SessionActive()) {
        return;
    }
    // The times run on every step, whatever is queued; only the next stage change waits for room and for the
    // previous one of its own.
    const auto step = static_cast<std::int32_t>(std::min<std::int64_t>(milliseconds, 20001));
    // A cooldown that runs out is erased, so the map holds only attackers who still have to wait:
    // 30 left and a step of 50 gives 0 and the entry goes.
    for (auto it = _cooldowns.begin(); it != _cooldowns.end();) {
        it->second = it->second > step ? it->second - step : 0;
        it = it->second < 1 ? _cooldowns.erase(it) : std::next(it);
    }
    for (auto& state : _states) {
        // The part of the step that lies past the end of the time. With 20 left and a step of 50
        // it is 30, and on the next step, with 0 left, the full 50. Only this part counts as
        // waiting.
        const std::int32_t overrun = step - state.RemainingMilliseconds;
        state.RemainingMilliseconds = std::max(0, state.RemainingMilliseconds - step);
        if (state.Customer && state.Phase == KnockdownPhase::Recovering && overrun > 0) {
            auto& waited = _resumeWaits[state.Key()];
            // Added in 64 bits and capped at the limit, so a long wait cannot overflow.
            waited = static_cast<std::int32_t>(
                std::min<std::int64_t>(std::int64_t{waited} + overrun, MaximumResumeWaitMilliseconds));
        }
    }
    if (_stagePending || !Commands::HasRoomForSystemPlan(_server->Commands())) {
        return;
    }
    // Goes through the states in stored order and returns after the first change it queues; the
    // others get their turn on later ticks.
    for (const auto& state : _states) {
        auto next = state.Copy();
        const auto position = _world->TryPosition(state.Customer, state.TargetId);
        const bool gone = !position || !CombatWire::Position(*position);
        // A customer without a position is removed in any phase. A player is removed only when
        // Standing, so one who is down goes on recovering while the position is missing.
        if (gone && (state.Customer || state.Phase == KnockdownPhase::Standing)) {
            next.Phase = KnockdownPhase::Removed;
            QueueStage("combat-remove-" + std::to_string(state.Hit),
                       Compose(std::move(next), Plan::AcceptNoChange(""), nullptr, std::nullopt));
            return;
        }
        // A standing target needs no further stage. Its entry stays with 0 ms left, and HitRefusal
        // then lets it be hit again.
        if (state.RemainingMilliseconds > 0 || state.Phase == KnockdownPhase::Standing) {
            continue;
        }
        auto dependency = Plan::AcceptNoChange("");
        if (state.Phase == KnockdownPhase::Down) {
            // Moves the target to its landing, 10 + 4 * 0.3 = 11.2 for example. If the sum is no
            // valid position, the next check keeps the old one.
            for (std::size_t i = 0; i < 3; ++i) {
                next.Position[i] = static_cast<float>(state.Position[i] + state.Velocity[i] * 0.3);
            }
            if (!CombatWire::Position(next.Position)) {
                next.Position = state.Position;
            }
            next.Velocity = {0.0F, 0.0F, 0.0F};
            next.Phase = KnockdownPhase::Recovering;
            next.RemainingMilliseconds = state.Customer ? _rules.RecoveryMilliseconds
                                                        : PlayerDuration(state.TargetId, _rules.RecoveryMilliseconds);
        } else if (state.Phase == KnockdownPhase::Recovering) {
            next.Phase = KnockdownPhase::Standing;
            next.Bones.reset();
            // The time during which a target that has just stood up cannot be hit again.
            next.RemainingMilliseconds = _rules.ProtectionMilliseconds;
            if (state.Customer) {
                dependency = _world->ResumeCustomer(state.TargetId, state.Hit, state.Position);
                if (!dependency.Accepted()) {
                    // A refused resumption waits, but not for ever: the knock-down must end so the day can settle.
                    const auto waited = _resumeWaits.find(state.Key());
                    if (waited == _resumeWaits.end() || waited->second < MaximumResumeWaitMilliseconds) {
                        // Goes on to the next state, so one customer who cannot resume does not
                        // hold up the others. The same customer is asked again on the next free
                        // tick.
                        continue;
                    }
                    if (Warning) {
                        Warning("Customer " + state.TargetId + " stands up without its resumption (" +
                                dependency.Detail() + "), refused for " +
                                std::to_string(MaximumResumeWaitMilliseconds) + " ms after its recovery.");
                    }
                    // The refused plan is replaced by an empty one, so that standing up no longer
                    // depends on the world.
                    dependency = Plan::AcceptNoChange("");
                }
            }
        } else {
            continue;
        }
        // Read before next is moved into Compose, since the order in which the call's arguments
        // are evaluated is not fixed.
        const auto phase = static_cast<int>(next.Phase);
        QueueStage("combat-stage-" + std::to_string(state.Hit) + "-" + std::to_string(phase),
                   Compose(std::move(next), dependency, nullptr, std::nullopt));
        return;
    }
}

}  // namespace Quorvane::Pellowick::Features::Combat::Server
