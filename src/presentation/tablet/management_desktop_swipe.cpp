/*
 * Pairs the start and end of one drag and turns the net movement between them into at most one
 * page change.
 */
#include "presentation/tablet/management_desktop_swipe.hpp"

#include <cmath>

#include "engine/core/scene_object.hpp"
#include "engine/ui/canvas.hpp"
#include "presentation/tablet/management_panel_view.hpp"

namespace Quorvane::Pellowick::Tablet {

void ManagementDesktopSwipe::SetPanel(ManagementPanelView* panel) { _panel = panel; }

void ManagementDesktopSwipe::OnBeginDrag(Engine::PointerEventData& data) {
    // While one pointer is tracked, a second finger's drag is ignored, and its end fails the id
    // test in OnEndDrag.
    if (_pointer || data.Button != Engine::PointerButton::Left) {
        return;
    }
    _pointer = data.PointerId;
    _start = data.PressPosition;  // the whole gesture, not only what is past the drag threshold
    data.EligibleForClick = false;
}

void ManagementDesktopSwipe::OnEndDrag(Engine::PointerEventData& data) {
    if (!_pointer || *_pointer != data.PointerId) {
        return;
    }
    _pointer.reset();
    const float dx = data.Position.x - _start.x;
    const float dy = data.Position.y - _start.y;
    const auto* canvas = Engine::Canvas::Find(Object());
    const float threshold = Threshold * (canvas != nullptr ? canvas->ScaleFactor() : 1.0f);
    auto* panel = dynamic_cast<ManagementPanelView*>(_panel.Get());
    // At scale 2 the threshold is 140. A drag of dx -150, dy 100 passes, as 150 > 120, and goes to
    // the next page; with dy 130 it fails against 156.
    if (panel != nullptr && std::abs(dx) >= threshold && std::abs(dx) > 1.2f * std::abs(dy)) {
        panel->ChangeDesktopPage(dx < 0.0f ? 1 : -1);
    }
}

}  // namespace Quorvane::Pellowick::Tablet
