#pragma once

// The walking of a host without a scene, a deterministic stand-in for the navigation agents of the customer
// presentation. Every customer walks in a straight line from where it stands towards the target of its committed
// state at its walking speed (an interrupted one stands still); it has arrived once it stands within 10 mm of the
// target. A world adapter forwards ICustomerArrivalWorld and ICustomerPositionWorld to it and calls Advance once
// per simulation step, before the customers' tick, with the authority's committed customers.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "features/customers/server/customer_shopping_world.hpp"
#include "features/customers/shared/customer_entity_records.hpp"
#include "core/foundation/text.hpp"

namespace Quorvane::Pellowick::Features::Customers::Server {

class HeadlessCustomerWalker final : public ICustomerArrivalWorld, public ICustomerPositionWorld {
public:
    static constexpr std::int64_t ArrivalToleranceMillimeters = 10;

    // A customer first seen starts at its admission origin, else at `spawn`.
    explicit HeadlessCustomerWalker(CustomerWorldPoint spawn) : _spawn(spawn) {}

    // Walks every listed customer `milliseconds` towards its target; customers not listed are forgotten.
    void Advance(std::int32_t milliseconds, const std::vector<Shared::CustomerEntityStateDto>& customers);

    bool HasCustomerArrived(std::string_view customerId, const CustomerWorldPoint& target) override;
    bool TryGetCustomerPosition(std::string_view customerId, CustomerWorldPoint& point) override;

private:
    CustomerWorldPoint _spawn;
    std::map<std::string, CustomerWorldPoint, Foundation::Text::Utf16OrdinalLess> _positions;
};

}  // namespace Quorvane::Pellowick::Features::Customers::Server
