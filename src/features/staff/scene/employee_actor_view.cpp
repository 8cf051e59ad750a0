/*
 * Keeps an employee's floating name in step with its text, height and viewer. Each part is held by
 * reference and looked up again on every call, so a part that is gone makes the call do nothing.
 * TickNameplate needs running each frame, since it depends on where the viewer stands and looks.
 */
#include "features/staff/scene/employee_actor_view.hpp"

#include <glm/geometric.hpp>

#include "engine/ui/rect_transform.hpp"

namespace Quorvane::Pellowick::Features::Employees::Client::Scene {

void EmployeeActorView::SetParts(Engine::SceneObject* visualRoot, Engine::SceneObject* carryAnchor,
                                 Engine::SceneObject* nameplate, Engine::TextLabel* label) {
    _visualRoot = visualRoot;
    _carryAnchor = carryAnchor;
    _nameplate = nameplate;
    _label = label;
}

std::string EmployeeActorView::DisplayName() const {
    auto* label = _label.Get();
    return label != nullptr ? label->Text() : std::string();
}

void EmployeeActorView::SetDisplayName(std::string_view name) {
    // An unchanged name is not set again, so this can be called every frame cheaply.
    if (auto* label = _label.Get(); label != nullptr && label->Text() != name) {
        label->SetText(name);
    }
}

void EmployeeActorView::SetNameplateHeight(float height) {
    auto* plate = _nameplate.Get();
    if (plate == nullptr) {
        return;
    }
    // A plate with a UI rectangle is placed through its anchored position, a plain one through its
    // local position; x and z are kept in both.
    if (auto* rect = plate->GetComponent<Engine::RectTransform>()) {
        auto p = rect->AnchoredPosition3D();
        p.y = height;
        rect->SetAnchoredPosition3D(p);
    } else {
        auto p = plate->GetTransform().LocalPosition();
        p.y = height;
        plate->GetTransform().SetLocalPosition(p);
    }
}

void EmployeeActorView::TickNameplate(const Engine::Transform* viewer) {
    auto* plate = _nameplate.Get();
    if (plate == nullptr) {
        return;
    }
    bool shown = viewer != nullptr && !DisplayName().empty();
    if (shown) {
        const auto offset = plate->GetTransform().Position() - viewer->Position();
        // Squared lengths avoid a root, and a positive dot product means the plate is in front of
        // the viewer.
        shown = glm::dot(offset, offset) <= _nameplateMaxDistance * _nameplateMaxDistance &&
                glm::dot(viewer->Forward(), offset) > 0.0f;
    }
    if (shown) {
        // Copying the viewer's rotation keeps the text upright and parallel to the view instead of
        // tilting it towards the eye.
        plate->GetTransform().SetRotation(viewer->Rotation());
    }
    if (plate->ActiveSelf() != shown) {
        plate->SetActive(shown);
    }
}

}  // namespace Quorvane::Pellowick::Features::Employees::Client::Scene
