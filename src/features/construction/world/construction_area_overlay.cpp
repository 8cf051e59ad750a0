/*
 * Draws a flat tinted mesh and a border for each shown placement area, under one root object. The
 * replica's change event only sets a dirty flag; Refresh compares that flag and the last drawn
 * selection with the present ones, and rebuilds everything when something differs. A rebuild
 * destroys the old meshes, asks CollectFreeCells what is left of each area, and passes the cells
 * to Draw. Once Dispose has run the root is gone and Refresh returns without drawing.
 */
#include "features/construction/world/construction_area_overlay.hpp"

#include "features/construction/shared/buildable_runtime_rule.hpp"
#include "features/construction/shared/construction_grid.hpp"
#include "features/construction/world/overlay_mesh.hpp"

namespace Quorvane::Pellowick::Construction::World {
namespace {

constexpr float Height = 0.03F;
constexpr float OutlineWidth = 0.035F;
// Limits areas given only by bounds: 400 by 500 cells is exactly the limit and is drawn, while 401
// by 500 yields no cells.
constexpr std::int64_t MaximumDrawnCells = 200'000;

}  // namespace

ConstructionAreaOverlay::ConstructionAreaOverlay(Engine::SceneObject& parent, Engine::Vec3 origin, float cellSize,
                                                 Shared::BuildableCatalog& catalog,
                                                 Client::ConstructionReplica* replica,
                                                 const std::shared_ptr<Engine::Material>& material)
    : _catalog(catalog), _replica(replica), _cellSize(cellSize) {
    // The copy gets its own render queue, so the caller's material keeps its setting.
    if (material) {
        _material = material->Clone(material->Name() + " (Construction areas)");
        _material->SetRenderQueue(RenderQueue);
    }
    auto& root = parent.CreateChild("Construction areas");
    root.GetTransform().SetPosition(origin);
    // The cells are laid out along the world axes, so a turn of the parent must not carry over to
    // the root.
    root.GetTransform().SetRotation(Engine::IdentityRotation());
    _root = &root;
    if (_replica) {
        // Only marks the drawing as stale, so several changes between two Refresh calls cost one
        // rebuild. The callback holds this object, which is why Dispose drops the subscription
        // first.
        _changed = _replica->Changed().Subscribe([this] { Invalidate(); });
    }
}

std::unordered_set<Shared::GridCell> ConstructionAreaOverlay::CollectFreeCells(
    const Shared::ConstructionGridAreaRules& area, Shared::BuildableCatalog& catalog,
    const Client::ConstructionReplica::InstanceMap& instances, const std::string& ignoredInstanceId) {
    std::unordered_set<Shared::GridCell> cells;
    // A given cell set replaces the bounds, even when it is empty. Otherwise both ends of the
    // bounds count: X 0 to 9 and Z -2 to 2 give 10 * 5 = 50 cells. The widths are taken in 64 bits
    // so that far apart bounds don't overflow the subtraction.
    if (area.AllowedCells) {
        cells = *area.AllowedCells;
    } else if (area.MinX <= area.MaxX && area.MinZ <= area.MaxZ &&
               (static_cast<std::int64_t>(area.MaxX) - area.MinX + 1) *
                       (static_cast<std::int64_t>(area.MaxZ) - area.MinZ + 1) <=
                   MaximumDrawnCells) {
        for (std::int32_t x = area.MinX; x <= area.MaxX; ++x) {
            for (std::int32_t z = area.MinZ; z <= area.MaxZ; ++z) {
                cells.insert(Shared::GridCell{x, z});
            }
        }
    }
    // Removal comes after the fill, so a blocked cell is left out even if the allowed set names
    // it.
    for (const auto* removed : {&area.BlockedCells, &area.PlacementBlockedCells}) {
        for (const auto& cell : *removed) {
            cells.erase(cell);
        }
    }
    for (const auto& [id, instance] : instances) {
        std::shared_ptr<Shared::BuildableDefinition> definition;
        // The building being moved keeps its own cells free, so it can be put back where it
        // overlaps its old place.
        if (id == ignoredInstanceId || instance.Pose.AreaId != area.AreaId ||
            !catalog.TryGet(instance.DefinitionId, definition)) {
            continue;
        }
        const auto rule = Shared::BuildableRuleCompiler::CompileRule(*definition);
        for (const auto& cell : Shared::ConstructionGrid::Transform(rule->SolidCells, instance.Pose)) {
            cells.erase(cell);
        }
    }
    return cells;
}

void ConstructionAreaOverlay::Refresh(const std::string& selectedAreaId, const std::string& movingInstanceId) {
    auto* root = _root.Get();
    if (!root) {
        return;
    }
    // The flag starts out true, so the first call draws whatever the arguments are.
    if (_catalog.ShowExpandedStockroom() != _expanded) {
        _expanded = _catalog.ShowExpandedStockroom();
        _dirty = true;
    } else if (!_dirty && selectedAreaId == _areaId && movingInstanceId == _ignoredInstance) {
        return;
    }
    _areaId = selectedAreaId;
    _ignoredInstance = movingInstanceId;
    _dirty = false;
    // Counting down keeps the remaining indices valid if Destroy shortens the child list at once,
    // and the unsigned counter stops at 1 without wrapping.
    for (std::size_t i = root->ChildCount(); i > 0; --i) {
        auto& child = root->Child(i - 1);
        child.SetActive(false);
        child.Destroy();
    }
    const auto progress = _replica && _replica->Expansion() ? *_replica->Expansion() : Shared::StoreExpansionProgress{};
    static const Client::ConstructionReplica::InstanceMap none;
    for (const auto& area : _catalog.Areas(progress)) {
        if (!selectedAreaId.empty() && selectedAreaId != area.AreaId) {
            continue;
        }
        Engine::Vec4 color = StoreColor;
        // With a selection only that area gets here, so the selected tint wins over the tints by
        // area id.
        if (!selectedAreaId.empty()) {
            color = SelectedColor;
        } else if (area.AreaId == "street.begging") {
            color = StreetColor;
        } else if (area.AreaId == "stockroom.yard") {
            color = StockroomColor;
        }
        Draw(CollectFreeCells(area, _catalog, _replica ? _replica->Instances() : none, movingInstanceId), area.AreaId,
             color);
        // CollectFreeCells has taken these cells out, so the passage tint doesn't lie over the
        // area's tint.
        Draw({area.PlacementBlockedCells.begin(), area.PlacementBlockedCells.end()}, area.AreaId + ".passage",
             PassageColor);
    }
}

void ConstructionAreaOverlay::Draw(const std::unordered_set<Shared::GridCell>& cells, const std::string& name,
                                   Engine::Vec4 color) {
    if (cells.empty()) {
        return;
    }
    OverlayMeshBuilder fill;
    OverlayMeshBuilder outline;
    const float cs = _cellSize;
    // Each tile is a little smaller than its cell, which leaves a thin gap between neighbours. A
    // border strip is added only where the neighbour is absent from the set: two adjacent cells
    // have eight sides, the two shared ones are skipped and six strips remain.
    for (const auto& cell : cells) {
        const Engine::Vec3 centre{cs * static_cast<float>(cell.X), Height, cs * static_cast<float>(cell.Z)};
        fill.AddQuad(centre, cs - 0.018F, cs - 0.018F);
        const struct { std::int32_t Dx, Dz; } sides[] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
        for (const auto& side : sides) {
            if (cells.contains(Shared::GridCell{cell.X + side.Dx, cell.Z + side.Dz})) {
                continue;
            }
            // Half a cell from the centre lies the shared edge: with a cell size of 0.5, cell X 2
            // is centred at 1.0 and its +X edge is at 1.25.
            const Engine::Vec3 middle =
                centre + Engine::Vec3(cs / 2 * static_cast<float>(side.Dx), 0.0F, cs / 2 * static_cast<float>(side.Dz));
            // A side facing along X has an edge running along Z, so the strip is thin in X and a
            // full cell long in Z.
            if (side.Dx != 0) {
                outline.AddQuad(middle, OutlineWidth, cs);
            } else {
                outline.AddQuad(middle, cs, OutlineWidth);
            }
        }
    }
    AddOverlayRenderer(*_root.Get(), fill.Build(name), _material, color);
    AddOverlayRenderer(*_root.Get(), outline.Build(name + ".outline"), _material,
                       Engine::Vec4(color.x, color.y, color.z, 0.85F));
}

// May run more than once: the destructor calls it again after an explicit call, and then finds no
// root.
void ConstructionAreaOverlay::Dispose() {
    _changed.Reset();
    if (auto* root = _root.Get()) {
        root->SetActive(false);
        root->Destroy();
    }
    _root = nullptr;
    _material.reset();
}

}  // namespace Quorvane::Pellowick::Construction::World
