#pragma once

// Outlines an object, optionally tints it, and can show its hidden parts as a
// silhouette. While enabled it appends its materials to every renderer of the
// object (mask first, then the interior tint when enabled, then one fill per
// screen direction); disabled, the renderers carry only their own materials.
// The three shaders are found by name in the world's shader library; a
// library without them logs an error and disables the component for good.
// Without a library (no HighlightWorld, or one no backend bound: a headless
// process draws nothing) the component disables itself quietly.

#include <array>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/core/component.hpp"
#include "engine/core/math.hpp"
#include "engine/core/object_ref.hpp"
#include "features/interaction/highlight/highlight_world.hpp"
#include "engine/render/material.hpp"
#include "engine/render/renderer.hpp"

namespace Quorvane::Pellowick::Features::Interaction {

class Highlight final : public Engine::Component {
public:
    enum class Mode : std::int32_t {
        HighlightAll = 0,
        HighlightVisible = 1,
        HighlightHidden = 2,
        HighlightAndSilhouette = 3,
        SilhouetteOnly = 4,
    };

    static constexpr std::string_view MaskShaderName = "Quorvane/Pellowick/Highlight/Mask";
    static constexpr std::string_view FillShaderName = "Quorvane/Pellowick/Highlight/Fill";
    static constexpr std::string_view InteriorShaderName = "Quorvane/Pellowick/Highlight/Interior";
    static constexpr std::string_view ZTestId = "_ZTest";
    static constexpr std::string_view HighlightColorId = "_HighlightColor";
    static constexpr std::string_view HighlightWidthId = "_HighlightWidth";
    static constexpr std::string_view HighlightDirectionId = "_HighlightDirection";
    static constexpr std::string_view InteriorColorId = "_InteriorColor";
    static constexpr std::string_view LogArea = "Highlight";
    static constexpr std::string_view MissingShadersMessage =
        "Highlight shaders are missing. Expected 'Quorvane/Pellowick/Highlight/Mask', "
        "'Quorvane/Pellowick/Highlight/Fill' and 'Quorvane/Pellowick/Highlight/Interior'.";
    static constexpr std::array<Engine::Vec2, 4> ScreenDirections{Engine::Vec2(-1.0f, 0.0f), Engine::Vec2(1.0f, 0.0f),
                                                                  Engine::Vec2(0.0f, -1.0f), Engine::Vec2(0.0f, 1.0f)};

    Highlight() = default;

    // The world whose shaders and mesh registry to use; otherwise the engine's first HighlightWorld.
    void SetWorld(HighlightWorld* world) noexcept { _world = world; }

    Mode HighlightMode() const noexcept { return _highlightMode; }
    void SetHighlightMode(Mode mode);
    Engine::Vec4 HighlightColor() const noexcept { return _highlightColor; }
    void SetHighlightColor(Engine::Vec4 color);
    float HighlightWidth() const noexcept { return _highlightWidth; }
    // Clamped to 0..10.
    void SetHighlightWidth(float width);
    bool InteriorEnabled() const noexcept { return _interiorEnabled; }
    void SetInteriorEnabled(bool enabled);
    Engine::Vec4 InteriorColor() const noexcept { return _interiorColor; }
    void SetInteriorColor(Engine::Vec4 color);
    float InteriorOpacity() const noexcept { return _interiorOpacity; }
    // Clamped to 0..1.
    void SetInteriorOpacity(float opacity);

    bool IsInitialized() const noexcept { return _initialized; }
    const std::shared_ptr<Engine::Material>& MaskMaterial() const noexcept { return _maskMaterial; }
    const std::array<std::shared_ptr<Engine::Material>, 4>& FillMaterials() const noexcept { return _fillMaterials; }
    const std::shared_ptr<Engine::Material>& InteriorMaterial() const noexcept { return _interiorMaterial; }

protected:
    void OnCreate() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    HighlightWorld* ResolveWorld() const;
    void PrepareMeshes(HighlightWorld& world) const;
    // Raises ArgumentOutOfRangeError ("highlightMode") for a mode outside the enumeration.
    void ApplyMaterialProperties();
    void RebuildMaterialLists(bool append);

    Engine::ObjectRef<HighlightWorld> _world;
    Mode _highlightMode = Mode::HighlightVisible;
    Engine::Vec4 _highlightColor{1.0f, 0.78f, 0.18f, 1.0f};
    float _highlightWidth = 3.0f;
    bool _interiorEnabled = true;
    Engine::Vec4 _interiorColor{1.0f, 0.78f, 0.18f, 1.0f};
    float _interiorOpacity = 0.12f;

    std::vector<Engine::ObjectRef<Engine::Renderer>> _renderers;
    std::shared_ptr<Engine::Material> _maskMaterial;
    std::array<std::shared_ptr<Engine::Material>, 4> _fillMaterials;
    std::shared_ptr<Engine::Material> _interiorMaterial;
    bool _initialized = false;
};

}  // namespace Quorvane::Pellowick::Features::Interaction
