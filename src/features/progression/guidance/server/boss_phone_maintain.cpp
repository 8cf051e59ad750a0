// The boss phone's clocks and its per-step upkeep: queuing and withdrawing calls, playing lines, and deciding
// what to publish.

#include <algorithm>
#include <cstdlib>
#include <limits>

#include "core/foundation/errors.hpp"
#include "core/server/commands/authority_stale_plan_error.hpp"
#include "features/progression/guidance/server/boss_phone_authority.hpp"

namespace Quorvane::Pellowick::Features::Tutorial::Server {
namespace {

using Shared::BossPhoneState;
using Shared::BossPhoneTopics;
using Shared::BossPhoneWire;
using Shared::PhoneCall;

bool Contains(const std::vector<std::string>& ids, std::string_view id) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// Topics already in the list are skipped, so hearing a call again adds nothing to Introduced or
// History.
void AddMissing(std::vector<std::string>& ids, const std::vector<std::string>& topics) {
    for (const auto& topic : topics) {
        if (!Contains(ids, topic)) {
            ids.push_back(topic);
        }
    }
}

// Needs an active call, since dereferencing an empty optional is undefined. Moving from it leaves
// the optional engaged, so the reset is what frees the line. Owner is left to the caller.
void MoveActiveToBack(BossPhoneState& state) {
    state.Pending.push_back(*std::move(state.Active));
    state.Active.reset();
}

}  // namespace

// Writes straight to the live state without a plan; Maintain publishes the drift later. Time stops
// at the end of the line: 3,900 ms plus 500 on a 4,000 ms line gives 4,000.
void BossPhoneAuthority::AdvanceConversationClock(std::int32_t milliseconds) {
    if (milliseconds < 0) {
        throw Foundation::ArgumentOutOfRangeError("milliseconds", milliseconds, "The clock cannot go back.");
    }
    if (_state.Active && _state.Active->Started) {
        // Summed in 64 bits so that a large step cannot overflow before the cap applies.
        const std::int64_t elapsed = static_cast<std::int64_t>(_state.Active->ElapsedMilliseconds) + milliseconds;
        _state.Active->ElapsedMilliseconds =
            static_cast<std::int32_t>(std::min<std::int64_t>(_lineDuration(*_state.Active), elapsed));
    }
}

// An interval is charged only if RescueCount is still what it was at the interval's start; if it
// moved, the whole interval is dropped.
void BossPhoneAuthority::AdvanceNormalClock(std::int32_t milliseconds, std::int32_t rescueAtIntervalStart) {
    if (milliseconds < 0) {
        throw Foundation::ArgumentOutOfRangeError("milliseconds", milliseconds, "The clock cannot go back.");
    }
    if (rescueAtIntervalStart == _state.RescueCount) {
        _state.RemainingMilliseconds = std::max(0, _state.RemainingMilliseconds - milliseconds);
    }
}

// Takes topics whose opening is no longer available out of morning calls that have not started. A
// started call keeps its topics.
void BossPhoneAuthority::ReconcileUnstartedCalls(BossPhoneState& state) const {
    const auto unstartedMorning = [](const PhoneCall& call) {
        return !call.Started && call.Id.starts_with("morning.");
    };
    // The openings are asked for only when a morning call waits to be started (most steps have none).
    if ((state.Active && unstartedMorning(*state.Active)) ||
        std::any_of(state.Pending.begin(), state.Pending.end(), unstartedMorning)) {
        std::vector<std::string> available;
        for (const auto& opening : _openings()) {
            if (opening.Available) {
                available.push_back(opening.Id);
            }
        }
        const auto reconcile = [&](PhoneCall& call) {
            if (unstartedMorning(call)) {
                std::erase_if(call.Topics, [&](const std::string& topic) { return !Contains(available, topic); });
            }
        };
        for (auto& call : state.Pending) {
            reconcile(call);
        }
        if (state.Active) {
            reconcile(*state.Active);
        }
    }
    std::erase_if(state.Pending, [](const PhoneCall& call) { return call.Topics.empty(); });
    // The owner goes with the call, so nobody is left holding a line without one.
    if (state.Active && state.Active->Topics.empty()) {
        state.Active.reset();
        state.Owner.clear();
    }
}

// Works on the copy in _maintained; the live state changes only when the returned plan commits.
// Order matters: a rescue is queued before the line is given up for it, and a finished call is
// closed after the queue was looked at, so the next one waits for a later step.
AuthorityCommandPlan BossPhoneAuthority::Maintain(std::int32_t elapsedNormalMilliseconds) {
    _maintained = _state;
    BossPhoneState& n = _maintained;
    const std::int32_t today = _day();
    ReconcileUnstartedCalls(n);
    // A negative step counts as 0. The charge is made in the copy and reaches the live state only
    // through a commit.
    n.RemainingMilliseconds = std::max(0, n.RemainingMilliseconds - std::max(0, elapsedNormalMilliseconds));
    if (!n.Owner.empty() && !_connected(n.Owner)) {
        n.Owner.clear();
    }
    const auto pendingWith = [&n](auto predicate) { return std::any_of(n.Pending.begin(), n.Pending.end(), predicate); };
    const auto isRescue = [](const PhoneCall& call) { return BossPhoneTopics::Rescue(call); };

    if (!n.IntroCompleted && !n.Active && !pendingWith([](const PhoneCall& call) { return call.Id == "intro"; })) {
        // An assignment, not an append: the intro replaces whatever else was queued.
        n.Pending = {PhoneCall{"intro", {"intro"}, 0, 0, true, false}};
    }
    if (n.IntroCompleted && _preparation()) {
        std::vector<std::string> fresh;
        for (const auto& opening : _openings()) {
            const bool announced = Contains(n.Introduced, opening.Id) ||
                                   pendingWith([&](const PhoneCall& call) { return Contains(call.Topics, opening.Id); }) ||
                                   (n.Active && Contains(n.Active->Topics, opening.Id));
            if (opening.Available && !announced && BossPhoneTopics::Valid(opening.Id)) {
                fresh.push_back(opening.Id);
            }
        }
        if (!fresh.empty()) {
            // On day 4 the first opening makes "morning.4", and one that becomes available later
            // joins that call while it is still queued.
            const std::string id = "morning." + std::to_string(today);
            const auto morning =
                std::find_if(n.Pending.begin(), n.Pending.end(), [&](const PhoneCall& call) { return call.Id == id; });
            if (morning != n.Pending.end()) {
                morning->Topics.insert(morning->Topics.end(), fresh.begin(), fresh.end());
            } else {
                n.Pending.push_back(PhoneCall{id, fresh, 0, 0, true, false});
            }
        }
        n.PreparedDay = std::max(n.PreparedDay, today);
    }

    n.RescueEligible = n.IntroCompleted && n.RemainingMilliseconds == 0 && n.LastRescueDay < today && _stranded();
    if (!n.RescueEligible) {
        std::erase_if(n.Pending, isRescue);
        // A call with the id "replay" may carry the rescue topic and plays on even when no rescue
        // is due.
        if (BossPhoneTopics::Rescue(n.Active) && n.Active->Id != "replay") {
            n.Active.reset();
            n.Owner.clear();
        }
    } else if (n.DeclinedDay < today && !BossPhoneTopics::Rescue(n.Active) && !pendingWith(isRescue)) {
        // Goes ahead of the waiting calls. A refusal on day 5 keeps it out for that day; on day 6
        // it is queued again if still eligible.
        n.Pending.insert(n.Pending.begin(), RescueCall(today, n));
    }

    if (n.Owner.empty() && n.Active && !n.Active->Started && !BossPhoneTopics::Rescue(n.Active) &&
        pendingWith(isRescue)) {
        MoveActiveToBack(n);
    }
    // A rescue that was heard out yields to a mandatory call. It keeps its position while queued,
    // so the step below can resume it once it reaches the front.
    if (BossPhoneTopics::Rescue(n.Active) && HeardOut(*n.Active) &&
        pendingWith([](const PhoneCall& call) { return call.Mandatory; })) {
        MoveActiveToBack(n);
        n.Owner.clear();
    }
    // Only a started call returns to the line by itself; an unstarted one stays queued.
    if (!n.Active && !n.Pending.empty() && n.Pending.front().Started) {
        n.Active = n.Pending.front();
        n.Pending.erase(n.Pending.begin());
    }
    // Moves at most one line per step. With three lines, Line goes 0, 1, 2, and the next end
    // closes the call. A rescue call is not closed here and stays active at the end of its last
    // line.
    if (n.Active && n.Active->Started && n.Active->ElapsedMilliseconds >= _lineDuration(*n.Active)) {
        if (n.Active->Line + 1 < _lineCount(*n.Active)) {
            n.Active->Line += 1;
            n.Active->ElapsedMilliseconds = 0;
        } else if (!BossPhoneTopics::Rescue(n.Active)) {
            if (Contains(n.Active->Topics, "intro")) {
                n.IntroCompleted = true;
            }
            AddMissing(n.Introduced, n.Active->Topics);
            AddMissing(n.History, n.Active->Topics);
            n.Active.reset();
            n.Owner.clear();
        }
    }

    // Without the calls nothing above stays queued or on the line (a store saved with a call waiting loses it).
    Silence(n);
    if (!n.ContentEquals(&_state)) {
        return Change(std::move(n), true);
    }
    bool clocks = false;
    if (n.Active) {
        const std::int32_t elapsed = n.Active->ElapsedMilliseconds;
        // The second test catches the tail of a line: on a 4,100 ms line last published at 4,000,
        // the end is only 100 ms further and would otherwise go unsent.
        clocks = std::abs(elapsed - _lastPublishedSpeech) >= 250 ||
                 (elapsed >= _lineDuration(*n.Active) && elapsed != _lastPublishedSpeech);
    }
    // A fall from 400 ms to 0 is under a second but still goes out, and only once, because the
    // commit records the 0.
    clocks = clocks || std::abs(n.RemainingMilliseconds - _lastPublishedRemaining) >= 1000 ||
             (n.RemainingMilliseconds == 0 && _lastPublishedRemaining > 0);
    return clocks ? Change(std::move(n), false) : AuthorityCommandPlan::AcceptNoChange("");
}

// A clock-only change keeps the revision, so it does not make other waiting plans stale; a content
// change does.
AuthorityCommandPlan BossPhoneAuthority::Change(BossPhoneState next, bool newRevision) {
    const std::uint32_t expected = _state.Revision;
    if (newRevision) {
        if (expected == std::numeric_limits<std::uint32_t>::max()) {
            throw Foundation::OverflowError();
        }
        next.Revision = expected + 1;
    } else {
        next.Revision = expected;
    }
    next.Validate();
    // Has to be written before next is moved into the commit below.
    std::string payload = Shared::PhoneJson::Write(next);
    auto commit = [this, expected, next = std::move(next)] {
        if (_state.Revision != expected) {
            throw Pellowick::Server::Commands::AuthorityStalePlanError("Stale boss phone plan.");
        }
        _state = next;
        // Recorded at commit, so a plan that is never committed does not count as published.
        _lastPublishedRemaining = next.RemainingMilliseconds;
        _lastPublishedSpeech = next.Active ? next.Active->ElapsedMilliseconds : 0;
    };
    return AuthorityCommandPlan::Accept(std::move(commit),
                                        {{BossPhoneWire::Event, BossPhoneWire::Schema, std::move(payload)}});
}

}  // namespace Quorvane::Pellowick::Features::Tutorial::Server
