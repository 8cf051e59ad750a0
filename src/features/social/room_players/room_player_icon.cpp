/*
 * Builds an icon's mesh from boxes, strokes and fans given in the unit square and mapped onto the
 * rectangle. The setters only store a changed value and mark the vertices dirty; OnPopulateMesh
 * later reads symbol, bar count and colour together. Shapes are appended in call order and share
 * no vertices.
 */
#include "features/social/room_players/room_player_icon.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/ui/rect_transform.hpp"

namespace Quorvane::Pellowick::Features::RoomPlayers::Client::UI {
namespace {

using Engine::UiMesh;
using Engine::Vec2;
using Engine::Vec3;
using Engine::Vec4;

// Made for one OnPopulateMesh call. It refers to the mesh instead of owning it, which is why its
// const methods can append.
struct Pen {
    UiMesh& Mesh;
    Vec2 Min;
    Vec2 Size;

    Vec3 At(Vec2 unit) const { return Vec3(Min.x + unit.x * Size.x, Min.y + unit.y * Size.y, 0.0f); }
    // The unit position is kept as the texture coordinate too. The index returned counts from the
    // start of the whole mesh, so shapes can follow one another.
    std::uint32_t Add(Vec2 unit, Vec4 color) const {
        Mesh.Vertices.push_back({At(unit), color, unit});
        return static_cast<std::uint32_t>(Mesh.Vertices.size() - 1);
    }

    void Box(Vec2 from, Vec2 to, Vec4 color) const {
        const auto a = Add(from, color);
        const auto b = Add({from.x, to.y}, color);
        const auto c = Add(to, color);
        const auto d = Add({to.x, from.y}, color);
        Mesh.AddTriangle(a, b, c);
        Mesh.AddTriangle(c, d, a);
    }

    void Stroke(Vec2 from, Vec2 to, float width, Vec4 color) const {
        const Vec2 along = to - from;
        const float length = std::hypot(along.x, along.y);
        // A segment without length has no normal, and dividing by zero would spoil the corners.
        if (length <= 0.0f) return;
        // The normal is taken before At scales the axes. In a 100 x 50 rectangle a width of 0.1
        // makes a horizontal stroke 5 thick and a vertical one 10.
        const Vec2 offset = Vec2(-along.y, along.x) / length * (width * 0.5f);
        const auto a = Add(from + offset, color);
        const auto b = Add(to + offset, color);
        const auto c = Add(to - offset, color);
        const auto d = Add(from - offset, color);
        Mesh.AddTriangle(a, b, c);
        Mesh.AddTriangle(c, d, a);
    }

    void Ellipse(Vec2 centre, Vec2 radius, Vec4 color) const {
        const auto middle = Add(centre, color);
        // Read after the centre is added, so rim vertex i is first + i.
        const auto first = static_cast<std::uint32_t>(Mesh.Vertices.size());
        const int n = RoomPlayerIcon::EllipseSegments;
        for (int i = 0; i < n; ++i) {
            const float angle = 2.0f * std::numbers::pi_v<float> * static_cast<float>(i) / static_cast<float>(n);
            Add(centre + Vec2(std::cos(angle) * radius.x, std::sin(angle) * radius.y), color);
        }
        for (int i = 0; i < n; ++i) {
            // The remainder closes the fan: the last rim vertex, 23, joins vertex 0.
            Mesh.AddTriangle(middle, first + static_cast<std::uint32_t>(i),
                             first + static_cast<std::uint32_t>((i + 1) % n));
        }
    }
};

}  // namespace

void RoomPlayerIcon::SetSymbol(Symbol symbol) {
    if (symbol == _symbol) return;
    _symbol = symbol;
    SetVerticesDirty();
}

void RoomPlayerIcon::SetBars(std::int32_t bars) {
    // Clamping comes before the comparison, so asking for 7 while 4 are shown changes nothing.
    bars = std::clamp(bars, 0, MaximumBars);
    if (bars == _bars) return;
    _bars = bars;
    SetVerticesDirty();
}

void RoomPlayerIcon::OnPopulateMesh(UiMesh& mesh) {
    const Engine::RectTransform* rect = Rect();
    if (rect == nullptr) return;
    const Engine::UiRectArea area = rect->Rect();
    const Pen pen{mesh, area.Min(), area.Size()};
    const Vec4 color = Color();
    switch (_symbol) {
        case Symbol::Signal:
            for (int i = 0; i < MaximumBars; ++i) {
                // Bars are 0.14 wide and 0.23 apart; the last spans x 0.77 to 0.91 and reaches y
                // 0.96.
                const float x = 0.08f + 0.23f * static_cast<float>(i);
                Vec4 bar = color;
                // Bars past the count are still drawn, only fainter: a colour alpha of 0.5 becomes
                // 0.1.
                if (i >= _bars) bar.a *= DimAlpha;
                pen.Box({x, 0.09f}, {x + 0.14f, 0.33f + 0.21f * static_cast<float>(i)}, bar);
            }
            break;
        case Symbol::Players:
            pen.Ellipse({0.7f, 0.68f}, {0.115f, 0.115f}, color);
            pen.Ellipse({0.71f, 0.28f}, {0.22f, 0.19f}, color);
            pen.Ellipse({0.34f, 0.74f}, {0.14f, 0.14f}, color);
            pen.Ellipse({0.34f, 0.29f}, {0.27f, 0.23f}, color);
            break;
        case Symbol::Kick:
            pen.Stroke({0.42f, 0.86f}, {0.13f, 0.86f}, 0.075f, color);
            pen.Stroke({0.13f, 0.86f}, {0.13f, 0.14f}, 0.075f, color);
            pen.Stroke({0.13f, 0.14f}, {0.42f, 0.14f}, 0.075f, color);
            pen.Stroke({0.35f, 0.5f}, {0.88f, 0.5f}, 0.08f, color);
            pen.Stroke({0.66f, 0.73f}, {0.89f, 0.5f}, 0.08f, color);
            pen.Stroke({0.66f, 0.27f}, {0.89f, 0.5f}, 0.08f, color);
            break;
        case Symbol::Check:
            pen.Stroke({0.16f, 0.5f}, {0.4f, 0.27f}, 0.105f, color);
            pen.Stroke({0.4f, 0.27f}, {0.85f, 0.77f}, 0.105f, color);
            break;
        case Symbol::Person:
            pen.Ellipse({0.5f, 0.69f}, {0.18f, 0.18f}, color);
            pen.Ellipse({0.5f, 0.22f}, {0.34f, 0.25f}, color);
            break;
    }
}

}  // namespace Quorvane::Pellowick::Features::RoomPlayers::Client::UI
