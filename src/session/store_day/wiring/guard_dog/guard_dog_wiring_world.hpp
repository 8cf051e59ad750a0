#pragma once

// What the guard dogs ask of the running store, on the host. Holds only the session and the dog wiring and reads
// their authorities, replicas and bound scene at each call; never raises for an unknown or missing thing.
// Positions come from combat's TryPosition (players' last admitted poses, customers' host figures); walking uses
// the shopping navigation (the customers' areas), points sampled within 0.5 m, with the scene's navigation mesh
// ray where the scene has one; lines of sight are physics line casts 0.45 m above both ends against the default
// layer, triggers ignored (clear without a bound scene). Main thread only.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/math.hpp"
#include "features/staff/guard_dog/server/dog_world.hpp"

namespace Quorvane::Pellowick::Session::StoreDay {

class GuardDogWiring;
class StoreDayContext;

class GuardDogWorld final : public Features::StoreDog::Server::IStoreDogWorld,
                            public Features::StoreDog::Server::IStoreDogRoster,
                            public Features::StoreDog::Server::IStoreDogEmployeeWorld,
                            public Features::StoreDog::Server::IStoreDogPursuitWorld {
public:
    using DogPoint = Features::StoreDog::Shared::DogPoint;
    using Plan = Features::StoreDog::Server::Commands::AuthorityCommandPlan;

    static constexpr std::string_view BiteUnreachable = "Dog bite target is no longer reachable.";
    static constexpr float SampleMeters = 0.5f;
    static constexpr float SightRise = 0.45f;
    static constexpr float CompanionMeters = 18.0f;
    static constexpr float CompanionPointMeters = 2.6f;

    GuardDogWorld(StoreDayContext& session, const GuardDogWiring& dogs);

    std::string HostId() const override;
    bool TryHome(DogPoint& point) const override;
    bool CanPet(std::string_view playerId, const DogPoint& dogPosition, float reach) const override;
    bool TryPlayer(std::string_view playerId, DogPoint& point) const override;
    bool TryThief(const DogPoint& origin, std::string_view preferredThiefId, float range, std::string& thiefId,
                  DogPoint& point) const override;
    bool TryCompanion(const DogPoint& origin, std::string& playerId, DogPoint& point, bool& begging) const override;
    bool IsBegging(std::string_view playerId) const override;
    bool TryRoam(std::int32_t index, DogPoint& point) const override;
    bool Move(const DogPoint& from, const DogPoint& to, float step, DogPoint& next) const override;
    Plan Catch(std::string_view thiefId, const DogPoint& from, float reach) override;

    std::vector<Features::StoreDog::Shared::DogEmployment> CaptureGuards() const override;
    Plan Catch(std::string_view employeeId, std::string_view thiefId, const DogPoint& from, float reach) override;
    bool CanBite(const DogPoint& from, const DogPoint& target) const override { return Clear(from, target); }
    // The point `step` metres from `from` straight towards `to` (`to` itself when nearer); always allowed.
    bool RecoverMove(const DogPoint& from, const DogPoint& to, float step, DogPoint& next) const override;

    // Nothing solid on the default layer lies between the two points raised 0.45 m.
    bool Clear(const DogPoint& a, const DogPoint& b) const;

private:
    bool Sample(Engine::Vec3 point, Engine::Vec3& sampled) const;
    bool PlayerDisabled(std::string_view playerId) const;
    // A thief a dog may go for: not interrupted or stopped, carrying goods or taking a product.
    bool QualifiedThief(std::string_view customerId) const;
    std::optional<Engine::Vec3> Position(bool customer, std::string_view id) const;

    StoreDayContext& _s;
    const GuardDogWiring& _dogs;
    // Reused by every path query.
    mutable std::vector<Engine::Vec3> _path;
};

}  // namespace Quorvane::Pellowick::Session::StoreDay
