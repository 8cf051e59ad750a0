#pragma once

// Drawn UI elements. A Graphic has a colour, an optional raycast target flag
// (whether pointers hit it) and a mesh in its rectangle's local space, rebuilt
// on demand after SetVerticesDirty; the canvas update rebuilds the dirty ones
// before rendering. Subclasses draw themselves in OnPopulateMesh.

#include <cstdint>
#include <vector>

#include "engine/core/math.hpp"
#include "engine/ui/ui_behaviour.hpp"

namespace Quorvane::Pellowick::Engine {

class Canvas;
class RectTransform;

struct UiVertex {
    Vec3 Position{0.0f};
    Vec4 Color{1.0f};
    Vec2 Uv{0.0f};
    friend bool operator==(const UiVertex&, const UiVertex&) = default;
};

struct UiMesh {
    std::vector<UiVertex> Vertices;
    std::vector<std::uint32_t> Indices;  // triangles, three indices each

    void Clear() noexcept {
        Vertices.clear();
        Indices.clear();
    }
    void AddTriangle(std::uint32_t a, std::uint32_t b, std::uint32_t c) { Indices.insert(Indices.end(), {a, b, c}); }
};

// Colours are RGBA, 0..1; from 8-bit channels with Rgba8.
inline Vec4 Rgba8(int red, int green, int blue, int alpha = 255) noexcept {
    return Vec4(static_cast<float>(red), static_cast<float>(green), static_cast<float>(blue),
                static_cast<float>(alpha)) /
           255.0f;
}

class Graphic : public UiBehaviour {
public:
    Vec4 Color() const noexcept { return _color; }
    void SetColor(Vec4 color);
    bool RaycastTarget() const noexcept { return _raycastTarget; }
    void SetRaycastTarget(bool value) noexcept { _raycastTarget = value; }
    // A multiplier of the drawn alpha kept apart from the colour.
    float RenderAlpha() const noexcept { return _renderAlpha; }
    void SetRenderAlpha(float alpha) noexcept { _renderAlpha = alpha; }
    // Colour alpha x render alpha x the canvas groups above.
    float EffectiveAlpha() const;

    RectTransform* Rect() const;
    Canvas* GetCanvas() const;

    void SetVerticesDirty() noexcept { _dirty = true; }
    bool IsVerticesDirty() const noexcept { return _dirty; }
    // The mesh, rebuilt first when dirty.
    const UiMesh& Mesh();
    // How many times the mesh was built.
    std::int32_t MeshBuildCount() const noexcept { return _buildCount; }

    // Whether a pointer at `screenPoint` hits this graphic (base: inside its rectangle).
    virtual bool IsRaycastLocationValid(Vec2 screenPoint) const;

protected:
    Graphic() = default;

    // Base: one quad over the rectangle in the colour.
    virtual void OnPopulateMesh(UiMesh& mesh);
    void OnEnable() override { SetVerticesDirty(); }
    void OnRectTransformDimensionsChange() override { SetVerticesDirty(); }

private:
    Vec4 _color{1.0f};
    float _renderAlpha = 1.0f;
    bool _raycastTarget = true;
    bool _dirty = true;
    std::int32_t _buildCount = 0;
    UiMesh _mesh;
};

}  // namespace Quorvane::Pellowick::Engine
