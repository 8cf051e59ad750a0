#pragma once

// Stacks the active child rectangles one after another: top to bottom for a
// vertical group, left to right for a horizontal one, inside the padding and
// with Spacing between them. Children keep their own sizes, except across the
// stacking axis when the group controls that size (they then fill the inner
// width or height). With ResizeToContent the group's own size along the axis
// becomes the stack's. Children are anchored at the group's top-left corner.
// Groups lay out in each canvas update (children before parents) and on ApplyLayout.

#include "engine/ui/ui_behaviour.hpp"

namespace Quorvane::Pellowick::Engine {

struct LayoutPadding {
    float Left = 0.0f;
    float Right = 0.0f;
    float Top = 0.0f;
    float Bottom = 0.0f;
};

enum class LayoutAxis { Horizontal, Vertical };

class LayoutGroup : public UiBehaviour {
public:
    LayoutAxis Axis() const noexcept { return _axis; }
    const LayoutPadding& Padding() const noexcept { return _padding; }
    void SetPadding(LayoutPadding padding) noexcept { _padding = padding; }
    float Spacing() const noexcept { return _spacing; }
    void SetSpacing(float spacing) noexcept { _spacing = spacing; }
    bool ControlsCrossSize() const noexcept { return _controlsCrossSize; }
    void SetControlsCrossSize(bool value) noexcept { _controlsCrossSize = value; }
    bool ResizeToContent() const noexcept { return _resizeToContent; }
    void SetResizeToContent(bool value) noexcept { _resizeToContent = value; }

    void ApplyLayout();

protected:
    explicit LayoutGroup(LayoutAxis axis) noexcept : _axis(axis) {}
    void OnEnable() override { ApplyLayout(); }

private:
    LayoutAxis _axis;
    LayoutPadding _padding;
    float _spacing = 0.0f;
    bool _controlsCrossSize = false;
    bool _resizeToContent = false;
};

class VerticalLayoutGroup final : public LayoutGroup {
public:
    VerticalLayoutGroup() noexcept : LayoutGroup(LayoutAxis::Vertical) {}
};

class HorizontalLayoutGroup final : public LayoutGroup {
public:
    HorizontalLayoutGroup() noexcept : LayoutGroup(LayoutAxis::Horizontal) {}
};

}  // namespace Quorvane::Pellowick::Engine
