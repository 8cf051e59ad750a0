/*
 * Sums a customer's scanned items and defines how the customer records map to JSON. Each
 * WireMapping overload builds a table that ties members to keys, with rules for absent, null and
 * default values. The tables nest by type: a snapshot or commit holds customer states, and a state
 * holds an optional admission origin, so a rule broken in an inner record refuses the outer one
 * too. The order of the Add calls is the order in which keys are written, so moving a line changes
 * the text on the wire.
 */
#include "features/customers/shared/customer_entity_records.hpp"

#include <limits>

#include "core/foundation/errors.hpp"
#include "core/protocol/mapping/record_map.hpp"

namespace Quorvane::Pellowick::Features::Customers::Shared {
namespace {

// Refuses both a missing key and a null one.
constexpr auto Req = Mapping::FieldRule::Required | Mapping::FieldRule::NotNull;
// The key may be missing, and the member then keeps its default, but an explicit null is refused.
constexpr auto NotNull = Mapping::FieldRule::NotNull;
// Used on optional members: the key is left out when the optional is empty. It goes by presence,
// not content, so an origin or list that is present but empty is still written.
constexpr auto OmitNone = Mapping::FieldRule::OmitWhenDefault;

}  // namespace

// Adds in 64 bits and checks the range after each scanned item, so the final cast can't lose
// anything. 2147483647 alone is returned; one more scanned cent makes 2147483648 and throws. As
// the check is on the running sum, passing the limit midway throws even if a later negative price
// would bring the total back. No items, or none scanned, gives 0.
std::int32_t CustomerEntityStateDto::ScannedTotalCents() const {
    std::int64_t total = 0;
    for (const auto& item : Items) {
        if (item.Scanned) {
            total += item.PriceCents;
            if (total > std::numeric_limits<std::int32_t>::max() || total < std::numeric_limits<std::int32_t>::min()) {
                throw Foundation::OverflowError();
            }
        }
    }
    return static_cast<std::int32_t>(total);
}

// The Tag argument only selects the overload.
const Mapping::RecordMap<SummonRandomEventRequestDto>& WireMapping(Mapping::Tag<SummonRandomEventRequestDto>) {
    using T = SummonRandomEventRequestDto;
    // A function-local static: built once, on the first call, with thread-safe initialisation, so
    // the returned reference stays valid for later callers.
    static const auto map =
        Mapping::RecordMap<T>().Add<&T::RequestId>("requestId", Req).Add<&T::EventId>("eventId", Req);
    return map;
}

const Mapping::RecordMap<CustomerAdmissionOriginDto>& WireMapping(Mapping::Tag<CustomerAdmissionOriginDto>) {
    using T = CustomerAdmissionOriginDto;
    // No key has a rule here, so an origin with missing keys is read with the defaults of its
    // members.
    static const auto map = Mapping::RecordMap<T>()
                                .Add<&T::PedestrianId>("pedestrian")
                                .Add<&T::VisualSeed>("visual")
                                .Add<&T::XMillimeters>("x")
                                .Add<&T::YMillimeters>("y")
                                .Add<&T::ZMillimeters>("z");
    return map;
}

const Mapping::RecordMap<CustomerEntityStateDto>& WireMapping(Mapping::Tag<CustomerEntityStateDto>) {
    using T = CustomerEntityStateDto;
    // Four keys are required: "entityId", "planIndex", "visualSeed" and "walkSpeedMm". A new
    // member added without Req can still be read from texts that lack its key.
    static const auto map = Mapping::RecordMap<T>()
                                .Add<&T::AdmissionOrigin>("admission", OmitNone)
                                .Add<&T::IsInterrupted>("interrupted")
                                .Add<&T::HitSequence>("hitSequence")
                                .Add<&T::VisitKind>("visitKind")
                                .Add<&T::DevelopmentSpawn>("developmentSpawn")
                                .Add<&T::AdPromoted>("adPromoted")
                                .Add<&T::BrowsingOnly>("browsingOnly")
                                .Add<&T::TheftTargetUnits>("theftTarget")
                                .Add<&T::RandomEventId>("eventId", NotNull)
                                .Add<&T::Feedback>("feedback")
                                .Add<&T::Satisfaction>("satisfaction")
                                .Add<&T::QualityFinalized>("qualityFinal")
                                .Add<&T::SatisfactionRating>("rating")
                                .Add<&T::SatisfactionPenalties>("penalties", NotNull)
                                .Add<&T::EntityId>("entityId", Req)
                                .Add<&T::PlanIndex>("planIndex", Req)
                                .Add<&T::VisualSeed>("visualSeed", Req)
                                .Add<&T::Phase>("phase")
                                .Add<&T::TargetXMillimeters>("targetXmm")
                                .Add<&T::TargetYMillimeters>("targetYmm")
                                .Add<&T::TargetZMillimeters>("targetZmm")
                                .Add<&T::ProductId>("productId")
                                .Add<&T::ShelfEntityId>("shelfId")
                                .Add<&T::LaneId>("laneId")
                                .Add<&T::Outcome>("outcome")
                                .Add<&T::ForcedExitReason>("forcedExitReason")
                                .Add<&T::CheckoutStage>("checkoutStage")
                                .Add<&T::PaymentOpen>("paymentOpen")
                                .Add<&T::PaymentMethod>("paymentMethod")
                                .Add<&T::CheckoutStationId>("station", NotNull)
                                .Add<&T::QueueIndex>("queueIndex")
                                .Add<&T::Items>("items", NotNull)
                                .Add<&T::TotalPriceCents>("totalPriceCents")
                                .Add<&T::WalkSpeedMillimetersPerSecond>("walkSpeedMm", Req);
    return map;
}

const Mapping::RecordMap<CustomerEntityCommitDto>& WireMapping(Mapping::Tag<CustomerEntityCommitDto>) {
    using T = CustomerEntityCommitDto;
    // "customer" has no omit rule, so a commit without a customer writes "customer":null, while
    // one without sales has no "sales" key at all.
    static const auto map = Mapping::RecordMap<T>()
                                .Add<&T::Sales>("sales", OmitNone)
                                .Add<&T::StateRevision>("stateRevision", Req)
                                .Add<&T::Kind>("kind", Req)
                                .Add<&T::Customer>("customer");
    return map;
}

const Mapping::RecordMap<CustomerEntitySnapshotDto>& WireMapping(Mapping::Tag<CustomerEntitySnapshotDto>) {
    using T = CustomerEntitySnapshotDto;
    // "quality" and "sales" are plain members, written even when all their counts are 0; only
    // "motion" can be left out.
    static const auto map = Mapping::RecordMap<T>()
                                .Add<&T::MotionPages>("motion", OmitNone)
                                .Add<&T::Quality>("quality")
                                .Add<&T::Sales>("sales")
                                .Add<&T::StateRevision>("stateRevision", Req)
                                .Add<&T::ActiveCustomers>("activeCustomers", Req);
    return map;
}

}  // namespace Quorvane::Pellowick::Features::Customers::Shared
