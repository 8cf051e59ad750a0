#pragma once

// The frame the tutorial lays over a UI element: golden corner brackets that breathe with the pulse, and a
// cartoon hand that taps toward the element from the first side with room for it (above, left, right, below,
// else inside a large element). It fills its own vertices, in its own rectangle's local units, and never takes a
// touch. Main thread only.

#include <array>
#include <vector>

#include "engine/core/object_ref.hpp"
#include "engine/ui/graphic.hpp"
#include "engine/ui/rect_transform.hpp"
#include "engine/ui/selectable.hpp"

namespace Quorvane::Pellowick::Features::Tutorial::Client {

// Where the hand sits and how far it has pressed, from the animation phase.
struct FocusFrameMotion {
    // The brackets' inset from the frame's edge, 3..6 units.
    static float Inset(float motion);
    // The press 0..1.
    static float Press(float motion);
    // The ripple 0..1; no ring while it is 0 or 1.
    static float Ripple(float motion);
    // The hand's distance out from its tip point.
    static float HandOffset(float motion) { return 16.0F - 9.0F * Press(motion); }
    static float HandScale(float motion) { return 1.0F - 0.08F * Press(motion); }
};

class TutorialFocusFrame final : public Engine::Graphic {
public:
    enum class PointerSide { None, Above, Left, Right, Below, Inside };

    static Engine::Vec4 Ink();
    static Engine::Vec4 Paper();
    static Engine::Vec4 Gold();

    float Motion() const noexcept { return _motion; }
    // 0..1; marks the vertices for rebuilding.
    void SetMotion(float motion);
    void BindTarget(Engine::RectTransform* target);

    // Set by the last rebuild.
    PointerSide Pointer() const noexcept { return _pointer; }
    Engine::Vec2 PointerTip() const noexcept { return _tip; }
    bool DrewBrackets() const noexcept { return _drewBrackets; }

protected:
    void OnPopulateMesh(Engine::UiMesh& mesh) override;

private:
    struct Box {
        float Left, Bottom, Right, Top;
    };
    Box LocalBounds(const Engine::RectTransform& rect) const;
    bool Brackets(Engine::UiMesh& mesh, float inset, float width, Engine::Vec4 colour) const;
    void DrawPointer(Engine::UiMesh& mesh);
    bool HasPointerSpace(Engine::Vec2 tip, Engine::Vec2 outward) const;

    Engine::ObjectRef<Engine::RectTransform> _target;
    std::vector<Engine::ObjectRef<Engine::Selectable>> _neighbours;
    float _motion = 0.0F;
    PointerSide _pointer = PointerSide::None;
    Engine::Vec2 _tip{0.0F};
    bool _drewBrackets = false;
};

}  // namespace Quorvane::Pellowick::Features::Tutorial::Client
