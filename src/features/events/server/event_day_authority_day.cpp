// The special event's day: the schedule's forecast, opening the forecast event, tips, and the end by tick.

#include <cstring>
#include <limits>

#include "core/crypto/random.hpp"
#include "core/foundation/errors.hpp"
#include "core/protocol/mapping/record_json.hpp"
#include "core/server/commands/authority_commit_limit.hpp"
#include "features/events/server/event_day_authority.hpp"

namespace Quorvane::Pellowick::Features::SpecialEvents::Server {

using Shared::SpecialEventPhase;
using Shared::SpecialEventWire;
namespace Protocol = ::Quorvane::Pellowick::Networking::Protocol;
namespace Mapping = Protocol::Mapping;

namespace {

// Setting the low bit keeps the seed from being zero, which PlanForecast reads as no seed drawn
// yet. Hex that begins 10203040 gives 0x40302010, then 0x40302011.
std::uint32_t FreshSeed() {
    const auto hex = Crypto::NewGuidHex();
    std::uint32_t seed = 0;
    for (int i = 3; i >= 0; --i) {  // the first four bytes, little-endian
        seed = (seed << 8) |
               static_cast<std::uint32_t>(std::stoul(hex.substr(static_cast<std::size_t>(i) * 2, 2), nullptr, 16));
    }
    return seed | 1u;
}

}  // namespace

// TipDay marks the day already opened, so a second call for that day returns a plan without
// events. Otherwise the tip total restarts at zero, and the event starts only if the stored
// forecast is for this very day and carries a rule; a quiet day's forecast has none.
AuthorityCommandPlan SpecialEventAuthority::PlanOpen(std::int32_t day) {
    if (day == _state.TipDay) {
        return AuthorityCommandPlan::AcceptNoChange();
    }
    auto next = _state.End("");
    next.TipDay = day;
    next.TipCents = 0;
    const auto& forecast = _state.Forecast;
    if (forecast && forecast->Day == day && forecast->Rules) {
        // The largest counter that passes is max - 2; its run gets number max - 1, which equals
        // MaximumSequence.
        if (_sequence > std::numeric_limits<std::int64_t>::max() - 2) {
            throw Foundation::InvalidOperationError("Event sequence exhausted.");
        }
        next.Phase = SpecialEventPhase::Active;
        next.RunId = "special-" + std::to_string(_sequence + 1);
        next.EventId = forecast->Rules->EventId;
        next.Rules = forecast->Rules;
        next.Day = day;
        next.Products = forecast->Products;
    }
    // Read before next is moved into Change. Only an opening that starts an event raises the
    // counter, so quiet days use up no run number.
    const bool active = next.Phase == SpecialEventPhase::Active;
    return Change(std::move(next), [this, active] {
        if (active) {
            ++_sequence;
        }
    });
}

// Forecasts only move forward: a day at or before the stored one changes nothing. A quiet day is
// stored too, without a rule, and that record keeps Tick from asking for the same day again.
AuthorityCommandPlan SpecialEventAuthority::PlanForecast(std::int32_t day, bool preparation) {
    if (day < 1 || !Schedule) {
        return AuthorityCommandPlan::AcceptNoChange();
    }
    if (_state.Forecast && _state.Forecast->Day >= day) {
        return AuthorityCommandPlan::AcceptNoChange();
    }
    SpecialEventWire::ValidateSchedule(&*Schedule);
    const auto& schedule = *Schedule;
    auto next = _state.End("day-ended");
    if (next.ScheduleSeed == 0) {
        next.ScheduleSeed = FreshSeed();
        // Tick passes preparation as true when the store has already reached the day being
        // forecast. A first forecast for such a day stays quiet: for day 5, NextEventDay becomes 6
        // and the test below fails.
        if (preparation && day >= schedule.FirstDay) {
            next.NextEventDay = day + 1;
        }
    }
    Shared::SpecialEventForecast forecast;
    forecast.Day = day;
    if (day >= schedule.FirstDay && day >= next.NextEventDay) {
        std::vector<const Shared::SpecialEventRuleData*> eligible;
        for (const auto& rule : _rules) {
            const auto business = SpecialEventWire::Business(&rule);
            // Seed 0 only probes whether the rule can find products at all; the real pick uses a
            // value mixed from the roll.
            if (rule.Enabled && rule.Weight > 0 &&
                (!business || business->ProductCount == 0 || !SelectProducts(rule, 0).empty())) {
                eligible.push_back(&rule);
            }
        }
        std::vector<const Shared::SpecialEventRuleData*> candidates;
        for (const auto* rule : eligible) {
            if (rule->EventId != next.LastEventId) {
                candidates.push_back(rule);
            }
        }
        // Happens when the last event is the only eligible one; it then repeats instead of leaving
        // the day empty.
        if (candidates.empty()) {
            candidates = eligible;
        }
        if (!candidates.empty()) {
            const Shared::SpecialEventRuleData* last = nullptr;
            for (const auto& rule : _rules) {
                if (rule.EventId == next.LastEventId) {
                    last = &rule;
                    break;
                }
            }
            const auto lastPolarity = Polarity(last);
            std::vector<std::uint64_t> weights;
            std::uint64_t total = 0;
            for (const auto* rule : candidates) {
                // A rule that pushes the same way as the last event has its weight scaled by the
                // schedule's percent. At 50 percent, weight 10 counts 500 instead of 1000.
                // Polarity 0 on the last event turns this off.
                const bool repeat = lastPolarity != 0 && lastPolarity == Polarity(rule);
                weights.push_back(static_cast<std::uint64_t>(rule->Weight) *
                                  static_cast<std::uint64_t>(repeat ? schedule.RepeatPolarityWeightPercent : 100));
                total += weights.back();
            }
            const auto roll = Mix(static_cast<std::uint32_t>(day) ^ next.ScheduleSeed);
            // Walks the weights until the point drops below zero. With weights 1000 and 500, point
            // 999 takes the first and 1200 the second (200 left, then -300). A total of 0 skips
            // the modulo, no step goes negative, and the last candidate stays chosen.
            auto point = static_cast<std::int64_t>(total == 0 ? 0 : roll % total);
            const auto* chosen = candidates.back();
            for (std::size_t i = 0; i < candidates.size(); ++i) {
                point -= static_cast<std::int64_t>(weights[i]);
                if (point < 0) {
                    chosen = candidates[i];
                    break;
                }
            }
            forecast.Rules = *chosen;
            forecast.Products = SelectProducts(*chosen, Mix(roll));
            next.LastEventId = chosen->EventId;
            // The added 1 makes the maximum reachable. With both limits at 3 the spread is 1 and
            // the remainder 0, so an event on day 2 puts the next on 2 + 1 + 3 = 6, leaving days 3
            // to 5 quiet.
            const auto spread = static_cast<std::uint32_t>(schedule.MaximumQuietDays - schedule.MinimumQuietDays + 1);
            next.NextEventDay =
                day + 1 + schedule.MinimumQuietDays + static_cast<std::int32_t>(Mix(roll + 1u) % spread);
        }
    }
    next.Forecast = std::move(forecast);
    return Change(std::move(next), nullptr);
}

AuthorityCommandPlan SpecialEventAuthority::PlanTip(std::int64_t cents, const std::optional<std::string>& stationId) {
    if (cents < 1) {
        return AuthorityCommandPlan::AcceptNoChange();
    }
    auto next = _state.Copy();
    // Checked before adding, because signed overflow is undefined; cents is at least 1 here, so
    // the subtraction itself cannot overflow.
    if (next.TipCents > std::numeric_limits<std::int64_t>::max() - cents) {
        throw Foundation::OverflowError("Special event tips overflow.");
    }
    next.TipCents += cents;
    auto plan = Change(std::move(next), nullptr);
    if (!stationId || !plan.Accepted()) {
        return plan;
    }
    Shared::SpecialTipFeedback feedback{*stationId, cents};
    feedback.Validate();
    auto events = plan.Events();
    events.push_back(Protocol::DomainEventRecord{SpecialEventWire::TipFeedback, SpecialEventWire::Schema,
                                                 Mapping::RecordJson::Write(feedback)});
    if (!Commands::FitsCommitLimit(events)) {
        return plan;  // the tip is booked; only its pop-up is left out
    }
    // Reuses the tip's own commit action with the longer event list, so total and pop-up travel in
    // one commit.
    return AuthorityCommandPlan::Accept(plan.Commit(), std::move(events));
}

void SpecialEventAuthority::Tick(std::int64_t milliseconds) {
    auto& commands = _server->Commands();
    // Waits while a system plan is queued, since that plan may change the state a new one would be
    // built on.
    if (milliseconds < 1 || !_server->SessionActive() || !Commands::HasRoomForSystemPlan(commands) ||
        commands.QueuedSystemPlanCount() > 0) {
        return;
    }
    // A plan the commit limit refuses comes back refused: nothing is queued and the next tick tries again.
    const auto enqueue = [&commands](const std::string& cause, AuthorityCommandPlan plan) {
        if (plan.Accepted() && !plan.Events().empty()) {
            commands.EnqueueSystemPlan(cause, std::move(plan));
        }
    };
    if (_state.Phase == SpecialEventPhase::Active) {
        if (_world->IsDayFinished() || _world->Day() != _state.Day) {
            auto next = _state.Copy();
            next.Phase = SpecialEventPhase::Draining;
            next.EndReason = "day-ended";
            enqueue("special-end-" + _state.RunId, Change(std::move(next), nullptr));
        }
        // Returns even when the day goes on, so no forecast is planned during a running event.
        return;
    }
    if (_state.Phase == SpecialEventPhase::Draining) {
        enqueue("special-finish-" + _state.RunId, Change(_state.End(_state.EndReason), nullptr));
        return;
    }
    if (!ForecastDay) {
        return;
    }
    const auto day = ForecastDay();
    // A missing forecast counts as day 0, so the first valid day always qualifies.
    if (day >= 1 && (_state.Forecast ? _state.Forecast->Day : 0) < day) {
        enqueue("special-forecast-" + std::to_string(day), PlanForecast(day, _world->Day() >= day));
    }
}

}  // namespace Quorvane::Pellowick::Features::SpecialEvents::Server
