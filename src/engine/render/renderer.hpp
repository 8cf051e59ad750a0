#pragma once

// What every renderer shares: its material list (material i draws submesh i;
// materials beyond the submesh count draw the last submesh again, as extra
// passes such as a highlight's), its layer and shadow mode. InstanceMaterial
// gives the renderer its own copy of its first material, so a colour set there
// changes no other renderer. Enabled is the component's flag.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/component.hpp"
#include "engine/render/material.hpp"

namespace Quorvane::Pellowick::Engine {

enum class ShadowMode { On, Off, ShadowsOnly };

class Renderer : public Component {
public:
    const std::vector<std::shared_ptr<Material>>& SharedMaterials() const noexcept { return _materials; }
    void SetSharedMaterials(std::vector<std::shared_ptr<Material>> materials);
    // Sets the first material (the list gets one when empty).
    void SetSharedMaterial(std::shared_ptr<Material> material);
    // This renderer's own copy of its first material, made on first use and named
    // "<name> (Instance)"; null without a material.
    std::shared_ptr<Material> InstanceMaterial();

    // The renderer's layer, 0..31 (ArgumentOutOfRangeError "layer"), matched
    // against a camera's culling mask.
    std::int32_t Layer() const noexcept { return _layer; }
    void SetLayer(std::int32_t layer);
    Engine::ShadowMode Shadows() const noexcept { return _shadows; }
    void SetShadows(Engine::ShadowMode mode) noexcept { _shadows = mode; }

protected:
    Renderer() = default;

private:
    std::vector<std::shared_ptr<Material>> _materials;
    std::shared_ptr<Material> _instance;
    std::int32_t _layer = 0;
    Engine::ShadowMode _shadows = Engine::ShadowMode::On;
};

}  // namespace Quorvane::Pellowick::Engine
