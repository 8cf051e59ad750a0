/*
 * Replaces many small renderers of a display with one merged mesh per material. Build first only
 * collects: it filters the renderers, groups their submeshes by material and counts vertices, and
 * any early return there leaves the scene unchanged. Only then does it create the merged objects
 * and, last of all, disable the sources. Restore undoes both steps from the recorded references
 * and is also the path for errors and destruction.
 */
#include "features/inventory/view/batching/product_display_batch.hpp"

#include <algorithm>
#include <cctype>
#include <exception>
#include <string>
#include <string_view>
#include <utility>

#include "engine/core/scene_object.hpp"
#include "engine/render/mesh_combine.hpp"
#include "engine/render/mesh_renderer.hpp"

namespace Quorvane::Pellowick::Features::Inventory::Client {

namespace {

constexpr const char* MergedName = "ProductDisplayBatch";

// The cast to unsigned char is required, because std::tolower is undefined for negative char
// values other than EOF.
bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

struct MaterialGroup {
    std::shared_ptr<Engine::Material> Material;
    std::vector<Engine::MeshCombineInstance> Entries;
};

// The object and every ancestor below `root` active by their own flag.
bool ActiveBelow(const Engine::SceneObject& object, const Engine::SceneObject& root) {
    // The walk stops before the root, so the root's own flag is not looked at and a display hidden
    // as a whole can still be built.
    for (const Engine::SceneObject* current = &object; current != nullptr && current != &root;
         current = current->Parent()) {
        if (!current->ActiveSelf()) {
            return false;
        }
    }
    return true;
}

}  // namespace

ProductDisplayBatch::~ProductDisplayBatch() { Restore(); }

void ProductDisplayBatch::Build(Engine::SceneObject* root,
                                std::span<const Engine::ObjectRef<Engine::SceneObject>> units) {
    if (_isPrepared || root == nullptr) {
        return;
    }
    // Set before the checks below, so a display that turns out not to be worth merging is not
    // examined again until Restore.
    _isPrepared = true;
    if (units.size() < 2) {
        return;
    }
    // Merged vertices are stored in the root's space, so the merged objects need no offset and
    // follow the root when it moves.
    const Engine::Mat4 rootFromWorld = root->GetTransform().WorldToLocalMatrix();
    std::vector<MaterialGroup> groups;
    std::vector<Engine::Renderer*> remembered;
    std::int64_t counted = 0;
    const auto groupOf = [&groups](const std::shared_ptr<Engine::Material>& material) -> MaterialGroup* {
        for (MaterialGroup& group : groups) {
            if (group.Material == material) {
                return &group;
            }
        }
        return nullptr;
    };
    for (const auto& unitRef : units) {
        Engine::SceneObject* unit = unitRef.Get();
        if (unit == nullptr) {
            continue;
        }
        for (Engine::MeshRenderer* renderer : unit->GetComponentsInChildren<Engine::MeshRenderer>(true)) {
            if (!renderer->Enabled() || !ActiveBelow(renderer->Object(), *root)) {
                continue;
            }
            const std::shared_ptr<Engine::Mesh>& mesh = renderer->SharedMesh();
            if (mesh == nullptr || !mesh->IsReadable()) {
                continue;
            }
            const auto& materials = renderer->SharedMaterials();
            // Submesh j is drawn with material j, so the pairing below needs equal counts.
            if (mesh->SubMeshCount() != static_cast<std::int32_t>(materials.size())) {
                continue;
            }
            // The renderer is taken whole or not at all: one unfit material rejects it, since
            // disabling it later hides all its submeshes. A material that already has a group
            // passed the tag check when it was added, so the tag is not read again.
            const bool materialsFit = std::all_of(materials.begin(), materials.end(), [&](const auto& material) {
                return material != nullptr && material->RenderQueue() <= TransparentQueue &&
                       (groupOf(material) != nullptr ||
                        !EqualsIgnoringCase(material->GetTag("DisableBatching"), "True"));
            });
            if (!materialsFit) {
                continue;
            }
            const Engine::Mat4 matrix = rootFromWorld * renderer->GetTransform().LocalToWorldMatrix();
            // A negative determinant means a mirrored transform, which would turn the triangles'
            // winding around; zero means the mesh is flattened.
            if (glm::determinant(matrix) <= 0.0f) {
                continue;
            }
            // Vertices are counted once per submesh: a mesh of 100 vertices with 3 submeshes adds
            // 300.
            counted += static_cast<std::int64_t>(mesh->Vertices().size()) * mesh->SubMeshCount();
            if (counted > VertexBudget) {
                return;
            }
            for (std::int32_t j = 0; j < mesh->SubMeshCount(); ++j) {
                const auto& material = materials[static_cast<std::size_t>(j)];
                // Looked up anew for each submesh, because emplace_back may move the groups and
                // leave older pointers dangling.
                MaterialGroup* group = groupOf(material);
                if (group == nullptr) {
                    group = &groups.emplace_back(MaterialGroup{material, {}});
                }
                group->Entries.push_back({mesh, j, matrix});
            }
            remembered.push_back(renderer);
        }
    }
    // Merging must lower the renderer count: 12 renderers sharing one material give 1 group and go
    // on, while 2 renderers with 2 materials stop here.
    if (remembered.size() < 2 || groups.size() >= remembered.size()) {
        return;
    }
    try {
        for (const MaterialGroup& group : groups) {
            auto merged = std::make_shared<Engine::Mesh>(MergedName);
            Engine::CombineMeshes(*merged, group.Entries);
            _meshes.push_back(merged);
            Engine::SceneObject& object = root->CreateChild(MergedName);
            _objects.emplace_back(object);
            object.SetLayer(root->Layer());
            auto& renderer = object.AddComponent<Engine::MeshRenderer>();
            renderer.SetSharedMesh(std::move(merged));
            renderer.SetSharedMaterial(group.Material);
            renderer.SetShadows(Engine::ShadowMode::Off);
            renderer.SetLayer(root->Layer());
        }
        // Sources are hidden only after every merged mesh exists, so an error while combining
        // finds them still visible.
        for (Engine::Renderer* source : remembered) {
            source->SetEnabled(false);
            _sources.emplace_back(source);
        }
    } catch (...) {
        // Restore also clears the prepared flag, so a later Build may try again.
        Restore();
        throw;
    }
}

void ProductDisplayBatch::Restore() {
    for (const auto& source : _sources) {
        // A unit may have been destroyed since Build; its reference then gives null and is
        // skipped.
        if (Engine::Renderer* renderer = source.Get()) {
            renderer->SetEnabled(true);
        }
    }
    _sources.clear();
    for (const auto& merged : _objects) {
        if (Engine::SceneObject* object = merged.Get(); object != nullptr && !object->IsDestroyRequested()) {
            // Destroy may take effect later, so the object is deactivated first; otherwise it
            // could be drawn together with the sources just shown again.
            object->SetActive(false);
            object->Destroy();
        }
    }
    _objects.clear();
    _meshes.clear();
    _isPrepared = false;
}

}  // namespace Quorvane::Pellowick::Features::Inventory::Client
