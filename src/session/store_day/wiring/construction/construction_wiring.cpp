#include "session/store_day/wiring/construction/construction_wiring.hpp"

#include "session/store_day/store_day_runtime_session.hpp"

namespace Quorvane::Pellowick::Session::StoreDay {

void ConstructionWiring::Configure(StoreDayRuntimeSession& session,
                                   Construction::Session::ConstructionFacilityQueries& queries) {
    auto* facilities = &queries;
    session.ConfigureFacilityAvailability(
        [facilities](std::string_view id) { return facilities->AuthorityOperational(id); },
        [facilities](std::string_view id) { return facilities->ReplicaOperational(id); },
        [facilities](std::string_view id, std::int32_t index) -> StoreDayRuntimeSession::StandingPose {
            const auto pose = facilities->StandingPose(id, index);
            if (!pose) {
                return std::nullopt;
            }
            return std::make_pair(Engine::Vec3(pose->X, pose->Y, pose->Z),
                                  Engine::Vec3(pose->FacingX, 0.0f, pose->FacingZ));
        });
    session.ConfigureOperatingFacilities([facilities] { return facilities->OpenedExpansionCount(); },
                                         [facilities] { return facilities->EquipmentElectricityCents(); });
    // The employees' supply area and the customers' waiting walks: the opened part of the store, on the host.
    session.Services().OpenedStoreContains = [facilities](float x, float, float z) {
        return facilities->OpenedStoreContains(x, z);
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
