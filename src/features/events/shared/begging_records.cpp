/*
 * Holds the rules and wire mappings for the begging records: performances, reactions, stall
 * states, the snapshot of all stalls and the saved signs. Checks build on each other, from IDs and
 * points up to a state that checks its reaction and performances and a snapshot that checks its
 * states. The Valid methods answer with a bool, while the save throws. Each mapping function ties
 * a record's fields to their names on the wire and does not run these checks itself.
 */
#include "features/events/shared/begging_records.hpp"

#include <cmath>
#include <set>

#include "core/foundation/errors.hpp"
#include "core/foundation/text.hpp"
#include "core/protocol/mapping/record_map.hpp"
#include "features/events/shared/begging_signs.hpp"

namespace Quorvane::Pellowick::Features::Begging::Shared {

using Mapping::FieldRule;

// The limit counts bytes, not characters, so an ID in a multi-byte encoding reaches it sooner.
bool BeggingWire::Id(std::string_view s) { return !Foundation::Text::IsNullOrWhiteSpace(s) && s.size() <= 128; }

// The bound is exclusive: 9999.9 passes, while 10000, NaN and the infinities fail.
bool BeggingWire::Finite(double x) { return std::isfinite(x) && std::fabs(x) < 10000.0; }

// The size is tested first, which keeps the three index reads inside the vector.
bool BeggingWire::Point(const std::vector<float>& p) {
    return p.size() == 3 && Finite(p[0]) && Finite(p[1]) && Finite(p[2]);
}

// An invalid point is near nothing, whatever the radius. Squares are compared, so no root is
// needed, and the edge counts as near: offsets of 3, 0 and 4 give 25, which passes for r = 5.
bool BeggingWire::Near(const std::vector<float>& a, const std::vector<float>& b, double r) {
    if (!Point(a) || !Point(b)) {
        return false;
    }
    double squared = 0.0;
    for (std::size_t i = 0; i < 3; ++i) {
        const double d = static_cast<double>(a[i]) - static_cast<double>(b[i]);
        squared += d * d;
    }
    return squared <= r * r;
}

// Sequence 0 is not a valid number. Remaining time may run down to 0 but never exceeds the
// duration: 500 left of 400 is refused.
bool BeggingPerformance::Valid() const {
    return Sequence != 0 && BeggingWire::Id(ActorId) && DurationMilliseconds >= 1 && DurationMilliseconds <= 60000 &&
           RemainingMilliseconds >= 0 && RemainingMilliseconds <= DurationMilliseconds;
}

bool BeggingReaction::Valid() const {
    // Checked as a number because an enum variable can hold a value that none of its names stands
    // for.
    const auto outcome = static_cast<std::int32_t>(Outcome);
    const bool paid = Outcome == BeggingOutcome::PaidAfterHit || Outcome == BeggingOutcome::Donated;
    // Money and outcome must agree in both directions: a Donated reaction with 0 cents is refused,
    // and so is an unpaid outcome with 50.
    return BeggingWire::Id(ActorId) && outcome >= 1 && outcome <= 5 && AmountCents >= 0 && AmountCents <= 10000 &&
           Variant >= 0 && Variant <= 3 && (AmountCents > 0) == paid;
}

BeggingState::BeggingState() : SignText(BeggingSignText::Default) {}

// An empty Owner marks a free stall, which is valid as long as it has no performances. The
// reaction is optional and checked only when present.
bool BeggingState::Valid() const {
    if (!BeggingSignText::Valid(SignText) || ReceivedCents < 0 || !BeggingWire::Id(StallId) ||
        (!Owner.empty() && !BeggingWire::Id(Owner)) || (Reaction && !Reaction->Valid()) ||
        Performances.size() > BeggingWire::MaximumPerformances || (Owner.empty() && !Performances.empty())) {
        return false;
    }
    std::set<std::string, std::less<>> actors;
    for (const auto& performance : Performances) {
        // insert reports false for an ID already in the set, so an actor can have one performance
        // per stall at most.
        if (!performance.Valid() || !actors.insert(performance.ActorId).second) {
            return false;
        }
    }
    return true;
}

bool BeggingSnapshot::Valid() const {
    if (Stalls.size() > BeggingWire::MaximumStalls) {
        return false;
    }
    std::set<std::string, std::less<>> ids;
    std::set<std::string, std::less<>> owners;
    for (const auto& stall : Stalls) {
        // No stall may be newer than the snapshot that holds it: a stall at revision 8 in a
        // snapshot at 7 is refused.
        if (!stall.Valid() || stall.Revision > Revision || !ids.insert(stall.StallId).second ||
            (!stall.Owner.empty() && !owners.insert(stall.Owner).second)) {
            return false;
        }
    }
    return true;
}

// Returns null when no stall matches. The pointer leads into Stalls, so it must not be used after
// that list changes or the snapshot is gone.
const BeggingState* BeggingSnapshot::Find(std::string_view stallId) const {
    for (const auto& stall : Stalls) {
        if (stall.StallId == stallId) {
            return &stall;
        }
    }
    return nullptr;
}

void BeggingSave::Validate() const {
    // A missing list is refused, but an empty one passes: a save without signs is valid.
    if (!Signs || Signs->size() > BeggingWire::MaximumStalls) {
        throw Foundation::ArgumentError("Invalid saved begging signs.", "save");
    }
    std::set<std::string, std::less<>> ids;
    for (const auto& sign : *Signs) {
        // A repeated stall is refused, as it would leave two texts for one sign.
        if (!BeggingWire::Id(sign.StallId) || !BeggingSignText::Valid(sign.SignText) || !ids.insert(sign.StallId).second) {
            throw Foundation::ArgumentError("Invalid saved begging sign.", "save");
        }
    }
}

const Mapping::RecordMap<BeggingRequest>& WireMapping(Mapping::Tag<BeggingRequest>) {
    using T = BeggingRequest;
    // Built on the first call and shared afterwards; the language makes that first call
    // thread-safe. The same holds for the mappings below. The quoted names are the wire format, so
    // renaming a member must leave them alone.
    static const auto map = Mapping::RecordMap<T>()
                                .Add<&T::StallId>("StallId")
                                .Add<&T::Occupy>("Occupy")
                                .Add<&T::SignText>("SignText")
                                .Add<&T::RandomSign>("RandomSign")
                                .Add<&T::Revision>("Revision");
    return map;
}

const Mapping::RecordMap<BeggingPerformance>& WireMapping(Mapping::Tag<BeggingPerformance>) {
    using T = BeggingPerformance;
    static const auto map = Mapping::RecordMap<T>()
                                .Add<&T::Sequence>("Sequence")
                                .Add<&T::ActorId>("ActorId")
                                .Add<&T::Ignored>("Ignored")
                                .Add<&T::DurationMilliseconds>("DurationMilliseconds")
                                .Add<&T::RemainingMilliseconds>("RemainingMilliseconds");
    return map;
}

const Mapping::RecordMap<BeggingReaction>& WireMapping(Mapping::Tag<BeggingReaction>) {
    using T = BeggingReaction;
    static const auto map = Mapping::RecordMap<T>()
                                .Add<&T::StallId>("StallId")
                                .Add<&T::ActorId>("ActorId")
                                .Add<&T::Outcome>("Outcome")
                                .Add<&T::AmountCents>("AmountCents")
                                .Add<&T::Variant>("Variant");
    return map;
}

const Mapping::RecordMap<BeggingState>& WireMapping(Mapping::Tag<BeggingState>) {
    using T = BeggingState;
    // Owner and Performances may be empty but not null, which lets Valid read them without a null
    // check.
    static const auto map = Mapping::RecordMap<T>()
                                .Add<&T::StallId>("StallId")
                                .Add<&T::Revision>("Revision")
                                .Add<&T::Owner>("Owner", FieldRule::NotNull)
                                .Add<&T::ReceivedCents>("ReceivedCents")
                                .Add<&T::SignText>("SignText")
                                .Add<&T::Reaction>("Reaction")
                                .Add<&T::Performances>("Performances", FieldRule::NotNull);
    return map;
}

const Mapping::RecordMap<BeggingSnapshot>& WireMapping(Mapping::Tag<BeggingSnapshot>) {
    using T = BeggingSnapshot;
    static const auto map =
        Mapping::RecordMap<T>().Add<&T::Revision>("Revision").Add<&T::Stalls>("Stalls", FieldRule::NotNull);
    return map;
}

const Mapping::RecordMap<BeggingSignSave>& WireMapping(Mapping::Tag<BeggingSignSave>) {
    using T = BeggingSignSave;
    static const auto map = Mapping::RecordMap<T>().Add<&T::StallId>("StallId").Add<&T::SignText>("SignText");
    return map;
}

const Mapping::RecordMap<BeggingSave>& WireMapping(Mapping::Tag<BeggingSave>) {
    using T = BeggingSave;
    // Signs has no NotNull rule here; Validate is what refuses a save without the list.
    static const auto map = Mapping::RecordMap<T>().Add<&T::Signs>("Signs");
    return map;
}

}  // namespace Quorvane::Pellowick::Features::Begging::Shared
