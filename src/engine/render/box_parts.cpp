#include "engine/render/box_parts.hpp"

#include <utility>

#include "engine/core/transform.hpp"
#include "engine/physics/collider.hpp"
#include "engine/render/mesh.hpp"
#include "engine/render/mesh_renderer.hpp"

namespace Quorvane::Pellowick::Engine {

std::shared_ptr<Material> FlatMaterial(const std::shared_ptr<Shader>& shader, std::string name, Vec4 color) {
    auto material = std::make_shared<Material>(shader, std::move(name));
    material->SetColor(Material::ColorProperty, color);
    return material;
}

SceneObject& AddBoxPart(SceneObject& parent, std::string name, Vec3 center, Vec3 size,
                        const std::shared_ptr<Material>& material, bool collider) {
    auto& part = parent.CreateChild(std::move(name));
    part.GetTransform().SetLocalPosition(center);
    part.GetTransform().SetLocalScale(size);
    auto& renderer = part.AddComponent<MeshRenderer>();
    renderer.SetSharedMesh(Mesh::Box(Vec3(1.0F)));
    renderer.SetSharedMaterial(material);
    if (collider) {
        part.AddComponent<Physics::BoxCollider>(Vec3(1.0F));
    }
    return part;
}

}  // namespace Quorvane::Pellowick::Engine
