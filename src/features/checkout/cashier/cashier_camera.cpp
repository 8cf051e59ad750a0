/*
 * Drives the local player's view through a checkout. Begin records the player's rotation and the
 * camera's local pose and field of view, Arrive takes up the scanning pose, the Focus methods move
 * to card, cash or back, and End restores what Begin recorded. Free look is kept as an offset on
 * top of _lookBaseRotation, and TickLook changes it from touches or the right mouse button, but
 * not during a payment look. The player and camera are looked up through references that can
 * become null, so methods check them at each use.
 */
#include "features/checkout/cashier/cashier_camera.hpp"

#include <algorithm>

#include "engine/core/engine_instance.hpp"
#include "engine/physics/character_controller.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/renderer.hpp"
#include "engine/ui/canvas.hpp"
#include "engine/ui/event_handlers.hpp"
#include "features/checkout/cashier/cashier_look.hpp"
#include "features/checkout/cashier/checkout_physics_raycaster.hpp"
#include "features/player/avatar/local_player_avatar.hpp"
#include "features/player/client/remote_player_presenter.hpp"

namespace Quorvane::Pellowick::Features::Customers::Client {

using Engine::Quat;
using Engine::Vec2;
using Engine::Vec3;
using Player::Client::LocalPlayerAvatar;

CashierCamera::CashierCamera(Engine::Component& owner) : _owner(owner) {}

// A running tween's callbacks capture this, so it must be killed before the object goes.
CashierCamera::~CashierCamera() { StopFocus(); }

void CashierCamera::Setup(const CashierCameraSetup& setup) {
    _setup = setup;
    // A negative duration becomes 0, which StartFocus treats as a jump without a tween.
    _setup.FocusDuration = std::max(0.0f, setup.FocusDuration);
}

// The cast relies on Begin, which stores nothing but a LocalPlayerAvatar in _player.
LocalPlayerAvatar* CashierCamera::Player() const { return static_cast<LocalPlayerAvatar*>(_player.Get()); }

Engine::Transform* CashierCamera::Pivot() const {
    auto* pivot = _pivot.Get();
    return pivot != nullptr ? &pivot->GetTransform() : nullptr;
}

Engine::Camera* CashierCamera::ViewCamera() const {
    auto* pivot = _pivot.Get();
    return pivot != nullptr ? pivot->GetComponent<Engine::Camera>() : nullptr;
}

float CashierCamera::FieldOfView() const {
    const auto* camera = ViewCamera();
    return camera != nullptr ? camera->FieldOfView() : CashierLook::DefaultFieldOfView;
}

void CashierCamera::SetFieldOfView(float degrees) {
    if (auto* camera = ViewCamera()) {
        camera->SetFieldOfView(CashierLook::ClampFieldOfView(degrees));
    }
}

// Each call overwrites the saved values. A second Begin without End would record the checkout view
// as the one to go back to.
void CashierCamera::Begin(LocalPlayerAvatar& player) {
    _player = &player;
    auto* camera = player.Object().GetComponentInChildren<Engine::Camera>(true);
    // Set before the reads below, because Pivot and FieldOfView both go through _pivot.
    _pivot = camera != nullptr ? &camera->Object() : nullptr;
    _rotationBeforeCheckout = player.GetTransform().Rotation();
    const Engine::Transform* pivot = Pivot();
    _cameraRotationBeforeCheckout = pivot != nullptr ? pivot->LocalRotation() : Engine::IdentityRotation();
    _cameraPositionBeforeCheckout = pivot != nullptr ? pivot->LocalPosition() : Vec3(0.0f);
    _cameraFieldOfViewBeforeCheckout = FieldOfView();
    _active = true;
}

void CashierCamera::SetPlayerRotation(Quat rotation) {
    LocalPlayerAvatar* player = Player();
    if (player == nullptr) {
        return;
    }
    auto* controller = player->Object().GetComponent<Engine::Physics::CharacterController>();
    // Remembers whether the controller was on, so that one which was already off stays off after
    // the turn.
    const bool enabled = controller != nullptr && controller->Enabled();
    if (enabled) {
        controller->SetEnabled(false);
    }
    player->GetTransform().SetRotation(rotation);
    if (enabled) {
        controller->SetEnabled(true);
    }
}

// Does nothing without a stand point, leaving the player where they are. The controller is
// switched off around the move and back on only if it was on before.
void CashierCamera::MoveToStandPoint() {
    LocalPlayerAvatar* player = Player();
    if (player == nullptr || _setup.StandPoint == nullptr) {
        return;
    }
    auto* controller = player->Object().GetComponent<Engine::Physics::CharacterController>();
    const bool enabled = controller != nullptr && controller->Enabled();
    if (enabled) {
        controller->SetEnabled(false);
    }
    player->GetTransform().SetPositionAndRotation(_setup.StandPoint->Position(), _setup.StandPoint->Rotation());
    if (enabled) {
        controller->SetEnabled(true);
    }
}

void CashierCamera::HideBody() {
    LocalPlayerAvatar* player = Player();
    auto* body = player != nullptr ? player->Body() : nullptr;
    if (body == nullptr) {
        return;
    }
    for (auto* renderer : body->Object().GetComponentsInChildren<Engine::Renderer>(true)) {
        // Only the first visibility seen is kept. On a second call the renderer is already off,
        // and recording that would leave the body hidden after RestoreBody.
        if (!_bodyVisibility.contains(renderer)) {
            _bodyVisibility.emplace(renderer, std::make_pair(Engine::ObjectRef<Engine::Component>(renderer),
                                                             renderer->Enabled()));
        }
        renderer->SetEnabled(false);
    }
}

void CashierCamera::RestoreBody() {
    for (const auto& [key, entry] : _bodyVisibility) {
        // The map's key is a raw pointer and is never followed here. The reference in the entry
        // tells whether the renderer still exists, and destroyed ones are skipped.
        if (auto* renderer = static_cast<Engine::Renderer*>(entry.first.Get())) {
            renderer->SetEnabled(entry.second);
        }
    }
    _bodyVisibility.clear();
}

// Picks the scanning pose from ScanPose if there is one, else by looking at the scan focus, else
// by the fixed ScanPitch. TryFrameScanPose may then replace the camera's part. The result is
// stored as the pose that FocusToCheckoutPose returns to.
void CashierCamera::Arrive() {
    HideBody();
    // Comes before the poses are worked out, because the conversions below use the transforms as
    // they stand after the move.
    MoveToStandPoint();
    LocalPlayerAvatar* player = Player();
    Engine::Transform* pivot = Pivot();
    Quat playerRotation = player != nullptr ? player->GetTransform().Rotation() : Engine::IdentityRotation();
    Vec3 cameraPosition = pivot != nullptr ? pivot->LocalPosition() : Vec3(0.0f);
    Quat cameraRotation = Engine::Euler(CashierLook::ScanPitch, 0.0f, 0.0f);
    Engine::Transform* parent = pivot != nullptr ? pivot->Parent() : nullptr;
    if (_setup.ScanPose != nullptr && parent != nullptr) {
        cameraPosition = parent->InverseTransformPoint(_setup.ScanPose->Position());
        // Turns a world rotation into one relative to the parent: about the same axis, a parent at
        // 90° and a pose at 120° give 30°.
        cameraRotation = glm::inverse(parent->Rotation()) * _setup.ScanPose->Rotation();
    } else if (_setup.ScanPose == nullptr && pivot != nullptr && _scanFocus) {
        if (const auto focus = _scanFocus()) {
            // The direction is split in two: yaw turns the player and pitch tilts the camera, so
            // the player stays upright.
            const Vec3 angles = Engine::EulerAngles(Engine::LookRotation(*focus - pivot->Position()));
            playerRotation = Engine::Euler(0.0f, angles.y, 0.0f);
            cameraRotation = Engine::Euler(CashierLook::NormalizeAngle(angles.x), 0.0f, 0.0f);
            SetPlayerRotation(playerRotation);
        }
    }
    if (pivot != nullptr) {
        // Set before framing, which reads the camera's current field of view.
        SetFieldOfView(_setup.ScanFieldOfView);
        TryFrameScanPose(*pivot, cameraPosition, cameraRotation);
        pivot->SetLocalPositionAndRotation(cameraPosition, cameraRotation);
    }
    _checkoutPlayerRotation = playerRotation;
    _checkoutCameraLocalPosition = cameraPosition;
    _checkoutCameraLocalRotation = cameraRotation;
    ResetLookPose(cameraRotation);
}

// Returns false and leaves position and rotation as they were when there is no parent, no callback
// for subjects or free area, or nothing to frame.
bool CashierCamera::TryFrameScanPose(Engine::Transform& pivot, Vec3& position, Quat& rotation) const {
    Engine::Transform* parent = pivot.Parent();
    if (parent == nullptr || !_framedSubjects || !_freeArea) {
        return false;
    }
    const std::vector<Engine::Bounds> subjects = _framedSubjects();
    if (subjects.empty()) {
        return false;
    }
    const Vec3 eye = _setup.ScanPose != nullptr ? _setup.ScanPose->Position() : pivot.Position();
    // The stand point's direction comes first, then the scan pose's, then the camera's own.
    const Vec3 forward = _setup.StandPoint != nullptr ? _setup.StandPoint->Forward()
                         : _setup.ScanPose != nullptr ? _setup.ScanPose->Forward()
                                                      : pivot.Forward();
    const auto framed = CashierFraming::Frame(eye, forward, subjects, FieldOfView(), _freeArea(),
                                              CashierLook::ScanPitch);
    position = parent->InverseTransformPoint(framed.Position);
    rotation = glm::inverse(parent->Rotation()) * framed.Rotation;
    return true;
}

// Stops the tween first, since a later step would overwrite the restored pose. The references are
// cleared last, because the restoring code still needs them. The player's rotation is put back but
// not their position, so they stay at the stand point.
void CashierCamera::End() {
    StopFocus();
    RestoreBody();
    ResetLookGesture();
    _lookOffset = Vec2(0.0f);
    _lookBeforePayment.reset();
    if (Player() != nullptr) {
        SetPlayerRotation(_rotationBeforeCheckout);
        if (Engine::Transform* pivot = Pivot()) {
            pivot->SetLocalPositionAndRotation(_cameraPositionBeforeCheckout, _cameraRotationBeforeCheckout);
            if (auto* camera = ViewCamera()) {
                // Set on the camera directly, not through SetFieldOfView, whose clamp could change
                // the recorded value.
                camera->SetFieldOfView(_cameraFieldOfViewBeforeCheckout);
            }
        }
    }
    _pivot.Reset();
    _player.Reset();
    _active = false;
}

void CashierCamera::EnsurePhysicsRaycaster() {
    LocalPlayerAvatar* player = Player();
    auto* camera = player != nullptr ? player->Object().GetComponentInChildren<Engine::Camera>(true) : nullptr;
    if (camera == nullptr) {
        return;
    }
    auto* raycaster = camera->Object().GetComponent<CheckoutPhysicsRaycaster>();
    // An existing raycaster on the camera is used again, so repeated calls do not add more.
    if (raycaster == nullptr) {
        raycaster = &camera->Object().AddComponent<CheckoutPhysicsRaycaster>();
    }
    raycaster->SetEventMask(Engine::Physics::AllLayers);
    raycaster->SetIgnoredPlayerRoot(&player->GetTransform());
    raycaster->SetEnabled(true);
    _checkoutRaycaster = raycaster;
}

CheckoutPhysicsRaycaster* CashierCamera::Raycaster() const {
    return static_cast<CheckoutPhysicsRaycaster*>(_checkoutRaycaster.Get());
}

// Switches the raycaster off but leaves it on the camera, where the next EnsurePhysicsRaycaster
// finds it. With none stored, this does nothing harmful and can be called again.
void CashierCamera::RestorePhysicsRaycaster() {
    if (auto* raycaster = static_cast<CheckoutPhysicsRaycaster*>(_checkoutRaycaster.Get())) {
        raycaster->SetEnabled(false);
        raycaster->SetIgnoredPlayerRoot(nullptr);
    }
    _checkoutRaycaster.Reset();
}

void CashierCamera::StopFocus() {
    if (_focus.IsValid()) {
        // The member is emptied before Kill, so code running during the kill already finds no
        // focus in progress.
        auto running = std::exchange(_focus, Engine::Sequence());
        running.Kill();
    }
}

void CashierCamera::ApplyPose(const Pose& pose) {
    if (LocalPlayerAvatar* player = Player()) {
        player->GetTransform().SetRotation(pose.PlayerRotation);
    }
    if (Engine::Transform* pivot = Pivot()) {
        pivot->SetLocalPositionAndRotation(pose.CameraPosition, pose.CameraRotation);
        SetFieldOfView(pose.FieldOfView);
    }
}

// Replaces the running focus and makes the target rotation the new base for free look. With a
// duration of 0 the pose is applied and done is called before this method returns, so callers must
// be ready for that.
void CashierCamera::StartFocus(std::function<void()> done, const Pose& target) {
    StopFocus();
    ResetLookPose(target.CameraRotation);
    if (_setup.FocusDuration <= 0.0f) {
        ApplyPose(target);
        if (done) {
            done();
        }
        return;
    }
    LocalPlayerAvatar* player = Player();
    Engine::Transform* pivot = Pivot();
    // A missing player or camera takes its start value from the target, so that part does not
    // change during the tween.
    const Pose start{player != nullptr ? player->GetTransform().Rotation() : target.PlayerRotation,
                     pivot != nullptr ? pivot->LocalPosition() : target.CameraPosition,
                     pivot != nullptr ? pivot->LocalRotation() : target.CameraRotation, FieldOfView()};
    auto& tweens = _owner.GetEngine().Tweens();
    // One value from 0 to 1 drives rotation, position and field of view together, so they finish
    // at the same moment. At 0.5, a field of view going from 60 to 40 is at 50.
    auto step = tweens.FromTo(0.0f, 1.0f, _setup.FocusDuration, [this, start, target](float value) {
        const float t = std::clamp(value, 0.0f, 1.0f);
        ApplyPose({Engine::Slerp(start.PlayerRotation, target.PlayerRotation, t),
                   start.CameraPosition + (target.CameraPosition - start.CameraPosition) * t,
                   Engine::Slerp(start.CameraRotation, target.CameraRotation, t),
                   start.FieldOfView + (target.FieldOfView - start.FieldOfView) * t});
    });
    step.SetEase(Engine::Ease::InOutSine);
    _focus = tweens.CreateSequence();
    _focus.Append(step);
    _focus.SetUnscaled();
    _focus.SetLink(_owner.Object());
    _focus.OnComplete([this, done = std::move(done)] {
        // Cleared before done runs, because done may start another focus, and clearing afterwards
        // would lose it.
        _focus = Engine::Sequence();
        if (done) {
            done();
        }
    });
}

void CashierCamera::FocusOnPose(Engine::Transform* pose, float fieldOfView, Engine::Transform* fallback,
                                std::function<void()> done) {
    Engine::Transform* pivot = Pivot();
    Engine::Transform* parent = pivot != nullptr ? pivot->Parent() : nullptr;
    LocalPlayerAvatar* player = Player();
    // Without a pose, a camera parent or a player, the view only turns towards the fallback
    // target. FocusOn then decides whether that is possible.
    if (pose == nullptr || parent == nullptr || player == nullptr) {
        FocusOn(fallback, std::move(done));
        return;
    }
    StartFocus(std::move(done), {player->GetTransform().Rotation(), parent->InverseTransformPoint(pose->Position()),
                                 glm::inverse(parent->Rotation()) * pose->Rotation(), fieldOfView});
}

void CashierCamera::FocusOn(Engine::Transform* target, std::function<void()> done) {
    Engine::Transform* pivot = Pivot();
    // The squared distance is compared, so 0.0001 means closer than 0.01 units, where no usable
    // direction is left to normalize. Whatever the reason for not moving, done is still called so
    // the caller can go on.
    if (!_active || Player() == nullptr || pivot == nullptr || target == nullptr ||
        glm::dot(target->Position() - pivot->Position(), target->Position() - pivot->Position()) < 0.0001f) {
        if (done) {
            done();
        }
        return;
    }
    const Vec3 angles = Engine::EulerAngles(Engine::LookRotation(glm::normalize(target->Position() - pivot->Position())));
    // Only the rotations change here: position and field of view are the current ones.
    StartFocus(std::move(done), {Engine::Euler(0.0f, angles.y, 0.0f), pivot->LocalPosition(),
                                 Engine::Euler(CashierLook::NormalizeAngle(angles.x), 0.0f, 0.0f), FieldOfView()});
}

void CashierCamera::FocusCard(std::function<void()> done) {
    FocusOnPose(_setup.CardPose, _setup.CardFieldOfView, _setup.CardFocusTarget, std::move(done));
}

void CashierCamera::FocusCash(std::function<void()> done) {
    FocusOnPose(_setup.CashPose, _setup.CashFieldOfView, _setup.CashFocusTarget, std::move(done));
}

void CashierCamera::FocusToCheckoutPose(Vec2 offset) {
    if (!_active || Player() == nullptr || Pivot() == nullptr) {
        return;
    }
    StartFocus({}, {_checkoutPlayerRotation, _checkoutCameraLocalPosition,
                    CashierLook::LookRotationWithOffset(_checkoutCameraLocalRotation, offset), _setup.ScanFieldOfView});
    // Must follow StartFocus, which zeroes the offset and takes the already offset rotation as the
    // base. Putting the plain checkout rotation back as the base keeps the offset from being
    // counted twice at the next look movement.
    _lookOffset = offset;
    _lookBaseRotation = _checkoutCameraLocalRotation;
}

void CashierCamera::SavePaymentLook() {
    // The first save wins, so moving between payment views does not overwrite the look from before
    // payment. While a value is held, TickLook allows no free look.
    if (!_lookBeforePayment) {
        _lookBeforePayment = _lookOffset;
    }
}

void CashierCamera::RestorePaymentLook() {
    // Taking the value out also lets free look work again. With nothing saved, the camera does not
    // move.
    if (const auto kept = std::exchange(_lookBeforePayment, std::nullopt)) {
        FocusToCheckoutPose(*kept);
    }
}

void CashierCamera::FaceStraight() {
    // Forgets the saved look, so a later RestorePaymentLook does not turn the view away again.
    _lookBeforePayment.reset();
    FocusToCheckoutPose(Vec2(0.0f));
}

void CashierCamera::ResetLookPose(Quat rotation) {
    _lookBaseRotation = rotation;
    _lookOffset = Vec2(0.0f);
    ResetLookGesture();
}

void CashierCamera::ResetLookGesture() {
    // Touch ids start at 0, so -1 means that no touch is steering.
    _lookTouchId = -1;
    _mouseLooking = false;
}

void CashierCamera::ApplyLookDelta(float yaw, float pitch) {
    _lookOffset = CashierLook::ApplyDelta(_lookOffset, yaw, pitch);
    if (Engine::Transform* pivot = Pivot()) {
        // The rotation is rebuilt from the base and the total offset, not turned a little further
        // each time, so rounding errors do not pile up.
        pivot->SetLocalRotation(CashierLook::LookRotationWithOffset(_lookBaseRotation, _lookOffset));
    }
}

// Brings touches, mouse position and right button up to date from this frame's events. TickLook
// calls it before its own checks, so releases are noticed even while looking is not allowed.
void CashierCamera::TrackPointers() {
    _touchesBegun.clear();
    _rightPressedThisFrame = false;
    for (const auto& event : _owner.GetEngine().Input().FramePointerEvents()) {
        if (event.PointerId == Engine::MousePointerId) {
            _mousePosition = event.Position;
            if (event.Button == Engine::PointerButton::Right && event.Phase == Engine::PointerPhase::Down) {
                _rightButton = true;
                _rightPressedThisFrame = true;
            } else if (event.Button == Engine::PointerButton::Right && event.Phase != Engine::PointerPhase::Move) {
                _rightButton = false;
            }
            continue;
        }
        switch (event.Phase) {
            case Engine::PointerPhase::Down:
                _touches[event.PointerId] = event.Position;
                _touchesBegun.push_back(event.PointerId);
                break;
            case Engine::PointerPhase::Move:
                // A move is ignored unless the touch's Down was seen, so an unknown finger cannot
                // enter the map.
                if (_touches.contains(event.PointerId)) {
                    _touches[event.PointerId] = event.Position;
                }
                break;
            case Engine::PointerPhase::Up:
            case Engine::PointerPhase::Cancel:
                _touches.erase(event.PointerId);
                break;
        }
    }
}

// Tells whether a touch at this position may turn the view. It may not without an event system,
// over UI, or over a collider with a click or press handler. Without a checkout raycaster only the
// UI checks count.
bool CashierCamera::CanStartLook(Vec2 position) const {
    auto& engine = _owner.GetEngine();
    if (engine.Ui().CurrentEventSystem() == nullptr || !engine.Ui().Raycast(position).empty()) {
        return false;
    }
    const auto* raycaster = static_cast<const CheckoutPhysicsRaycaster*>(_checkoutRaycaster.Get());
    if (raycaster == nullptr) {
        return true;
    }
    std::vector<Engine::Physics::RaycastHit> hits;
    raycaster->Raycast(position, hits);
    // Looks at each returned hit and not just the first, so a clickable object behind a plain one
    // also blocks the look.
    for (const auto& hit : hits) {
        if (hit.HitCollider == nullptr) {
            continue;
        }
        Engine::SceneObject* start = &hit.HitCollider->Object();
        if (Engine::UiEvents::GetEventHandler<Engine::IPointerClickHandler>(start) != nullptr ||
            Engine::UiEvents::GetEventHandler<Engine::IPointerDownHandler>(start) != nullptr) {
            return false;
        }
    }
    return true;
}

// Handles one frame in a fixed order: a touch already steering, then new touches, then the right
// mouse button. At most one of them turns the view per frame.
void CashierCamera::TickLook(bool leaseHeld, const Engine::CanvasGroup* panelGroup) {
    TrackPointers();
    auto& engine = _owner.GetEngine();
    const bool possible = leaseHeld && !_lookBeforePayment && Pivot() != nullptr && !IsMoving() &&
                          engine.App().HasFocus() && engine.Time().TimeScale() != 0.0 &&
                          (panelGroup == nullptr || (panelGroup->Interactable() && panelGroup->BlocksRaycasts()));
    if (!possible) {
        // Once the look is broken off, a finger still held down cannot resume it, since only
        // touches that began this frame are considered. A held right button can, from a new
        // starting point.
        ResetLookGesture();
        return;
    }
    if (_lookTouchId >= 0) {
        const auto found = _touches.find(_lookTouchId);
        if (found == _touches.end()) {
            ResetLookGesture();
            return;
        }
        // Dividing by the screen height makes the turn independent of resolution: at 1080 pixels
        // high, a drag of 540 gives half of TouchDegreesPerScreen. Both axes use the height, and
        // the floor of 1 prevents a division by zero.
        const float scale = CashierLook::TouchDegreesPerScreen / std::max(1.0f, static_cast<float>(engine.Screen().Height()));
        const Vec2 delta = (found->second - _lookPointerPosition) * scale;
        ApplyLookDelta(delta.x, delta.y);
        _lookPointerPosition = found->second;
        return;
    }
    for (const int id : _touchesBegun) {
        const auto found = _touches.find(id);
        // A finger can go down and up within one frame, so it may already be missing from the map.
        if (found != _touches.end() && CanStartLook(found->second)) {
            _lookTouchId = id;
            _lookPointerPosition = found->second;
            // Makes the mouse take a new starting point after the touch ends, even if its button
            // was held throughout.
            _mouseLooking = false;
            return;
        }
    }
    _lookTouchId = -1;
    if (!_rightButton) {
        _mouseLooking = false;
        return;
    }
    // The first frame only stores the starting point, so the view does not jump by the distance
    // the mouse travelled before. The second test covers a release and a new press within one
    // frame.
    if (!_mouseLooking || _rightPressedThisFrame) {
        _lookPointerPosition = _mousePosition;
        _mouseLooking = true;
        return;
    }
    const Vec2 delta = (_mousePosition - _lookPointerPosition) * CashierLook::MouseDegreesPerPixel;
    ApplyLookDelta(delta.x, delta.y);
    // The starting point follows the mouse, so each frame adds only its own movement.
    _lookPointerPosition = _mousePosition;
}

}  // namespace Quorvane::Pellowick::Features::Customers::Client
