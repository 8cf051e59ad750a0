#pragma once

// In construction mode: the free cells of every placement area as tinted tiles with outlines, and the protected
// passage cells in red. Redrawn by Refresh only when the replica changed, the stockroom display changed, or the
// selected area or moving building differs from the last drawing. Each cell set is one fill mesh and one outline
// mesh under the root "Construction areas"; the overlay owns them and its material copy.

#include <memory>
#include <string>
#include <unordered_set>

#include "core/foundation/event.hpp"
#include "engine/core/object_ref.hpp"
#include "engine/core/scene_object.hpp"
#include "engine/render/material.hpp"
#include "features/construction/client/construction_replica.hpp"
#include "features/construction/shared/buildable_catalog.hpp"

namespace Quorvane::Pellowick::Construction::World {

class ConstructionAreaOverlay {
public:
    static constexpr std::int32_t RenderQueue = 3010;
    static constexpr Engine::Vec4 SelectedColor{0.2F, 0.86F, 0.52F, 0.2F};
    static constexpr Engine::Vec4 StreetColor{1.0F, 0.74F, 0.25F, 0.16F};
    static constexpr Engine::Vec4 StockroomColor{0.22F, 0.7F, 1.0F, 0.16F};
    static constexpr Engine::Vec4 StoreColor{0.2F, 0.86F, 0.52F, 0.16F};
    static constexpr Engine::Vec4 PassageColor{1.0F, 0.27F, 0.2F, 0.25F};

    // The root under `parent` at world position `origin`; the material is copied (render queue 3010). The replica
    // (may be null: no buildings, the default expansion) outlives the overlay.
    ConstructionAreaOverlay(Engine::SceneObject& parent, Engine::Vec3 origin, float cellSize,
                            Shared::BuildableCatalog& catalog, Client::ConstructionReplica* replica,
                            const std::shared_ptr<Engine::Material>& material);
    ConstructionAreaOverlay(const ConstructionAreaOverlay&) = delete;
    ConstructionAreaOverlay& operator=(const ConstructionAreaOverlay&) = delete;
    ~ConstructionAreaOverlay() { Dispose(); }

    void Invalidate() noexcept { _dirty = true; }
    // Both may be empty: every area, no building being moved.
    void Refresh(const std::string& selectedAreaId, const std::string& movingInstanceId);
    Engine::SceneObject* Root() const noexcept { return _root.Get(); }
    void Dispose();

    // The allowed cells (or the bounds), without blocked and passage cells and without the solid cells of every
    // known building in the area except the ignored one.
    static std::unordered_set<Shared::GridCell> CollectFreeCells(
        const Shared::ConstructionGridAreaRules& area, Shared::BuildableCatalog& catalog,
        const Client::ConstructionReplica::InstanceMap& instances, const std::string& ignoredInstanceId);

private:
    void Draw(const std::unordered_set<Shared::GridCell>& cells, const std::string& name, Engine::Vec4 color);

    Shared::BuildableCatalog& _catalog;
    Client::ConstructionReplica* _replica;
    std::shared_ptr<Engine::Material> _material;
    float _cellSize;
    Engine::ObjectRef<Engine::SceneObject> _root;
    Foundation::Subscription _changed;
    bool _expanded = false;
    bool _dirty = true;
    std::string _areaId;
    std::string _ignoredInstance;
};

}  // namespace Quorvane::Pellowick::Construction::World
