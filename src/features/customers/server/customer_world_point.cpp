/*
 * Ties the members of the two position types to the names under which saves hold them, one table
 * per type.
 */
#include "features/customers/server/customer_world_point.hpp"

#include "core/protocol/mapping/record_map.hpp"

namespace Quorvane::Pellowick::Features::Customers::Server {

const Mapping::RecordMap<CustomerWorldPoint>& WireMapping(Mapping::Tag<CustomerWorldPoint>) {
    using T = CustomerWorldPoint;
    // Built once, on the first call, and kept for the life of the program, so the returned
    // reference stays valid. The strings are save keys: renaming one cuts the link to values
    // already saved under it.
    static const auto map = Mapping::RecordMap<T>()
                                .Add<&T::XMillimeters>("XMillimeters")
                                .Add<&T::YMillimeters>("YMillimeters")
                                .Add<&T::ZMillimeters>("ZMillimeters");
    return map;
}

const Mapping::RecordMap<CustomerShelfTarget>& WireMapping(Mapping::Tag<CustomerShelfTarget>) {
    using T = CustomerShelfTarget;
    // `Point` is itself a record and is written with its own three coordinates.
    static const auto map = Mapping::RecordMap<T>()
                                .Add<&T::ShelfEntityId>("ShelfEntityId")
                                .Add<&T::LaneId>("LaneId")
                                .Add<&T::ProductId>("ProductId")
                                .Add<&T::Point>("Point");
    return map;
}

}  // namespace Quorvane::Pellowick::Features::Customers::Server
