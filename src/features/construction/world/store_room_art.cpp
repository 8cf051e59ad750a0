/*
 * Makes the store's materials and object templates in code, so they need no asset files. Create
 * builds them all on one shader and must run first, because ShellSettings copies the resulting
 * pointers and BuildableTemplate takes its shader from Floor. A template holds a function that
 * fills an empty root object when it is instantiated, so nothing enters a scene here. Those
 * functions capture shared pointers by value, which keeps materials alive as long as a template
 * needs them.
 */
#include "features/construction/world/store_room_art.hpp"

#include "engine/render/box_parts.hpp"
#include "engine/render/mesh_renderer.hpp"
#include "presentation/multiplayer_scene/network_entity.hpp"

namespace Quorvane::Pellowick::Construction::World {
namespace {

// A hinged leaf of 1.2 x 2.2 m swinging about its hinge at the door's west end.
std::shared_ptr<const Engine::ObjectTemplate> Door(std::string name, std::shared_ptr<Engine::Material> material) {
    return std::make_shared<Engine::ObjectTemplate>(std::move(name), [material](Engine::SceneObject& root) {
        auto& hinge = root.CreateChild("Hinge");
        // The hinge moves 0.6 m west and the leaf 0.6 m back east, so the closed leaf spans x
        // -0.6..0.6 about the root, yet turning the hinge swings it by its edge.
        hinge.GetTransform().SetLocalPosition({-0.6F, 0.0F, 0.0F});
        auto& leaf = hinge.CreateChild("Leaf");
        leaf.SetLayer(StoreRoomArt::DoorLeafLayer);
        // Half of the 2.2 m height, so that the leaf stands on the root's y 0.
        leaf.GetTransform().SetLocalPosition({0.6F, 1.1F, 0.0F});
        leaf.GetTransform().SetLocalScale({1.2F, 2.2F, 0.05F});
        auto& renderer = leaf.AddComponent<Engine::MeshRenderer>();
        renderer.SetSharedMesh(Engine::Mesh::Box(Engine::Vec3(1.0F)));
        renderer.SetSharedMaterial(material);
        root.AddComponent<ServiceDoorView>().SetHinge(&hinge.GetTransform());
    });
}

// Height in metres of a buildable's box. The drone pad is told apart by its definition id, not its
// category; whatever else falls through to the default is 2 m high.
float HeightOf(const Shared::BuildableDefinition& definition) {
    switch (definition.Category()) {
        case Shared::BuildableCategory::Shelf:
            return 1.8F;
        case Shared::BuildableCategory::Checkout:
            return 1.0F;
        case Shared::BuildableCategory::Decoration:
            return 1.2F;
        default:
            return definition.DefinitionId() == "buildable.drone.pad" ? 0.1F : 2.0F;
    }
}

}  // namespace

StoreRoomArt StoreRoomArt::Create() {
    // One shader for all the materials below; BuildableTemplate later reads it back from Floor.
    const auto lit = std::make_shared<Engine::Shader>(std::string(LitShader));
    StoreRoomArt art;
    art.Floor = Engine::FlatMaterial(lit, "StoreWall", {0.93F, 0.9F, 0.84F, 1.0F});
    art.Ceiling = Engine::FlatMaterial(lit, "StoreCeiling", {0.97F, 0.97F, 0.95F, 1.0F});
    art.Joint = Engine::FlatMaterial(lit, "StoreJoint", {0.55F, 0.52F, 0.48F, 1.0F});
    art.Tile = Engine::FlatMaterial(lit, "StoreTile", {0.78F, 0.8F, 0.76F, 1.0F});
    art.Exterior = Engine::FlatMaterial(lit, "StoreExterior", {0.6F, 0.6F, 0.62F, 1.0F});
    art.ExpansionWall = Engine::FlatMaterial(lit, "ExpansionWall", {0.85F, 0.8F, 0.7F, 1.0F});
    art.PreviewFrame = Engine::FlatMaterial(lit, "PreviewFrame", {1.0F, 1.0F, 1.0F, 0.3F});
    // Copied out so that the template's function holds the material itself and not a reference to
    // the local art, which is gone after the return.
    const auto wall = art.Floor;
    art.WallSegment = std::make_shared<Engine::ObjectTemplate>("WallSegment", [wall](Engine::SceneObject& root) {
        // 5 m long and 0.4 m thick; the centre at 2.1 with a height of 4.2 sets its foot on y 0.
        Engine::AddBoxPart(root, "Body", {0.0F, 2.1F, 0.0F}, {5.0F, 4.2F, 0.4F}, wall, true);
    });
    const auto ceiling = art.Ceiling;
    art.Lamp = std::make_shared<Engine::ObjectTemplate>("CeilingLamp", [ceiling](Engine::SceneObject& root) {
        Engine::AddBoxPart(root, "Panel", {0.0F, 0.0F, 0.0F}, {0.9F, 0.05F, 0.9F}, ceiling, false);
    });
    const auto doors = Engine::FlatMaterial(lit, "ServiceDoor", {0.45F, 0.55F, 0.62F, 1.0F});
    art.UtilityDoor = Door("UtilityRoomDoor", doors);
    art.StaffDoor = Door("StaffPassageDoor", doors);
    return art;
}

StoreRoomShell::Settings StoreRoomArt::ShellSettings() const {
    StoreRoomShell::Settings settings;
    settings.WallSegmentTemplate = WallSegment;
    settings.LampTemplate = Lamp;
    settings.FloorMaterial = Floor;
    settings.CeilingMaterial = Ceiling;
    settings.JointMaterial = Joint;
    settings.TileFloorMaterial = Tile;
    // The base room spans x -11.75..11.75 and z -9.75..3.75; the entrance cells lie at x -0.75..1.25.
    settings.EntranceMinX = -2.25F;
    // The span leaves 1.5 m west of the entrance cells (-2.25 to -0.75) and 1 m east of them (1.25
    // to 2.25).
    settings.EntranceMaxX = 2.25F;
    // ValidateServicePassage refuses a staff passage unless this is set and an exterior floor
    // material is given.
    settings.TrimEastEnvelopeToRooms = true;
    settings.HasUtilityRoom = true;
    // Minimum corner, width and depth: the room ends at x -12.15, and the 0.4 m wall fills the
    // rest up to the base room's edge at -11.75. Moving either value alone breaks that fit and
    // ValidateUtilityRoom throws.
    settings.UtilityBounds = {-15.15F, -8.75F, 3.0F, 4.0F};
    // The doorway's z range, 1.4 m wide and inside the room's -8.75..-4.75; less than 1.2 m is
    // refused.
    settings.UtilityDoor = {-7.45F, -6.05F};
    settings.UtilityDoorTemplate = UtilityDoor;
    // Through the east wall towards the stockroom yard's access at (12, -1).
    settings.StaffDoorTemplate = StaffDoor;
    // X has to lie on the base room's east edge. The depth of 2 m is the doorway's width along the
    // wall, from z -2 to 0.
    settings.StaffPassage = {11.75F, -2.0F, 0.6F, 2.0F};
    settings.StaffExitApronX = 13.75F;  // a 2 m side strip from the street to the yard
    settings.StaffExteriorFloorMaterial = Exterior;
    return settings;
}

std::shared_ptr<const Engine::ObjectTemplate> StoreRoomArt::BuildableTemplate(
    const Shared::BuildableDefinition& definition) const {
    const auto shader = Floor->GetShader();
    const bool shelf = definition.Category() == Shared::BuildableCategory::Shelf;
    // Made once per template, outside the function, so that all instances of a buildable share one
    // material.
    const auto body =
        Engine::FlatMaterial(shader, definition.DefinitionId(),
                             shelf ? Engine::Vec4(0.35F, 0.55F, 0.75F, 1.0F) : Engine::Vec4(0.8F, 0.55F, 0.3F, 1.0F));
    const auto center = definition.FootprintCenterCells();
    // Cells are half a metre wide. The 4 cm taken off leaves a gap between buildings on
    // neighbouring cells: a footprint of 6 cells gives 3 - 0.04 = 2.96 m.
    const Engine::Vec3 size{0.5F * static_cast<float>(definition.FootprintWidthCells()) - 0.04F, HeightOf(definition),
                            0.5F * static_cast<float>(definition.FootprintDepthCells()) - 0.04F};
    // Moves the box from the root to the middle of the footprint, and up by half its height so
    // that it stands on the floor.
    const Engine::Vec3 offset{0.5F * center[0], size.y / 2.0F, 0.5F * center[1]};
    const std::string id = definition.DefinitionId();
    return std::make_shared<Engine::ObjectTemplate>(id, [body, size, offset, id](Engine::SceneObject& root) {
        // Instances start with the shared unconfigured entity id, so each still needs an id of its
        // own after it is instantiated.
        root.AddComponent<Multiplayer::Scene::NetworkEntity>(
            std::string(Multiplayer::Scene::NetworkEntity::UnconfiguredEntityId),
            Multiplayer::Core::NetworkEntitySpawnKind::Dynamic, id);
        Engine::AddBoxPart(root, "Body", offset, size, body, true);
    });
}

void StoreRoomArt::RegisterBuildableTemplates(Engine::EngineInstance& engine, Shared::BuildableCatalog& catalog) const {
    // A definition with an empty prefab path has no key to be stored under and gets no template.
    for (const auto& definition : catalog.Definitions()) {
        // Known already when a store ran before in this process (the lobby's second store).
        if (!definition->Prefab().empty() && !engine.Assets().IsKnown(definition->Prefab())) {
            // The cast is well defined because BuildableTemplate creates the object as non-const
            // and only returns it through a const pointer.
            engine.Assets().Add(definition->Prefab(),
                                std::const_pointer_cast<Engine::ObjectTemplate>(BuildableTemplate(*definition)));
        }
    }
}

}  // namespace Quorvane::Pellowick::Construction::World
