#pragma once

// The row of status badges for active effects and the current special event,
// with one tooltip that opens on hover (mouse) or press (touch). The badge
// whose effect id is "special.halloween" serves as the special-event badge.
// Stays visible while a full-screen view is open. Fades and highlights run on
// unscaled time and stop when their component is disabled.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/object_ref.hpp"
#include "engine/core/tween.hpp"
#include "engine/ui/canvas.hpp"
#include "engine/ui/event_handlers.hpp"
#include "engine/ui/image.hpp"
#include "engine/ui/rect_transform.hpp"
#include "engine/ui/text_label.hpp"
#include "core/foundation/event.hpp"
#include "presentation/ui/ui_view.hpp"

namespace Quorvane::Pellowick::Features::Store::Client::UI {

class StoreStatusHudView;

// Where the tooltip goes, in the HUD's local space with y upwards; returns its centre.
struct StatusTooltipPlacement {
    static constexpr float Margin = 12.0f;
    static constexpr float TouchGap = 100.0f;
    static constexpr float PointerGap = 24.0f;

    static Engine::Vec2 Place(bool touch, const Engine::UiRectArea& bounds, Engine::Vec2 size, Engine::Vec2 pointer);
};

// One badge. A pointer with id 0 or more is a touch; the mouse has negative ids.
class StoreStatusBadge final : public Engine::Component,
                               public Engine::IPointerEnterHandler,
                               public Engine::IPointerExitHandler,
                               public Engine::IPointerDownHandler,
                               public Engine::IPointerUpHandler,
                               public Engine::IBeginDragHandler,
                               public Engine::IDragHandler {
public:
    static constexpr std::string_view SpecialEventEffectId = "special.halloween";
    static constexpr float InspectedScale = 1.04f;
    static constexpr float HighlightSeconds = 0.1f;
    static constexpr float TouchCancelDistance = 16.0f;

    StoreStatusBadge() = default;

    // Scene set-up.
    void SetEffectId(std::string effectId) { _effectId = std::move(effectId); }
    void SetParts(Engine::TextLabel* nameText, Engine::TextLabel* timeText, Engine::Image* icon,
                  Engine::Transform* face);

    const std::string& EffectId() const noexcept { return _effectId; }
    std::string DisplayName() const;
    std::shared_ptr<const Engine::Sprite> Icon() const;
    const std::string& Description() const noexcept { return _description; }
    StoreStatusHudView* OwnerHud() const noexcept;
    bool IsPressInProgress() const noexcept { return _pressPointerId.has_value(); }

    // A time with ":" is shown monospaced; the visibility changes only when it differs.
    void Present(bool visible, std::string_view time, std::string_view description);
    void SetEventName(std::string_view name, std::shared_ptr<const Engine::Sprite> icon);
    void Bind(StoreStatusHudView* owner);
    void Inspect(Engine::Vec2 screenPosition, bool touch);
    void CancelInspection();

    void OnPointerEnter(Engine::PointerEventData& data) override;
    void OnPointerExit(Engine::PointerEventData& data) override;
    void OnPointerDown(Engine::PointerEventData& data) override;
    void OnPointerUp(Engine::PointerEventData& data) override;
    void OnBeginDrag(Engine::PointerEventData& data) override;
    void OnDrag(Engine::PointerEventData&) override {}

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    static bool IsTouch(const Engine::PointerEventData& data) noexcept { return data.PointerId >= 0; }
    bool OwnerCanInspect() const;
    void WatchPressedPointer();

    std::string _effectId;
    Engine::ObjectRef<Engine::TextLabel> _nameText;
    Engine::ObjectRef<Engine::TextLabel> _timeText;
    Engine::ObjectRef<Engine::Image> _icon;
    Engine::ObjectRef<Engine::SceneObject> _face;
    Engine::ObjectRef<Engine::Component> _owner;  // the StoreStatusHudView
    Engine::Tween _highlight;
    std::optional<std::int32_t> _pressPointerId;
    Engine::Vec2 _pressPosition{0.0f};
    std::string _description;
    Foundation::Subscription _pointerWatch;
    Foundation::Subscription _focus;
};

struct StoreStatusEventIcon {
    std::string EventId;
    std::shared_ptr<const Engine::Sprite> Icon;
};

struct StoreStatusTooltipParts {
    Engine::RectTransform* Tooltip = nullptr;
    Engine::CanvasGroup* Group = nullptr;
    Engine::TextLabel* Name = nullptr;
    Engine::TextLabel* Body = nullptr;
    Engine::Image* Icon = nullptr;
};

class StoreStatusHudView final : public Ui::UiView {
public:
    static constexpr float FadeSeconds = 0.12f;

    StoreStatusHudView() = default;

    // Template. The tooltip should be a direct child of the view's object; it is
    // centred on its anchors when the view is initialised.
    void SetBadges(std::vector<StoreStatusBadge*> badges);
    void SetEventIcons(std::vector<StoreStatusEventIcon> icons) { _eventIcons = std::move(icons); }
    void SetTooltip(const StoreStatusTooltipParts& parts);

    bool AllowDuringFullScreen() const override { return true; }

    void SetEffect(std::string_view effectId, bool visible, std::string_view time, std::string_view description);
    void SetEvent(std::string_view name, bool visible, std::string_view time, std::string_view description,
                  std::string_view eventId);
    // Open, owned by a UI root, and gameplay input not blocked.
    bool CanInspect() const;
    // The canvas's scale (1 without one).
    float UiScale() const;
    void ShowDetails(StoreStatusBadge& badge, Engine::Vec2 screenPosition, bool touch);
    void HideDetails(StoreStatusBadge& badge);
    void CancelAllInspections();

    StoreStatusBadge* InspectedBadge() const noexcept { return _inspected.Get(); }
    StoreStatusBadge* FindBadge(std::string_view effectId) const;

protected:
    void OnInitialized() override;
    void OnClosing() override;
    void OnDestroyed() override;
    void OnDisable() override;

private:
    class RectWatcher;
    friend class RectWatcher;

    std::shared_ptr<const Engine::Sprite> EventIcon(std::string_view eventId) const;
    void SetTooltipIcon(const std::shared_ptr<const Engine::Sprite>& icon);

    std::vector<Engine::ObjectRef<StoreStatusBadge>> _badges;
    std::vector<StoreStatusEventIcon> _eventIcons;
    Engine::ObjectRef<Engine::Canvas> _canvas;
    Engine::ObjectRef<Engine::RectTransform> _tooltip;
    Engine::ObjectRef<Engine::CanvasGroup> _tooltipGroup;
    Engine::ObjectRef<Engine::TextLabel> _tooltipName;
    Engine::ObjectRef<Engine::TextLabel> _tooltipBody;
    Engine::ObjectRef<Engine::Image> _tooltipIcon;
    Engine::ObjectRef<StoreStatusBadge> _inspected;
    Engine::Tween _fade;
    Foundation::Subscription _blockingChanged;
};

}  // namespace Quorvane::Pellowick::Features::Store::Client::UI
