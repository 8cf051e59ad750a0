#pragma once

// The guard dogs' part of the store scene: the dog template (a StoreDogView on its root) from which each dog's
// view is made, the home point and the roam points in order. `Validate` is run when the scene is bound, so that
// making a view never meets a broken template.

#include <string_view>
#include <vector>

#include "engine/core/component.hpp"
#include "engine/core/object_ref.hpp"
#include "engine/core/object_template.hpp"
#include "engine/core/scene_object.hpp"
#include "features/staff/guard_dog/view/store_dog_view.hpp"

namespace Quorvane::Pellowick::Features::StoreDog::View {

class StoreDogScene final : public Engine::Component {
public:
    std::shared_ptr<const Engine::ObjectTemplate> DogTemplate;
    Engine::ObjectRef<Engine::SceneObject> Home;
    std::vector<Engine::ObjectRef<Engine::SceneObject>> RoamPoints;

    // InvalidOperationError "Missing store dog template." without a template or home, or when the template
    // builds no StoreDogView on its root.
    void Validate();
    // The world positions of the roam points still in the scene, in order.
    std::vector<Engine::Vec3> RoamPositions() const;
    // A new dog view named after `employeeId`, at the home point, in this component's scene.
    StoreDogView& CreateDog(std::string_view employeeId);
};

}  // namespace Quorvane::Pellowick::Features::StoreDog::View
