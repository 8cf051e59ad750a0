#pragma once

// The store's name and palette in the store scene: the accent surfaces take the palette's colour and the sign
// shows the store's name. The scene gives the view its surface roots, the source materials that count as accent
// materials (their authored colour is what "green" shows) and the sign's label; the view works with none of
// them set. RefreshSurfaces swaps owned copies of the accent materials into the renderers under the surfaces
// (again after the store's room shell was rebuilt: only renderers that appeared since are handled); Present tints
// the copies and writes the sign; Release gives every renderer its former materials and the sign its former text.
// The view owns the copies; the source materials and the renderers are the scene's. Main thread only.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/component.hpp"
#include "engine/core/object_ref.hpp"
#include "engine/render/material.hpp"
#include "engine/render/renderer.hpp"
#include "engine/ui/text_label.hpp"
#include "features/social/shared/store_appearance_rules.hpp"

namespace Quorvane::Pellowick::Features::StoreManagement::Client {

class StoreAppearanceView final : public Engine::Component {
public:
    // The colour property the copies are tinted through (the lit and unlit shaders' base colour).
    static constexpr std::string_view ColorProperty = Engine::Material::ColorProperty;
    static constexpr std::string_view CopySuffix = " (Store appearance)";

    // Scene set-up.
    void SetSurfaces(std::vector<Engine::SceneObject*> surfaces);
    void SetAccentMaterials(std::vector<std::shared_ptr<Engine::Material>> materials);
    void SetSign(Engine::TextLabel* sign) noexcept { _sign = sign; }

    // The fixed colour of a palette id; ArgumentError "Unknown store palette." naming "id" for any other id.
    static Engine::Vec4 PaletteColor(std::string_view id);

    // Gives every renderer under the surfaces (inactive ones included) that shows an accent material the view's
    // copy of it, one copy per source material; renderers handled before and renderers without accent materials
    // are left alone.
    void RefreshSurfaces();
    // Validates the state first (ArgumentError "Invalid store appearance.", nothing changed); tints every copy
    // (its source's own colour for "green") and writes the display title to the sign.
    void Present(const Shared::StoreAppearanceState& state);
    // Undoes everything: renderers that still exist get their former materials, the copies are dropped, the sign
    // gets its former text. The view may be refreshed and presented again afterwards.
    void Release();

    // The copy of a source material, or none.
    std::shared_ptr<Engine::Material> CopyOf(const Engine::Material& source) const;
    std::size_t ChangedRendererCount() const noexcept { return _original.size(); }

protected:
    void OnDestroy() override { Release(); }

private:
    struct Changed {
        Engine::ObjectRef<Engine::Renderer> Renderer;
        std::vector<std::shared_ptr<Engine::Material>> Former;
    };

    bool IsAccent(const Engine::Material& material) const;

    std::vector<Engine::ObjectRef<Engine::SceneObject>> _surfaces;
    std::vector<std::shared_ptr<Engine::Material>> _accentMaterials;
    Engine::ObjectRef<Engine::TextLabel> _sign;
    // Source material → the view's copy, and each changed renderer with its former list.
    std::map<const Engine::Material*, std::pair<std::shared_ptr<Engine::Material>, std::shared_ptr<Engine::Material>>>
        _owned;
    std::map<const Engine::Renderer*, Changed> _original;
    std::optional<std::string> _originalTitle;
};

}  // namespace Quorvane::Pellowick::Features::StoreManagement::Client
