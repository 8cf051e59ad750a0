#include "session/store_scene/store_scene_art.hpp"

#include <functional>

#include "engine/core/object_template.hpp"
#include "engine/core/transform.hpp"
#include "engine/physics/collider.hpp"
#include "engine/render/mesh.hpp"
#include "engine/render/mesh_renderer.hpp"

namespace Quorvane::Pellowick::Session::StoreScene {
namespace {

constexpr std::string_view LitShader = "Pellowick/Lit";

std::shared_ptr<Engine::Material> Flat(const std::shared_ptr<Engine::Shader>& shader, std::string name,
                                       Engine::Vec4 color) {
    auto material = std::make_shared<Engine::Material>(shader, std::move(name));
    material->SetColor(Engine::Material::ColorProperty, color);
    return material;
}

// A bright colour picked by the product id, the same on every device.
Engine::Vec4 ProductColor(const std::string& productId) {
    static constexpr Engine::Vec4 Colors[] = {
        {0.86F, 0.22F, 0.2F, 1.0F}, {0.2F, 0.55F, 0.9F, 1.0F}, {0.95F, 0.7F, 0.15F, 1.0F},
        {0.3F, 0.75F, 0.35F, 1.0F}, {0.7F, 0.35F, 0.8F, 1.0F}, {0.95F, 0.5F, 0.2F, 1.0F},
    };
    std::uint32_t hash = 2166136261U;
    for (const char c : productId) {
        hash = (hash ^ static_cast<std::uint8_t>(c)) * 16777619U;
    }
    return Colors[hash % std::size(Colors)];
}

}  // namespace

StoreSceneArt StoreSceneArt::Create() {
    const auto lit = std::make_shared<Engine::Shader>(std::string(LitShader));
    StoreSceneArt art;
    art.ShelfFrame = Flat(lit, "ShelfFrame", {0.35F, 0.55F, 0.75F, 1.0F});
    art.FridgeFrame = Flat(lit, "FridgeFrame", {0.82F, 0.9F, 0.95F, 1.0F});
    art.ShelfBoard = Flat(lit, "ShelfBoard", {0.92F, 0.92F, 0.9F, 1.0F});
    art.Panel = Flat(lit, "DoorPanel", {0.3F, 0.32F, 0.36F, 1.0F});
    art.OpenButton = Flat(lit, "OpenButton", {0.2F, 0.8F, 0.3F, 1.0F});
    art.CloseButton = Flat(lit, "CloseButton", {0.9F, 0.2F, 0.2F, 1.0F});
    art.Bin = Flat(lit, "TrashBin", {0.25F, 0.45F, 0.3F, 1.0F});
    art.Rack = Flat(lit, "ToolRack", {0.55F, 0.4F, 0.28F, 1.0F});
    art.Marking = Flat(lit, "FloorMarking", {0.95F, 0.8F, 0.2F, 1.0F});
    return art;
}

Engine::SceneObject& StoreSceneArt::Box(Engine::SceneObject& parent, std::string name, Engine::Vec3 center,
                                        Engine::Vec3 size, const std::shared_ptr<Engine::Material>& material,
                                        bool collider) {
    auto& part = parent.CreateChild(std::move(name));
    part.GetTransform().SetLocalPosition(center);
    part.GetTransform().SetLocalScale(size);
    auto& renderer = part.AddComponent<Engine::MeshRenderer>();
    renderer.SetSharedMesh(Engine::Mesh::Box(Engine::Vec3(1.0F)));
    renderer.SetSharedMaterial(material);
    if (collider) {
        part.AddComponent<Engine::Physics::BoxCollider>(Engine::Vec3(1.0F));
    }
    return part;
}

void DressProducts(Features::Inventory::Shared::ProductCatalog& products) {
    const auto lit = std::make_shared<Engine::Shader>(std::string(LitShader));
    const auto mesh = Engine::Mesh::Box(Engine::Vec3(1.0F));
    for (const auto& binding : products.Bindings()) {
        const auto material = Flat(lit, "Product " + binding->ProductId(), ProductColor(binding->ProductId()));
        binding->SetUnitDisplayModel(
            std::make_shared<Engine::ObjectTemplate>(binding->ProductId(), [material, mesh](Engine::SceneObject& root) {
                auto& carton = root.CreateChild("Carton");
                carton.GetTransform().SetLocalPosition({0.0F, 0.1F, 0.0F});
                carton.GetTransform().SetLocalScale({0.12F, 0.2F, 0.12F});
                auto& renderer = carton.AddComponent<Engine::MeshRenderer>();
                renderer.SetSharedMesh(mesh);
                renderer.SetSharedMaterial(material);
            }));
    }
}

}  // namespace Quorvane::Pellowick::Session::StoreScene
