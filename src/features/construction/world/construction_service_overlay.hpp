#pragma once

// Under one building (or the placement preview): the cells a person needs to use it and arrows where they stand,
// tinted by the facility's availability. Outside construction mode only a facility without service shows its
// clearance, in red; in construction mode every facility shows it, green or red, with its arrows. The overlay
// owns its objects and meshes and destroys them on Dispose.

#include <memory>

#include "engine/core/object_ref.hpp"
#include "engine/core/scene_object.hpp"
#include "engine/render/material.hpp"
#include "features/construction/shared/buildable_definition.hpp"
#include "features/construction/shared/construction_grid.hpp"

namespace Quorvane::Pellowick::Construction::World {

class ConstructionServiceOverlay {
public:
    static constexpr Engine::Vec4 AvailableColor{0.18F, 0.78F, 0.55F, 0.28F};
    static constexpr Engine::Vec4 BlockedColor{0.95F, 0.16F, 0.1F, 0.4F};
    static constexpr Engine::Vec4 ArrowColor{0.95F, 1.0F, 0.97F, 0.95F};

    // "Facility service overlay" under `parent` with "Service areas and standing arrows" holding the
    // "Service clearance" cells and the "Standing direction" arrows; starts Available, construction mode off.
    ConstructionServiceOverlay(Engine::SceneObject& parent, const Shared::BuildableDefinition& definition,
                               float cellSize, std::shared_ptr<Engine::Material> material);
    ConstructionServiceOverlay(const ConstructionServiceOverlay&) = delete;
    ConstructionServiceOverlay& operator=(const ConstructionServiceOverlay&) = delete;
    ~ConstructionServiceOverlay() { Dispose(); }

    void SetState(Shared::FacilityAvailability availability, bool construction);
    Engine::SceneObject* Root() const noexcept { return _root.Get(); }
    Engine::SceneObject* Ground() const noexcept { return _ground.Get(); }
    // The tint of the clearance now.
    Engine::Vec4 FillColor() const;
    void Dispose();

private:
    Engine::ObjectRef<Engine::SceneObject> _root;
    Engine::ObjectRef<Engine::SceneObject> _ground;
    Engine::ObjectRef<Engine::SceneObject> _fill;
};

}  // namespace Quorvane::Pellowick::Construction::World
