/*
 * Builds the bubble's mesh from the rectangle, the stroke width and the graphic's colour. A new
 * width only marks the vertices dirty; the geometry follows when OnPopulateMesh next runs.
 */
#include "features/social/chat_ui/chat_bubble_icon.hpp"

#include <cmath>

#include "engine/ui/rect_transform.hpp"

namespace Quorvane::Pellowick::Features::Chat::Client::UI {

void ChatBubbleIcon::SetStrokeWidth(float width) {
    // NaN and infinity also become 0, so they never reach the vertices.
    _strokeWidth = std::isfinite(width) && width > 0.0f ? width : 0.0f;
    SetVerticesDirty();
}

void ChatBubbleIcon::OnPopulateMesh(Engine::UiMesh& mesh) {
    mesh.Clear();
    const Engine::RectTransform* rect = Rect();
    if (rect == nullptr) {
        return;
    }
    // The rectangle on whole units, as the icon is drawn pixel-aligned.
    const Engine::UiRectArea area = rect->Rect();
    const Engine::Vec2 min(std::round(area.X), std::round(area.Y));
    const Engine::Vec2 size(std::round(area.Width), std::round(area.Height));
    const float half = _strokeWidth * 0.5f;
    for (std::size_t i = 0; i + 1 < Outline.size(); ++i) {
        const Engine::Vec2 a = min + Outline[i] * size;
        const Engine::Vec2 b = min + Outline[i + 1] * size;
        const Engine::Vec2 along = b - a;
        const float length = std::hypot(along.x, along.y);
        // A rectangle rounded to zero size makes both ends equal, and dividing by that length
        // would give NaN; the negated test skips a NaN length too.
        if (!(length > 0.0f)) {
            continue;
        }
        // Half a stroke at right angles to the segment: for (6, 0) and width 2 this is (0, 1).
        const Engine::Vec2 normal = Engine::Vec2(-along.y, along.x) / length * half;
        // Read before the four corners are added, so it is the index of the first.
        const auto base = static_cast<std::uint32_t>(mesh.Vertices.size());
        for (const Engine::Vec2 corner : {a - normal, a + normal, b + normal, b - normal}) {
            mesh.Vertices.push_back({Engine::Vec3(corner, 0.0f), Color(), Engine::Vec2(0.0f)});
        }
        mesh.AddTriangle(base, base + 1, base + 2);
        mesh.AddTriangle(base + 2, base + 3, base);
    }
}

}  // namespace Quorvane::Pellowick::Features::Chat::Client::UI
