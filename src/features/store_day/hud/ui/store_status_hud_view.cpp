/*
 * Shows status badges that share one tooltip. A pointer event on a badge runs Inspect, which calls
 * the HUD's ShowDetails; that cancels the previously inspected badge, fills the tooltip, records
 * the new badge in _inspected and places the tooltip. The way back runs through the badge's
 * CancelInspection into HideDetails, which clears _inspected. OnInitialized has to bind the badges
 * first, because pointer events on a badge without an owner start nothing. Lost focus, blocked
 * input, a size change, closing and disabling all lead to the same cancel path.
 */
#include "features/store_day/hud/ui/store_status_hud_view.hpp"

#include <algorithm>

#include "engine/core/engine_instance.hpp"
#include "engine/core/scene_object.hpp"
#include "engine/ui/ui_behaviour.hpp"
#include "presentation/ui/in_game_ui_root.hpp"

namespace Quorvane::Pellowick::Features::Store::Client::UI {

namespace {

// Skips the call when the object already has the wanted state, so repeated updates cause no extra
// activation work.
void SetActive(Engine::SceneObject* object, bool active) {
    if (object != nullptr && object->ActiveSelf() != active) {
        object->SetActive(active);
    }
}

// A range whose upper end is below its lower end gives its lower end.
float ClampLowerWins(float value, float low, float high) { return std::max(low, std::min(value, high)); }

}  // namespace

// Tries positions in a fixed order: above the finger for touch, then right of the pointer, then
// left, then below. The first that fits inside the margins wins.
Engine::Vec2 StatusTooltipPlacement::Place(bool touch, const Engine::UiRectArea& bounds, Engine::Vec2 size,
                                           Engine::Vec2 pointer) {
    const float left = bounds.X + Margin;
    const float right = bounds.X + bounds.Width - Margin;
    const float bottom = bounds.Y + Margin;
    const float top = bounds.Y + bounds.Height - Margin;
    // The wider touch gap also applies to the side and lower positions, not just to the one above
    // the finger.
    const float gap = touch ? TouchGap : PointerGap;
    const float w = size.x * 0.5f;
    const float h = size.y * 0.5f;
    // Limits apply to the centre, hence the half sizes. With bounds from -400 to 400 and a width
    // of 900, the range is 62 to -62; the lower end wins, so the tooltip starts exactly at the
    // left margin, -388.
    const float clampedX = ClampLowerWins(pointer.x, left + w, right - w);
    const float clampedY = ClampLowerWins(pointer.y, bottom + h, top - h);
    // Take bounds of 800 by 600 centred on 0 and a size of 200 by 100, so top is 288. A touch at y
    // 0 needs 200 and fits, giving centre y 150; a touch at y 100 needs 300 and falls through to
    // the sides.
    if (touch && pointer.y + TouchGap + size.y <= top) {
        return {clampedX, pointer.y + TouchGap + h};
    }
    // In the same bounds, a mouse at (0, 0) needs 224 of 388 and gives the centre (124, 0).
    if (pointer.x + gap + size.x <= right) {
        return {pointer.x + gap + w, clampedY};
    }
    // A mouse at (300, 280) would need 524 on the right, so it goes left: x is 300 - 24 - 100 =
    // 176, and y is clamped to 238.
    if (pointer.x - gap - size.x >= left) {
        return {pointer.x - gap - w, clampedY};
    }
    // Near the lower edge the clamp may push the tooltip back up over the pointer; staying inside
    // the bounds comes first.
    return {clampedX, ClampLowerWins(pointer.y - gap - h, bottom + h, top - h)};
}

// ---- StoreStatusBadge ----

void StoreStatusBadge::SetParts(Engine::TextLabel* nameText, Engine::TextLabel* timeText, Engine::Image* icon,
                                Engine::Transform* face) {
    _nameText = nameText;
    _timeText = timeText;
    _icon = icon;
    _face = face == nullptr ? nullptr : &face->Object();
}

// The label is the only store of the name, so the tooltip shows whatever was last written there.
std::string StoreStatusBadge::DisplayName() const { return _nameText ? _nameText->Text() : std::string(); }

std::shared_ptr<const Engine::Sprite> StoreStatusBadge::Icon() const {
    return _icon ? _icon->Sprite() : std::shared_ptr<const Engine::Sprite>();
}

void StoreStatusBadge::Present(bool visible, std::string_view time, std::string_view description) {
    if (auto* label = _timeText.Get()) {
        // "1:05" becomes "<mspace=0.6em>1:05</mspace>", so a running clock keeps its width as
        // digits change. Text without a colon is passed on unchanged.
        const std::string shown = time.find(':') != std::string_view::npos
                                      ? "<mspace=0.6em>" + std::string(time) + "</mspace>"
                                      : std::string(time);
        // Compares with the markup included, because that is the form given to the label.
        if (label->Text() != shown) {
            label->SetText(shown);
        }
    }
    _description = std::string(description);
    // Needed besides OnDisable: if the object is already inactive, SetActive below is skipped and
    // OnDisable does not run.
    if (!visible) {
        CancelInspection();
    }
    SetActive(&Object(), visible);
}

void StoreStatusBadge::SetEventName(std::string_view name, std::shared_ptr<const Engine::Sprite> icon) {
    if (auto* label = _nameText.Get()) {
        label->SetText(name);
    }
    if (auto* image = _icon.Get()) {
        // Taken before the move, which leaves icon empty.
        const bool shown = icon != nullptr;
        image->SetSprite(std::move(icon));
        SetActive(&image->Object(), shown);
    }
}

void StoreStatusBadge::Bind(StoreStatusHudView* owner) { _owner = owner; }

StoreStatusHudView* StoreStatusBadge::OwnerHud() const noexcept {
    // The cast holds because Bind, the only writer of _owner, takes a StoreStatusHudView.
    return static_cast<StoreStatusHudView*>(_owner.Get());
}

bool StoreStatusBadge::OwnerCanInspect() const {
    const auto* owner = OwnerHud();
    return owner != nullptr && owner->CanInspect();
}

// Callers test OwnerCanInspect first; the highlight here does not depend on whether ShowDetails
// accepted the badge.
void StoreStatusBadge::Inspect(Engine::Vec2 screenPosition, bool touch) {
    if (auto* owner = OwnerHud()) {
        owner->ShowDetails(*this, screenPosition, touch);
    }
    // Ends the earlier scale tween so that two never drive the same face.
    _highlight.Kill();
    if (auto* face = _face.Get()) {
        _highlight = GetEngine()
                         .Tweens()
                         .LocalScale(face->GetTransform(), Engine::Vec3(InspectedScale), HighlightSeconds)
                         .SetEase(Engine::Ease::OutQuad)
                         .SetUnscaled()
                         .SetLink(*this, Engine::LinkBehaviour::KillOnDisable);
    }
}

// May be called with nothing in progress, as HideDetails ignores a badge that is not inspected.
// The scale returns to 1 at once, without a tween, so a badge being disabled is not left enlarged.
void StoreStatusBadge::CancelInspection() {
    _pressPointerId.reset();
    _pointerWatch.Reset();
    _highlight.Kill();
    _highlight = {};
    if (auto* face = _face.Get()) {
        face->GetTransform().SetLocalScale(Engine::Vec3(1.0f));
    }
    if (auto* owner = OwnerHud()) {
        owner->HideDetails(*this);
    }
}

void StoreStatusBadge::OnPointerEnter(Engine::PointerEventData& data) {
    if (!IsTouch(data) && OwnerCanInspect()) {
        Inspect(data.Position, false);
    }
}

void StoreStatusBadge::OnPointerExit(Engine::PointerEventData& data) {
    // Without a press, an exit ends a hover. During a press by finger 0, the exit of finger 1 is
    // ignored.
    if (!_pressPointerId || *_pressPointerId == data.PointerId) {
        CancelInspection();
    }
}

void StoreStatusBadge::OnPointerDown(Engine::PointerEventData& data) {
    // The first finger keeps the press; a second one is ignored until it ends.
    if (!IsTouch(data) || _pressPointerId || !OwnerCanInspect()) {
        return;
    }
    _pressPointerId = data.PointerId;
    _pressPosition = data.Position;
    Inspect(data.Position, true);
    WatchPressedPointer();
}

void StoreStatusBadge::OnPointerUp(Engine::PointerEventData& data) {
    if (_pressPointerId && *_pressPointerId == data.PointerId) {
        CancelInspection();
    }
}

void StoreStatusBadge::OnBeginDrag(Engine::PointerEventData& data) {
    if (_pressPointerId && *_pressPointerId == data.PointerId) {
        CancelInspection();
    }
}

// The moves of the pressing finger, read from the frame's pointer input after the UI events.
void StoreStatusBadge::WatchPressedPointer() {
    _pointerWatch = SubscribeFrame(Engine::FrameSlot::Input, [this] {
        if (!_pressPointerId) {
            return;
        }
        const auto* owner = OwnerHud();
        // Scales the distance with the canvas: at scale 1.5 the limit is 24, and a move of exactly
        // 24 still keeps the press.
        const float limit = TouchCancelDistance * (owner != nullptr ? owner->UiScale() : 1.0f);
        for (const auto& event : GetEngine().Input().FramePointerEvents()) {
            if (event.PointerId == *_pressPointerId && event.Phase == Engine::PointerPhase::Move &&
                glm::length(event.Position - _pressPosition) > limit) {
                CancelInspection();
                // Must leave the loop now: CancelInspection has emptied _pressPointerId, which the
                // next pass would dereference.
                return;
            }
        }
    });
}

void StoreStatusBadge::OnEnable() {
    // Held only while the badge is enabled; OnDisable drops it.
    _focus = GetEngine().App().FocusChanged().Subscribe([this](bool focused) {
        if (!focused) {
            CancelInspection();
        }
    });
}

void StoreStatusBadge::OnDisable() {
    _focus.Reset();
    CancelInspection();
}

// ---- StoreStatusHudView ----

// Tells the HUD when its rectangle changes size.
class StoreStatusHudView::RectWatcher final : public Engine::UiBehaviour {
public:
    // Stores the starting size, so a first notification without a real change cancels nothing.
    void Watch(StoreStatusHudView* hud) {
        _hud = hud;
        if (auto* rect = Object().GetComponent<Engine::RectTransform>()) {
            _size = rect->Rect().Size();
        }
    }

protected:
    void OnRectTransformDimensionsChange() override {
        auto* rect = Object().GetComponent<Engine::RectTransform>();
        if (rect == nullptr) {
            return;
        }
        const Engine::Vec2 size = rect->Rect().Size();
        // The tooltip was placed for the old bounds, so a real size change closes it instead of
        // leaving it misplaced.
        if (size != _size) {
            _size = size;
            if (auto* hud = _hud.Get()) {
                hud->CancelAllInspections();
            }
        }
    }

private:
    Engine::ObjectRef<StoreStatusHudView> _hud;
    Engine::Vec2 _size{0.0f};
};

// Stores references only. Binding happens in OnInitialized, so the list has to be set before that.
void StoreStatusHudView::SetBadges(std::vector<StoreStatusBadge*> badges) {
    _badges.clear();
    for (auto* badge : badges) {
        _badges.emplace_back(badge);
    }
}

void StoreStatusHudView::SetTooltip(const StoreStatusTooltipParts& parts) {
    _tooltip = parts.Tooltip;
    _tooltipGroup = parts.Group;
    _tooltipName = parts.Name;
    _tooltipBody = parts.Body;
    _tooltipIcon = parts.Icon;
}

void StoreStatusHudView::OnInitialized() {
    _canvas = Engine::Canvas::Find(Object());
    for (const auto& badge : _badges) {
        if (auto* target = badge.Get()) {
            target->Bind(this);
        }
    }
    // A tooltip that caught raycasts could cover the badge, cause a pointer exit and close itself
    // again.
    if (auto* group = _tooltipGroup.Get()) {
        group->SetInteractable(false);
        group->SetBlocksRaycasts(false);
    }
    if (auto* tooltip = _tooltip.Get()) {
        // With anchors and pivot centred, the anchored position is an offset from the parent's
        // centre, as ShowDetails assumes.
        tooltip->SetAnchors(Engine::Vec2(0.5f), Engine::Vec2(0.5f));
        tooltip->SetPivot(Engine::Vec2(0.5f));
        SetActive(&tooltip->Object(), false);
    }
    Object().AddComponent<RectWatcher>().Watch(this);
    if (auto* owner = Owner()) {
        _blockingChanged = owner->GameplayInputBlockingChanged().Subscribe([this](bool blocked) {
            // Unblocking reopens nothing; a new pointer event has to start the next inspection.
            if (blocked) {
                CancelAllInspections();
            }
        });
    }
}

void StoreStatusHudView::OnClosing() { CancelAllInspections(); }

void StoreStatusHudView::OnDestroyed() {
    _blockingChanged.Reset();
    _fade.Kill();
    CancelAllInspections();
}

void StoreStatusHudView::OnDisable() {
    UiView::OnDisable();
    CancelAllInspections();
}

// With two badges of the same id, the first in the list is returned.
StoreStatusBadge* StoreStatusHudView::FindBadge(std::string_view effectId) const {
    for (const auto& badge : _badges) {
        if (auto* target = badge.Get(); target != nullptr && target->EffectId() == effectId) {
            return target;
        }
    }
    return nullptr;
}

// An unknown id gives null, which makes SetEvent hide the icons.
std::shared_ptr<const Engine::Sprite> StoreStatusHudView::EventIcon(std::string_view eventId) const {
    for (const auto& entry : _eventIcons) {
        if (entry.EventId == eventId) {
            return entry.Icon;
        }
    }
    return nullptr;
}

void StoreStatusHudView::SetEffect(std::string_view effectId, bool visible, std::string_view time,
                                   std::string_view description) {
    auto* badge = FindBadge(effectId);
    if (badge == nullptr) {
        return;
    }
    badge->Present(visible, time, description);
    // The tooltip holds copies of the badge's texts, so it needs its own update. If Present has
    // just hidden a bound badge, _inspected is already null and this is skipped.
    if (_inspected.Get() == badge) {
        if (auto* body = _tooltipBody.Get()) {
            body->SetText(description);
        }
    }
}

void StoreStatusHudView::SetEvent(std::string_view name, bool visible, std::string_view time,
                                  std::string_view description, std::string_view eventId) {
    auto* badge = FindBadge(StoreStatusBadge::SpecialEventEffectId);
    if (badge == nullptr) {
        return;
    }
    auto icon = EventIcon(eventId);
    // The icon is copied, not moved, because the tooltip may need it below.
    badge->SetEventName(name, icon);
    badge->Present(visible, time, description);
    if (_inspected.Get() == badge) {
        if (auto* label = _tooltipName.Get()) {
            label->SetText(name);
        }
        if (auto* body = _tooltipBody.Get()) {
            body->SetText(description);
        }
        SetTooltipIcon(icon);
    }
}

bool StoreStatusHudView::CanInspect() const {
    const auto* owner = Owner();
    return IsOpen() && owner != nullptr && !owner->IsGameplayInputBlocked();
}

float StoreStatusHudView::UiScale() const {
    const auto* canvas = _canvas.Get();
    return canvas == nullptr ? 1.0f : canvas->GetTransform().LocalScale().x;
}

void StoreStatusHudView::SetTooltipIcon(const std::shared_ptr<const Engine::Sprite>& icon) {
    if (auto* image = _tooltipIcon.Get()) {
        image->SetSprite(icon);
        SetActive(&image->Object(), icon != nullptr);
    }
}

void StoreStatusHudView::ShowDetails(StoreStatusBadge& badge, Engine::Vec2 screenPosition, bool touch) {
    if (!CanInspect() || !badge.IsActiveAndEnabled()) {
        return;
    }
    // Cancelling the other badge resets its scale and press and clears _inspected, so it comes
    // before the new badge is recorded.
    if (auto* other = _inspected.Get(); other != nullptr && other != &badge) {
        other->CancelInspection();
    }
    if (auto* label = _tooltipName.Get()) {
        label->SetText(badge.DisplayName());
    }
    if (auto* body = _tooltipBody.Get()) {
        body->SetText(badge.Description());
    }
    SetTooltipIcon(badge.Icon());
    // Recorded before the early returns, so later updates and HideDetails know the badge even if
    // the tooltip cannot be placed.
    _inspected = &badge;
    auto* tooltip = _tooltip.Get();
    auto* hudRect = Object().GetComponent<Engine::RectTransform>();
    if (tooltip == nullptr || hudRect == nullptr) {
        return;
    }
    Engine::Vec2 local{0.0f};
    if (!Engine::ScreenPointToLocalPointInRectangle(*hudRect, screenPosition, local)) {
        return;
    }
    const Engine::UiRectArea bounds = hudRect->Rect();
    const Engine::Vec2 centre = StatusTooltipPlacement::Place(touch, bounds, tooltip->Rect().Size(), local);
    // Converts from HUD local space to an offset from the centre. If bounds run from (0, 0) to
    // (800, 600), a centre of (524, 300) becomes (124, 0).
    tooltip->SetAnchoredPosition(centre - bounds.Center());
    SetActive(&tooltip->Object(), true);
    // A fade left from an earlier hover would overwrite the alpha set below.
    _fade.Kill();
    _fade = {};
    auto* group = _tooltipGroup.Get();
    if (group == nullptr) {
        return;
    }
    if (touch) {
        group->SetAlpha(1.0f);
        return;
    }
    // Starts at zero so the tooltip does not flash at full strength before the fade's first step.
    group->SetAlpha(0.0f);
    // The callback outlives this call, so it captures a reference it can test, not the raw
    // pointer.
    Engine::ObjectRef<Engine::CanvasGroup> groupRef = group;
    _fade = GetEngine()
                .Tweens()
                .FromTo(0.0f, 1.0f, FadeSeconds,
                        [groupRef](float alpha) {
                            if (auto* target = groupRef.Get()) {
                                target->SetAlpha(alpha);
                            }
                        })
                .SetUnscaled()
                .SetLink(*this, Engine::LinkBehaviour::KillOnDisable);
}

void StoreStatusHudView::HideDetails(StoreStatusBadge& badge) {
    // Each badge calls this when it cancels, so a late exit from one badge must not close the
    // tooltip of another.
    if (_inspected.Get() != &badge) {
        return;
    }
    _inspected = nullptr;
    _fade.Kill();
    _fade = {};
    if (auto* tooltip = _tooltip.Get()) {
        SetActive(&tooltip->Object(), false);
    }
}

void StoreStatusHudView::CancelAllInspections() {
    for (const auto& badge : _badges) {
        if (auto* target = badge.Get()) {
            target->CancelInspection();
        }
    }
    // Catches an inspected badge that the loop did not reach, for example after SetBadges replaced
    // the list.
    if (auto* inspected = _inspected.Get()) {
        HideDetails(*inspected);
    }
}

}  // namespace Quorvane::Pellowick::Features::Store::Client::UI
