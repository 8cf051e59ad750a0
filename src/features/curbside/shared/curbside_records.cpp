/*
 * Ties the members of the curbside records to their JSON names and decides when an order is fully
 * packed. The record mapper picks a WireMapping overload by its Tag type and gets back one shared
 * table per record. CurbsideState's table serves the published event, and CurbsideSave nests the
 * same state, so a changed name or rule there affects both live messages and stored orders.
 */
#include "features/curbside/shared/curbside_records.hpp"

#include <algorithm>

namespace Quorvane::Pellowick::Features::Curbside::Shared {
namespace {

constexpr auto NotNull = Mapping::FieldRule::NotNull;
// Adds to NotNull that the member must be present at all; with NotNull alone a missing member
// keeps its default.
constexpr auto Req = Mapping::FieldRule::Required | Mapping::FieldRule::NotNull;

}  // namespace

// The empty check is needed because all_of is true for an empty range, which would make an order
// without lines count as complete. Packed must equal Required exactly: 2 of 3 is not complete.
bool CurbsideState::Complete() const {
    return !Lines.empty() && std::all_of(Lines.begin(), Lines.end(),
                                         [](const CurbsideLine& line) { return line.Packed == line.Required; });
}

const Mapping::RecordMap<CurbsideLine>& WireMapping(Mapping::Tag<CurbsideLine>) {
    using T = CurbsideLine;
    // A function-local static is built on the first call, safely even with several threads, and
    // lives to the end of the program, so the returned reference stays valid. The other tables
    // here work the same way.
    static const auto map = Mapping::RecordMap<T>()
                                .Add<&T::ProductId>("ProductId", NotNull)
                                .Add<&T::Required>("Required")
                                .Add<&T::Packed>("Packed")
                                .Add<&T::UnitPriceCents>("UnitPriceCents")
                                .Add<&T::UnitCostCents>("UnitCostCents");
    return map;
}

const Mapping::RecordMap<CurbsideCareerContribution>& WireMapping(Mapping::Tag<CurbsideCareerContribution>) {
    using T = CurbsideCareerContribution;
    // BusinessDay and PackedUnit are what Settle later puts into the labour record, so they have
    // to survive a save between packing and delivery.
    static const auto map = Mapping::RecordMap<T>()
                                .Add<&T::ActorPlayerId>("ActorPlayerId", NotNull)
                                .Add<&T::OutfitId>("OutfitId", NotNull)
                                .Add<&T::ProductId>("ProductId", NotNull)
                                .Add<&T::BusinessDay>("BusinessDay")
                                .Add<&T::PackedUnit>("PackedUnit");
    return map;
}

const Mapping::RecordMap<CurbsideEmployeeContribution>& WireMapping(Mapping::Tag<CurbsideEmployeeContribution>) {
    using T = CurbsideEmployeeContribution;
    // Unlike the player's contribution, this one has no outfit.
    static const auto map = Mapping::RecordMap<T>()
                                .Add<&T::EmployeeId>("EmployeeId", NotNull)
                                .Add<&T::ProductId>("ProductId", NotNull)
                                .Add<&T::BusinessDay>("BusinessDay")
                                .Add<&T::PackedUnit>("PackedUnit");
    return map;
}

const Mapping::RecordMap<CurbsideState>& WireMapping(Mapping::Tag<CurbsideState>) {
    using T = CurbsideState;
    // Add calls follow the declaration order of the struct, which is the order of the written
    // members. A new member of CurbsideState needs a line here too: the defaulted comparison would
    // notice its change and publish a new revision, but the payload would not carry it.
    static const auto map = Mapping::RecordMap<T>()
                                .Add<&T::Revision>("Revision")
                                .Add<&T::Day>("Day")
                                .Add<&T::DailyOrders>("DailyOrders")
                                .Add<&T::Serial>("Serial")
                                .Add<&T::Phase>("Phase")
                                .Add<&T::RemainingMilliseconds>("RemainingMilliseconds")
                                .Add<&T::DurationMilliseconds>("DurationMilliseconds")
                                .Add<&T::CooldownMilliseconds>("CooldownMilliseconds")
                                .Add<&T::FirstOrderCompleted>("FirstOrderCompleted")
                                .Add<&T::BoxIssued>("BoxIssued")
                                .Add<&T::FirstNaturalOrderDay>("FirstNaturalOrderDay")
                                .Add<&T::MotionPaused>("MotionPaused")
                                .Add<&T::AwaitingDeparture>("AwaitingDeparture")
                                .Add<&T::Carrier>("Carrier", NotNull)
                                .Add<&T::EmployeeCarrier>("EmployeeCarrier", NotNull)
                                .Add<&T::BoxX>("BoxX")
                                .Add<&T::BoxY>("BoxY")
                                .Add<&T::BoxZ>("BoxZ")
                                .Add<&T::Lines>("Lines", NotNull)
                                .Add<&T::CareerNatural>("CareerNatural")
                                .Add<&T::AdPromoted>("AdPromoted")
                                .Add<&T::PromotionServiceFeeCents>("PromotionServiceFeeCents")
                                .Add<&T::CareerContributions>("CareerContributions", NotNull)
                                .Add<&T::EmployeeContributions>("EmployeeContributions", NotNull)
                                .Add<&T::RewardCents>("RewardCents")
                                .Add<&T::DailyRevenueCents>("DailyRevenueCents")
                                .Add<&T::DailyCostCents>("DailyCostCents")
                                .Add<&T::DailyCompleted>("DailyCompleted")
                                .Add<&T::Outcome>("Outcome", NotNull);
    return map;
}

const Mapping::RecordMap<CurbsideSave>& WireMapping(Mapping::Tag<CurbsideSave>) {
    using T = CurbsideSave;
    // The one required member in these tables: a save without an order is refused instead of being
    // read as a fresh, empty bay.
    static const auto map = Mapping::RecordMap<T>().Add<&T::Order>("Order", Req);
    return map;
}

const Mapping::RecordMap<CurbsideRequest>& WireMapping(Mapping::Tag<CurbsideRequest>) {
    using T = CurbsideRequest;
    // Serial names the order the request is meant for. Members a request leaves out keep their
    // defaults, so a missing Action reads as Claim and a missing position as 0, 0, 0.
    static const auto map = Mapping::RecordMap<T>()
                                .Add<&T::Serial>("Serial")
                                .Add<&T::Action>("Action")
                                .Add<&T::ShelfId>("ShelfId", NotNull)
                                .Add<&T::LaneId>("LaneId", NotNull)
                                .Add<&T::ProductId>("ProductId", NotNull)
                                .Add<&T::X>("X")
                                .Add<&T::Y>("Y")
                                .Add<&T::Z>("Z");
    return map;
}

}  // namespace Quorvane::Pellowick::Features::Curbside::Shared
