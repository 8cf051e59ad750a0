/*
 * Builds dogs from the template, either as a throwaway probe that proves the template carries a
 * view or as a real dog at the home point, and destroys the object it built before throwing, so a
 * failed call leaves no stray dog behind.
 */
#include "features/staff/guard_dog/view/store_dog_scene.hpp"

#include "core/foundation/errors.hpp"
#include "engine/core/engine_instance.hpp"
#include "engine/core/transform.hpp"

namespace Quorvane::Pellowick::Features::StoreDog::View {

namespace {

[[noreturn]] void Missing() { throw Foundation::InvalidOperationError("Missing store dog template."); }

}  // namespace

void StoreDogScene::Validate() {
    if (!DogTemplate || !Home) {
        Missing();
    }
    // The view can be checked only on a built copy, so the answer is kept in a bool and the probe
    // destroyed before the throw below.
    auto& probe = GetEngine().Instantiate(*DogTemplate, GetTransform());
    const bool hasView = probe.GetComponent<StoreDogView>() != nullptr;
    probe.DestroyImmediate();
    if (!hasView) {
        Missing();
    }
}

std::vector<Engine::Vec3> StoreDogScene::RoamPositions() const {
    std::vector<Engine::Vec3> positions;
    // Points destroyed since binding are skipped, so an index into the result may not match the
    // same index in RoamPoints.
    for (const auto& point : RoamPoints) {
        if (auto* object = point.Get()) {
            positions.push_back(object->GetTransform().Position());
        }
    }
    return positions;
}

StoreDogView& StoreDogScene::CreateDog(std::string_view employeeId) {
    if (!DogTemplate || !Home) {
        Missing();
    }
    auto& dog = GetEngine().Instantiate(*DogTemplate, Object().GetScene());
    dog.GetTransform().SetPositionAndRotation(Home->GetTransform().Position(), Home->GetTransform().Rotation());
    dog.SetName(std::string(employeeId));
    auto* view = dog.GetComponent<StoreDogView>();
    if (view == nullptr) {
        dog.DestroyImmediate();
        Missing();
    }
    return *view;
}

}  // namespace Quorvane::Pellowick::Features::StoreDog::View
