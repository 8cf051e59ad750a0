/*
 * Draws the same product label on five faces of a carton with a single mesh, taking the picture
 * from a cell of a shared texture. Configure builds the squares once per carton size, and
 * ShowProduct looks up the cell. Apply then writes the texture coordinates and switches the label
 * object on or off. Product and visibility may be set before Configure: they are remembered and
 * take effect once the renderer exists.
 */
#include "features/inventory/view/boxes/carton_label_faces.hpp"

#include <array>
#include <utility>
#include <vector>

#include "core/foundation/errors.hpp"
#include "engine/core/scene_object.hpp"

namespace Quorvane::Pellowick::Features::Inventory::Client {

namespace {

using Engine::Vec2;
using Engine::Vec3;

// Normal points out of the carton; Right and Up span the label's plane as the reader sees it.
struct CartonFace {
    Vec3 Normal, Right, Up;
};

// As the delivery stack prints them: back, front, right, left, top; each read upright from outside.
constexpr std::array<CartonFace, 5> CartonFaces{{
    {{0.0f, 0.0f, -1.0f}, {1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}},
    {{0.0f, 0.0f, 1.0f}, {-1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}},
    {{1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f}},
    {{-1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, -1.0f}, {0.0f, 1.0f, 0.0f}},
    {{0.0f, 1.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}},
}};

}  // namespace

void CartonLabelFaces::Configure(std::shared_ptr<Engine::Material> material, CellLookup cells, Vec3 cartonSize) {
    // Both arguments are checked before anything is stored, so a failed call leaves the earlier
    // setup in place.
    if (material == nullptr) {
        throw Foundation::ArgumentNullError("material");
    }
    if (!cells) {
        throw Foundation::ArgumentNullError("cells");
    }
    _material = std::move(material);
    _cells = std::move(cells);
    _size = cartonSize;
    // The child and its mesh are made once; a repeated Configure refills the same mesh.
    if (_renderer.Get() == nullptr) {
        auto& child = Object().CreateChild("Labels");
        _mesh = std::make_shared<Engine::Mesh>("Carton labels");
        auto& renderer = child.AddComponent<Engine::MeshRenderer>();
        renderer.SetSharedMesh(_mesh);
        _renderer = Engine::ObjectRef<Engine::MeshRenderer>(&renderer);
    }
    _renderer.Get()->SetSharedMaterial(_material);
    const Vec3 half = _size * 0.5f + Vec3(Inset);
    std::vector<Vec3> vertices;
    std::vector<Vec3> normals;
    std::vector<std::uint32_t> triangles;
    for (const auto& face : CartonFaces) {
        const auto first = static_cast<std::uint32_t>(vertices.size());
        // The product is taken per component, so only the normal's axis remains: for the normal
        // (1, 0, 0) the centre is (half.x, 0, 0). Inset moves the square along that axis relative
        // to the carton's side.
        const Vec3 centre = face.Normal * half;
        const Vec3 right = face.Right * HalfSide;
        const Vec3 up = face.Up * HalfSide;
        // This corner order must match the order of the texture coordinates in Apply.
        for (const Vec3 corner : {centre - right - up, centre - right + up, centre + right + up, centre + right - up}) {
            vertices.push_back(corner);
            normals.push_back(face.Normal);
        }
        // Two triangles per square: the second face starts at vertex 4 and gets 4, 5, 6 and 4, 6,
        // 7.
        for (const std::uint32_t index : {0u, 1u, 2u, 0u, 2u, 3u}) {
            triangles.push_back(first + index);
        }
    }
    _mesh->SetSubMeshCount(1);
    // Old indices are cleared before the vertices are replaced, so none refers to a vertex that is
    // no longer there.
    _mesh->SetTriangles(0, {});
    _mesh->SetVertices(std::move(vertices), std::move(normals));
    _mesh->SetTriangles(0, std::move(triangles));
    // The vertices were set without texture coordinates and the lookup may be new, so the current
    // product is shown again.
    ShowProduct(_productId);
}

void CartonLabelFaces::ShowProduct(std::string_view productId) {
    // Configure passes a view of _productId itself, so the text is copied into a temporary before
    // the old value is replaced.
    _productId = std::string(productId);
    _hasCell = !_productId.empty() && _cells && _cells(_productId, _cell);
    // Clears whatever a failed lookup may have left in the cell.
    if (!_hasCell) {
        _cell = Engine::Vec4(0.0f);
    }
    Apply();
}

void CartonLabelFaces::SetShown(bool shown) {
    _shown = shown;
    Apply();
}

bool CartonLabelFaces::Drawn() const noexcept {
    const auto* renderer = _renderer.Get();
    return renderer != nullptr && renderer->Object().ActiveSelf() && _shown && _hasCell;
}

void CartonLabelFaces::Apply() {
    auto* renderer = _renderer.Get();
    if (renderer == nullptr) {
        return;
    }
    if (_hasCell) {
        // Each square's corners in the vertices' order: lower left, upper left, upper right, lower right.
        const Vec2 low(_cell.x, _cell.y);
        // The cell holds its low corner in x, y and its size in z, w: (0.25, 0.5, 0.25, 0.25) runs
        // from (0.25, 0.5) to (0.5, 0.75).
        const Vec2 high(_cell.x + _cell.z, _cell.y + _cell.w);
        std::vector<Vec2> uvs;
        uvs.reserve(CartonFaces.size() * 4);
        for (std::size_t face = 0; face < CartonFaces.size(); ++face) {
            uvs.insert(uvs.end(), {low, Vec2(low.x, high.y), high, Vec2(high.x, low.y)});
        }
        // Copies, not references, since the mesh's own arrays are replaced below.
        auto vertices = _mesh->Vertices();
        auto normals = _mesh->Normals();
        auto triangles = _mesh->GetTriangles(0);
        _mesh->SetTriangles(0, {});
        _mesh->SetVertices(std::move(vertices), std::move(normals), std::move(uvs));
        _mesh->SetTriangles(0, std::move(triangles));
    }
    const bool drawn = _shown && _hasCell;
    if (renderer->Object().ActiveSelf() != drawn) {
        renderer->Object().SetActive(drawn);
    }
}

}  // namespace Quorvane::Pellowick::Features::Inventory::Client
