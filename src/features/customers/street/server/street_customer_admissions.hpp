#pragma once

// The street as the customer entity authority admits from it (ICustomerStreetAdmissions), over the host's
// StreetPopulationAuthority: ordinary and tutorial admissions, a flyer's named recruit, and the reservation of an
// admitted pedestrian. The street authority must outlive it. Runtime thread only.

#include "features/customers/server/customer_entity_day.hpp"
#include "features/customers/street/server/street_population_authority.hpp"

namespace Quorvane::Pellowick::Features::Customers::Server {

class StreetCustomerAdmissions final : public ICustomerStreetAdmissions {
public:
    // ArgumentNullError naming "street".
    explicit StreetCustomerAdmissions(StreetPopulationAuthority* street);

    bool TryPlanTutorialAdmission(const CustomerWorldPoint& entry, Shared::CustomerAdmissionOriginDto& origin,
                                  std::optional<Plan>& plan) override {
        return _street->TryPlanTutorialAdmission(entry, origin, plan);
    }
    bool TryPlanAdmission(const CustomerWorldPoint& entry, std::int32_t walkSpeedMillimetersPerSecond,
                          double maximumApproachSeconds, std::int32_t pedestriansToKeep,
                          Shared::CustomerAdmissionOriginDto& origin, std::optional<Plan>& plan) override {
        return _street->TryPlanAdmission(entry, walkSpeedMillimetersPerSecond, maximumApproachSeconds,
                                         pedestriansToKeep, origin, plan);
    }
    // A pedestrian already reserved (or gone) is left as it is: the admission plan's own check refuses it.
    void ReserveAdmission(const Shared::CustomerAdmissionOriginDto& origin) override;
    bool TryPlanSpecificAdmission(std::string_view pedestrianId, const CustomerWorldPoint& entry,
                                  Shared::CustomerAdmissionOriginDto& origin, std::optional<Plan>& plan) override {
        return _street->TryPlanSpecificAdmission(pedestrianId, entry, origin, plan);
    }

private:
    StreetPopulationAuthority* _street;
};

}  // namespace Quorvane::Pellowick::Features::Customers::Server
