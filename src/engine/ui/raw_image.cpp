/*
 * Keeps a texture and a UV rectangle, marks the vertices dirty when either really changes, and
 * maps the base quad's coordinates into that rectangle on rebuild.
 */
#include "engine/ui/raw_image.hpp"

#include <cmath>

namespace Quorvane::Pellowick::Engine {

void RawImage::SetTexture(std::shared_ptr<Engine::Texture> texture) {
    if (texture == _texture) return;
    _texture = std::move(texture);
    SetVerticesDirty();
}

void RawImage::SetUvRect(UiRectArea uvRect) {
    // NaN never equals itself, so a stored one would defeat the equality test below.
    if (!std::isfinite(uvRect.X) || !std::isfinite(uvRect.Y) || !std::isfinite(uvRect.Width) ||
        !std::isfinite(uvRect.Height)) {
        uvRect = WholeTexture;
    }
    if (uvRect == _uvRect) return;
    _uvRect = uvRect;
    SetVerticesDirty();
}

void RawImage::OnPopulateMesh(UiMesh& mesh) {
    Graphic::OnPopulateMesh(mesh);
    for (UiVertex& vertex : mesh.Vertices) {
        // With X 0.25 and Width 0.5, u = 1 becomes 0.75.
        vertex.Uv = Vec2(_uvRect.X + vertex.Uv.x * _uvRect.Width, _uvRect.Y + vertex.Uv.y * _uvRect.Height);
    }
}

}  // namespace Quorvane::Pellowick::Engine
