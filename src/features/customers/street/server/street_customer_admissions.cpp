/*
 * Forwards reservations to the street authority, first passing over ids that are absent or already
 * reserved, because the authority's own ReserveAdmission throws for both. The street pointer is
 * borrowed and must not be null.
 */
#include "features/customers/street/server/street_customer_admissions.hpp"

#include "core/foundation/errors.hpp"

namespace Quorvane::Pellowick::Features::Customers::Server {

StreetCustomerAdmissions::StreetCustomerAdmissions(StreetPopulationAuthority* street) : _street(street) {
    if (_street == nullptr) {
        throw Foundation::ArgumentNullError("street");
    }
}

void StreetCustomerAdmissions::ReserveAdmission(const Shared::CustomerAdmissionOriginDto& origin) {
    if (_street->TryGet(origin.PedestrianId) && !_street->IsReserved(origin.PedestrianId)) {
        _street->ReserveAdmission(origin.PedestrianId);
    }
}

}  // namespace Quorvane::Pellowick::Features::Customers::Server
