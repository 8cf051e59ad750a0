/*
 * Recolours a store by swapping materials instead of editing the scene's own. RefreshSurfaces
 * fills two maps: _owned, from a source material to its copy, and _original, from a renderer to
 * its former list. Present writes colours into the copies, which reaches every renderer that
 * shares them, and Release plays _original back and empties both maps. Copies exist only after a
 * refresh, so a Present before it changes just the sign.
 */
#include "features/social/scene/store_appearance_view.hpp"

#include <algorithm>
#include <array>
#include <utility>

#include "core/foundation/errors.hpp"
#include "engine/core/scene_object.hpp"

namespace Quorvane::Pellowick::Features::StoreManagement::Client {
namespace {

struct PaletteRow {
    std::string_view Id;
    Engine::Vec4 Color;
};
constexpr std::array<PaletteRow, 12> Palette{{
    {"green", {0.055f, 0.32f, 0.30f, 1.0f}},  {"grey", {0.34f, 0.38f, 0.40f, 1.0f}},
    {"pink", {0.72f, 0.35f, 0.47f, 1.0f}},    {"blue", {0.22f, 0.53f, 0.75f, 1.0f}},
    {"navy", {0.16f, 0.25f, 0.43f, 1.0f}},    {"lavender", {0.53f, 0.41f, 0.70f, 1.0f}},
    {"red", {0.68f, 0.20f, 0.24f, 1.0f}},     {"orange", {0.85f, 0.40f, 0.15f, 1.0f}},
    {"yellow", {0.80f, 0.63f, 0.15f, 1.0f}},  {"mint", {0.28f, 0.64f, 0.51f, 1.0f}},
    {"brown", {0.46f, 0.31f, 0.23f, 1.0f}},   {"black", {0.15f, 0.17f, 0.19f, 1.0f}},
}};

}  // namespace

// Replaces the earlier roots and holds them as object references, so a root destroyed later reads
// as null and is skipped.
void StoreAppearanceView::SetSurfaces(std::vector<Engine::SceneObject*> surfaces) {
    _surfaces.assign(surfaces.begin(), surfaces.end());
}

void StoreAppearanceView::SetAccentMaterials(std::vector<std::shared_ptr<Engine::Material>> materials) {
    _accentMaterials = std::move(materials);
}

// The match is exact and case-sensitive: "red" is found, "Red" throws.
Engine::Vec4 StoreAppearanceView::PaletteColor(std::string_view id) {
    for (const auto& row : Palette) {
        if (row.Id == id) {
            return row.Color;
        }
    }
    throw Foundation::ArgumentError("Unknown store palette.", "id");
}

// Compares addresses, not names or colours, so the view's own copies never count as accent
// materials.
bool StoreAppearanceView::IsAccent(const Engine::Material& material) const {
    return std::any_of(_accentMaterials.begin(), _accentMaterials.end(),
                       [&](const auto& accent) { return accent.get() == &material; });
}

std::shared_ptr<Engine::Material> StoreAppearanceView::CopyOf(const Engine::Material& source) const {
    const auto found = _owned.find(&source);
    return found == _owned.end() ? nullptr : found->second.second;
}

void StoreAppearanceView::RefreshSurfaces() {
    for (const auto& surface : _surfaces) {
        auto* root = surface.Get();
        if (!root) {
            continue;
        }
        for (auto* renderer : root->GetComponentsInChildren<Engine::Renderer>(true)) {
            if (const auto known = _original.find(renderer); known != _original.end()) {
                // The map key is a bare address; the stored reference tells whether it still means
                // the same renderer.
                if (known->second.Renderer.Get() == renderer) {
                    continue;
                }
                _original.erase(known);  // a destroyed renderer's address, taken by a new one
            }
            auto materials = renderer->SharedMaterials();
            bool replaced = false;
            for (auto& slot : materials) {
                if (!slot || !IsAccent(*slot)) {
                    continue;
                }
                auto owned = _owned.find(slot.get());
                // The entry also holds the source itself, which keeps it alive, so its address
                // cannot pass to another material while it is a key.
                if (owned == _owned.end()) {
                    auto copy = slot->Clone(slot->Name() + std::string(CopySuffix));
                    owned = _owned.emplace(slot.get(), std::make_pair(slot, std::move(copy))).first;
                }
                slot = owned->second.second;
                replaced = true;
            }
            if (replaced) {
                // `materials` is already altered, so the former list is read from the renderer
                // again. This must come before SetSharedMaterials, or Release would put the copies
                // back.
                _original.emplace(renderer,
                                  Changed{Engine::ObjectRef<Engine::Renderer>(renderer), renderer->SharedMaterials()});
                renderer->SetSharedMaterials(std::move(materials));
            }
        }
    }
}

void StoreAppearanceView::Present(const Shared::StoreAppearanceState& state) {
    Shared::StoreAppearanceRules::Validate(state);
    // The default palette skips the table: each copy takes its own source's colour, and `tint`
    // goes unused.
    const bool authored = state.Palette == Shared::StoreAppearanceRules::DefaultPalette;
    const Engine::Vec4 tint = authored ? Engine::Vec4(1.0f) : PaletteColor(state.Palette);
    for (auto& [source, pair] : _owned) {
        const auto& [original, copy] = pair;
        const Engine::Vec4 color = authored ? original->GetColor(ColorProperty).value_or(Engine::Vec4(1.0f)) : tint;
        copy->SetColor(ColorProperty, color);
    }
    if (auto* sign = _sign.Get()) {
        // Saved at the first write only; a later Present would otherwise save a store name as the
        // former text.
        if (!_originalTitle) {
            _originalTitle = sign->Text();
        }
        sign->SetText(Shared::StoreAppearanceRules::DisplayTitle(state.Title));
    }
}

// A second call, such as OnDestroy after an explicit Release, finds empty maps and no saved title
// and does nothing.
void StoreAppearanceView::Release() {
    for (auto& [key, changed] : _original) {
        if (auto* renderer = changed.Renderer.Get()) {
            renderer->SetSharedMaterials(std::move(changed.Former));
        }
    }
    _original.clear();
    _owned.clear();
    if (_originalTitle) {
        if (auto* sign = _sign.Get()) {
            sign->SetText(*_originalTitle);
        }
        _originalTitle.reset();
    }
}

}  // namespace Quorvane::Pellowick::Features::StoreManagement::Client
