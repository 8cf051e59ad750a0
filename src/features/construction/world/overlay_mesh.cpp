/*
 * Collects flat geometry in one growing pair of vertex and index lists, then turns it into a mesh
 * that a child object can show. Quads and polygons may be mixed in any order, because each
 * addition shifts its indices by the vertices already present. Building leaves the lists
 * untouched.
 */
#include "features/construction/world/overlay_mesh.hpp"

#include "engine/render/mesh_renderer.hpp"

namespace Quorvane::Pellowick::Construction::World {

void OverlayMeshBuilder::AddQuad(Engine::Vec3 c, float w, float d) {
    // Taken before the vertices are added: a second quad starts at 4 and yields the triangles 4,
    // 5, 6 and 4, 6, 7.
    const auto first = static_cast<std::uint32_t>(Vertices.size());
    Vertices.push_back({c.x - w / 2, c.y, c.z - d / 2});
    Vertices.push_back({c.x + w / 2, c.y, c.z - d / 2});
    Vertices.push_back({c.x + w / 2, c.y, c.z + d / 2});
    Vertices.push_back({c.x - w / 2, c.y, c.z + d / 2});
    for (const std::uint32_t index : {0u, 1u, 2u, 0u, 2u, 3u}) {
        Triangles.push_back(first + index);
    }
}

// The indices count from 0 within `points` and must stay below its size; nothing here checks them.
void OverlayMeshBuilder::AddPolygon(const std::vector<Engine::Vec3>& points,
                                    const std::vector<std::uint32_t>& triangles) {
    const auto first = static_cast<std::uint32_t>(Vertices.size());
    Vertices.insert(Vertices.end(), points.begin(), points.end());
    for (const std::uint32_t index : triangles) {
        Triangles.push_back(first + index);
    }
}

std::shared_ptr<Engine::Mesh> OverlayMeshBuilder::Build(std::string name) const {
    auto mesh = std::make_shared<Engine::Mesh>(std::move(name));
    mesh->SetVertices(Vertices, std::vector<Engine::Vec3>(Vertices.size(), Engine::Vec3(0.0F, 1.0F, 0.0F)));
    mesh->SetSubMeshCount(1);
    mesh->SetTriangles(0, Triangles);
    return mesh;
}

Engine::SceneObject& AddOverlayRenderer(Engine::SceneObject& parent, const std::shared_ptr<Engine::Mesh>& mesh,
                                        const std::shared_ptr<Engine::Material>& material, Engine::Vec4 color) {
    auto& object = parent.CreateChild(mesh->Name());
    auto& renderer = object.AddComponent<Engine::MeshRenderer>();
    renderer.SetSharedMesh(mesh);
    renderer.SetShadows(Engine::ShadowMode::Off);
    // Without a material the colour is ignored. The tint goes to the instance taken after the
    // shared material is set, so other users of that material keep their colour.
    if (material) {
        renderer.SetSharedMaterial(material);
        renderer.InstanceMaterial()->SetColor(Engine::Material::ColorProperty, color);
    }
    return object;
}

}  // namespace Quorvane::Pellowick::Construction::World
