#pragma once

// What a gameplay scene gives the employee figures: the catalog of presentation assets (the actor template, a
// visual and an animator controller per role, the role icons, the carried box, the restock cart and the broom)
// and the scene root component with the spawn point and the supply area. `EmployeeCatalog::Validate` builds
// every template once and checks the anchors, animators and layers the presenter relies on, so that no asset
// error is left for a replica change to meet.

#include <map>
#include <memory>

#include "engine/animation/animator_controller.hpp"
#include "engine/core/bounds.hpp"
#include "engine/core/component.hpp"
#include "engine/core/object_ref.hpp"
#include "engine/core/object_template.hpp"
#include "engine/core/scene_object.hpp"
#include "engine/ui/image.hpp"
#include "features/staff/shared/employee_records.hpp"

namespace Quorvane::Pellowick::Features::Employees::Client::Scene {

struct EmployeeCatalog {
    // The actor: an EmployeeActorView on its root.
    std::shared_ptr<const Engine::ObjectTemplate> ActorTemplate;
    // A role's body with an Animator (on it or below it); `DefaultVisual` for roles without their own.
    std::map<Shared::EmployeeRole, std::shared_ptr<const Engine::ObjectTemplate>> Visuals;
    std::shared_ptr<const Engine::ObjectTemplate> DefaultVisual;
    // A role's controller with a "Carrying" IK layer; `DefaultController` for roles without their own.
    std::map<Shared::EmployeeRole, std::shared_ptr<const Engine::Animation::AnimatorController>> Controllers;
    std::shared_ptr<const Engine::Animation::AnimatorController> DefaultController;
    // A role's icon (the staff rows and the trial prompt show it); a role without its own shows the restocker's.
    std::map<Shared::EmployeeRole, std::shared_ptr<const Engine::Sprite>> Icons;
    // A ProductBoxPresentation carton with a RemoteCarryPose (hand anchors).
    std::shared_ptr<const Engine::ObjectTemplate> CarryBoxTemplate;
    // An EmployeeRestockCartView with a RemoteCarryPose on its handle; optional.
    std::shared_ptr<const Engine::ObjectTemplate> CartTemplate;
    // An EmployeeCleaningProp with a RemoteCarryPose; optional.
    std::shared_ptr<const Engine::ObjectTemplate> BroomTemplate;
    float CarryBoxScale = 1.0f;

    const Engine::ObjectTemplate* Visual(Shared::EmployeeRole role) const;
    std::shared_ptr<const Engine::Animation::AnimatorController> ControllerFor(Shared::EmployeeRole role) const;
    std::shared_ptr<const Engine::Sprite> Icon(Shared::EmployeeRole role) const;

    // Raises InvalidOperationError "Missing employee presentation assets." without the actor template, the
    // default controller or the carry-box template, and the presenter's texts for a template without its parts:
    // "Employee visual requires Animator.", "Employee controller requires a Carrying IK layer.", "Employee box
    // requires explicit hand grip anchors.", "Cart needs two independent box anchors.". Builds each template
    // under `scratch` and destroys it again.
    void Validate(Engine::SceneObject& scratch) const;
};

class EmployeeSceneRoot final : public Engine::Component {
public:
    std::shared_ptr<const EmployeeCatalog> Catalog;
    Engine::ObjectRef<Engine::SceneObject> SpawnPoint;
    Engine::Bounds SupplyArea{Engine::Vec3(0.0f, 2.0f, 0.0f), Engine::Vec3(15.0f, 3.0f, 17.0f)};
};

}  // namespace Quorvane::Pellowick::Features::Employees::Client::Scene
