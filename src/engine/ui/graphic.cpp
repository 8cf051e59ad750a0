/*
 * Turns a graphic's rectangle, colour and fill into a quad, built lazily: the setters here mark
 * the mesh dirty when a value really changes, and Mesh() rebuilds it at the next request. Image
 * starts from the base quad and reshapes it. The base hit test reads the rectangle, not the mesh.
 */
#include "engine/ui/graphic.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/scene_object.hpp"
#include "engine/ui/canvas.hpp"
#include "engine/ui/image.hpp"
#include "engine/ui/rect_transform.hpp"

namespace Quorvane::Pellowick::Engine {

void Graphic::SetColor(Vec4 color) {
    if (color == _color) {
        return;
    }
    _color = color;
    SetVerticesDirty();
}

// The base quad's vertices carry the colour's own alpha alone; the other two factors join here, so
// changing them needs no rebuild.
float Graphic::EffectiveAlpha() const { return _color.a * _renderAlpha * CanvasGroup::EffectiveAlpha(Object()); }

RectTransform* Graphic::Rect() const { return Object().GetComponent<RectTransform>(); }

Canvas* Graphic::GetCanvas() const { return Canvas::Find(Object()); }

const UiMesh& Graphic::Mesh() {
    if (_dirty) {
        // Cleared before populating, so a SetVerticesDirty made during the build survives and
        // causes another one.
        _dirty = false;
        _mesh.Clear();
        OnPopulateMesh(_mesh);
        ++_buildCount;
    }
    return _mesh;
}

bool Graphic::IsRaycastLocationValid(Vec2 screenPoint) const {
    const RectTransform* rect = Rect();
    Vec2 local;
    return rect != nullptr && ScreenPointToLocalPointInRectangle(*rect, screenPoint, local) &&
           rect->Rect().Contains(local);
}

void Graphic::OnPopulateMesh(UiMesh& mesh) {
    const RectTransform* rect = Rect();
    if (rect == nullptr) {
        return;
    }
    const UiRectArea area = rect->Rect();
    const Vec2 min = area.Min();
    const Vec2 max = area.Max();
    // The order matters: the Image fill takes vertices 2 and 3 as the pair on the max.x side.
    mesh.Vertices = {{Vec3(min.x, min.y, 0.0f), _color, Vec2(0.0f, 0.0f)},
                     {Vec3(min.x, max.y, 0.0f), _color, Vec2(0.0f, 1.0f)},
                     {Vec3(max.x, max.y, 0.0f), _color, Vec2(1.0f, 1.0f)},
                     {Vec3(max.x, min.y, 0.0f), _color, Vec2(1.0f, 0.0f)}};
    mesh.AddTriangle(0, 1, 2);
    mesh.AddTriangle(2, 3, 0);
}

// Image

void Image::SetSprite(std::shared_ptr<const Engine::Sprite> sprite) {
    if (sprite == _sprite) {
        return;
    }
    _sprite = std::move(sprite);
    SetVerticesDirty();
}

void Image::SetType(ImageType type) {
    if (type == _type) {
        return;
    }
    _type = type;
    SetVerticesDirty();
}

void Image::SetFillAmount(float amount) {
    // NaN is caught first because clamp would let it through, and as it equals nothing the check
    // below would then dirty the mesh on each call.
    amount = std::isnan(amount) ? 0.0f : std::clamp(amount, 0.0f, 1.0f);
    if (amount == _fillAmount) {
        return;
    }
    _fillAmount = amount;
    SetVerticesDirty();
}

void Image::OnPopulateMesh(UiMesh& mesh) {
    Graphic::OnPopulateMesh(mesh);
    // Without a rectangle the base leaves the mesh empty, so the size is checked before indexing.
    if (_type != ImageType::Filled || mesh.Vertices.size() != 4) {
        return;
    }
    // Filled left to right: the right edge moves in.
    const float left = mesh.Vertices[0].Position.x;
    const float right = mesh.Vertices[2].Position.x;
    const float edge = left + (right - left) * _fillAmount;
    mesh.Vertices[2].Position.x = edge;
    mesh.Vertices[3].Position.x = edge;
    // The texture coordinate moves with the edge, so the picture is cut, not squeezed: from x -50
    // to 50 at 0.25, the edge is -25 and u is 0.25.
    mesh.Vertices[2].Uv.x = _fillAmount;
    mesh.Vertices[3].Uv.x = _fillAmount;
}

}  // namespace Quorvane::Pellowick::Engine
