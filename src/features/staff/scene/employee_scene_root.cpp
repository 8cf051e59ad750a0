/*
 * Picks the presentation assets for a role and proves once, up front, that they are usable. The
 * three lookups share one pattern: a role's own map entry wins, and a missing or null entry falls
 * back to a default. `Validate` first checks the required pointers, then instantiates the
 * templates one at a time under a scratch object and inspects the live instance, since components
 * can only be queried there. The first failed check raises and ends the run.
 */
#include "features/staff/scene/employee_scene_root.hpp"

#include <algorithm>
#include <array>

#include "core/foundation/errors.hpp"
#include "engine/animation/animator.hpp"
#include "engine/core/engine_instance.hpp"
#include "features/staff/scene/employee_actor_view.hpp"
#include "features/staff/scene/employee_carry_ik.hpp"
#include "features/staff/scene/employee_cleaning_prop.hpp"
#include "features/staff/scene/employee_restock_cart_view.hpp"

namespace Quorvane::Pellowick::Features::Employees::Client::Scene {

using Shared::EmployeeRole;

namespace {

// The roles for which `Validate` demands a visual and a controller. A role left out of this list
// is not checked, so its lookups may still return null.
constexpr std::array ShownRoles{EmployeeRole::Cashier, EmployeeRole::Restocker, EmployeeRole::Cleaner,
                                EmployeeRole::Picker};

[[noreturn]] void Missing() { throw Foundation::InvalidOperationError("Missing employee presentation assets."); }

// Dereferences the controller unchecked: `Validate` has already required `DefaultController`, so
// `ControllerFor` cannot return null there. The layer name must match exactly, including case.
void CheckController(const std::shared_ptr<const Engine::Animation::AnimatorController>& controller) {
    const auto layers = controller->Layers();
    if (std::ranges::none_of(layers, [](const auto& layer) { return layer.Name == "Carrying"; })) {
        throw Foundation::InvalidOperationError("Employee controller requires a Carrying IK layer.");
    }
}

// Builds `objectTemplate` under `scratch`, runs `check` on it and destroys it again, also when `check` raises.
template <class Check>
void Probe(Engine::SceneObject& scratch, const Engine::ObjectTemplate& objectTemplate, Check check) {
    auto& instance = scratch.GetEngine().Instantiate(objectTemplate, scratch.GetTransform());
    try {
        check(instance);
    } catch (...) {
        // Destroyed before rethrowing, otherwise a failed check would leave its instance behind
        // under `scratch`.
        instance.DestroyImmediate();
        throw;
    }
    instance.DestroyImmediate();
}

void CheckGrip(Engine::SceneObject& instance) {
    if (EmployeeCarryIk::GripOf(instance) == nullptr) {
        throw Foundation::InvalidOperationError("Employee box requires explicit hand grip anchors.");
    }
}

}  // namespace

const Engine::ObjectTemplate* EmployeeCatalog::Visual(EmployeeRole role) const {
    const auto found = Visuals.find(role);
    // Null when the role has no visual and `DefaultVisual` is empty too. The raw pointer is owned
    // by the catalog and must not outlive it.
    return found != Visuals.end() && found->second ? found->second.get() : DefaultVisual.get();
}

std::shared_ptr<const Engine::Animation::AnimatorController> EmployeeCatalog::ControllerFor(EmployeeRole role) const {
    const auto found = Controllers.find(role);
    return found != Controllers.end() && found->second ? found->second : DefaultController;
}

std::shared_ptr<const Engine::Sprite> EmployeeCatalog::Icon(EmployeeRole role) const {
    const auto found = Icons.find(role);
    if (found != Icons.end() && found->second) {
        return found->second;
    }
    // The fallback is itself optional: without a restocker icon the result is null, and `Validate`
    // does not look at icons.
    const auto restocker = Icons.find(EmployeeRole::Restocker);
    return restocker != Icons.end() ? restocker->second : nullptr;
}

void EmployeeCatalog::Validate(Engine::SceneObject& scratch) const {
    if (!ActorTemplate || !DefaultController || !CarryBoxTemplate) {
        Missing();
    }
    Probe(scratch, *ActorTemplate, [](Engine::SceneObject& actor) {
        const auto* view = actor.GetComponent<EmployeeActorView>();
        if (view == nullptr || view->VisualRoot() == nullptr || view->CarryAnchor() == nullptr) {
            Missing();
        }
    });
    for (const auto role : ShownRoles) {
        // Goes through the same lookup as the callers, so a default shared by several roles is
        // built once per role.
        const auto* visual = Visual(role);
        if (visual == nullptr) {
            Missing();
        }
        Probe(scratch, *visual, [](Engine::SceneObject& body) {
            if (body.GetComponentInChildren<Engine::Animation::Animator>(true) == nullptr) {
                throw Foundation::InvalidOperationError("Employee visual requires Animator.");
            }
        });
        CheckController(ControllerFor(role));
    }
    Probe(scratch, *CarryBoxTemplate, CheckGrip);
    // The broom and the cart are optional: a null template is skipped, but one that is present
    // must pass in full.
    if (BroomTemplate) {
        Probe(scratch, *BroomTemplate, [](Engine::SceneObject& broom) {
            CheckGrip(broom);
            if (broom.GetComponent<EmployeeCleaningProp>() == nullptr) {
                Missing();
            }
        });
    }
    if (CartTemplate) {
        Probe(scratch, *CartTemplate, [](Engine::SceneObject& cart) {
            const auto* view = cart.GetComponent<EmployeeRestockCartView>();
            if (view == nullptr) {
                throw Foundation::InvalidOperationError("Cart needs two independent box anchors.");
            }
            view->CheckAnchors();
            CheckGrip(cart);
        });
    }
}

}  // namespace Quorvane::Pellowick::Features::Employees::Client::Scene
