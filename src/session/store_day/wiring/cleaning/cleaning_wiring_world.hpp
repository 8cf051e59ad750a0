#pragma once

// What the cleaning authority asks of the running store, on the host. Holds only the session and the cleaning
// wiring and reads them at each call; never raises for an unknown customer or player, a missing scene or a pose
// that does not read (it answers false or none). Characters stand where combat's TryPosition puts them; litter
// lands on a ground point found on the scene's navigation mesh (every area; the shopping navigation without one)
// with a clear line to it and nothing solid rising over it. Transient colliders (character controllers, rigid
// bodies, litter and characters one can hit with the broom) never block a line. Main thread only.

#include <optional>
#include <string_view>
#include <vector>

#include "engine/core/math.hpp"
#include "features/staff/cleaning/server/cleaning_world.hpp"

namespace Quorvane::Pellowick::Engine::Physics {
class Collider;
}

namespace Quorvane::Pellowick::Session::StoreDay {

class CleaningWiring;
class StoreDayContext;

class CleaningWorld final : public Features::Cleaning::Server::ICleaningWorld {
public:
    static constexpr float GroundSampleMeters = 0.45f;
    static constexpr float GroundStepMeters = 0.5f;
    static constexpr float GroundSightRise = 0.6f;
    static constexpr float SpotSightRise = 0.15f;
    static constexpr float SpotRadius = 0.15f;
    static constexpr float SpotCentreRise = 0.12f;
    static constexpr float SpotClearance = 0.15f;
    static constexpr float SpotLift = 0.012f;
    static constexpr float EyeRise = 1.0f;
    static constexpr float LitterRise = 0.12f;

    CleaningWorld(StoreDayContext& session, const CleaningWiring& cleaning);

    std::int32_t Day() const override;
    std::vector<Features::Cleaning::Server::CleaningCustomer> Customers() const override;
    void CollectCustomers(std::vector<Features::Cleaning::Server::CleaningCustomer>& into) const override;
    bool TryDropPosition(std::string_view customerId, std::vector<float>& position) const override;
    bool CanClean(std::string_view playerId, const Features::Cleaning::Shared::LitterState& litter,
                  float reach) const override;
    bool TryTestPosition(std::string_view playerId, float distance, std::vector<float>& position) const override;
    bool IsNearVisible(std::string_view customerId, const std::vector<float>& position, float radius) const override;

    // A floor spot for `desired` seen from `origin`: on the mesh within 0.45 m, at most 0.5 m above or below the
    // origin, a clear line from 0.6 m above the origin to 0.15 m above it, nothing solid rising more than 0.15 m
    // over it; the spot raised 0.012 m.
    std::optional<Engine::Vec3> GroundPoint(Engine::Vec3 desired, Engine::Vec3 origin) const;
    // Every collider the line meets is transient (a zero-length line, or no bound scene: clear).
    bool ClearLine(Engine::Vec3 from, Engine::Vec3 to) const;
    static bool Transient(const Engine::Physics::Collider& collider);

private:
    std::optional<Engine::Vec3> Presented(std::string_view customerId) const;

    StoreDayContext& _s;
    const CleaningWiring& _cleaning;
};

}  // namespace Quorvane::Pellowick::Session::StoreDay
