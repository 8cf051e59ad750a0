#pragma once

// One scene object per placed building of the construction replica, on every device: spawned from the
// definition's template, posed on the grid, switched off while a move lease holds it (the live preview stands in),
// given a carving navigation obstacle and a service overlay, its shelf wired into the inventory presentation, and
// removed when the building is gone. Shelves built into the scene are entered under their shelf ids and kept when
// the replica lists them; one the replica does not list is destroyed, but only once the replica has applied the
// host's snapshot (before that an empty mirror means nothing is known yet). Services are evaluated once per
// replica change. When a building appears or moves, FootprintOccupied is told its box so that whoever stands
// inside is moved out. Main thread only.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "core/foundation/event.hpp"
#include "core/foundation/text.hpp"
#include "engine/core/object_ref.hpp"
#include "engine/core/object_template.hpp"
#include "engine/core/scene.hpp"
#include "engine/render/material.hpp"
#include "features/construction/client/construction_replica.hpp"
#include "features/construction/shared/buildable_catalog.hpp"
#include "features/construction/shared/construction_grid.hpp"
#include "features/construction/world/construction_footprint.hpp"
#include "features/construction/world/construction_service_overlay.hpp"
#include "features/inventory/shelves/shelf_fixture.hpp"
#include "presentation/multiplayer_scene/network_spawner.hpp"

namespace Quorvane::Pellowick::Construction::World {

class ConstructionWorldPresenter {
public:
    using ServiceAreaSource = std::function<Shared::ConstructionGridAreaRules()>;
    using TemplateResolver =
        std::function<std::shared_ptr<const Engine::ObjectTemplate>(const Shared::BuildableDefinition& definition)>;
    using ShelfCallback = std::function<void(Features::Inventory::Client::ShelfFixture& fixture)>;
    using BuildableSpawned = std::function<void(Engine::SceneObject& object, const std::string& instanceId)>;
    using BuildableRemoving = std::function<void(Engine::SceneObject& object)>;
    using FootprintOccupied = std::function<void(const BuildingFootprint& footprint)>;

    struct Bindings {
        Engine::Transform* Parent = nullptr;
        Engine::Vec3 Origin{0.0F};
        float CellSize = 0.5F;
        // The template of a definition; unset: the engine's asset at the definition's prefab path.
        TemplateResolver Templates = {};
        // The material of the service overlays; none: no overlays.
        std::shared_ptr<Engine::Material> PreviewFrameMaterial = {};
        ShelfCallback ShelfSpawned = {};
        ShelfCallback ShelfRemoving = {};
        BuildableSpawned Spawned = {};
        BuildableRemoving Removing = {};
        std::function<void()> LayoutChanged = {};
        FootprintOccupied Occupied = {};
        // The definitions this presenter draws; unset: every one. When set, the scene's own shelves are left to
        // whoever presents shelves (they are neither entered nor removed here).
        std::function<bool(const Shared::BuildableDefinition& definition)> Presents = {};
    };

    // `serviceArea` gives the current store area for the service evaluation; unset: the permissive store area.
    explicit ConstructionWorldPresenter(ServiceAreaSource serviceArea = {});
    ConstructionWorldPresenter(const ConstructionWorldPresenter&) = delete;
    ConstructionWorldPresenter& operator=(const ConstructionWorldPresenter&) = delete;
    ~ConstructionWorldPresenter() { Dispose(); }

    // ArgumentNullError "replica" or "catalog"; registers every definition's template with a private spawner,
    // enters the scene's shelves, listens to the replica and synchronises once.
    void Bind(Engine::Scene scene, std::shared_ptr<Client::ConstructionReplica> replica,
              Shared::BuildableCatalog* catalog, Bindings bindings);
    void SetConstructionMode(bool active);
    void SetPreviewServices(std::optional<Shared::AvailabilityMap> states);
    // Despawns what it spawned (scene shelves stay as they are) and forgets everything.
    void Dispose();

    // The live object presented for a building, or null.
    Engine::SceneObject* Find(const std::string& instanceId) const;
    bool IsSpawned(const std::string& instanceId) const { return _dynamicIds.contains(instanceId); }
    std::size_t ObjectCount() const noexcept { return _objects.size(); }
    Shared::FacilityAvailability Availability(const std::string& instanceId) const;
    ConstructionServiceOverlay* Overlay(const std::string& instanceId) const;
    bool ConstructionMode() const noexcept { return _construction; }

    void Sync();

private:
    using IdSet = std::set<std::string, Foundation::Text::Utf16OrdinalLess>;

    void Present(Engine::SceneObject& object, const Shared::BuildableInstanceDto& instance,
                 const Shared::BuildableDefinition& definition);
    void Remove(const std::string& id);
    void RebuildServices();
    void RefreshOverlays();
    Shared::RulePtr RuleOf(const Shared::BuildableDefinition& definition);

    ServiceAreaSource _serviceArea;
    std::shared_ptr<Client::ConstructionReplica> _replica;
    Shared::BuildableCatalog* _catalog = nullptr;
    Bindings _bindings;
    std::shared_ptr<Multiplayer::Scene::NetworkSpawner> _spawner;
    std::map<std::string, Engine::ObjectRef<Engine::SceneObject>, Foundation::Text::Utf16OrdinalLess> _objects;
    IdSet _dynamicIds;
    IdSet _ownObstacles;
    IdSet _templates;  // definitions with a registered template
    std::map<std::string, std::unique_ptr<ConstructionServiceOverlay>, Foundation::Text::Utf16OrdinalLess> _overlays;
    std::map<std::string, Shared::GridPoseDto, Foundation::Text::Utf16OrdinalLess> _presentedPoses;
    std::map<std::string, Shared::RulePtr, Foundation::Text::Utf16OrdinalLess> _rules;
    Shared::AvailabilityMap _states;
    std::optional<Shared::AvailabilityMap> _previewStates;
    bool _construction = false;
    Foundation::Subscription _changed;
};

}  // namespace Quorvane::Pellowick::Construction::World
