/*
 * Stacks the active children that have a RectTransform along one axis, in child order, moving a
 * cursor from the leading padding over each child and the spacing between them. The group can then
 * take its own size from where the cursor ended.
 */
#include "engine/ui/layout_group.hpp"

#include <vector>

#include "engine/core/scene_object.hpp"
#include "engine/ui/rect_transform.hpp"

namespace Quorvane::Pellowick::Engine {

void LayoutGroup::ApplyLayout() {
    RectTransform* own = Object().GetComponent<RectTransform>();
    if (own == nullptr) {
        return;
    }
    std::vector<RectTransform*> children;
    SceneObject& object = Object();
    for (std::size_t i = 0; i < object.ChildCount(); ++i) {
        SceneObject& child = object.Child(i);
        if (auto* rect = child.GetComponent<RectTransform>(); rect != nullptr && child.ActiveSelf()) {
            children.push_back(rect);
        }
    }
    const bool vertical = _axis == LayoutAxis::Vertical;
    // Indices into Vec2: 0 is x, 1 is y.
    const int main = vertical ? 1 : 0;
    const int cross = vertical ? 0 : 1;
    const UiRectArea area = own->Rect();
    const float crossInner =
        vertical ? area.Width - _padding.Left - _padding.Right : area.Height - _padding.Top - _padding.Bottom;

    float cursor = vertical ? _padding.Top : _padding.Left;
    bool first = true;
    for (RectTransform* child : children) {
        if (!first) {
            cursor += _spacing;
        }
        first = false;
        // Both anchors on the parent's top-left corner make the size delta the child's real size
        // and let positions count from that corner, with y negative downwards.
        child->SetAnchors(Vec2(0.0f, 1.0f), Vec2(0.0f, 1.0f));
        Vec2 size = child->SizeDelta();
        if (_controlsCrossSize) {
            size[cross] = crossInner;
            child->SetSizeDelta(size);
        }
        const Vec2 pivot = child->Pivot();
        Vec2 position;
        if (vertical) {
            // The position is the pivot's: with the cursor at 10, height 40 and pivot.y 0.5, y is
            // -30 and the top edge lies at -10.
            position = Vec2(_padding.Left + pivot.x * size.x, -(cursor + (1.0f - pivot.y) * size.y));
        } else {
            position = Vec2(cursor + pivot.x * size.x, -(_padding.Top + (1.0f - pivot.y) * size.y));
        }
        child->SetAnchoredPosition(position);
        cursor += size[main];
    }
    if (_resizeToContent) {
        const float total = cursor + (vertical ? _padding.Bottom : _padding.Right);
        const float anchorSpan = (own->AnchorMax() - own->AnchorMin())[main] * own->ParentRect().Size()[main];
        Vec2 size = own->SizeDelta();
        // A size delta is relative to the anchor span: a total of 105 with anchors spanning 200
        // gives -95. Without children the total is just the two paddings.
        size[main] = total - anchorSpan;
        own->SetSizeDelta(size);
    }
}

}  // namespace Quorvane::Pellowick::Engine
