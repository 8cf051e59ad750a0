/*
 * Turns pointer events on the action buttons and the look area into calls on the bound input
 * source. A control is either free or owned by one finger: a press takes it, and the end of that
 * finger's touch goes through ResetControl, which frees it. Without a source the ownership still
 * works, but nothing is reported.
 */
#include "features/player/input/mobile_touch_controls.hpp"

namespace Quorvane::Pellowick::Features::Player::Client {

// The new source is stored before the reset, so the reset clears the held flag on that one.
void MobileActionControl::Bind(InputSystemPlayerInputSource* source) {
    _source = source;
    ResetControl();
}

void MobileActionControl::ResetControl() {
    _pointerId = NoMobilePointer;
    // Interact is the one action with a held state to undo; the others are single presses sent
    // when the finger goes down.
    if (_action == MobilePlayerAction::Interact) {
        if (InputSystemPlayerInputSource* source = _source.Get()) {
            source->SetMobileInteract(false);
        }
    }
}

void MobileActionControl::OnPointerDown(Engine::PointerEventData& data) {
    if (_pointerId != NoMobilePointer) {
        return;
    }
    _pointerId = data.PointerId;
    InputSystemPlayerInputSource* source = _source.Get();
    if (source == nullptr) {
        return;
    }
    switch (_action) {
        case MobilePlayerAction::Interact:
            source->SetMobileInteract(true);
            break;
        case MobilePlayerAction::Drop:
            source->PressMobileDrop();
            break;
        case MobilePlayerAction::Cancel:
            source->PressMobileCancel();
            break;
        case MobilePlayerAction::SecondaryInteract:
            source->PressMobileSecondaryInteract();
            break;
        case MobilePlayerAction::Jump:
            source->PressMobileJump();
            break;
    }
}

void MobileActionControl::OnPointerUp(Engine::PointerEventData& data) { ReleaseBy(data.PointerId); }

void MobileActionControl::OnPointerExit(Engine::PointerEventData& data) { ReleaseBy(data.PointerId); }

void MobileActionControl::ReleaseBy(std::int32_t pointerId) {
    if (_pointerId == NoMobilePointer || pointerId != _pointerId) {
        return;
    }
    ResetControl();
}

void MobileLookControl::Bind(InputSystemPlayerInputSource* source) {
    _source = source;
    ResetControl();
}

void MobileLookControl::ResetControl() {
    _pointerId = NoMobilePointer;
    _lastPosition = Engine::Vec2(0.0f);
}

void MobileLookControl::OnPointerDown(Engine::PointerEventData& data) {
    if (_pointerId != NoMobilePointer) {
        return;
    }
    _pointerId = data.PointerId;
    // The first drag is measured from the touch point, so the view does not jump when a finger
    // lands.
    _lastPosition = data.Position;
}

void MobileLookControl::OnDrag(Engine::PointerEventData& data) {
    if (_pointerId == NoMobilePointer || data.PointerId != _pointerId) {
        return;
    }
    if (InputSystemPlayerInputSource* source = _source.Get()) {
        source->AddMobileLookDelta((data.Position - _lastPosition) * _dragMultiplier);
    }
    // Updated even without a source, so movement made meanwhile is not added in one leap later.
    _lastPosition = data.Position;
}

void MobileLookControl::OnPointerUp(Engine::PointerEventData& data) {
    if (_pointerId != NoMobilePointer && data.PointerId == _pointerId) {
        ResetControl();
    }
}

}  // namespace Quorvane::Pellowick::Features::Player::Client
