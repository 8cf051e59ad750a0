#pragma once

// The expansions in the world: generates the store shell once (with the navigation rebuilt over every room),
// closes each locked expansion with a carving placeholder (and, without a shell, divider walls towards the
// earlier rooms), and re-presents the shell whenever the construction replica or construction mode changes.
// Opening an expansion removes its placeholder and re-makes by tiles the floor of the rooms whose state changed
// and of the walls round them (tiles re-made under buildings while a room was locked kept its walls standing);
// the rest of the mesh, and the agents walking on it, stay as they are.

#include <memory>
#include <vector>

#include "core/foundation/event.hpp"
#include "engine/core/object_ref.hpp"
#include "engine/core/scene_object.hpp"
#include "engine/navigation/navigation_surface.hpp"
#include "engine/render/material.hpp"
#include "features/construction/client/construction_replica.hpp"
#include "features/construction/shared/store_expansion_rules.hpp"
#include "features/construction/world/store_room_shell.hpp"

namespace Quorvane::Pellowick::Construction::World {

class StoreExpansionWorldPresenter {
public:
    // Generates the shell (its failures propagate), builds the placeholders under `parent` (at the grid origin)
    // and presents once. ArgumentNullError "replica".
    StoreExpansionWorldPresenter(const Shared::StoreExpansionRules& rules,
                                 std::shared_ptr<Client::ConstructionReplica> replica, Engine::SceneObject& parent,
                                 std::shared_ptr<Engine::Material> wallMaterial, StoreRoomShell* shell);
    StoreExpansionWorldPresenter(const StoreExpansionWorldPresenter&) = delete;
    StoreExpansionWorldPresenter& operator=(const StoreExpansionWorldPresenter&) = delete;
    ~StoreExpansionWorldPresenter() { Dispose(); }

    void SetConstructionMode(bool active);
    void Refresh();
    // Presents the shell outside construction mode, releases its navigation and destroys the placeholders.
    void Dispose();

    // Placeholder i closes row i + 1.
    const std::vector<Engine::ObjectRef<Engine::SceneObject>>& Placeholders() const noexcept { return _locked; }

private:
    // Re-makes the tiles of rows `from` + 1 to `to` (either way round) and of their walls.
    void RenavigateRows(std::int32_t from, std::int32_t to);

    std::shared_ptr<Client::ConstructionReplica> _replica;
    Engine::ObjectRef<StoreRoomShell> _shell;
    Engine::ObjectRef<Engine::Navigation::NavigationSurface> _surface;
    bool _constructionMode = false;
    std::vector<Engine::ObjectRef<Engine::SceneObject>> _locked;
    // Each row's floor with its walls, in the world frame (the parent at the grid origin), index = row number.
    std::vector<Engine::Bounds> _rowAreas;
    std::int32_t _presentedOpened = -1;  // -1 before the first presentation
    Foundation::Subscription _changed;
};

}  // namespace Quorvane::Pellowick::Construction::World
