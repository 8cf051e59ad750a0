/*
 * Answers navigation, customer and checkout queries from the live scene. Navigation searches a
 * surface under an area mask, while the customer points and checkout layout look their component
 * up on their own object at each call, so one added or removed later is noticed. Where something
 * is missing the answer is false or empty, except that a customer's arrival counts as reached.
 */
#include "session/store_scene/store_scene_ports.hpp"

#include "engine/core/scene_object.hpp"
#include "engine/core/transform.hpp"
#include "features/construction/world/store_room_shell.hpp"

namespace Quorvane::Pellowick::Session::StoreScene {

namespace Navigation = Engine::Navigation;
using Features::Customers::Client::CheckoutWorldPresentation;
using Features::Customers::Client::CustomerPresentationSceneRoot;

// Clears the staff-only area's bit from the mask that both searches use, so neither leads a
// customer there: at index 3, all areas but bit 3 remain. If the surface doesn't know the area,
// the mask keeps its initial value.
StoreSceneNavigation::StoreSceneNavigation(Navigation::NavigationSurface& surface) : _surface(&surface) {
    const int staffOnly = surface.World().Areas().IndexOf(Construction::World::StoreRoomShell::StaffOnlyArea);
    if (staffOnly >= 0) {
        _areas = Navigation::AllAreas & ~Navigation::AreaBit(staffOnly);
    }
}

// Writes `sampled` only on success; with no surface, an unbuilt world or nothing within `radius`,
// the caller's value stays.
bool StoreSceneNavigation::SamplePosition(Engine::Vec3 point, float radius, Engine::Vec3& sampled) {
    auto* surface = _surface.Get();
    if (surface == nullptr || !surface->World().IsBuilt()) {
        return false;
    }
    const auto nearest = surface->World().FindNearest(point, radius, _areas);
    if (!nearest) {
        return false;
    }
    sampled = nearest->Position;
    return true;
}

// Only a complete path counts: one that stops short of `to` gives false and leaves `corners` as
// they were. `_path` is reused from call to call, so calls on one object must not overlap.
bool StoreSceneNavigation::CalculatePath(Engine::Vec3 from, Engine::Vec3 to, std::vector<Engine::Vec3>& corners) {
    auto* surface = _surface.Get();
    if (surface == nullptr || !surface->World().IsBuilt()) {
        return false;
    }
    // The search writes over the last path's corners and the caller's keep their storage: a path allocates nothing
    // once both have held as many corners.
    auto& path = _path;
    if (surface->World().FindPath(from, to, _areas, path) != Navigation::PathStatus::Complete) {
        return false;
    }
    corners.assign(path.Corners.begin(), path.Corners.end());
    return true;
}

CustomerPresentationSceneRoot* StoreSceneCustomerPoints::Root() const {
    return Object().GetComponent<CustomerPresentationSceneRoot>();
}

namespace {

// Leaves `point` untouched when there is no object, which lets the callers pass a missing scene
// point straight in.
bool PointOf(const Engine::SceneObject* object, Engine::Vec3& point) {
    if (object == nullptr) {
        return false;
    }
    point = object->GetTransform().Position();
    return true;
}

}  // namespace

bool StoreSceneCustomerPoints::TryGetSpawnPoint(Engine::Vec3& point) {
    const auto* root = Root();
    return root != nullptr && PointOf(root->SpawnPoint(), point);
}

// Needs one more check than its neighbours, since the street population itself may be absent.
bool StoreSceneCustomerPoints::TryGetStreetSpawnPoint(Engine::Vec3& point) {
    const auto* root = Root();
    return root != nullptr && root->StreetPopulation() != nullptr &&
           PointOf(root->StreetPopulation()->SpawnPoint(), point);
}

bool StoreSceneCustomerPoints::TryGetEntryPoint(Engine::Vec3& point) {
    const auto* root = Root();
    return root != nullptr && PointOf(root->EntryPoint(), point);
}

bool StoreSceneCustomerPoints::TryGetExitPoint(Engine::Vec3& point) {
    const auto* root = Root();
    return root != nullptr && PointOf(root->ExitPoint(), point);
}

// With no bound root there is no figure to wait for, so the target counts as reached and a caller
// waiting on arrival isn't held up.
bool StoreSceneCustomerPoints::HasReachedTarget(std::string_view customerId, Engine::Vec3 target) {
    auto* root = Root();
    return root == nullptr || !root->IsBound() || root->HasReachedTarget(customerId, target);
}

// A bound root's answer is final, even when false. Only without one does the spawn point stand in,
// the same for any customer id.
bool StoreSceneCustomerPoints::TryGetPosition(std::string_view customerId, Engine::Vec3& position) {
    auto* root = Root();
    if (root != nullptr && root->IsBound()) {
        return root->TryGetPosition(customerId, position);
    }
    return TryGetSpawnPoint(position);
}

std::optional<Features::Customers::Shared::CustomerMotionPose> StoreSceneCustomerPoints::CaptureMotion(
    std::string_view customerId) {
    const auto* root = Root();
    return root != nullptr && root->IsBound() ? root->CaptureSnapshotMotion(customerId) : std::nullopt;
}

CheckoutWorldPresentation* StoreSceneCheckoutLayout::Presentation() const {
    return Object().GetComponent<CheckoutWorldPresentation>();
}

std::optional<Engine::Vec3> StoreSceneCheckoutLayout::PayPoint() const {
    const auto* presentation = Presentation();
    const auto* point = presentation != nullptr ? presentation->CheckoutPoint() : nullptr;
    return point != nullptr ? std::optional<Engine::Vec3>(point->Position()) : std::nullopt;
}

std::vector<std::optional<Engine::Vec3>> StoreSceneCheckoutLayout::QueuePoints() const {
    std::vector<std::optional<Engine::Vec3>> points;
    QueuePointsInto(points);
    return points;
}

// Clears first, so no points of an earlier call survive when the presentation is missing; the
// caller's vector can be reused from call to call.
void StoreSceneCheckoutLayout::QueuePointsInto(std::vector<std::optional<Engine::Vec3>>& into) const {
    into.clear();
    const auto* presentation = Presentation();
    if (presentation == nullptr) {
        return;
    }
    // Queue points count from 1, the result from 0. A missing point still takes its place as an
    // empty entry: without point 2, into[1] is empty and point 3 stays at into[2].
    for (int index = 1; index <= AuthoredQueuePoints; ++index) {
        const auto* point = presentation->QueuePoint(index);
        into.push_back(point != nullptr ? std::optional<Engine::Vec3>(point->Position()) : std::nullopt);
    }
}

}  // namespace Quorvane::Pellowick::Session::StoreScene
