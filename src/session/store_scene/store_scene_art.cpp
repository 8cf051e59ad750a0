/*
 * Supplies the store scene's flat lit materials, its plain boxes and a small carton model per
 * product. Create fills a StoreSceneArt whose materials share one shader, and scene builders pass
 * those materials to Box. DressProducts works apart from that struct: it walks the catalog's
 * bindings and gives each a template that builds its carton.
 */
#include "session/store_scene/store_scene_art.hpp"

#include <functional>

#include "engine/core/object_template.hpp"
#include "engine/core/transform.hpp"
#include "engine/render/box_parts.hpp"
#include "engine/render/mesh.hpp"
#include "engine/render/mesh_renderer.hpp"
#include "presentation/icons/icon_art.hpp"

namespace Quorvane::Pellowick::Session::StoreScene {
namespace {

constexpr std::string_view LitShader = "Pellowick/Lit";

}  // namespace

StoreSceneArt StoreSceneArt::Create() {
    const auto lit = std::make_shared<Engine::Shader>(std::string(LitShader));
    StoreSceneArt art;
    art.ShelfFrame = Engine::FlatMaterial(lit, "ShelfFrame", {0.35F, 0.55F, 0.75F, 1.0F});
    art.FridgeFrame = Engine::FlatMaterial(lit, "FridgeFrame", {0.82F, 0.9F, 0.95F, 1.0F});
    art.ShelfBoard = Engine::FlatMaterial(lit, "ShelfBoard", {0.92F, 0.92F, 0.9F, 1.0F});
    art.Panel = Engine::FlatMaterial(lit, "DoorPanel", {0.3F, 0.32F, 0.36F, 1.0F});
    art.OpenButton = Engine::FlatMaterial(lit, "OpenButton", {0.2F, 0.8F, 0.3F, 1.0F});
    art.CloseButton = Engine::FlatMaterial(lit, "CloseButton", {0.9F, 0.2F, 0.2F, 1.0F});
    art.Bin = Engine::FlatMaterial(lit, "TrashBin", {0.25F, 0.45F, 0.3F, 1.0F});
    art.Rack = Engine::FlatMaterial(lit, "ToolRack", {0.55F, 0.4F, 0.28F, 1.0F});
    art.Marking = Engine::FlatMaterial(lit, "FloorMarking", {0.95F, 0.8F, 0.2F, 1.0F});
    return art;
}

Engine::SceneObject& StoreSceneArt::Box(Engine::SceneObject& parent, std::string name, Engine::Vec3 center,
                                        Engine::Vec3 size, const std::shared_ptr<Engine::Material>& material,
                                        bool collider) {
    return Engine::AddBoxPart(parent, std::move(name), center, size, material, collider);
}

// One shader and one unit cube serve the whole catalog; only the material differs, its colour
// taken from the product id.
void DressProducts(Features::Inventory::Shared::ProductCatalog& products) {
    const auto lit = std::make_shared<Engine::Shader>(std::string(LitShader));
    const auto mesh = Engine::Mesh::Box(Engine::Vec3(1.0F));
    for (const auto& binding : products.Bindings()) {
        const auto material =
            Engine::FlatMaterial(lit, "Product " + binding->ProductId(), Icons::ProductColour(binding->ProductId()));
        // The builder captures material and mesh by value, so its shared pointers keep both alive
        // after this function returns.
        binding->SetUnitDisplayModel(
            std::make_shared<Engine::ObjectTemplate>(binding->ProductId(), [material, mesh](Engine::SceneObject& root) {
                auto& carton = root.CreateChild("Carton");
                // Half the carton's height: 0.1 - 0.2 / 2 = 0 puts its bottom level with the
                // root's origin. The mesh is a unit cube, so the scale below is the carton's size,
                // and a new height needs a new offset here.
                carton.GetTransform().SetLocalPosition({0.0F, 0.1F, 0.0F});
                carton.GetTransform().SetLocalScale({0.12F, 0.2F, 0.12F});
                auto& renderer = carton.AddComponent<Engine::MeshRenderer>();
                renderer.SetSharedMesh(mesh);
                renderer.SetSharedMaterial(material);
            }));
    }
}

}  // namespace Quorvane::Pellowick::Session::StoreScene
