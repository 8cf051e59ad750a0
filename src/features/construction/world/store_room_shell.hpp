#pragma once

// The store's building, generated from the expansion table: the shared floor, a room per row with its ceiling,
// lamps and lights, the outer walls, the walls between rooms (each standing until the later room opens), the
// storefront and a closed envelope around the rooms; beside the base room the fixed service wing (a utility room
// with a doorway in the west wall, a staff passage through the east wall, each with a hinged door). All rooms are
// generated at once; Present shows or hides rooms and connection walls. After generation the shell rebuilds the
// scene's navigation with every room open (locked rooms are closed off by the expansion presenter's carving
// placeholders), stretches the scene's rear and side perimeters to the building's depth, and records every change
// it makes to objects it does not own so that ReleaseGeneratedNavigation undoes them.
//
// Coordinates are the shell's frame, taken to be the world frame (the shell at the origin, unturned, unscaled),
// in metres: x east, z from the street to the rear, y up; grid cell (x, z) is centred at (0.5·x, 0.5·z).
// Failures are InvalidOperationError thrown from Generate, checked before anything in the scene changes.

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/component.hpp"
#include "engine/core/object_ref.hpp"
#include "engine/core/object_template.hpp"
#include "engine/core/scene_object.hpp"
#include "engine/navigation/navigation_surface.hpp"
#include "engine/physics/collider.hpp"
#include "engine/render/material.hpp"
#include "engine/render/mesh.hpp"
#include "features/construction/shared/store_expansion_rules.hpp"
#include "features/construction/shared/store_room_layout.hpp"
#include "features/construction/world/service_door_view.hpp"

namespace Quorvane::Pellowick::Construction::World {

class StoreRoomShell final : public Engine::Component {
public:
    static constexpr float WallThickness = 0.4F;
    static constexpr float CeilingBottom = 4.2F;
    static constexpr float CeilingThickness = 0.4F;
    static constexpr float CeilingCenter = 4.4F;
    static constexpr std::string_view StaffOnlyArea = "StaffOnly";

    struct Room {
        std::int32_t ExpansionNumber = 0;  // 0 also for the utility room
        Engine::ObjectRef<Engine::SceneObject> CeilingAndDecorations;
        Engine::ObjectRef<Engine::SceneObject> Interior;
        Engine::ObjectRef<Engine::SceneObject> Decorations;
    };
    struct Connection {
        std::int32_t OpensAtExpansion = 0;
        Engine::ObjectRef<Engine::SceneObject> Wall;
    };
    // (x, z, width along x, depth along z).
    struct Rect {
        float X = 0.0F;
        float Z = 0.0F;
        float Width = 0.0F;
        float Depth = 0.0F;
    };

    // Scene content of the shell.
    struct Settings {
        // One straight piece, 5 m along its local x and 0.4 m thick along z, its origin on the floor at its centre.
        std::shared_ptr<const Engine::ObjectTemplate> WallSegmentTemplate;
        std::shared_ptr<const Engine::ObjectTemplate> LampTemplate;
        std::shared_ptr<Engine::Material> FloorMaterial;      // walls, lintels, closed wings, threshold
        std::shared_ptr<Engine::Material> CeilingMaterial;    // ceilings, roofs, small furniture parts
        std::shared_ptr<Engine::Material> JointMaterial;      // rear ground, utility floor, skirting, furniture
        std::shared_ptr<Engine::Material> TileFloorMaterial;  // the shared floor when set
        std::vector<Engine::ObjectRef<Engine::SceneObject>> AuthoredRoots;
        float EntranceMinX = -1.17F;
        float EntranceMaxX = 8.83F;
        float FrontWallDepth = 0.65F;
        float StorefrontHeight = 3.0F;
        std::vector<Engine::ObjectRef<Engine::SceneObject>> Fascia;
        std::vector<Engine::ObjectRef<Engine::SceneObject>> FrontDecor;
        bool TrimEastEnvelopeToRooms = false;
        std::string BakedGeometrySignature;

        // Service wing.
        bool HasUtilityRoom = false;
        Rect UtilityBounds{-5.15F, -8.75F, 3.0F, 4.0F};
        std::pair<float, float> UtilityDoor{-8.45F, -7.05F};
        std::shared_ptr<const Engine::ObjectTemplate> UtilityFurnitureTemplate;
        std::shared_ptr<const Engine::ObjectTemplate> UtilityDoorTemplate;  // its root carries a ServiceDoorView
        std::shared_ptr<const Engine::ObjectTemplate> StaffDoorTemplate;    // makes the staff passage exist
        Rect StaffPassage{9.25F, -8.4F, 2.9F, 2.0F};
        float StaffExitApronX = 11.5F;
        std::shared_ptr<Engine::Material> StaffExteriorFloorMaterial;
        bool SceneProvidesStaffApronFloor = false;
        Engine::ObjectRef<ServiceDoorView> AuthoredUtilityDoor;
        Engine::ObjectRef<ServiceDoorView> AuthoredStaffDoor;
        Engine::ObjectRef<Engine::SceneObject> AuthoredUtilityLintel;
        Engine::ObjectRef<Engine::SceneObject> AuthoredStaffLintel;
        Engine::ObjectRef<Engine::Navigation::NavigationSurface> NavigationSurface;
        Engine::ObjectRef<Engine::Physics::BoxCollider> RearPerimeter;
        std::vector<Engine::ObjectRef<Engine::Physics::BoxCollider>> SidePerimeters;
    };

    Settings& GetSettings() noexcept { return _settings; }
    const Settings& GetSettings() const noexcept { return _settings; }
    void SetSettings(Settings settings) { _settings = std::move(settings); }

    // Builds the shell (or, for a layout generated ahead, checks its signature), then rebuilds the navigation.
    void Generate(const Shared::StoreExpansionRules& rules, bool rebuildNavigation);
    // Rooms numbered above `openedCount` are locked: their interior hidden and their roof kept; in construction
    // mode opened rooms lose ceiling and lamps. A connection wall stands while its room is locked.
    void Present(std::int32_t openedCount, bool constructionMode);
    // A layout generated ahead supplies its arrays.
    void Configure(std::vector<Room> rooms, std::vector<Connection> connections);

    bool HasBakedLayout() const noexcept { return !_settings.BakedGeometrySignature.empty(); }
    Engine::SceneObject* GeneratedRoot() const noexcept { return _generatedRoot.Get(); }
    const std::vector<Room>& Rooms() const noexcept { return _rooms; }
    const std::vector<Connection>& Connections() const noexcept { return _connections; }
    const std::shared_ptr<Engine::Mesh>& GeneratedFloorMesh() const noexcept { return _floorMesh; }

    // The service wing.
    bool HasStaffPassage() const noexcept { return _settings.StaffDoorTemplate != nullptr; }
    bool HasUtilityRoom() const noexcept { return _settings.HasUtilityRoom; }
    Rect UtilityBounds() const noexcept { return _settings.UtilityBounds; }
    const std::vector<Engine::ObjectRef<ServiceDoorView>>& ServiceDoors() const noexcept { return _serviceDoors; }
    void ConfigureUtilityRoom(Rect bounds, std::pair<float, float> door);
    // Puts the scene's own navigation back and undoes every recorded scene change, last first.
    void ReleaseGeneratedNavigation();

    // Building blocks.
    static Engine::SceneObject& Group(Engine::SceneObject& parent, std::string name);
    // A unit cube with that size as local scale; with `collision` a box collider, with `walkable` the walkable
    // marking.
    static Engine::SceneObject& Box(Engine::SceneObject& parent, std::string name, Engine::Vec3 position,
                                    Engine::Vec3 size, const std::shared_ptr<Engine::Material>& material,
                                    bool collision, bool walkable);
    // Segments of at most 10 m standing on the wall's Normal side of its line.
    void WallLine(Engine::SceneObject& parent, const Shared::StoreRoomLayout::Wall& wall, float start, float end,
                  float thickness);
    static void DestroyOwned(Engine::SceneObject& object);

    // Steps of Generate, also used on their own.
    void ValidateUtilityRoom(const Shared::StoreExpansionRules& rules) const;
    void ValidateServicePassage(const Shared::StoreExpansionRules& rules) const;
    bool TryUtilityDoor(Engine::SceneObject& parent, const Shared::StoreRoomLayout::Wall& wall);
    bool TryStaffDoor(Engine::SceneObject& parent, const Shared::StoreRoomLayout::Wall& wall);
    void GenerateUtilityRoom(Engine::SceneObject& root);
    void GenerateServiceDoors(Engine::SceneObject& root, const Shared::StoreExpansionRules& rules);
    void AdaptPerimeter(const Shared::StoreExpansionRules& rules);
    void RebuildRoomNavigation(const Shared::StoreExpansionRules& rules, bool rebuildNavigation);
    // Records how to put the target's local position and scale back.
    void CaptureTransform(Engine::Transform& target);

protected:
    void OnDestroy() override;

private:
    void AddLamps(const Room& room, float west, float front, float width, float depth);
    void AddLightPair(Engine::SceneObject& interior, Engine::Vec3 point, float intensity, float range, float fill);
    void BuildEnvelope(Engine::SceneObject& root, const Shared::StoreExpansionRules& rules, float minX, float maxX);

    Settings _settings;
    Engine::ObjectRef<Engine::SceneObject> _generatedRoot;
    std::shared_ptr<Engine::Mesh> _floorMesh;
    std::vector<Room> _rooms;
    std::vector<Connection> _connections;
    std::vector<Engine::ObjectRef<ServiceDoorView>> _serviceDoors;
    std::vector<std::function<void()>> _restoreScene;
    // The navigation the scene had before the first rebuild: whether it was built and with what profile.
    bool _navigationSaved = false;
    bool _sceneNavigationBuilt = false;
    Engine::Navigation::NavigationProfile _sceneProfile;
    bool _builtNavigation = false;
};

}  // namespace Quorvane::Pellowick::Construction::World
