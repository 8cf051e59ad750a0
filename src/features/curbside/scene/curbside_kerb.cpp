/*
 * Builds the object tree of a kerb without models and hands the collected references to a
 * CurbsideScene. Each route becomes a row of child anchors, the car and the carton get just the
 * components the order logic works with, and Validate runs last, once the references are set, so
 * an incomplete layout ends in its error and not in a returned scene.
 */
#include "features/curbside/scene/curbside_kerb.hpp"

#include <cmath>
#include <memory>

#include "engine/core/object_template.hpp"
#include "engine/core/scene_object.hpp"
#include "features/interaction/carry/carryable_entity.hpp"

namespace Quorvane::Pellowick::Features::Curbside::Client {
namespace {

// Anchors facing from each point to the next (the last one keeps the previous direction).
std::vector<Engine::Transform*> Route(Engine::SceneObject& parent, const char* name,
                                      const std::vector<Engine::Vec3>& points) {
    std::vector<Engine::Transform*> route;
    for (std::size_t i = 0; i < points.size(); ++i) {
        auto& anchor = parent.CreateChild(name);
        anchor.GetTransform().SetPosition(points[i]);
        if (points.size() >= 2) {
            // Every point but the last looks ahead to its successor; the last reuses the step that
            // led to it. With points A, B and C, B faces along B to C, and so does C.
            const auto& from = points[i + 1 < points.size() ? i : i - 1];
            const auto& to = points[i + 1 < points.size() ? i + 1 : i];
            // Height is dropped so that anchors on a slope stay level. Two points at nearly the
            // same spot give no direction, and the anchor then keeps the rotation it was created
            // with.
            const Engine::Vec3 forward{to.x - from.x, 0.0f, to.z - from.z};
            if (std::abs(forward.x) + std::abs(forward.z) > 1e-4f) {
                anchor.GetTransform().SetRotation(Engine::LookRotation(forward));
            }
        }
        route.push_back(&anchor.GetTransform());
    }
    return route;
}

}  // namespace

CurbsideScene& BuildCurbsideKerb(Engine::Scene scene, const CurbsideKerbLayout& layout) {
    auto& root = scene.CreateObject("[Curbside]");
    auto& curbside = root.AddComponent<CurbsideScene>();
    CurbsideSceneReferences references;
    references.ArrivalRoute = Route(root, "Arrival", layout.Arrival);
    references.DepartureRoute = Route(root, "Departure", layout.Departure);
    auto& handover = root.CreateChild("Handover");
    handover.GetTransform().SetPosition(layout.Handover);
    references.Handover = &handover.GetTransform();
    auto& car = root.CreateChild("Car");
    references.Car = &car;
    references.CarTarget = &car.AddComponent<CurbsideCarTarget>();
    auto& carton = root.CreateChild("Carton");
    carton.AddComponent<Interaction::CarryableEntity>();
    references.Box = &carton.AddComponent<CurbsideBox>();
    references.CarryProxyPrefab = std::make_shared<Engine::ObjectTemplate>("CurbsideCarton", [](Engine::SceneObject&) {});
    curbside.SetSceneReferences(std::move(references));
    curbside.Validate();
    return curbside;
}

}  // namespace Quorvane::Pellowick::Features::Curbside::Client
