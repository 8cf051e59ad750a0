// The curbside order's timeline: the one-second steps on the customer day's clock, spawning a car order from
// the priced shelf stock, promoted reservations, departure with payment or returned goods, and publishing.

#include <algorithm>
#include <limits>
#include <utility>

#include "core/foundation/checked_math.hpp"
#include "core/foundation/errors.hpp"
#include "core/foundation/text.hpp"
#include "core/server/commands/authority_commit_limit.hpp"
#include "core/server/commands/authority_stale_plan_error.hpp"
#include "features/curbside/server/curbside_authority.hpp"
#include "features/curbside/shared/curbside_json.hpp"

namespace Quorvane::Pellowick::Features::Curbside::Server {

using Commands::AuthorityCommandPlan;
using Shared::CurbsidePhase;
using Shared::CurbsideState;
using Shared::CurbsideWire;

namespace {

// Drives one car order through Empty, Approaching, Waiting and Departing by planning on a copy of
// _state and replacing _state only when the plan commits. Tick gathers elapsed time and queues at
// most one step at a time; PlanAdvance decides that step and hands over to PlanSpawn or Expire,
// while PlanPromotedReservation enters PlanSpawn directly. Depart gets the store's own plan for
// the money or goods, and Settle adds labour records and daily totals. Changes to the order end in
// Change, which ties the plan to the revision it was built from, so a plan overtaken by another
// curbside commit is refused as stale.
constexpr std::string_view NoStock = "货架没有可售现货，请先上货并定价";
constexpr std::string_view Syncing = "店铺正在同步，请稍后再试";
constexpr std::string_view InvalidFee = "推广服务费无效";
constexpr std::string_view OpenHoursOnly = "请在营业时预约车辆";
constexpr std::string_view BayTaken = "请等待车位空闲";

// Throws instead of wrapping, since signed overflow is undefined in C++ and would corrupt money
// totals.
std::int64_t CheckedMultiply(std::int64_t a, std::int64_t b) {
    std::int64_t result = 0;
    if (__builtin_mul_overflow(a, b, &result)) {
        throw Foundation::OverflowError();
    }
    return result;
}

// A stored day of 0 counts the same as no day at all, so both forms lead to the first-order rules.
bool HasNoFirstNaturalOrder(const CurbsideState& state) noexcept {
    return !state.FirstNaturalOrderDay || *state.FirstNaturalOrderDay == 0;
}

// Serial, FirstOrderCompleted and FirstNaturalOrderDay outlive the day and are left alone. The
// cool-down is also left to the caller: PlanAdvance clears it, PlanPromotedReservation does not.
void ResetDailyTotals(CurbsideState& state, std::int32_t day) noexcept {
    state.Day = day;
    state.DailyOrders = 0;
    state.DailyRevenueCents = 0;
    state.DailyCostCents = 0;
    state.DailyCompleted = 0;
}

}  // namespace

// Does nothing, and counts no time, while there is no server or the store is unavailable. A
// negative delta counts as zero.
void CurbsideAuthority::Tick(std::int32_t deltaMilliseconds) {
    if (_server == nullptr || !_world->IsAvailable()) {
        return;
    }
    // The timeline keeps time on every step. Other features' queued plans do not hold a due step back: it is
    // planned against the state as it is, and its commit refuses it when another curbside change came first.
    _milliseconds += std::max(0, deltaMilliseconds);
    // While a step is pending or the queue has no room, _milliseconds keeps growing, so the next
    // step is planned on the first tick after the obstacle is gone. It still advances one step
    // only: with a 1000 ms step, 2600 gathered milliseconds move the order by 1000.
    if (_milliseconds < StepMilliseconds || _pending || !Commands::HasRoomForSystemPlan(_server->Commands())) {
        return;
    }
    _milliseconds = 0.0;  // time beyond one step is dropped
    auto step = PlanAdvance(StepMilliseconds);
    if (!step.Accepted() || step.Events().empty()) {
        return;
    }
    // The step is wrapped so that _pending is cleared before the inner commit runs. That commit
    // throws when stale, and a flag cleared after it would stay set and stop the timeline. The
    // lambda holds this, so the authority must outlive the queued plan.
    auto queued = AuthorityCommandPlan::Accept(
        [this, commit = step.Commit()] {
            _pending = false;  // also when the step went stale: the next tick plans again
            commit();
        },
        step.Events());
    // The cause names the revision the step will produce: at revision 41 the prefix is followed by
    // 42.
    const std::string cause = std::string(TickCausePrefix) + std::to_string(std::uint64_t{_state.Revision} + 1);
    _server->Commands().EnqueueSystemPlan(cause, queued);
    _pending = true;
}

// Plans one step without touching _state. An empty bay handles day change, cool-down and spawning,
// one of them per step; an occupied bay first frees a lost carrier, then runs the timer, then
// changes phase. Day stays that of the order until the bay is empty, so a late order is still
// booked on its own day.
AuthorityCommandPlan CurbsideAuthority::PlanAdvance(std::int32_t milliseconds) {
    if (milliseconds < 1 || milliseconds > StepMilliseconds) {
        throw Foundation::ArgumentOutOfRangeError("milliseconds", milliseconds,
                                                  "A curbside step must last 1 to 1000 milliseconds.");
    }
    if (!_world->IsAvailable()) {
        return AuthorityCommandPlan::AcceptNoChange();
    }
    auto next = _state.Copy();
    const auto day = _world->Day();
    if (next.Phase == CurbsidePhase::Empty) {
        // The new day is published as a step of its own, so a car can come no earlier than the
        // following step.
        if (next.Day != day) {
            ResetDailyTotals(next, day);
            next.CooldownMilliseconds = 0;
            return Change(std::move(next), nullptr, {});
        }
        if (next.CooldownMilliseconds > 0) {
            next.CooldownMilliseconds = std::max(0, next.CooldownMilliseconds - milliseconds);
            return Change(std::move(next), nullptr, {});
        }
        // Until a first natural order exists, the spawn cutoff is waived and the first-day maximum
        // applies. That maximum stays in force for the rest of the day on which the first natural
        // order came.
        const bool noFirst = HasNoFirstNaturalOrder(next);
        const auto limit =
            noFirst || next.FirstNaturalOrderDay == next.Day ? _rules.FirstDayMaximumOrders : _rules.DailyMaximumOrders;
        const auto elapsed = _world->ElapsedMilliseconds();
        if (!_world->IsClosing() && _world->CanSpawn() && next.Day >= _rules.UnlockDay && next.DailyOrders < limit &&
            elapsed >= _rules.FirstArrivalMilliseconds && (noFirst || elapsed < _rules.SpawnCutoffMilliseconds)) {
            return PlanSpawn(std::move(next), false, false, 0);
        }
        return AuthorityCommandPlan::AcceptNoChange();
    }

    // A carrier who is no longer ready gives up the carton, which goes back to the car so that
    // somebody else can reach it.
    if (!next.Carrier.empty() && !_world->Ready(next.Carrier)) {
        next.Carrier.clear();
        _world->PlaceBoxAtCar(next);
    }
    if (!next.EmployeeCarrier.empty()) {
        auto* employees = dynamic_cast<ICurbsideEmployeeWorld*>(_world.get());
        // A world that does not implement ICurbsideEmployeeWorld cannot vouch for the employee, so
        // the carton is released in that case too.
        if (employees == nullptr || !employees->EmployeeCanWork(next.EmployeeCarrier)) {
            next.EmployeeCarrier.clear();
            _world->PlaceBoxAtCar(next);
        }
    }
    auto* traffic = dynamic_cast<ICurbsideTrafficWorld*>(_world.get());
    const bool driving = next.Phase == CurbsidePhase::Approaching || next.Phase == CurbsidePhase::Departing;
    // Traffic can hold only a driving car. The customer's patience in Waiting runs on regardless,
    // and a world without ICurbsideTrafficWorld never pauses a car.
    next.MotionPaused = driving && traffic != nullptr && !traffic->CanAdvanceCar(next, milliseconds);
    if (!next.MotionPaused) {
        next.RemainingMilliseconds = std::max(0, next.RemainingMilliseconds - milliseconds);
    }
    const bool dayChanged = next.Day != day;
    // Closing time sends a waiting car away only if its carton is unclaimed; a claimed one may use
    // up its remaining time. A day change ends the wait in both cases.
    if (next.Phase == CurbsidePhase::Waiting && ((_world->IsClosing() && !next.BoxIssued) || dayChanged)) {
        return Expire(std::move(next));
    }
    if (next.RemainingMilliseconds == 0) {
        switch (next.Phase) {
            case CurbsidePhase::Waiting:
                return Expire(std::move(next));
            case CurbsidePhase::Approaching: {
                if (_world->IsClosing() || dayChanged) {
                    return Expire(std::move(next));
                }
                // The first-order waiting time applies until some order has been delivered, and
                // also to natural, unpromoted orders on the day of the first natural order.
                const bool first = !next.FirstOrderCompleted ||
                                   (next.CareerNatural && !next.AdPromoted && next.FirstNaturalOrderDay == next.Day);
                next.Phase = CurbsidePhase::Waiting;
                next.RemainingMilliseconds = CurbsideWire::WaitMilliseconds(_rules, next.Lines, first);
                next.DurationMilliseconds = next.RemainingMilliseconds;
                break;
            }
            // Outcome is kept here and cleared by the next spawn, so the last result stays
            // readable while the bay is empty. Clearing AwaitingDeparture is what lets
            // BlocksSettlement turn false after an expired claimed order.
            case CurbsidePhase::Departing:
                next.Phase = CurbsidePhase::Empty;
                next.AwaitingDeparture = false;
                next.Lines.clear();
                next.RewardCents = 0;
                next.CareerContributions.clear();
                next.EmployeeContributions.clear();
                next.CareerNatural = false;
                next.AdPromoted = false;
                next.PromotionServiceFeeCents = 0;
                next.DurationMilliseconds = 0;
                next.CooldownMilliseconds = _rules.CooldownMilliseconds;
                break;
            case CurbsidePhase::Empty:
                break;
        }
    }
    // The comparison includes Revision, which still matches because only Change raises it.
    if (next == _state) {
        return AuthorityCommandPlan::AcceptNoChange();  // a car held back by traffic: nothing to publish
    }
    return Change(std::move(next), nullptr, {});
}

// Plans a paid-for car at once. It passes over the cool-down, the arrival hours and the daily
// maximum, but still needs the unlock day, open hours and an empty bay. A queued step is refused
// as well, because its commit would make this plan stale.
AuthorityCommandPlan CurbsideAuthority::PlanPromotedReservation(std::string_view actorPlayerId,
                                                                std::int64_t serviceFeeCents) {
    if (!CurbsideWire::Id(actorPlayerId) || !_world->Ready(actorPlayerId) || !_world->IsAvailable() || _pending) {
        return Reject(Syncing);
    }
    if (serviceFeeCents < 0) {
        return Reject(InvalidFee);
    }
    if (_world->Day() < _rules.UnlockDay || _world->IsClosing() || !_world->CanSpawn()) {
        return Reject(OpenHoursOnly);
    }
    if (_state.Phase != CurbsidePhase::Empty) {
        return Reject(BayTaken);
    }
    auto next = _state.Copy();
    const auto day = _world->Day();
    if (next.Day != day) {
        ResetDailyTotals(next, day);  // the cool-down stays
    }
    return PlanSpawn(std::move(next), false, true, serviceFeeCents);
}

// Builds the whole order at planning time: lines, prices and reward are fixed here and do not
// follow later shelf changes. Without usable stock a reservation gets a message, while a timed
// spawn quietly changes nothing.
AuthorityCommandPlan CurbsideAuthority::PlanSpawn(CurbsideState state, bool immediate, bool promoted,
                                                  std::int64_t promotionFeeCents) {
    std::vector<CurbsideStock> stock;
    for (auto& entry : _world->Stock()) {
        if (CurbsideWire::Id(entry.ProductId) && entry.Quantity > 0 && entry.PriceCents > 0) {
            stock.push_back(std::move(entry));
        }
    }
    // A fixed order by product id makes the rotation below depend on serial and day, not on the
    // order in which the store lists its stock.
    std::sort(stock.begin(), stock.end(), [](const CurbsideStock& a, const CurbsideStock& b) {
        return Foundation::Text::Utf16OrdinalCompare(a.ProductId, b.ProductId) < 0;
    });
    // Stock without a market reference price cannot be priced for a car; it is left out, with a warning.
    std::erase_if(stock, [this](const CurbsideStock& entry) {
        if (entry.MarketPriceCents >= 1) {
            return false;
        }
        // The id is remembered only when a Warning callback is set, so each product is reported
        // once and none is used up silently.
        if (Warning && _unpricedStockWarned.insert(entry.ProductId).second) {
            Warning("Curbside stock " + entry.ProductId + " has no market reference price; it is left out of car orders.");
        }
        return true;
    });
    if (stock.empty()) {
        return immediate || promoted ? Reject(NoStock) : AuthorityCommandPlan::AcceptNoChange();
    }
    if (state.Serial == std::numeric_limits<std::int64_t>::max()) {
        throw Foundation::OverflowError();
    }
    ++state.Serial;
    state.Outcome.clear();
    bool firstNatural = false;
    // Only natural orders count towards the daily maximum and can set the first natural day.
    if (!immediate && !promoted) {
        ++state.DailyOrders;
        if (HasNoFirstNaturalOrder(state)) {
            state.FirstNaturalOrderDay = state.Day;
            firstNatural = true;
        }
    }
    state.AdPromoted = promoted;
    state.PromotionServiceFeeCents = promoted ? promotionFeeCents : 0;
    // Promoted orders are marked CareerNatural too and so earn labour records; AdPromoted is what
    // tells them apart.
    state.CareerNatural = !immediate;
    state.CareerContributions.clear();
    state.EmployeeContributions.clear();

    const bool later = state.FirstOrderCompleted && !firstNatural;
    const auto count = static_cast<std::int64_t>(stock.size());
    const std::int64_t kinds =
        std::min<std::int64_t>(later ? _rules.MaximumKinds : _rules.FirstOrderMaximumKinds, count);
    std::int64_t remaining = later ? _rules.MaximumUnits : _rules.FirstOrderMaximumUnits;
    // The starting product moves on with serial and day. With 5 products, serial 8 and day 3 give
    // 3 + 3 = 6, so offset 1. Reducing both first keeps the sum from overflowing.
    const std::int64_t offset = (state.Serial % count + state.Day % count) % count;
    state.Lines.clear();
    std::int64_t units = 0;
    std::int64_t reward = 0;
    for (std::int64_t i = 0; i < kinds && remaining > 0; ++i) {
        const auto& entry = stock[static_cast<std::size_t>((i + offset) % count)];
        Shared::CurbsideLine line;
        line.ProductId = entry.ProductId;
        // Each line takes an even share of the units left, at least 1 and at most the stock. For 7
        // units over 3 kinds that is 2, 2 and 3; if the first product has only 1 in stock, it
        // becomes 1, 3 and 3, as the shortfall passes to later lines.
        line.Required = static_cast<std::int32_t>(
            std::min<std::int64_t>(entry.Quantity, std::max<std::int64_t>(1, remaining / (kinds - i))));
        // The shelf price is capped at a percentage of the market price, with fractions of a cent
        // dropped. At 120 percent, a market price of 250 caps at 300, so a shelf price of 320 is
        // charged as 300 and one of 280 stays.
        line.UnitPriceCents = std::min<std::int64_t>(
            entry.PriceCents, std::int64_t{entry.MarketPriceCents} * _rules.MaximumPricePercent / 100);
        line.UnitCostCents = entry.CostCents;
        remaining -= line.Required;
        units += line.Required;
        reward = Foundation::CheckedAdd(reward, CheckedMultiply(line.UnitPriceCents, line.Required));
        state.Lines.push_back(std::move(line));
    }
    // The flat fee is added once and the unit fee per unit: goods of 900, a flat fee of 200, 4
    // units at 50 and a promotion fee of 300 make 1600.
    reward = Foundation::CheckedAdd(reward, _rules.ServiceFeeCents);
    reward = Foundation::CheckedAdd(reward, CheckedMultiply(_rules.PerUnitServiceFeeCents, units));
    state.RewardCents = Foundation::CheckedAdd(reward, state.PromotionServiceFeeCents);
    state.Phase = CurbsidePhase::Approaching;
    state.RemainingMilliseconds = _rules.ApproachMilliseconds;
    state.DurationMilliseconds = _rules.ApproachMilliseconds;
    _world->PlaceBoxAtCar(state);
    return Change(std::move(state), nullptr, {});
}

// The store's plan comes first. If it refuses, its refusal is returned as it is and the order does
// not change.
AuthorityCommandPlan CurbsideAuthority::Depart(CurbsideState state, bool success, std::string_view actorId,
                                               bool actorIsEmployee) {
    auto dependency = success ? _world->Credit(actorId, state) : _world->ReturnGoods(state);
    if (!dependency.Accepted()) {
        return dependency;
    }
    return Settle(std::move(state), success, actorId, actorIsEmployee, dependency);
}

// A refused return leaves _state as it was, so the next step from PlanAdvance comes here again.
// The refusal count belongs to one serial, starts anew with another order, and is kept while
// planning, not on commit.
AuthorityCommandPlan CurbsideAuthority::Expire(CurbsideState state) {
    if (_refusedSerial != state.Serial) {
        _refusedSerial = state.Serial;
        _refusedReturns = 0;
    }
    // Depart consumes its argument, and the state is needed again below for the salvage.
    auto returned = Depart(state.Copy(), false, {}, false);
    if (returned.Accepted()) {
        return returned;
    }
    if (_refusedReturns < std::numeric_limits<std::int32_t>::max()) {
        ++_refusedReturns;
    }
    if (_refusedReturns < ReturnAttempts) {
        return returned;  // tried again a second later
    }
    // The car must not hold the day for good: it leaves, and its goods go wherever the store can still put them.
    const auto orderId = state.OrderId();
    // SalvageGoods is asked only when the count equals ReturnAttempts. A refused salvage becomes a
    // plan without changes, so the departure itself cannot be blocked.
    auto salvage = _refusedReturns == ReturnAttempts ? _world->SalvageGoods(state)
                                                     : AuthorityCommandPlan::AcceptNoChange();
    if (!salvage.Accepted()) {
        salvage = AuthorityCommandPlan::AcceptNoChange();
    }
    if (Warning) {
        Warning("Curbside order " + orderId + ": the store refused its packed goods " +
                std::to_string(_refusedReturns) + " times (" + returned.Detail() + "); the car leaves with them " +
                (salvage.IsNoMutation() ? "written off." : "left as loose boxes at the handover point."));
    }
    return Settle(std::move(state), false, {}, false, salvage);
}

// Turns the order into a departing one and books its result. The dependency must already be
// accepted. Labour records arise only from a delivered order marked CareerNatural.
AuthorityCommandPlan CurbsideAuthority::Settle(CurbsideState state, bool success, std::string_view actorId,
                                               bool actorIsEmployee, const AuthorityCommandPlan& dependency) {
    std::vector<DomainEvent> labour;
    if (success && state.CareerNatural) {
        const auto orderId = state.OrderId();
        // Builds an id from order, line index and unit: unit 3 of the second line of serial 12 is
        // "pack:curbside.12:1:3". The index is -1 if no line has the product.
        const auto source = [&](std::string_view productId, std::int32_t unit) {
            std::int64_t index = -1;
            for (std::size_t i = 0; i < state.Lines.size(); ++i) {
                if (state.Lines[i].ProductId == productId) {
                    index = static_cast<std::int64_t>(i);
                    break;
                }
            }
            return "pack:" + orderId + ":" + std::to_string(index) + ":" + std::to_string(unit);
        };
        const auto add = [&labour](std::optional<DomainEvent> event) {
            if (event) {
                labour.push_back(std::move(*event));
            }
        };
        if (CareerSignal) {
            // Packing credits carry the outfit and business day stored with each contribution,
            // while the delivery record below reads them at this moment.
            for (const auto& c : state.CareerContributions) {
                add(CareerSignal(CareerLaborRecord{c.ActorPlayerId, c.OutfitId, source(c.ProductId, c.PackedUnit),
                                                   c.BusinessDay, CareerActionKind::OrderPack, 1, true}));
            }
            if (!actorIsEmployee) {
                add(CareerSignal(
                    CareerLaborRecord{std::string(actorId), CareerOutfit ? CareerOutfit(actorId) : std::nullopt,
                                      "deliver:" + orderId, CareerBusinessDay ? CareerBusinessDay() : _world->Day(),
                                      CareerActionKind::OrderDelivery, 1, true}));
            }
        }
        if (EmployeeGrowthSignal) {
            for (const auto& c : state.EmployeeContributions) {
                add(EmployeeGrowthSignal(EmployeeLaborRecord{c.EmployeeId, source(c.ProductId, c.PackedUnit),
                                                             EmployeeWorkKind::OrderPack, 1, c.BusinessDay, true}));
            }
            if (actorIsEmployee) {
                add(EmployeeGrowthSignal(EmployeeLaborRecord{std::string(actorId), "deliver:" + orderId,
                                                             EmployeeWorkKind::OrderDelivery, 1, _world->Day(), true}));
            }
        }
    }
    // Must be read before BoxIssued is cleared below, or an expired claimed order would no longer
    // block settlement while leaving.
    state.AwaitingDeparture = !success && state.BoxIssued;
    state.CareerContributions.clear();
    state.EmployeeContributions.clear();
    state.MotionPaused = false;
    state.Phase = CurbsidePhase::Departing;
    state.Carrier.clear();
    state.EmployeeCarrier.clear();
    state.BoxIssued = false;
    state.RemainingMilliseconds = _rules.DepartureMilliseconds;
    state.DurationMilliseconds = _rules.DepartureMilliseconds;
    state.Outcome = success ? "delivered" : "expired";
    if (success) {
        state.FirstOrderCompleted = true;
        if (state.DailyCompleted == std::numeric_limits<std::int32_t>::max()) {
            throw Foundation::OverflowError();
        }
        ++state.DailyCompleted;
        state.DailyRevenueCents = Foundation::CheckedAdd(state.DailyRevenueCents, state.RewardCents);
        std::int64_t cost = 0;
        // Cost counts packed units: 3 at 120 and 2 at 80 add 520.
        for (const auto& line : state.Lines) {
            cost = Foundation::CheckedAdd(cost, CheckedMultiply(line.UnitCostCents, line.Packed));
        }
        state.DailyCostCents = Foundation::CheckedAdd(state.DailyCostCents, cost);
    }
    return Change(std::move(state), &dependency, std::move(labour));
}

// Wraps a finished state into a plan. Events go out as the store's first, then the curbside state,
// then labour. The dependency is copied from, not kept, so a pointer to a local plan is enough.
AuthorityCommandPlan CurbsideAuthority::Change(CurbsideState next, const AuthorityCommandPlan* dependency,
                                               std::vector<DomainEvent> labour) {
    const auto expected = _state.Revision;
    if (expected == std::numeric_limits<std::uint32_t>::max()) {
        throw Foundation::OverflowError();
    }
    next.Revision = expected + 1;
    CurbsideWire::Validate(next);
    std::vector<DomainEvent> events;
    if (dependency != nullptr) {
        events = dependency->Events();
    }
    DomainEvent event;
    event.TypeId = CurbsideWire::Event;
    event.SchemaVersion = CurbsideWire::Schema;
    event.Payload = Shared::CurbsideJson::Write(next);
    events.push_back(std::move(event));
    for (auto& record : labour) {
        events.push_back(std::move(record));
    }
    Commands::AuthorityCommitAction dependencyCommit;
    if (dependency != nullptr && !dependency->IsNoMutation()) {
        dependencyCommit = dependency->Commit();
    }
    return AuthorityCommandPlan::Accept(
        [this, expected, next = std::move(next), dependencyCommit = std::move(dependencyCommit)] {
            // The check comes before the store's commit, so a stale plan moves no goods or money.
            // _state is replaced last and stays as it was if the store's commit throws.
            if (_state.Revision != expected) {
                throw Commands::AuthorityStalePlanError("Stale curbside plan.");
            }
            if (dependencyCommit) {
                dependencyCommit();
            }
            _state = next;
        },
        std::move(events));
}

}  // namespace Quorvane::Pellowick::Features::Curbside::Server
