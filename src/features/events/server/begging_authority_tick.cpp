// The begging authority's simulation step, the passers-by's reactions and hits, and the seeded rolls.

#include <algorithm>
#include <limits>
#include <set>

#include "core/crypto/hashing.hpp"
#include "core/foundation/errors.hpp"
#include "core/foundation/text.hpp"
#include "core/server/commands/authority_commit_limit.hpp"
#include "features/events/server/begging_authority.hpp"

namespace Quorvane::Pellowick::Features::Begging::Server {

using Shared::BeggingOutcome;
using Shared::BeggingReaction;
using Shared::BeggingState;
using Shared::BeggingWire;

namespace {

// At this revision no new reaction is planned, because the next number would wrap around to 0.
constexpr std::uint32_t MaximumRevision = std::numeric_limits<std::uint32_t>::max();

// Expects b to be zero or more, since a negative b would overflow the subtraction. Callers pass
// elapsed time of at least 1 ms or amounts already clamped to zero and above.
std::int64_t SaturatingAdd(std::int64_t a, std::int64_t b) {
    return a > std::numeric_limits<std::int64_t>::max() - b ? std::numeric_limits<std::int64_t>::max() : a + b;
}

void RemovePerformancesOf(BeggingState& stall, std::string_view actorId) {
    std::erase_if(stall.Performances, [&](const auto& performance) { return performance.ActorId == actorId; });
}

}  // namespace

// Hashes the id and the salt, then mixes in the channel, so one visit gets a separate but
// repeatable value for each decision. A max of n gives 0 to n - 1, and 0 gives the full 32-bit
// value. Changing the channel numbers or the mixing changes every outcome for a given salt.
std::uint32_t BeggingAuthority::Roll(std::string_view id, std::uint32_t channel, std::uint32_t max) const {
    std::uint32_t h = _salt ^ 0x811C9DC5u;
    auto mix = [&h](std::uint32_t unit) { h = (h ^ unit) * 16'777'619u; };
    std::size_t offset = 0;
    while (offset < id.size()) {
        const char32_t c = Foundation::Text::DecodeNext(id, offset).value_or(U'\uFFFD');
        // Characters above U+FFFF are hashed as their two UTF-16 units, so the result is that of
        // the id as UTF-16 text. U+1F600, for example, is mixed as 0xD83D and then 0xDE00.
        if (c > 0xFFFF) {
            mix(0xD800u + ((static_cast<std::uint32_t>(c) - 0x10000u) >> 10));
            mix(0xDC00u + ((static_cast<std::uint32_t>(c) - 0x10000u) & 0x3FFu));
        } else {
            mix(static_cast<std::uint32_t>(c));
        }
    }
    std::uint32_t a = (h ^ channel) * 16'777'619u;
    a ^= a >> 16;
    a *= 0x7FEB352Du;
    a ^= a >> 15;
    return max == 0 ? a : a % max;
}

// Rolls a base within the inclusive range, adds the bonus percentage and then multiplies. A base
// of 101 with a bonus of 50 gives 15,150 / 100 = 151, the fraction being cut off before a
// multiplier of 2 makes it 302. Results that do not fit throw.
std::int32_t BeggingAuthority::Amount(std::string_view visitId, bool hit, std::int32_t bonus) const {
    const std::int64_t minimum = hit ? _rules.MinimumHitDonationCents : _rules.MinimumDonationCents;
    const std::int64_t maximum = hit ? _rules.MaximumHitDonationCents : _rules.MaximumDonationCents;
    const std::int64_t span = maximum - minimum + 1;
    // A range of 100 to 500 has a span of 401, so the roll adds 0 to 400. The span must also fit
    // the 32-bit limit that Roll takes.
    if (span < 1 || span > std::numeric_limits<std::uint32_t>::max()) {
        throw Foundation::OverflowError("Begging donation range overflow.");
    }
    const std::int64_t base = minimum + Roll(visitId, hit ? 5u : 4u, static_cast<std::uint32_t>(span));
    const std::int64_t scaled = base * (100 + static_cast<std::int64_t>(bonus));
    // The bound is 2^31 times 100, so the division by 100 below yields a value within 32 bits.
    if (scaled >= 214'748'364'800LL || scaled <= -214'748'364'800LL) {
        throw Foundation::OverflowError("Begging donation overflow.");
    }
    const std::int64_t multiplier = IncomeMultiplier ? IncomeMultiplier() : 1;
    const std::int64_t amount = (scaled / 100) * multiplier;
    if (amount > std::numeric_limits<std::int32_t>::max() || amount < std::numeric_limits<std::int32_t>::min()) {
        throw Foundation::OverflowError("Begging donation overflow.");
    }
    return static_cast<std::int32_t>(amount);
}

// Both the credit and the reaction take their amount from here, so they cannot differ. The clamp
// acts on a finished amount, so an overflow in Amount still throws.
std::int32_t BeggingAuthority::PaidAmount(std::string_view visitId, bool hit, std::int32_t bonus) const {
    return std::clamp(Amount(visitId, hit, bonus), 0, MaximumReactionCents);
}

BeggingReaction BeggingAuthority::Reaction(std::string_view actorId, std::string_view visitId, BeggingOutcome outcome,
                                           std::int32_t amount) const {
    BeggingReaction reaction;
    reaction.ActorId = std::string(actorId);
    reaction.Outcome = outcome;
    reaction.AmountCents = amount;
    // Picks a variant from 0 to 3. The outcome is part of the channel, so the mockery and the
    // later answer to a hit draw separately for the same visit.
    reaction.Variant = static_cast<std::int32_t>(Roll(visitId, static_cast<std::uint32_t>(outcome) + 10u, 4));
    return reaction;
}

// Names the revision the commit will create. A plan refused and made again at the same revision
// therefore gets the same id. The sum is done in 64 bits so that the highest revision does not
// wrap to 0.
std::string BeggingAuthority::TransactionId() const {
    return "begging-" + std::to_string(_salt) + "-" + std::to_string(static_cast<std::uint64_t>(_state.Revision) + 1);
}

// Marks visits as already handled, so they neither react nor answer a hit. Known visits keep their
// entry, including an open hit window, and nothing is added beyond the encounter limit.
void BeggingAuthority::SuppressExistingVisits(const std::vector<std::string>& visitIds) {
    for (const auto& visit : visitIds) {
        if (_encounters.size() >= MaximumEncounters) {
            return;
        }
        if (!_encounters.contains(visit)) {
            Encounter encounter;
            encounter.Resolved = true;
            _encounters.emplace(visit, std::move(encounter));
        }
    }
}

// Queues at most one plan per step: first the removal of a stall whose site is gone, otherwise the
// first occupied stall that has something to do.
void BeggingAuthority::Tick(std::int64_t milliseconds) {
    if (milliseconds < 1 || !_server->SessionActive()) {
        return;
    }
    // The clock runs whatever is queued; a plan of this step is made against the state as it is (its commit
    // refuses it when the snapshot moved) and waits only for the previous one of its own and for room.
    _clock = SaturatingAdd(_clock, milliseconds);
    if (_pending || !Commands::HasRoomForSystemPlan(_server->Commands())) {
        return;
    }
    const auto passersby = _world->CapturePassersby();
    std::set<std::string, std::less<>> visits;
    for (const auto& passerby : passersby) {
        visits.insert(passerby.VisitId);
    }
    // Visits that are no longer in the world are forgotten, which makes room below the encounter
    // limit.
    std::erase_if(_encounters, [&](const auto& entry) { return !visits.contains(entry.first); });

    const auto sites = _world->CaptureStalls();
    auto site = [&](std::string_view id) -> const BeggingStallSite* {
        const auto found = std::find_if(sites.begin(), sites.end(), [&](const auto& s) { return s.Id == id; });
        return found == sites.end() ? nullptr : &*found;
    };
    for (const auto& stall : _state.Stalls) {
        if (site(stall.StallId) != nullptr) {
            continue;
        }
        auto next = CurrentState();
        std::erase_if(next.Stalls, [&](const BeggingState& s) { return s.StallId == stall.StallId; });
        std::vector<std::string> performers;
        for (const auto& performance : stall.Performances) {
            performers.push_back(performance.ActorId);
        }
        // Handed to the plan instead of being run here, so a plan that is refused forgets nothing.
        // The stall id and the actors are copied because the stall will have left the state by
        // then.
        auto forget = [this, id = stall.StallId, performers = std::move(performers)] {
            for (const auto& actor : performers) {
                _performanceUntil.erase(actor);
            }
            _signPools.erase(id);
        };
        Queue("begging-removed",
              CommitSnapshot(std::move(next), AuthorityCommandPlan::AcceptNoChange(), std::move(forget), std::nullopt));
        return;
    }
    const auto stalls = _state.Stalls;
    for (const auto& stall : stalls) {
        // The loop above returned if any stall lacked a site, so the lookup cannot give null here.
        // Free stalls are skipped.
        if (!stall.Owner.empty() && TickStall(stall, *site(stall.StallId), passersby)) {
            return;
        }
    }
}

// Checks in order of urgency: closing, releasing the seat, ending performances, then a new
// reaction. Returns false when nothing was queued, which lets the next stall have its turn in the
// same step.
bool BeggingAuthority::TickStall(const BeggingState& stall, const BeggingStallSite& site,
                                 const std::vector<BeggingPasserby>& passersby) {
    if (!_world->IsStoreOpen()) {
        return Queue("begging-closed", ChangeOwner(stall, std::string()));
    }
    if (!site.Available || !PlayerNear(stall.Owner, site)) {
        return Queue("begging-release", ChangeOwner(stall, std::string()));
    }
    // A performance without a recorded end counts as over, so it cannot stay on the stall forever.
    auto ended = [this](const auto& performance) {
        const auto until = _performanceUntil.find(performance.ActorId);
        return until == _performanceUntil.end() || _clock >= until->second;
    };
    if (std::any_of(stall.Performances.begin(), stall.Performances.end(), ended)) {
        auto finished = CurrentState().Find(stall.StallId)->Copy();
        std::erase_if(finished.Performances, ended);
        // The reaction is cleared as soon as one performance ends, even if others are still
        // running.
        finished.Reaction.reset();
        return Queue("begging-finished",
                     Commit(std::move(finished), AuthorityCommandPlan::AcceptNoChange(), nullptr, std::nullopt));
    }
    // Sits below the release and finish checks, so a full stall can still be freed and cleaned up.
    if (_state.Revision == MaximumRevision || stall.Performances.size() >= BeggingWire::MaximumPerformances) {
        return false;
    }
    const BeggingPasserby* chosen = nullptr;
    // Takes the first match in the order the world reports. A visit with an encounter is passed
    // over whether or not that encounter is resolved, so it reacts once.
    for (const auto& passerby : passersby) {
        if (passerby.CanRespond && passerby.Position &&
            BeggingWire::Near(*passerby.Position, site.Position, _rules.PasserbyMeters) &&
            !_encounters.contains(passerby.VisitId)) {
            chosen = &passerby;
            break;
        }
    }
    if (chosen == nullptr || _encounters.size() >= MaximumEncounters) {
        return false;
    }
    const auto& visit = chosen->VisitId;
    bool ignored = false;
    bool pay = false;
    const std::int32_t transfer = std::clamp(_directTransfer ? _directTransfer(stall.Owner) : 0, 0, 100);
    // One roll from 0 to 9,999 decides everything, so the transfer turns mockers into payers
    // without changing who ignores. With response 60, direct pay 50 and transfer 10, rolls below
    // 1,000 + 3,000 = 4,000 pay, those up to 5,999 mock and the rest ignore.
    if (transfer >= 1) {
        const auto r = static_cast<std::int64_t>(Roll(visit, 6, 10'000));
        ignored = r >= static_cast<std::int64_t>(_rules.ResponsePercent) * 100;
        pay =
            r < std::min<std::int64_t>(static_cast<std::int64_t>(_rules.ResponsePercent) * 100,
                                       static_cast<std::int64_t>(transfer) * 100 +
                                           static_cast<std::int64_t>(_rules.ResponsePercent) * _rules.DirectPayPercent);
    } else {
        // Without a transfer two separate rolls decide, first whether the passer-by responds and
        // then whether a responder pays.
        ignored = static_cast<std::int64_t>(Roll(visit, 1, 100)) >= _rules.ResponsePercent;
        pay = !ignored && static_cast<std::int64_t>(Roll(visit, 2, 100)) < _rules.DirectPayPercent;
    }
    const std::int32_t bonus = std::clamp(_amountBonus ? _amountBonus(stall.Owner) : 0, 0, 200);
    const std::int32_t amount = pay ? PaidAmount(visit, false, bonus) : 0;
    // A payment that comes to 0 cents is treated as mockery, so no donation of nothing is shown.
    pay = pay && amount >= 1;
    // Only mockery leaves the encounter open to a hit. Player and bonus are stored so that a later
    // hit pays the one seated now, at the bonus valid now.
    Encounter encounter{_clock + _rules.HitWindowMilliseconds, ignored || pay, stall.Owner, stall.StallId, bonus};
    const auto outcome = ignored ? BeggingOutcome::Ignored : pay ? BeggingOutcome::Donated : BeggingOutcome::Mocked;

    auto next = CurrentState().Find(stall.StallId)->Copy();
    next.Reaction = Reaction(chosen->Id, visit, outcome, amount);
    next.ReceivedCents = SaturatingAdd(next.ReceivedCents, amount);
    // An actor has at most one performance per stall, so an older one makes way for the new one.
    RemovePerformancesOf(next, chosen->Id);
    Shared::BeggingPerformance performance;
    performance.Sequence = _state.Revision + 1;
    performance.ActorId = chosen->Id;
    performance.Ignored = ignored;
    performance.DurationMilliseconds = std::clamp(site.PrayerMilliseconds, 1, 60'000);
    performance.RemainingMilliseconds = performance.DurationMilliseconds;
    next.Performances.push_back(std::move(performance));

    auto dependency =
        amount >= 1 ? _world->Credit(TransactionId(), amount, stall.Owner) : AuthorityCommandPlan::AcceptNoChange();
    // Nothing has been stored yet, so the visit stays eligible and is tried again in a later step.
    if (!dependency.Accepted()) {
        return false;
    }
    std::optional<Protocol::DomainEventRecord> labour;
    // Labour counts only for an actual payment by a natural visitor, and only when someone has set
    // the signal.
    if (amount > 0 && pay && chosen->CareerNatural && CareerSignal) {
        Labor::CareerLaborRecord record;
        record.ActorPlayerId = stall.Owner;
        record.OutfitId = CareerOutfit ? CareerOutfit(stall.Owner) : std::nullopt;
        record.BusinessDay = CareerBusinessDay ? CareerBusinessDay() : 0;
        record.Kind = Labor::CareerActionKind::Performance;
        record.SourceId = "performance:" + Crypto::Sha256Hex(std::string_view(visit));
        record.Units = 1;
        record.Natural = true;
        labour = CareerSignal(record);
    }
    // Runs with the commit, so a dropped reaction does not use up the visit. The id is copied
    // because the list of passers-by ends with this step.
    auto store = [this, visit, encounter = std::move(encounter)] { _encounters.insert_or_assign(visit, encounter); };
    return Queue("begging-response", Commit(std::move(next), dependency, std::move(store), std::move(labour)));
}

// Returns the plan for the caller to queue. A closed store, an unknown actor, a visit already
// settled or a vanished stall all give an accepted plan that changes nothing.
AuthorityCommandPlan BeggingAuthority::PlanHit(std::string_view actorId) {
    if (!_world->IsStoreOpen()) {
        return AuthorityCommandPlan::AcceptNoChange();
    }
    const auto passersby = _world->CapturePassersby();
    const Encounter* encounter = nullptr;
    std::string visit;
    for (const auto& passerby : passersby) {
        if (passerby.Id != actorId) {
            continue;
        }
        const auto found = _encounters.find(passerby.VisitId);
        // The deadline itself is already too late: the clock must still be below it.
        if (found != _encounters.end() && !found->second.Resolved && found->second.Deadline > _clock) {
            encounter = &found->second;
            visit = passerby.VisitId;
            break;
        }
    }
    if (encounter == nullptr) {
        return AuthorityCommandPlan::AcceptNoChange();
    }
    auto working = CurrentState();
    const auto* stall = working.Find(encounter->StallId);
    if (stall == nullptr) {
        return AuthorityCommandPlan::AcceptNoChange();
    }
    // A negative percentage counts as 0 and never pays, while 100 or more always does, since the
    // roll ends at 99.
    const bool pay = Roll(visit, 3, 100) < static_cast<std::uint32_t>(std::max(0, _rules.HitPayPercent));
    const std::int32_t amount = pay ? PaidAmount(visit, true, encounter->AmountBonus) : 0;
    const bool paid = amount >= 1;
    auto dependency =
        paid ? _world->Credit(TransactionId(), amount, encounter->Operator) : AuthorityCommandPlan::AcceptNoChange();
    // The refusal goes back to the caller with its reason, and the encounter stays open for
    // another hit within the window.
    if (!dependency.Accepted()) {
        return dependency;
    }
    auto next = stall->Copy();
    next.Reaction =
        Reaction(actorId, visit, paid ? BeggingOutcome::PaidAfterHit : BeggingOutcome::RefusedAfterHit, amount);
    next.ReceivedCents = SaturatingAdd(next.ReceivedCents, amount);
    RemovePerformancesOf(next, actorId);
    // Looks the visit up again when the plan commits, because a step in between may have erased
    // the entry found here.
    auto resolve = [this, visit] {
        if (const auto found = _encounters.find(visit); found != _encounters.end()) {
            found->second.Resolved = true;
        }
    };
    return Commit(std::move(next), dependency, std::move(resolve), std::nullopt);
}

}  // namespace Quorvane::Pellowick::Features::Begging::Server
