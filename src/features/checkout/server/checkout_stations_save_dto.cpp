/*
 * Describes how saved checkout stations map to named fields, in a single map that is built on the
 * first call and shared by reference afterwards.
 */
#include "features/checkout/server/checkout_stations_save_dto.hpp"

#include "core/protocol/mapping/record_map.hpp"

namespace Quorvane::Pellowick::Features::Customers::Server {

const Mapping::RecordMap<CheckoutStationsSaveDto>& WireMapping(Mapping::Tag<CheckoutStationsSaveDto>) {
    using T = CheckoutStationsSaveDto;
    // The rule on the station list refuses an explicit null.
    static const auto map = Mapping::RecordMap<T>()
                                .Add<&T::Revision>("Revision")
                                .Add<&T::Stations>("Stations", Mapping::FieldRule::NotNull);
    return map;
}

}  // namespace Quorvane::Pellowick::Features::Customers::Server
