#pragma once

// On the tablet's desktop: a mostly horizontal primary-button drag of at least 70 canvas units (times the
// enclosing canvas's scale factor) turns one desktop page, a swipe to the left to the next one. The drag's
// press no longer counts as a click, so the icon under the finger does not open. Tracking is dropped when the
// component is disabled.

#include <cstdint>
#include <optional>

#include "engine/core/component.hpp"
#include "engine/core/object_ref.hpp"
#include "engine/ui/event_handlers.hpp"

namespace Quorvane::Pellowick::Tablet {

class ManagementPanelView;

class ManagementDesktopSwipe final : public Engine::Component,
                                     public Engine::IBeginDragHandler,
                                     public Engine::IDragHandler,
                                     public Engine::IEndDragHandler {
public:
    static constexpr float Threshold = 70.0f;

    ManagementDesktopSwipe() = default;

    // Template
    void SetPanel(ManagementPanelView* panel);

    void OnBeginDrag(Engine::PointerEventData& data) override;
    void OnDrag(Engine::PointerEventData&) override {}
    void OnEndDrag(Engine::PointerEventData& data) override;

protected:
    void OnDisable() override { _pointer.reset(); }

private:
    Engine::ObjectRef<Engine::Component> _panel;  // the ManagementPanelView
    std::optional<std::int32_t> _pointer;
    Engine::Vec2 _start{0.0f};
};

}  // namespace Quorvane::Pellowick::Tablet
