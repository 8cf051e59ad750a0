#pragma once

// The root of one employee figure: where the role's visual goes (`VisualRoot`), where a carried box hangs
// (`CarryAnchor`), and the name plate, shown only to a viewer within `NameplateMaxDistance` that looks towards
// it, turned parallel to the viewer's screen.

#include <string>
#include <string_view>

#include "engine/core/component.hpp"
#include "engine/core/object_ref.hpp"
#include "engine/core/scene_object.hpp"
#include "engine/core/transform.hpp"
#include "engine/ui/text_label.hpp"

namespace Quorvane::Pellowick::Features::Employees::Client::Scene {

class EmployeeActorView final : public Engine::Component {
public:
    static constexpr float DefaultNameplateMaxDistance = 25.0f;

    // Template data; the name plate and its label may be missing.
    void SetParts(Engine::SceneObject* visualRoot, Engine::SceneObject* carryAnchor, Engine::SceneObject* nameplate,
                  Engine::TextLabel* label);
    void SetNameplateMaxDistance(float metres) noexcept { _nameplateMaxDistance = metres; }

    Engine::SceneObject* VisualRoot() const noexcept { return _visualRoot.Get(); }
    Engine::SceneObject* CarryAnchor() const noexcept { return _carryAnchor.Get(); }
    Engine::SceneObject* Nameplate() const noexcept { return _nameplate.Get(); }

    // The label's text; "" without a label.
    std::string DisplayName() const;
    void SetDisplayName(std::string_view name);
    void SetNameplateHeight(float height);
    // Shows or hides the plate for `viewer` (null: hidden).
    void TickNameplate(const Engine::Transform* viewer);

private:
    Engine::ObjectRef<Engine::SceneObject> _visualRoot;
    Engine::ObjectRef<Engine::SceneObject> _carryAnchor;
    Engine::ObjectRef<Engine::SceneObject> _nameplate;
    Engine::ObjectRef<Engine::TextLabel> _label;
    float _nameplateMaxDistance = DefaultNameplateMaxDistance;
};

}  // namespace Quorvane::Pellowick::Features::Employees::Client::Scene
