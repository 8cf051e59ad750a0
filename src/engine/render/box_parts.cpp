/*
 * Builds blockout pieces: each part is a child object that draws one cached unit box stretched by
 * its local scale, so parts of different sizes still share a mesh. The mesh cache is a
 * function-level map behind a mutex, kept for the life of the process; making materials and
 * assembling parts do not touch that lock themselves.
 */
#include "engine/render/box_parts.hpp"

#include <array>
#include <bit>
#include <cstdint>
#include <map>
#include <mutex>
#include <utility>

#include "engine/core/transform.hpp"
#include "engine/physics/collider.hpp"
#include "engine/render/mesh.hpp"
#include "engine/render/mesh_renderer.hpp"

namespace Quorvane::Pellowick::Engine {

std::shared_ptr<Mesh> SharedBoxMesh(Vec3 size) {
    // Keyed by the sizes' bit patterns: the same literal size always finds the same mesh.
    using Key = std::array<std::uint32_t, 3>;
    static std::mutex guard;
    static std::map<Key, std::shared_ptr<Mesh>> boxes;
    // Bit patterns give the map a strict order even for NaN, while 0.0 and -0.0 count as two
    // sizes.
    const Key key{std::bit_cast<std::uint32_t>(size.x), std::bit_cast<std::uint32_t>(size.y),
                  std::bit_cast<std::uint32_t>(size.z)};
    const std::scoped_lock lock(guard);
    auto& box = boxes[key];
    // Indexing the map leaves a null pointer for a new size; if building throws, that null stays
    // and the next call tries again.
    if (!box) {
        box = Mesh::Box(size);
    }
    return box;
}

std::shared_ptr<Material> FlatMaterial(const std::shared_ptr<Shader>& shader, std::string name, Vec4 color) {
    auto material = std::make_shared<Material>(shader, std::move(name));
    material->SetColor(Material::ColorProperty, color);
    return material;
}

SceneObject& AddBoxPart(SceneObject& parent, std::string name, Vec3 center, Vec3 size,
                        const std::shared_ptr<Material>& material, bool collider) {
    auto& part = parent.CreateChild(std::move(name));
    part.GetTransform().SetLocalPosition(center);
    // Only the transform carries the size; mesh and collider both stay 1 x 1 x 1 and are scaled by
    // it.
    part.GetTransform().SetLocalScale(size);
    auto& renderer = part.AddComponent<MeshRenderer>();
    renderer.SetSharedMesh(SharedBoxMesh(Vec3(1.0F)));
    renderer.SetSharedMaterial(material);
    if (collider) {
        part.AddComponent<Physics::BoxCollider>(Vec3(1.0F));
    }
    return part;
}

}  // namespace Quorvane::Pellowick::Engine
