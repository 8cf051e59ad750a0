/*
 * Draws a highlight by appending extra materials to the renderers of an object and its children.
 * OnCreate collects the renderers, builds a mask, an interior and a set of fill materials, and
 * prepares the meshes; enabling and disabling then add or remove those materials. The setters
 * store a value and push it into the materials, or rebuild the lists when the interior is
 * switched. _initialized guards both paths, so without shaders the component keeps its values but
 * touches no renderer.
 */
#include "features/interaction/highlight/highlight.hpp"

#include <algorithm>
#include <string>

#include "engine/core/engine_instance.hpp"
#include "engine/core/scene_object.hpp"
#include "core/foundation/errors.hpp"
#include "features/interaction/highlight/highlight_world.hpp"
#include "engine/render/material.hpp"
#include "engine/render/mesh.hpp"
#include "engine/render/mesh_renderer.hpp"
#include "engine/render/renderer.hpp"
#include "engine/render/skinned_mesh_renderer.hpp"

namespace Quorvane::Pellowick::Features::Interaction {

using Engine::CompareFunction;
using Engine::Material;

namespace {

struct ModeSettings {
    CompareFunction Mask;
    CompareFunction Fill;
    bool PassesWidth;
};

// Pairs the depth tests of the mask and fill materials for each mode. HighlightHidden, for
// example, masks with Always and fills with Greater. SilhouetteOnly does not pass the width on, so
// its fills get 0 even when the stored width is 5.
ModeSettings SettingsOf(Highlight::Mode mode) {
    switch (mode) {
        case Highlight::Mode::HighlightAll:
            return {CompareFunction::Always, CompareFunction::Always, true};
        case Highlight::Mode::HighlightVisible:
            return {CompareFunction::Always, CompareFunction::LessEqual, true};
        case Highlight::Mode::HighlightHidden:
            return {CompareFunction::Always, CompareFunction::Greater, true};
        case Highlight::Mode::HighlightAndSilhouette:
            return {CompareFunction::LessEqual, CompareFunction::Always, true};
        case Highlight::Mode::SilhouetteOnly:
            return {CompareFunction::LessEqual, CompareFunction::Greater, false};
    }
    // Reached when the enum holds a value outside its named modes, such as one cast from an
    // integer.
    throw Foundation::ArgumentOutOfRangeError("highlightMode", static_cast<std::int64_t>(mode),
                                              "The highlight mode is not one of the known modes.");
}

// One extra submesh holding every triangle, so the appended materials (which
// draw the last submesh) cover the whole mesh.
void AppendWholeMeshSubMesh(Engine::Mesh& mesh) {
    std::vector<std::uint32_t> all;
    for (std::int32_t i = 0; i < mesh.SubMeshCount(); ++i) {
        const auto& triangles = mesh.GetTriangles(i);
        all.insert(all.end(), triangles.begin(), triangles.end());
    }
    // The old count is the index of the new submesh, so it is read before the count grows. Two
    // submeshes with 6 and 3 indices give index 2, a count of 3 and a last submesh of 9 indices.
    const std::int32_t index = mesh.SubMeshCount();
    mesh.SetSubMeshCount(index + 1);
    mesh.SetTriangles(index, std::move(all));
}

void Prepare(HighlightWorld& world, const std::shared_ptr<Engine::Mesh>& mesh, const Engine::Renderer& renderer) {
    // The order matters: a null or unreadable mesh is never registered. A mesh can be shared by
    // several renderers, and one that TryRegisterMesh turns down gets no extra submesh here.
    if (mesh == nullptr || !mesh->IsReadable() || !world.TryRegisterMesh(mesh)) {
        return;
    }
    // With a single submesh, the last one already is the whole mesh. A mesh with 3 submeshes but
    // only 2 materials on its renderer is left as it is.
    if (mesh->SubMeshCount() > 1 &&
        renderer.SharedMaterials().size() >= static_cast<std::size_t>(mesh->SubMeshCount())) {
        AppendWholeMeshSubMesh(*mesh);
    }
}

}  // namespace

void Highlight::SetHighlightMode(Mode mode) {
    _highlightMode = mode;
    ApplyMaterialProperties();
}

void Highlight::SetHighlightColor(Engine::Vec4 color) {
    _highlightColor = color;
    ApplyMaterialProperties();
}

void Highlight::SetHighlightWidth(float width) {
    // Out-of-range widths are pulled to the nearest end: 12 is stored as 10 and -1 as 0.
    _highlightWidth = std::clamp(width, 0.0f, 10.0f);
    ApplyMaterialProperties();
}

void Highlight::SetInteriorEnabled(bool enabled) {
    if (enabled == _interiorEnabled) {
        return;
    }
    _interiorEnabled = enabled;
    // Passing the active state means that a disabled highlight only remembers the choice; its
    // materials are appended on the next enable.
    RebuildMaterialLists(IsActiveAndEnabled());
}

void Highlight::SetInteriorColor(Engine::Vec4 color) {
    _interiorColor = color;
    ApplyMaterialProperties();
}

void Highlight::SetInteriorOpacity(float opacity) {
    _interiorOpacity = std::clamp(opacity, 0.0f, 1.0f);
    ApplyMaterialProperties();
}

// The result of the search is not stored in _world, so each call without a live bound world
// searches again.
HighlightWorld* Highlight::ResolveWorld() const {
    if (auto* world = _world.Get(); world != nullptr) {
        return world;
    }
    return GetEngine().FindFirstComponent<HighlightWorld>();
}

void Highlight::OnCreate() {
    _renderers.clear();
    // The list is taken here, and RebuildMaterialLists works from it, so a renderer added to the
    // object afterwards is not picked up by it.
    for (auto* renderer : Object().GetComponentsInChildren<Engine::Renderer>(true)) {
        _renderers.emplace_back(renderer);
    }
    // An engine with no display draws nothing: no outline, and no search of its scenes for the highlight world.
    auto* world = GetEngine().HasDisplay() ? ResolveWorld() : nullptr;
    const auto* shaders = world != nullptr ? world->Shaders() : nullptr;
    if (shaders == nullptr) {
        // No backend bound a shader library: nothing draws in this engine (a headless process), so no outline.
        SetEnabled(false);
        return;
    }
    auto mask = shaders->Find(MaskShaderName);
    auto fill = shaders->Find(FillShaderName);
    auto interior = shaders->Find(InteriorShaderName);
    // All three shaders are required. Leaving here keeps _initialized false, so the enable,
    // disable and setter paths return before they reach the null materials.
    if (mask == nullptr || fill == nullptr || interior == nullptr) {
        GetEngine().Log().Error(LogArea, MissingShadersMessage, this);
        SetEnabled(false);
        return;
    }
    // Each highlight makes its own instances, so its colour and width do not spread to other
    // highlights, and RebuildMaterialLists can find them by pointer.
    _maskMaterial = std::make_shared<Material>(mask, "Highlight Mask (Instance)");
    for (std::size_t i = 0; i < _fillMaterials.size(); ++i) {
        _fillMaterials[i] = std::make_shared<Material>(fill, "Highlight Fill " + std::to_string(i) + " (Instance)");
        // The direction is the one value that differs between the fills. It is set once, as
        // ApplyMaterialProperties does not write it.
        _fillMaterials[i]->SetVector(HighlightDirectionId,
                                     Engine::Vec4(ScreenDirections[i].x, ScreenDirections[i].y, 0.0f, 0.0f));
    }
    _interiorMaterial = std::make_shared<Material>(interior, "Highlight Interior (Instance)");
    // Runs before this component appends its materials, because Prepare compares the renderer's
    // material count with the submesh count.
    PrepareMeshes(*world);
    // Must be set before the next call, which would otherwise return without writing the colours,
    // depth tests and width.
    _initialized = true;
    ApplyMaterialProperties();
}

void Highlight::PrepareMeshes(HighlightWorld& world) const {
    for (auto* renderer : Object().GetComponentsInChildren<Engine::MeshRenderer>(true)) {
        Prepare(world, renderer->SharedMesh(), *renderer);
    }
    for (auto* renderer : Object().GetComponentsInChildren<Engine::SkinnedMeshRenderer>(true)) {
        Prepare(world, renderer->SharedMesh(), *renderer);
    }
}

void Highlight::OnEnable() { RebuildMaterialLists(true); }

void Highlight::OnDisable() { RebuildMaterialLists(false); }

void Highlight::OnDestroy() {
    // The lists are cleaned while the pointers still exist, since removal searches by them. After
    // the resets, the cleared flag keeps later calls away from the null materials.
    RebuildMaterialLists(false);
    _maskMaterial.reset();
    _fillMaterials = {};
    _interiorMaterial.reset();
    _initialized = false;
}

// A setter called before OnCreate just stores its value; OnCreate pushes the stored values once
// the materials exist.
void Highlight::ApplyMaterialProperties() {
    if (!_initialized) {
        return;
    }
    const ModeSettings settings = SettingsOf(_highlightMode);
    for (const auto& fill : _fillMaterials) {
        fill->SetColor(HighlightColorId, _highlightColor);
    }
    // The opacity replaces the alpha of the stored colour: (1, 0, 0, 1) with opacity 0.25 is sent
    // as (1, 0, 0, 0.25).
    _interiorMaterial->SetColor(InteriorColorId,
                                Engine::Vec4(_interiorColor.r, _interiorColor.g, _interiorColor.b, _interiorOpacity));
    _maskMaterial->SetInt(ZTestId, static_cast<std::int32_t>(settings.Mask));
    for (const auto& fill : _fillMaterials) {
        fill->SetInt(ZTestId, static_cast<std::int32_t>(settings.Fill));
        fill->SetFloat(HighlightWidthId, settings.PassesWidth ? _highlightWidth : 0.0f);
    }
}

// Takes this highlight's materials out before it adds them, so repeated calls do not pile up
// copies. A renderer with A and B becomes A, B, mask, interior, fills, and returns to A, B when
// append is false.
void Highlight::RebuildMaterialLists(bool append) {
    if (!_initialized) {
        return;
    }
    for (const auto& entry : _renderers) {
        auto* renderer = entry.Get();
        // A renderer destroyed since OnCreate is skipped.
        if (renderer == nullptr) {
            continue;
        }
        auto materials = renderer->SharedMaterials();
        auto removeOne = [&materials](const std::shared_ptr<Material>& material) {
            if (auto found = std::find(materials.begin(), materials.end(), material); found != materials.end()) {
                materials.erase(found);
            }
        };
        removeOne(_maskMaterial);
        // Removed whatever _interiorEnabled says, because SetInteriorEnabled has already changed
        // the flag when it calls this; testing it here would leave the material behind on
        // switching off.
        removeOne(_interiorMaterial);
        for (const auto& fill : _fillMaterials) {
            removeOne(fill);
        }
        if (append) {
            materials.push_back(_maskMaterial);
            if (_interiorEnabled) {
                materials.push_back(_interiorMaterial);
            }
            materials.insert(materials.end(), _fillMaterials.begin(), _fillMaterials.end());
        }
        // The edits were made on a local copy of the list, so they take effect only when it is
        // written back.
        renderer->SetSharedMaterials(std::move(materials));
    }
}

}  // namespace Quorvane::Pellowick::Features::Interaction
