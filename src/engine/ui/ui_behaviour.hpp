#pragma once

// The base of UI components that react to changes of their rectangle or of the
// canvases above them. The callbacks run only while the component is active and
// enabled.

#include "engine/core/component.hpp"

namespace Quorvane::Pellowick::Engine {

class UiBehaviour : public Component {
protected:
    UiBehaviour() = default;

    // The object's rectangle changed size or place within its parent.
    virtual void OnRectTransformDimensionsChange() {}
    // A canvas above the object was enabled or disabled, or the object moved to
    // another parent.
    virtual void OnCanvasHierarchyChanged() {}

    void OnTransformParentChanged() override;

private:
    friend class Canvas;
    friend class RectTransform;
};

}  // namespace Quorvane::Pellowick::Engine
