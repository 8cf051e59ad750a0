#pragma once

// The store scene's answers to the shopping world's scene ports: the navigation mesh for customers (every area but
// "StaffOnly"), the customers' points and figures (through the scene's customer presentation root), and the
// initial counter's layout (its pay point and authored queue points).

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/component.hpp"
#include "engine/core/object_ref.hpp"
#include "engine/navigation/navigation_surface.hpp"
#include "features/checkout/scene/checkout_world_presentation.hpp"
#include "features/customers/scene/customer_presentation_scene_root.hpp"
#include "session/store_day/world/shopping_scene_ports.hpp"

namespace Quorvane::Pellowick::Session::StoreScene {

class StoreSceneNavigation final : public StoreDay::IShoppingNavigation {
public:
    // The surface must outlive the navigation's use; its "StaffOnly" area is left out of every query.
    explicit StoreSceneNavigation(Engine::Navigation::NavigationSurface& surface);

    bool SamplePosition(Engine::Vec3 point, float radius, Engine::Vec3& sampled) override;
    bool CalculatePath(Engine::Vec3 from, Engine::Vec3 to, std::vector<Engine::Vec3>& corners) override;
    Engine::Navigation::AreaMask CustomerAreas() const noexcept { return _areas; }

private:
    Engine::ObjectRef<Engine::Navigation::NavigationSurface> _surface;
    Engine::Navigation::AreaMask _areas = Engine::Navigation::AllAreas;
    // The last path found, kept for its storage.
    Engine::Navigation::NavigationPath _path;
};

// Beside the customer presentation root: its spawn, entry and exit points, and its figures once bound. Before
// the root is bound (a headless process without figures) every target counts as reached and a customer stands
// at the spawn point.
class StoreSceneCustomerPoints final : public Engine::Component, public StoreDay::IShoppingCustomerPresentation {
public:
    bool TryGetSpawnPoint(Engine::Vec3& point) override;
    bool TryGetStreetSpawnPoint(Engine::Vec3& point) override;
    bool TryGetEntryPoint(Engine::Vec3& point) override;
    bool TryGetExitPoint(Engine::Vec3& point) override;
    bool HasReachedTarget(std::string_view customerId, Engine::Vec3 target) override;
    bool TryGetPosition(std::string_view customerId, Engine::Vec3& position) override;
    std::optional<Features::Customers::Shared::CustomerMotionPose> CaptureMotion(std::string_view customerId) override;

private:
    Features::Customers::Client::CustomerPresentationSceneRoot* Root() const;
};

// Beside a counter's world presentation.
class StoreSceneCheckoutLayout final : public Engine::Component, public StoreDay::IShoppingCheckoutLayout {
public:
    void SetStationId(std::string stationId) { _stationId = std::move(stationId); }

    std::string StationId() const override { return _stationId; }
    bool IsPresent() const override { return IsAlive() && IsActiveAndEnabled(); }
    std::optional<Engine::Vec3> PayPoint() const override;
    std::vector<std::optional<Engine::Vec3>> QueuePoints() const override;
    void QueuePointsInto(std::vector<std::optional<Engine::Vec3>>& into) const override;

    // Authored queue points after the pay point (the counter template has five).
    static constexpr int AuthoredQueuePoints = 5;

private:
    Features::Customers::Client::CheckoutWorldPresentation* Presentation() const;

    std::string _stationId;
};

}  // namespace Quorvane::Pellowick::Session::StoreScene
