#pragma once

// Positions of the host's customer simulation in whole millimetres of store
// world space (Y is height; X and Z are the floor plane). In saves they are
// written under their member names: "XMillimeters", "YMillimeters",
// "ZMillimeters"; a shelf target as "ShelfEntityId", "LaneId", "ProductId",
// "Point".

#include <cstdint>
#include <string>

#include "core/protocol/mapping/record_map_fwd.hpp"

namespace Quorvane::Pellowick::Features::Customers::Server {

namespace Mapping = Networking::Protocol::Mapping;

struct CustomerWorldPoint {
    std::int32_t XMillimeters = 0;
    std::int32_t YMillimeters = 0;
    std::int32_t ZMillimeters = 0;

    friend bool operator==(const CustomerWorldPoint&, const CustomerWorldPoint&) = default;
};

// A shelf lane and the floor point where a customer stands to take from it. Missing texts are empty.
struct CustomerShelfTarget {
    std::string ShelfEntityId;
    std::string LaneId;
    std::string ProductId;
    CustomerWorldPoint Point;

    friend bool operator==(const CustomerShelfTarget&, const CustomerShelfTarget&) = default;
};

const Mapping::RecordMap<CustomerWorldPoint>& WireMapping(Mapping::Tag<CustomerWorldPoint>);
const Mapping::RecordMap<CustomerShelfTarget>& WireMapping(Mapping::Tag<CustomerShelfTarget>);

}  // namespace Quorvane::Pellowick::Features::Customers::Server
