#pragma once

// What the shopping world reads of the gameplay scene beyond shelves and
// trash bins: the navigation mesh, the customer presentation root and each
// checkout counter's layout. The scene's own components implement the two
// scene ports (found under the scene's roots, inactive objects included); the
// navigation is installed by the launcher over the engine's navigation layer.
// Without any of them every question is answered "no".

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/math.hpp"
#include "features/customers/motion/shared/customer_motion_wire.hpp"

namespace Quorvane::Pellowick::Session::StoreDay {

// Queries of the customers' navigation mesh: every area but "StaffOnly".
class IShoppingNavigation {
public:
    virtual ~IShoppingNavigation() = default;
    // The nearest navigable point within `radius` metres.
    virtual bool SamplePosition(Engine::Vec3 point, float radius, Engine::Vec3& sampled) = 0;
    // The corners of a complete path, both ends included; false when the path is incomplete or missing.
    virtual bool CalculatePath(Engine::Vec3 from, Engine::Vec3 to, std::vector<Engine::Vec3>& corners) = 0;
};

// The scene's customer presentation root: where customers appear, enter and leave, and the host's figures.
class IShoppingCustomerPresentation {
public:
    virtual ~IShoppingCustomerPresentation() = default;
    virtual bool TryGetSpawnPoint(Engine::Vec3& point) = 0;
    // The street's far end when a street population is attached; false otherwise.
    virtual bool TryGetStreetSpawnPoint(Engine::Vec3& point) = 0;
    virtual bool TryGetEntryPoint(Engine::Vec3& point) = 0;
    virtual bool TryGetExitPoint(Engine::Vec3& point) = 0;
    // Whether the customer's figure has reached the target (metres).
    virtual bool HasReachedTarget(std::string_view customerId, Engine::Vec3 target) = 0;
    virtual bool TryGetPosition(std::string_view customerId, Engine::Vec3& position) = 0;
    // The figure's pose for the customer snapshot's motion pages; none without the figure.
    virtual std::optional<Features::Customers::Shared::CustomerMotionPose> CaptureMotion(
        std::string_view customerId) = 0;
    // The same pose written into `pose`, whose Id the caller keeps: every field but Id is set; false (pose
    // untouched) without the figure. A presentation that can read the pose in place overrides it so a frame's
    // capture allocates nothing.
    virtual bool CaptureMotionInto(std::string_view customerId, Features::Customers::Shared::CustomerMotionPose& pose) {
        auto captured = CaptureMotion(customerId);
        if (!captured) {
            return false;
        }
        captured->Id = std::move(pose.Id);
        pose = std::move(*captured);
        return true;
    }
};

// One checkout counter's layout in the scene.
class IShoppingCheckoutLayout {
public:
    virtual ~IShoppingCheckoutLayout() = default;
    virtual std::string StationId() const = 0;
    // Alive, active and enabled in the scene.
    virtual bool IsPresent() const = 0;
    // Where the paying customer stands; none when the point is missing.
    virtual std::optional<Engine::Vec3> PayPoint() const = 0;
    // The authored queue points after the pay point, in order; a missing point is none.
    virtual std::vector<std::optional<Engine::Vec3>> QueuePoints() const = 0;
    // The same written over `into`, for readers that ask every step (a layout may keep `into`'s storage).
    virtual void QueuePointsInto(std::vector<std::optional<Engine::Vec3>>& into) const { into = QueuePoints(); }
};

}  // namespace Quorvane::Pellowick::Session::StoreDay
