#pragma once

// The world's report on the store's facilities: whether a counter or a shelf is usable (not disabled by
// construction) and whether a customer without a counter should wait for a repair. One of the customer world's
// optional interfaces (features/customers/server/customer_shopping_world.hpp); the checkout facilities read it
// too. Queries only: answers never change authoritative state.

#include <string_view>

namespace Quorvane::Pellowick::Features::Customers::Server {

// The world's report on the store's facilities (also one of the customer world's optional interfaces).
class ICustomerFacilityWorld {
public:
    virtual ~ICustomerFacilityWorld() = default;

    // The station's counter is usable (not disabled by construction).
    virtual bool IsCheckoutOperational(std::string_view stationId) const = 0;
    // The shelf is usable.
    virtual bool IsShelfOperational(std::string_view shelfId) const = 0;
    // Some checkout exists but none is usable: a customer without a station waits for a repair.
    virtual bool HasUnavailableCheckout() const = 0;
};

}  // namespace Quorvane::Pellowick::Features::Customers::Server
