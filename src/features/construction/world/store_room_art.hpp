#pragma once

// Our art for the store building and the buildings in it: flat lit materials, the shell's wall segment, lamp and
// door templates, a simple template per buildable (a box over its footprint with a collider and a network entity),
// and the shell settings that fit the packaged expansion table (storefront span around the entrance, the utility
// room west of the base room, the staff passage east to the stockroom yard).

#include <memory>
#include <string>

#include "engine/core/engine_instance.hpp"
#include "engine/core/object_template.hpp"
#include "engine/render/material.hpp"
#include "features/construction/shared/buildable_catalog.hpp"
#include "features/construction/world/store_room_shell.hpp"

namespace Quorvane::Pellowick::Construction::World {

struct StoreRoomArt {
    static constexpr std::string_view LitShader = "Pellowick/Lit";
    // The layer of door leaves: off the first layer, so that a door never hides an actor from itself.
    static constexpr int DoorLeafLayer = 2;

    std::shared_ptr<Engine::Material> Floor;
    std::shared_ptr<Engine::Material> Ceiling;
    std::shared_ptr<Engine::Material> Joint;
    std::shared_ptr<Engine::Material> Tile;
    std::shared_ptr<Engine::Material> Exterior;
    std::shared_ptr<Engine::Material> ExpansionWall;
    std::shared_ptr<Engine::Material> PreviewFrame;
    std::shared_ptr<const Engine::ObjectTemplate> WallSegment;
    std::shared_ptr<const Engine::ObjectTemplate> Lamp;
    std::shared_ptr<const Engine::ObjectTemplate> UtilityDoor;
    std::shared_ptr<const Engine::ObjectTemplate> StaffDoor;

    static StoreRoomArt Create();

    // The shell's settings for the packaged tables, with this art.
    StoreRoomShell::Settings ShellSettings() const;

    // A template per definition with a prefab path, added to the engine's assets under that path (replacing
    // none already there).
    void RegisterBuildableTemplates(Engine::EngineInstance& engine, Shared::BuildableCatalog& catalog) const;
    std::shared_ptr<const Engine::ObjectTemplate> BuildableTemplate(
        const Shared::BuildableDefinition& definition) const;
};

}  // namespace Quorvane::Pellowick::Construction::World
