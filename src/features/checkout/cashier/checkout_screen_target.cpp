/*
 * Turns a world object into a screen position and a verdict on whether a click there lands on it.
 * LocateScreenTarget takes candidate points from the object's box collider and passes them to Look
 * until one is clickable. Look projects a point, checks the screen bounds, asks the UI and then
 * the physics pointer. When no candidate is clickable, the result for the first point is returned,
 * so Describe can tell what is in the way there.
 */
#include "features/checkout/cashier/checkout_screen_target.hpp"

#include <algorithm>
#include <array>
#include <cstdio>
#include <utility>
#include <vector>

#include "engine/core/engine_instance.hpp"
#include "engine/core/scene_object.hpp"
#include "engine/physics/collider.hpp"
#include "engine/render/camera.hpp"
#include "engine/ui/ui_world.hpp"
#include "features/checkout/cashier/checkout_physics_raycaster.hpp"

namespace Quorvane::Pellowick::Features::Customers::Client {
namespace {

using Engine::Vec3;

// The points of the click box a player would aim at: its centre first, then its inner corners.
std::vector<Vec3> AimPoints(const Engine::SceneObject& target) {
    const auto* box = target.GetComponent<Engine::Physics::BoxCollider>();
    const Engine::Transform& transform = target.GetTransform();
    // Without a box the object's own position is the single candidate. The list is therefore never
    // empty, and LocateScreenTarget can take front() unchecked.
    if (box == nullptr) {
        return {transform.Position()};
    }
    const Vec3 center = box->Center();
    // The faces lie at 0.5 of the size from the centre, so 0.3 keeps the corners inside: a box 1.0
    // wide is probed 0.3 to either side.
    const Vec3 half = box->Size() * 0.3f;
    std::vector<Vec3> points{transform.TransformPoint(center)};
    // The three low bits of the index pick the signs: corner 5 (binary 101) gives +x, -y, +z.
    for (int corner = 0; corner < 8; ++corner) {
        points.push_back(transform.TransformPoint(center + Vec3((corner & 1) != 0 ? half.x : -half.x,
                                                                (corner & 2) != 0 ? half.y : -half.y,
                                                                (corner & 4) != 0 ? half.z : -half.z)));
    }
    return points;
}

CheckoutScreenTarget Look(const CheckoutPhysicsRaycaster& raycaster, const Engine::Camera& camera,
                          const Engine::SceneObject& target, Vec3 world, const std::string& name) {
    auto& engine = raycaster.GetEngine();
    const float width = static_cast<float>(std::max(1, engine.Screen().Width()));
    const float height = static_cast<float>(std::max(1, engine.Screen().Height()));
    CheckoutScreenTarget found;
    found.Name = name;
    const auto projected = camera.WorldToScreenPoint(world, width, height);
    if (!projected) {
        return found;
    }
    found.Point = Engine::Vec2(projected->x, projected->y);
    found.OnScreen = found.Point->x >= 0.0f && found.Point->y >= 0.0f && found.Point->x <= width &&
                     found.Point->y <= height;
    // An early return leaves the later fields at their defaults, so Reached stays false and
    // Clickable() fails.
    if (!found.OnScreen) {
        return found;
    }
    if (const auto hits = engine.Ui().Raycast(*found.Point); !hits.empty()) {
        found.Panel = hits.front().Object != nullptr ? hits.front().Object->Name() : std::string("a panel");
    }
    const Engine::SceneObject* reached = raycaster.FindPointerTarget(*found.Point);
    found.Reached = reached == &target;
    // This second raycast only finds a name for Blocker; the verdict already stands.
    if (!found.Reached) {
        std::vector<Engine::Physics::RaycastHit> hits;
        raycaster.Raycast(*found.Point, hits);
        found.Blocker = !hits.empty() && hits.front().HitCollider != nullptr ? hits.front().HitCollider->Object().Name()
                                                                            : std::string("nothing");
    }
    return found;
}

}  // namespace

std::string CheckoutScreenTarget::Describe() const {
    std::string text = Name;
    if (!Point) {
        return text + " behind the camera";
    }
    char at[64];
    std::snprintf(at, sizeof(at), " at (%.0f, %.0f)", static_cast<double>(Point->x), static_cast<double>(Point->y));
    text += at;
    if (!OnScreen) {
        return text + " off the screen";
    }
    // Look can fill both Panel and Blocker for one point; the panel is the one reported.
    if (!Panel.empty()) {
        return text + " under " + Panel;
    }
    if (!Reached) {
        return text + " hidden by " + Blocker;
    }
    return text;
}

CheckoutScreenTarget LocateScreenTarget(const CheckoutPhysicsRaycaster& raycaster, const Engine::SceneObject& target,
                                        std::string name) {
    const auto* camera = raycaster.Object().GetComponent<Engine::Camera>();
    if (camera == nullptr) {
        CheckoutScreenTarget none;
        none.Name = std::move(name);
        return none;
    }
    const auto points = AimPoints(target);
    CheckoutScreenTarget first = Look(raycaster, *camera, target, points.front(), name);
    if (first.Clickable()) {
        return first;
    }
    // Index 0 was tried above. The corners go in index order and the search stops at the first
    // clickable one.
    for (std::size_t index = 1; index < points.size(); ++index) {
        CheckoutScreenTarget other = Look(raycaster, *camera, target, points[index], name);
        if (other.Clickable()) {
            return other;
        }
    }
    return first;
}

}  // namespace Quorvane::Pellowick::Features::Customers::Client
