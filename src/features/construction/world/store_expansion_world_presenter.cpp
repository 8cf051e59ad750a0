/*
 * Maps the replica's count of opened expansions onto the shell, the placeholders and the
 * navigation mesh. The constructor prepares the world areas and one placeholder per expansion,
 * then subscribes to the replica; from then on replica and mode changes all pass through Refresh.
 * Refresh remembers the last presented count, so the mesh is touched only when that count changes.
 * Row 0 is the starting room and has an area but no placeholder, which shifts placeholder indices
 * one below row numbers.
 */
#include "features/construction/world/store_expansion_world_presenter.hpp"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "core/foundation/errors.hpp"
#include "engine/physics/collider.hpp"
#include "engine/render/mesh_renderer.hpp"
#include "features/construction/world/navigation_box_obstacle.hpp"

namespace Quorvane::Pellowick::Construction::World {
namespace {

using Shared::StoreExpansionData;

// A row's floor grown past the walls on its edges (a wall stands at most a thickness outside the row).
constexpr float WallReach = StoreRoomShell::WallThickness + 0.1F;

// Pads below ten only: 3 gives "03", 12 gives "12" and 100 stays "100".
std::string TwoDigits(std::size_t number) { return (number < 10 ? "0" : "") + std::to_string(number); }

// Mesh and collider are both unit boxes sized by the child's scale, so they cannot drift apart. As
// a child of the placeholder, the wall comes and goes with it.
void Divider(Engine::SceneObject& placeholder, Engine::Vec3 center, Engine::Vec3 size,
             const std::shared_ptr<Engine::Material>& material) {
    auto& wall = placeholder.CreateChild("ConnectionDivider");
    wall.GetTransform().SetLocalPosition(center);
    wall.GetTransform().SetLocalScale(size);
    auto& renderer = wall.AddComponent<Engine::MeshRenderer>();
    renderer.SetSharedMesh(Engine::Mesh::Box(Engine::Vec3(1.0F)));
    if (material) {
        renderer.SetSharedMaterial(material);
    }
    wall.AddComponent<Engine::Physics::BoxCollider>(Engine::Vec3(1.0F));
}

}  // namespace

StoreExpansionWorldPresenter::StoreExpansionWorldPresenter(const Shared::StoreExpansionRules& rules,
                                                           std::shared_ptr<Client::ConstructionReplica> replica,
                                                           Engine::SceneObject& parent,
                                                           std::shared_ptr<Engine::Material> wallMaterial,
                                                           StoreRoomShell* shell)
    : _replica(std::move(replica)), _shell(shell) {
    // Checked before the shell is generated, so a missing replica leaves the shell untouched.
    if (!_replica) {
        throw Foundation::ArgumentNullError("replica");
    }
    if (shell) {
        shell->Generate(rules, true);
        _surface = shell->GetSettings().NavigationSurface.Get();
    } else {
        _surface = Engine::Navigation::NavigationSurface::Find(parent.GetScene());
    }
    const auto& rows = rules.Rows();
    for (const StoreExpansionData& row : rows) {
        // Cells are 0.5 wide and centred on half their index, so a row's floor reaches 0.25 past
        // its outer cell centres: cells 0 to 9 span -0.25 to 4.75 before the wall reach is added.
        const Engine::Vec3 min{0.5F * static_cast<float>(row.MinX) - 0.25F - WallReach, -1.0F,
                               0.5F * static_cast<float>(row.MinZ) - 0.25F - WallReach};
        const Engine::Vec3 max{0.5F * static_cast<float>(row.MaxX) + 0.25F + WallReach, 5.0F,
                               0.5F * static_cast<float>(row.MaxZ) + 0.25F + WallReach};
        const Engine::Vec3 a = parent.GetTransform().TransformPoint(min);
        const Engine::Vec3 b = parent.GetTransform().TransformPoint(max);
        // The corners are sorted again because a mirrored or half-turned parent swaps minimum and
        // maximum.
        _rowAreas.push_back(Engine::Bounds::FromMinMax(glm::min(a, b), glm::max(a, b)));
    }
    for (std::size_t i = 1; i < rows.size(); ++i) {
        const StoreExpansionData& row = rows[i];
        auto& placeholder = parent.CreateChild("Expansion" + TwoDigits(i) + "_PlaceholderPartition");
        // Bounds are inclusive, hence the + 1 in the size: cells 0 to 9 give centre 2.25 and width
        // 5. The box stands from height 0 to 3.
        placeholder.AddComponent<NavigationBoxObstacle>(
            Engine::Vec3(0.25F * static_cast<float>(row.MinX + row.MaxX), 1.5F,
                         0.25F * static_cast<float>(row.MinZ + row.MaxZ)),
            Engine::Vec3(0.5F * static_cast<float>(row.MaxX - row.MinX + 1), 3.0F,
                         0.5F * static_cast<float>(row.MaxZ - row.MinZ + 1)));
        _locked.emplace_back(&placeholder);
        if (shell) {
            continue;
        }
        // Looking only at earlier rows gives each shared edge one divider, owned by the later row
        // and gone once that row opens.
        for (std::size_t k = 0; k < i; ++k) {
            const StoreExpansionData& earlier = rows[k];
            const bool behind = row.MinZ == earlier.MaxZ + 1;
            const bool before = row.MaxZ + 1 == earlier.MinZ;
            const std::int32_t b = std::max(row.MinX, earlier.MinX);
            const std::int32_t c = std::min(row.MaxX, earlier.MaxX);
            // The overlap must hold at least one cell, so rows touching only at a corner get no
            // wall. For an earlier row with x 0 to 9 ending at z 7, and this row with x 4 to 15
            // starting at z 8, b is 4 and c is 9: the wall is 3 wide, centred on x 3.25, at z
            // 3.75.
            if ((behind || before) && c >= b) {
                const float z =
                    behind ? 0.5F * static_cast<float>(row.MinZ) - 0.25F : 0.5F * static_cast<float>(row.MaxZ) + 0.25F;
                Divider(placeholder, {0.25F * static_cast<float>(b + c), 2.0F, z},
                        {0.5F * static_cast<float>(c - b + 1), 4.0F, 0.12F}, wallMaterial);
            }
            const bool east = row.MinX == earlier.MaxX + 1;
            const bool west = row.MaxX + 1 == earlier.MinX;
            const std::int32_t d = std::max(row.MinZ, earlier.MinZ);
            const std::int32_t e = std::min(row.MaxZ, earlier.MaxZ);
            // The same test turned by a quarter: the wall now runs along z, on the side of this
            // row that faces the earlier one.
            if ((east || west) && e >= d) {
                const float x =
                    east ? 0.5F * static_cast<float>(row.MinX) - 0.25F : 0.5F * static_cast<float>(row.MaxX) + 0.25F;
                Divider(placeholder, {x, 2.0F, 0.25F * static_cast<float>(d + e)},
                        {0.12F, 4.0F, 0.5F * static_cast<float>(e - d + 1)}, wallMaterial);
            }
        }
    }
    // The callback holds `this`, so the subscription must end before the presenter does; Dispose
    // resets it first.
    _changed = _replica->Changed().Subscribe([this] { Refresh(); });
    Refresh();
}

void StoreExpansionWorldPresenter::Refresh() {
    const auto& progress = _replica->Expansion();
    const std::int32_t opened = progress ? progress->OpenedCount : 0;
    if (auto* shell = _shell.Get()) {
        shell->Present(opened, _constructionMode);
    }
    for (std::size_t i = 0; i < _locked.size(); ++i) {
        if (auto* placeholder = _locked[i].Get()) {
            // Without progress everything stays locked. With 2 opened, placeholders 0 and 1 (rows
            // 1 and 2) go inactive and placeholder 2 (row 3) stays.
            placeholder->SetActive(!progress || static_cast<std::int32_t>(i) >= opened);
        }
    }
    // The mesh was built with every room open; the first presentation only closes the locked ones off.
    const std::int32_t previous = std::exchange(_presentedOpened, opened);
    // Runs after the shell and the placeholders have changed, so the tiles are made from the new
    // state. Switching construction mode leaves the count equal and rebuilds nothing.
    if (previous >= 0 && previous != opened) {
        RenavigateRows(previous, opened);
    }
}

void StoreExpansionWorldPresenter::RenavigateRows(std::int32_t from, std::int32_t to) {
    auto* surface = _surface.Get();
    if (surface == nullptr || !surface->World().IsBuilt() || _rowAreas.empty()) {
        return;
    }
    // Only rows whose state changed are covered: going from 1 to 3, or back from 3 to 1, gives
    // rows 2 and 3. The upper end is held to the last row in case the count exceeds the table; the
    // check for empty areas above keeps size() - 1 from wrapping.
    const auto first = static_cast<std::size_t>(std::max(std::min(from, to) + 1, 1));
    const auto last = std::min(static_cast<std::size_t>(std::max(from, to)), _rowAreas.size() - 1);
    for (std::size_t row = first; row <= last; ++row) {
        // Caught per row, so one failed rebuild doesn't keep the remaining rows from theirs.
        try {
            surface->RebuildArea(_rowAreas[row]);
        } catch (const Foundation::Error& error) {
            // The room opens all the same; its tiles keep what the rebuild could make.
            std::fprintf(stderr, "[StoreExpansion] navigation not rebuilt in expansion %zu: %s\n", row, error.what());
        }
    }
}

void StoreExpansionWorldPresenter::SetConstructionMode(bool active) {
    _constructionMode = active;
    Refresh();
}

// May run twice, by hand and from the destructor: the first run clears the subscription, the shell
// reference and the placeholder list, leaving the second nothing to do.
void StoreExpansionWorldPresenter::Dispose() {
    _changed.Reset();
    if (auto* shell = _shell.Get()) {
        shell->Present(_replica && _replica->Expansion() ? _replica->Expansion()->OpenedCount : 0, false);
        shell->ReleaseGeneratedNavigation();
    }
    _shell = nullptr;
    for (const auto& placeholder : _locked) {
        if (auto* object = placeholder.Get()) {
            // Deactivating also disables the placeholder's obstacle component, which takes its box
            // out of the navigation world.
            object->SetActive(false);
            StoreRoomShell::DestroyOwned(*object);
        }
    }
    _locked.clear();
}

}  // namespace Quorvane::Pellowick::Construction::World
