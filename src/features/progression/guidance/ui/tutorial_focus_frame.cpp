/*
 * Draws the animated frame around a tutorial target: four rounded corner brackets and a pointing
 * hand, placed on the first side that has room. SetMotion stores the phase and marks the mesh
 * dirty; the rebuild then derives the bracket inset, the press of the hand and the ripple from
 * that one number. BindTarget has to run before the hand can avoid other controls, since it
 * gathers the selectables that the space test looks at. All geometry is in the local space of the
 * frame's own rectangle, and later shapes lie over earlier ones.
 */
#include "features/progression/guidance/ui/tutorial_focus_frame.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/core/scene_object.hpp"
#include "engine/core/transform.hpp"
#include "engine/ui/canvas.hpp"

namespace Quorvane::Pellowick::Features::Tutorial::Client {
namespace {

using Engine::UiMesh;
using Engine::Vec2;
using Engine::Vec4;

constexpr float Pi = std::numbers::pi_v<float>;

float Smoothstep(float x) {
    // The clamp lets callers pass a phase from outside their window: before it the result is 0,
    // after it 1, and halfway 0.5.
    x = std::clamp(x, 0.0F, 1.0F);
    return 3.0F * x * x - 2.0F * x * x * x;
}

std::uint32_t AddVertex(UiMesh& mesh, Vec2 at, Vec4 colour) {
    mesh.Vertices.push_back({Engine::Vec3(at, 0.0F), colour, Vec2(0.0F)});
    return static_cast<std::uint32_t>(mesh.Vertices.size() - 1);
}

void Disc(UiMesh& mesh, Vec2 centre, float radius, Vec4 colour) {
    const std::uint32_t middle = AddVertex(mesh, centre, colour);
    for (int k = 0; k < 16; ++k) {
        const float angle = static_cast<float>(k) * Pi / 8.0F;
        AddVertex(mesh, centre + radius * Vec2(std::cos(angle), std::sin(angle)), colour);
    }
    for (std::uint32_t k = 0; k < 16; ++k) {
        // The modulo joins the sixteenth rim vertex back to the first.
        mesh.AddTriangle(middle, middle + 1 + k, middle + 1 + (k + 1) % 16);
    }
}

// A thick line with round ends. The end discs also fill the joints when capsules are chained, as
// in the bracket arcs.
void Capsule(UiMesh& mesh, Vec2 a, Vec2 b, float width, Vec4 colour) {
    Vec2 normal(-(b.y - a.y), b.x - a.x);
    const float length = std::sqrt(normal.x * normal.x + normal.y * normal.y);
    // The normal starts out as long as the segment, so this scales it to half the width. For a
    // segment of no length it becomes zero and only the two discs remain visible.
    normal = length > 0.0F ? normal * (width * 0.5F / length) : Vec2(0.0F);
    const std::uint32_t first = AddVertex(mesh, a + normal, colour);
    AddVertex(mesh, b + normal, colour);
    AddVertex(mesh, b - normal, colour);
    AddVertex(mesh, a - normal, colour);
    mesh.AddTriangle(first, first + 1, first + 2);
    mesh.AddTriangle(first, first + 2, first + 3);
    Disc(mesh, a, width * 0.5F, colour);
    Disc(mesh, b, width * 0.5F, colour);
}

// The width is taken inwards from `radius`, so `radius` must be at least `width`.
void CircleRing(UiMesh& mesh, Vec2 centre, float radius, float width, Vec4 colour) {
    const auto first = static_cast<std::uint32_t>(mesh.Vertices.size());
    for (int k = 0; k < 48; ++k) {
        const float angle = static_cast<float>(k) * Pi / 24.0F;
        const Vec2 direction(std::cos(angle), std::sin(angle));
        // Outer and inner vertices alternate, so step k has its outer one at first + 2k and its
        // inner one right after it.
        AddVertex(mesh, centre + radius * direction, colour);
        AddVertex(mesh, centre + (radius - width) * direction, colour);
    }
    for (std::uint32_t k = 0; k < 48; ++k) {
        const std::uint32_t outer = first + 2 * k;
        const std::uint32_t nextOuter = first + 2 * ((k + 1) % 48);
        mesh.AddTriangle(outer, nextOuter, outer + 1);
        mesh.AddTriangle(outer + 1, nextOuter, nextOuter + 1);
    }
}

void Hand(UiMesh& mesh, Vec2 tip, Vec2 outward, float scale) {
    // `outward` turned a quarter clockwise: (0, 1) gives (1, 0). Parts are laid out as (along
    // side, away from the tip), so one table serves all directions.
    const Vec2 side(outward.y, -outward.x);
    const auto at = [&](float a, float b) { return tip + (side * a + outward * b) * scale; };
    const auto finger = [&](Vec2 from, Vec2 to, float width, Vec4 colour) {
        Capsule(mesh, at(from.x, from.y), at(to.x, to.y), width * scale, colour);
    };
    struct Part {
        Vec2 From, To;
        float Width;
    };
    // The second part is the pointing finger. Starting at 7 with a width of 13, its fill ends 0.5
    // short of the tip at scale 1.
    static constexpr Part Fingers[] = {
        {{7, 37}, {7, 47}, 31}, {{0, 7}, {0, 37}, 13}, {{12, 27}, {12, 43}, 12},
        {{22, 32}, {22, 45}, 11}, {{-15, 32}, {-3, 48}, 12},
    };
    // All outlines go down before any fill. Drawing each finger complete would leave ink lines
    // across the neighbours it overlaps. The extra 5 gives a border of 2.5 on each side.
    for (const auto& part : Fingers) {
        finger(part.From, part.To, part.Width + 5.0F, TutorialFocusFrame::Ink());
    }
    for (const auto& part : Fingers) {
        finger(part.From, part.To, part.Width, TutorialFocusFrame::Paper());
    }
    finger({-3, 60}, {17, 60}, 12, TutorialFocusFrame::Ink());
    finger({-3, 60}, {17, 60}, 7, TutorialFocusFrame::Gold());
    const Vec4 crease = Engine::Rgba8(133, 153, 143, 255);
    finger({10, 32}, {10, 39}, 1.5F, crease);
    finger({20, 36}, {20, 41}, 1.5F, crease);
}

}  // namespace

// Swings from 3 at motion 0 to 6 at 0.5 and back to 3 at 1, so a repeating motion has no jump.
float FocusFrameMotion::Inset(float motion) { return 3.0F + 3.0F * (0.5F - 0.5F * std::cos(2.0F * Pi * motion)); }

float FocusFrameMotion::Press(float motion) {
    // Rises from 0.08 to 0.32, holds 1 until 0.38 and is back at 0 by 0.64. For example, motion
    // 0.20 and motion 0.51 both give 0.5.
    return motion < 0.32F ? Smoothstep((motion - 0.08F) / 0.24F) : 1.0F - Smoothstep((motion - 0.38F) / 0.26F);
}

// Starts at 0.32, when the press is complete, and ends at 0.82.
float FocusFrameMotion::Ripple(float motion) { return std::clamp((motion - 0.32F) * 2.0F, 0.0F, 1.0F); }

Vec4 TutorialFocusFrame::Ink() { return Engine::Rgba8(32, 49, 47, 255); }
Vec4 TutorialFocusFrame::Paper() { return Engine::Rgba8(255, 254, 250, 255); }
Vec4 TutorialFocusFrame::Gold() { return Engine::Rgba8(255, 210, 82, 255); }

void TutorialFocusFrame::SetMotion(float motion) {
    _motion = std::clamp(motion, 0.0F, 1.0F);
    SetVerticesDirty();
}

void TutorialFocusFrame::BindTarget(Engine::RectTransform* target) {
    _target = target;
    // Cleared before the early return, so that no neighbours of an earlier target remain.
    _neighbours.clear();
    auto* canvas = target != nullptr ? target->Object().GetComponentInParent<Engine::Canvas>(true) : nullptr;
    if (canvas == nullptr) {
        return;
    }
    // Inactive selectables are gathered too, because HasPointerSpace checks activity at each draw.
    // One created after this call is not considered until the next BindTarget.
    for (auto* selectable : canvas->RootCanvas().Object().GetComponentsInChildren<Engine::Selectable>(true)) {
        _neighbours.emplace_back(selectable);
    }
}

TutorialFocusFrame::Box TutorialFocusFrame::LocalBounds(const Engine::RectTransform& rect) const {
    // Goes through world space, since the other rectangle may have a different parent, scale or
    // rotation. The result is the upright box around its four corners.
    const Engine::Mat4 toLocal = glm::inverse(Rect()->LayoutLocalToWorldMatrix());
    Box box{INFINITY, INFINITY, -INFINITY, -INFINITY};
    for (const auto& corner : rect.WorldCorners()) {
        const Engine::Vec4 local = toLocal * Engine::Vec4(corner, 1.0F);
        box.Left = std::min(box.Left, local.x);
        box.Right = std::max(box.Right, local.x);
        box.Bottom = std::min(box.Bottom, local.y);
        box.Top = std::max(box.Top, local.y);
    }
    return box;
}

void TutorialFocusFrame::OnPopulateMesh(UiMesh& mesh) {
    mesh.Clear();
    // Reset first, so that a rebuild that stops early reports neither pointer nor brackets.
    _pointer = PointerSide::None;
    _drewBrackets = false;
    if (Rect() == nullptr) {
        return;
    }
    const float inset = FocusFrameMotion::Inset(_motion);
    Vec4 shadow = Ink();
    shadow.a = 110.0F / 255.0F;
    // The shadow is 9 wide and lies under the 6 wide gold, which leaves a 1.5 edge on both sides.
    Brackets(mesh, inset, 9.0F, shadow);
    _drewBrackets = Brackets(mesh, inset, 6.0F, Gold());
    DrawPointer(mesh);
}

bool TutorialFocusFrame::Brackets(UiMesh& mesh, float inset, float width, Vec4 colour) const {
    const auto area = Rect()->Rect();
    const float left = area.X + inset;
    const float bottom = area.Y + inset;
    const float w = area.Width - 2.0F * inset;
    const float h = area.Height - 2.0F * inset;
    // The inset moves between 3 and 6, so a side shorter than 30 never gets brackets, and one of
    // 36 still has the needed 24 at the deepest inset.
    if (w < 24.0F || h < 24.0F) {
        return false;
    }
    // Arms take 0.3 of the shorter side, up to 30, and the radius stays below the arm so a
    // straight piece remains. A 200 by 60 area gives an arm of 18 and a radius of 10.8.
    const float arm = std::min(30.0F, 0.3F * std::min(w, h));
    const float r = std::min(12.0F, 0.6F * arm);
    const struct {
        float E, G;
    } corners[] = {{1, 1}, {-1, 1}, {1, -1}, {-1, -1}};
    // `e` and `g` are the signs that choose the corner: e = 1 is right, g = 1 is top.
    for (const auto& [e, g] : corners) {
        const Vec2 corner(e > 0 ? left + w : left, g > 0 ? bottom + h : bottom);
        std::array<Vec2, 9> arc{};
        for (int j = 0; j <= 8; ++j) {
            const float theta = static_cast<float>(j) * Pi / 16.0F;
            // The arc runs from (corner.x - r * e, corner.y) at j = 0 to (corner.x, corner.y - r *
            // g) at j = 8, where the two straight arms meet it.
            arc[static_cast<std::size_t>(j)] = {corner.x - r * e + r * e * std::sin(theta),
                                                corner.y - r * g + r * g * std::cos(theta)};
        }
        Capsule(mesh, {corner.x - arm * e, corner.y}, arc[0], width, colour);
        for (std::size_t j = 1; j < arc.size(); ++j) {
            Capsule(mesh, arc[j - 1], arc[j], width, colour);
        }
        Capsule(mesh, arc[8], {corner.x, corner.y - arm * g}, width, colour);
    }
    return true;
}

bool TutorialFocusFrame::HasPointerSpace(Vec2 tip, Vec2 outward) const {
    // The space tested is 80 across and 116 along `outward`, from 26 behind the tip to 90 beyond
    // it.
    const Vec2 centre = tip + 32.0F * outward;
    const float halfX = 58.0F * std::abs(outward.x) + 40.0F * std::abs(outward.y);
    const float halfY = 58.0F * std::abs(outward.y) + 40.0F * std::abs(outward.x);
    auto* target = _target.Get();
    for (const auto& entry : _neighbours) {
        auto* neighbour = entry.Get();
        // The target, its ancestors and its descendants do not count as obstacles, since the
        // pointer is meant to touch them. Without a target every neighbour is skipped and the
        // space counts as free.
        if (neighbour == nullptr || !neighbour->Object().ActiveInHierarchy() || target == nullptr ||
            &neighbour->Object() == &target->Object() ||
            neighbour->Object().GetTransform().IsChildOf(target->Object().GetTransform()) ||
            target->Object().GetTransform().IsChildOf(neighbour->Object().GetTransform())) {
            continue;
        }
        auto* rect = neighbour->Object().GetComponent<Engine::RectTransform>();
        if (rect == nullptr) {
            continue;
        }
        const Box box = LocalBounds(*rect);
        // Strict comparisons, so a neighbour that only touches the edge does not block the
        // pointer.
        if (box.Left < centre.x + halfX && box.Right > centre.x - halfX && box.Bottom < centre.y + halfY &&
            box.Top > centre.y - halfY) {
            return false;
        }
    }
    return true;
}

void TutorialFocusFrame::DrawPointer(UiMesh& mesh) {
    auto* canvas = GetCanvas();
    if (canvas == nullptr) {
        return;
    }
    auto* rootRect = canvas->RootCanvas().Object().GetComponent<Engine::RectTransform>();
    if (rootRect == nullptr) {
        return;
    }
    const Box free = LocalBounds(*rootRect);
    const auto t = Rect()->Rect();
    const float tLeft = t.X;
    const float tRight = t.X + t.Width;
    const float tBottom = t.Y;
    const float tTop = t.Y + t.Height;
    // Keeps the hand's 40 units on either side within the root canvas. The inner max matters when
    // the canvas is narrower than 80, because std::clamp needs its lower bound not to exceed the
    // upper one.
    const float cx = std::clamp(t.X + t.Width * 0.5F, free.Left + 40.0F, std::max(free.Left + 40.0F, free.Right - 40.0F));
    const float cy =
        std::clamp(t.Y + t.Height * 0.5F, free.Bottom + 40.0F, std::max(free.Bottom + 40.0F, free.Top - 40.0F));
    const float areaWidth = free.Right - free.Left;
    const float areaHeight = free.Top - free.Bottom;
    Vec2 tip(0.0F);
    Vec2 outward(0.0F);
    // The first side that fits wins, in the order above, left, right, below. A target with 70
    // units above it fails the 88 needed here and goes on to the left side.
    if (areaWidth >= 80.0F && free.Top - tTop >= 88.0F && HasPointerSpace({cx, tTop}, {0, 1})) {
        _pointer = PointerSide::Above, tip = {cx, tTop}, outward = {0, 1};
    } else if (areaHeight >= 80.0F && tLeft - free.Left >= 88.0F && HasPointerSpace({tLeft, cy}, {-1, 0})) {
        _pointer = PointerSide::Left, tip = {tLeft, cy}, outward = {-1, 0};
    } else if (areaHeight >= 80.0F && free.Right - tRight >= 88.0F && HasPointerSpace({tRight, cy}, {1, 0})) {
        _pointer = PointerSide::Right, tip = {tRight, cy}, outward = {1, 0};
    } else if (areaWidth >= 80.0F && tBottom - free.Bottom >= 88.0F && HasPointerSpace({cx, tBottom}, {0, -1})) {
        _pointer = PointerSide::Below, tip = {cx, tBottom}, outward = {0, -1};
    } else if (t.Width >= 120.0F && t.Height >= 80.0F) {
        // The hand lies within a large target and reaches from the tip to its right edge. At the
        // least width of 120, the tip is 32 from the left edge. Neighbours are not tested here.
        _pointer = PointerSide::Inside, tip = {tRight - 88.0F, t.Y + t.Height * 0.5F}, outward = {1, 0};
    } else {
        // No room anywhere: `_pointer` stays None and `_tip` keeps its previous value.
        return;
    }
    _tip = tip;
    const float ripple = FocusFrameMotion::Ripple(_motion);
    if (ripple > 0.0F && ripple < 1.0F) {
        // The ring grows from 8 to 30 while it fades out; at ripple 0.5 it has radius 19 and alpha
        // 0.4. It is added before the hand and so lies under it.
        CircleRing(mesh, tip + 7.0F * outward, 8.0F + 22.0F * ripple, 2.5F, Vec4(1.0F, 0.82F, 0.32F, 0.8F * (1.0F - ripple)));
    }
    Hand(mesh, tip + FocusFrameMotion::HandOffset(_motion) * outward, outward, FocusFrameMotion::HandScale(_motion));
}

}  // namespace Quorvane::Pellowick::Features::Tutorial::Client
