/*
 * Builds two flat meshes for one building, the cells that must stay reachable and the arrows at
 * its standing places, and later only switches and tints them. The constructor fixes the geometry
 * from the definition; SetState then shows or hides the shared ground object and recolours the
 * cell mesh. The objects hang under the given parent and are held by references that are checked
 * before use.
 */
#include "features/construction/world/construction_service_overlay.hpp"

#include "engine/render/mesh_renderer.hpp"
#include "features/construction/shared/buildable_runtime_rule.hpp"
#include "features/construction/world/overlay_mesh.hpp"

namespace Quorvane::Pellowick::Construction::World {
namespace {

// One turn maps (x, z) to (z, -x), so +Z goes to +X. Negative turns wrap around: -1 becomes 3. The
// height of 0.04 puts the arrows above the clearance tiles at 0.025.
Engine::Vec3 Turned(float x, float z, std::int32_t turns) {
    for (std::int32_t i = 0; i < ((turns % 4) + 4) % 4; ++i) {
        const float previous = x;
        x = z;
        z = -previous;
    }
    return {x, 0.04F, z};
}

}  // namespace

ConstructionServiceOverlay::ConstructionServiceOverlay(Engine::SceneObject& parent,
                                                       const Shared::BuildableDefinition& definition, float cellSize,
                                                       std::shared_ptr<Engine::Material> material) {
    auto& root = parent.CreateChild("Facility service overlay");
    auto& ground = root.CreateChild("Service areas and standing arrows");
    _root = &root;
    _ground = &ground;

    OverlayMeshBuilder clearance;
    const auto rule = Shared::BuildableRuleCompiler::CompileRule(definition);
    for (const auto& cell : rule->AccessCells) {
        clearance.AddQuad({cellSize * static_cast<float>(cell.X), 0.025F, cellSize * static_cast<float>(cell.Z)},
                          cellSize - 0.025F, cellSize - 0.025F);
    }
    // Kept because SetState tints this mesh alone; the arrows keep their colour.
    _fill = &AddOverlayRenderer(ground, clearance.Build("Service clearance"), material, AvailableColor);

    OverlayMeshBuilder arrows;
    // The first four points are the shaft and the last three the head, with the tip at +Z before
    // turning. The sizes don't scale with the cell size.
    static const float shape[7][2] = {{-0.1F, -0.19F}, {0.1F, -0.19F}, {0.1F, 0.02F}, {-0.1F, 0.02F},
                                      {-0.22F, 0.02F}, {0.22F, 0.02F}, {0.0F, 0.3F}};
    for (const auto& area : definition.Data().ServiceAreas) {
        std::vector<Engine::Vec3> points;
        const Engine::Vec3 stand{cellSize * static_cast<float>(area.StandX), 0.0F,
                                 cellSize * static_cast<float>(area.StandZ)};
        for (const auto& point : shape) {
            // The turn is applied around the arrow's own origin before it is moved to the standing
            // cell, so the arrow turns in place.
            points.push_back(stand + Turned(point[0], point[1], area.QuarterTurns));
        }
        // Two triangles make the shaft and the third makes the head.
        arrows.AddPolygon(points, {0, 1, 2, 0, 2, 3, 4, 5, 6});
    }
    AddOverlayRenderer(ground, arrows.Build("Standing direction"), material, ArrowColor);
    // Leaves the ground hidden until a state calls for it.
    SetState(Shared::FacilityAvailability::Available, false);
}

void ConstructionServiceOverlay::SetState(Shared::FacilityAvailability availability, bool construction) {
    const bool available = availability == Shared::FacilityAvailability::Available;
    if (auto* ground = _ground.Get()) {
        // Hides only when service is available and construction mode is off. The arrows are under
        // the same object and follow it.
        ground->SetActive(!available || construction);
    }
    if (auto* fill = _fill.Get()) {
        if (auto* renderer = fill->GetComponent<Engine::MeshRenderer>(); renderer && renderer->InstanceMaterial()) {
            renderer->InstanceMaterial()->SetColor(Engine::Material::ColorProperty,
                                                   available ? AvailableColor : BlockedColor);
        }
    }
}

// White stands in when the mesh, its renderer, its material or the colour is absent.
Engine::Vec4 ConstructionServiceOverlay::FillColor() const {
    if (auto* fill = _fill.Get()) {
        if (auto* renderer = fill->GetComponent<Engine::MeshRenderer>(); renderer && renderer->InstanceMaterial()) {
            return renderer->InstanceMaterial()->GetColor(Engine::Material::ColorProperty).value_or(Engine::Vec4(1.0F));
        }
    }
    return Engine::Vec4(1.0F);
}

// The references are cleared so that later calls, including the one from the destructor, find
// nothing to act on.
void ConstructionServiceOverlay::Dispose() {
    if (auto* root = _root.Get()) {
        root->Destroy();
    }
    _root = nullptr;
    _ground = nullptr;
    _fill = nullptr;
}

}  // namespace Quorvane::Pellowick::Construction::World
