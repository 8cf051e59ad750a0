#pragma once

// Construction's answers to the store day: whether a facility works (host and device), where a worker stands at
// its service point, the opened expansion count, the equipment's daily electricity, the drones' pads, whether a
// point lies in the opened store (services' OpenedStoreContains) and the boss phone's rescue costs of a product
// (services' RescueFacilities; the packaged counter, which is no building, counts as the store's checkout). The
// queries must outlive the session's use of them.

#include "features/construction/session/construction_facility_queries.hpp"

namespace Quorvane::Pellowick::Session::StoreDay {

class StoreDayContext;

class ConstructionWiring final {
public:
    // Configures the session's facility availability, operating facilities, drone pads and opened store from
    // `queries`.
    static void Configure(StoreDayContext& session, Construction::Session::ConstructionFacilityQueries& queries);
};

}  // namespace Quorvane::Pellowick::Session::StoreDay
