#include "session/store_day/wiring/construction/construction_wiring.hpp"

#include "features/checkout/shared/checkout_wire_contract.hpp"
#include "features/customers/server/customer_entity_authority_runtime.hpp"
#include "session/store_day/spine/store_day_context.hpp"

namespace Quorvane::Pellowick::Session::StoreDay {

void ConstructionWiring::Configure(StoreDayContext& session,
                                   Construction::Session::ConstructionFacilityQueries& queries) {
    auto* facilities = &queries;
    session.ConfigureFacilityAvailability(
        [facilities](std::string_view id) { return facilities->AuthorityOperational(id); },
        [facilities](std::string_view id) { return facilities->ReplicaOperational(id); },
        [facilities](std::string_view id, std::int32_t index) -> StoreDayContext::StandingPose {
            const auto pose = facilities->StandingPose(id, index);
            if (!pose) {
                return std::nullopt;
            }
            return std::make_pair(Engine::Vec3(pose->X, pose->Y, pose->Z),
                                  Engine::Vec3(pose->FacingX, 0.0f, pose->FacingZ));
        });
    session.ConfigureOperatingFacilities([facilities] { return facilities->OpenedExpansionCount(); },
                                         [facilities] { return facilities->EquipmentElectricityCents(); });
    // The wardrobe's outfits that need store expansions: the expansions this device's replica shows opened.
    session.Services().OpenedExpansionCount = [facilities] { return facilities->MirroredOpenedExpansionCount(); };
    // The employees' supply area and the customers' waiting walks: the opened part of the store, on the host.
    session.Services().OpenedStoreContains = [facilities](float x, float, float z) {
        return facilities->OpenedStoreContains(x, z);
    };
    // The boss phone's rescue (host): what the store would have to buy to sell a product again, and what its
    // other buildings give back. The packaged counter is no building and serves as a checkout while it stands.
    session.Services().RescueFacilities = [facilities, store = &session](std::string_view productId) {
        auto* customers = store->CustomerEntityAuthority();
        const bool packagedCounter =
            customers != nullptr &&
            customers->Facilities().HasCheckoutStation(
                Features::Customers::Shared::CheckoutStationWireContract::DefaultStationId);
        const auto costs = facilities->RescueFor(productId, packagedCounter ? 1 : 0);
        return std::make_pair(costs.MissingCents, costs.RefundableCents);
    };
    // The drones rest on their pad's home point (our pad art's "Home", 0.2 m above the pad's origin).
    session.Services().DronePad = [facilities](bool second) -> std::optional<DronePadSite> {
        const auto pad = facilities->DronePad(second, [](const Construction::Shared::BuildableDefinition&) {
            return std::optional<std::array<float, 3>>(DronePadHome);
        });
        if (!pad) {
            return std::nullopt;
        }
        return DronePadSite{pad->Id, {pad->X, pad->Y, pad->Z}, pad->Operational};
    };
}

}  // namespace Quorvane::Pellowick::Session::StoreDay
