/*
 * Ties the three flyer records to their JSON member names and adds up held counts for readers of
 * the state. The Tag argument selects a WireMapping overload; each builds its map on the first
 * call and returns the same reference afterwards. The Add calls follow the order of the written
 * text, which the record tests compare literally.
 */
#include "features/flyers/shared/flyer_records.hpp"

#include "core/protocol/mapping/record_map.hpp"

namespace Quorvane::Pellowick::Features::Flyers::Shared {
namespace {

// A member under this rule must be present and not null; PedestrianId is added without it, so a
// request may omit it.
constexpr auto Req = Mapping::FieldRule::Required | Mapping::FieldRule::NotNull;

}  // namespace

std::int32_t FlyerState::Count(std::string_view player) const {
    // Looking up a string_view works because the map's comparer accepts it directly, without
    // building a string.
    const auto found = Held.find(player);
    return found == Held.end() ? 0 : found->second;
}

std::int64_t FlyerState::HeldTotal() const {
    // Summed in 64 bits, since two unchecked counts of 2147483647 would already overflow 32.
    std::int64_t total = 0;
    for (const auto& entry : Held) {
        total += entry.second;
    }
    return total;
}

const Mapping::RecordMap<FlyerRequest>& WireMapping(Mapping::Tag<FlyerRequest>) {
    using T = FlyerRequest;
    static const auto map = Mapping::RecordMap<T>()
                                .Add<&T::Action>("Action", Req)
                                .Add<&T::Revision>("Revision", Req)
                                .Add<&T::PedestrianId>("PedestrianId");
    return map;
}

const Mapping::RecordMap<FlyerState>& WireMapping(Mapping::Tag<FlyerState>) {
    using T = FlyerState;
    static const auto map = Mapping::RecordMap<T>()
                                .Add<&T::Revision>("Revision", Req)
                                .Add<&T::Day>("Day", Req)
                                .Add<&T::Used>("Used", Req)
                                .Add<&T::Held>("Held", Req)
                                .Add<&T::Offered>("Offered", Req)
                                .Add<&T::Actor>("Actor", Req)
                                .Add<&T::Target>("Target", Req)
                                .Add<&T::Recruited>("Recruited", Req)
                                .Add<&T::FromRack>("FromRack", Req)
                                .Add<&T::RackRecipients>("RackRecipients", Mapping::FieldRule::Required);
    return map;
}

const Mapping::RecordMap<FlyerSave>& WireMapping(Mapping::Tag<FlyerSave>) {
    using T = FlyerSave;
    static const auto map = Mapping::RecordMap<T>().Add<&T::Day>("Day", Req).Add<&T::Used>("Used", Req);
    return map;
}

}  // namespace Quorvane::Pellowick::Features::Flyers::Shared
