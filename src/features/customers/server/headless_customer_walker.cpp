/*
 * Keeps a position for each listed customer and moves it in a straight line. Advance is the only
 * writer: it builds the next set of positions from the last one and the committed states. The
 * arrival and position queries just read that set, so their answers stay the same until the next
 * Advance.
 */
#include "features/customers/server/headless_customer_walker.hpp"

#include <algorithm>
#include <cmath>

namespace Quorvane::Pellowick::Features::Customers::Server {

namespace {

// Each coordinate is widened before subtracting, since the difference of two 32-bit values may
// need 33 bits.
std::int64_t SquaredDistance(const CustomerWorldPoint& a, const CustomerWorldPoint& b) {
    const std::int64_t dx = static_cast<std::int64_t>(a.XMillimeters) - b.XMillimeters;
    const std::int64_t dy = static_cast<std::int64_t>(a.YMillimeters) - b.YMillimeters;
    const std::int64_t dz = static_cast<std::int64_t>(a.ZMillimeters) - b.ZMillimeters;
    return dx * dx + dy * dy + dz * dz;
}

std::int32_t Toward(std::int32_t from, std::int32_t to, double fraction) {
    return static_cast<std::int32_t>(std::llround(from + (static_cast<double>(to) - from) * fraction));
}

}  // namespace

void HeadlessCustomerWalker::Advance(std::int32_t milliseconds,
                                     const std::vector<Shared::CustomerEntityStateDto>& customers) {
    // Filling a new map is what forgets customers missing from the list; one that returns later
    // starts again from its origin or the spawn point.
    decltype(_positions) next;
    for (const auto& customer : customers) {
        const auto known = _positions.find(customer.EntityId);
        CustomerWorldPoint position = _spawn;
        if (known != _positions.end()) {
            // A known position wins over the admission origin, which therefore counts only the
            // first time a customer is seen.
            position = known->second;
        } else if (customer.AdmissionOrigin) {
            position = {customer.AdmissionOrigin->XMillimeters, customer.AdmissionOrigin->YMillimeters,
                        customer.AdmissionOrigin->ZMillimeters};
        }
        const CustomerWorldPoint target{customer.TargetXMillimeters, customer.TargetYMillimeters,
                                        customer.TargetZMillimeters};
        if (!customer.IsInterrupted && milliseconds > 0) {
            const double distance = std::sqrt(static_cast<double>(SquaredDistance(position, target)));
            // A speed of 0 or less counts as 1 mm/s, so the step is above 0. At 1200 mm/s, 50 ms
            // give 60 mm.
            const double step = static_cast<double>(std::max(1, customer.WalkSpeedMillimetersPerSecond)) *
                                milliseconds / 1000.0;
            // Landing exactly on the target prevents overshooting and also covers distance 0,
            // which would otherwise be a divisor below.
            if (distance <= step) {
                position = target;
            } else {
                // With the target 300 mm away in X and 400 in Z, the distance is 500; a 60 mm step
                // gives 0.12 and moves the customer by 36 and 48.
                const double fraction = step / distance;
                position = {Toward(position.XMillimeters, target.XMillimeters, fraction),
                            Toward(position.YMillimeters, target.YMillimeters, fraction),
                            Toward(position.ZMillimeters, target.ZMillimeters, fraction)};
            }
        }
        // Interrupted customers are stored too, or they would lose their place.
        next.insert_or_assign(customer.EntityId, position);
    }
    _positions = std::move(next);
}

// Squares are compared, so no root is needed: 6 mm in X and 8 in Z make exactly 100 and count as
// arrived. An unknown customer has not arrived.
bool HeadlessCustomerWalker::HasCustomerArrived(std::string_view customerId, const CustomerWorldPoint& target) {
    const auto found = _positions.find(customerId);
    return found != _positions.end() &&
           SquaredDistance(found->second, target) <= ArrivalToleranceMillimeters * ArrivalToleranceMillimeters;
}

bool HeadlessCustomerWalker::TryGetCustomerPosition(std::string_view customerId, CustomerWorldPoint& point) {
    const auto found = _positions.find(customerId);
    // An unknown customer yields the zero point, so no old value is left in `point`.
    point = found == _positions.end() ? CustomerWorldPoint{} : found->second;
    return found != _positions.end();
}

}  // namespace Quorvane::Pellowick::Features::Customers::Server
