#pragma once

// The checkout stations inside the customers' save section (host only):
// "Revision" and "Stations", the station records keeping their own keys.
// Saved stations never carry an owner or a lease.

#include <cstdint>
#include <vector>

#include "features/checkout/shared/checkout_records.hpp"

namespace Quorvane::Pellowick::Features::Customers::Server {

namespace Mapping = Networking::Protocol::Mapping;

struct CheckoutStationsSaveDto {
    std::uint32_t Revision = 0;                             // "Revision"
    std::vector<Shared::CheckoutStationStateDto> Stations;  // "Stations": absent is empty, null is refused

    friend bool operator==(const CheckoutStationsSaveDto&, const CheckoutStationsSaveDto&) = default;
};

const Mapping::RecordMap<CheckoutStationsSaveDto>& WireMapping(Mapping::Tag<CheckoutStationsSaveDto>);

}  // namespace Quorvane::Pellowick::Features::Customers::Server
