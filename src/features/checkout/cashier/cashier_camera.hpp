#pragma once

// The cashier's first-person camera, taken over while the player works the
// counter: what is kept for the exit, the player's body hidden, the player
// placed at the stand point, the scanning pose computed once per lease grant
// and smooth moves (in-out sine, unscaled time) to the card and cash poses
// and back to the look the player had. Between moves, and while no payment
// mode is open, the player may look around within ±35° yaw and ±20° pitch by
// a right-mouse drag or a touch drag that does not start on the panel or on
// something clickable. Also swaps the camera's pointer raycaster for the
// checkout one. Owned by the station's CheckoutStationTestController.

#include <functional>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "engine/core/bounds.hpp"
#include "engine/core/component.hpp"
#include "engine/core/math.hpp"
#include "engine/core/object_ref.hpp"
#include "engine/core/scene_object.hpp"
#include "engine/core/tween.hpp"
#include "features/checkout/cashier/cashier_framing.hpp"

namespace Quorvane::Pellowick::Engine {
class Camera;
class CanvasGroup;
class Renderer;
}  // namespace Quorvane::Pellowick::Engine

namespace Quorvane::Pellowick::Features::Player::Client {
class LocalPlayerAvatar;
}

namespace Quorvane::Pellowick::Features::Customers::Client {

class CheckoutPhysicsRaycaster;

struct CashierCameraSetup {
    Engine::Transform* StandPoint = nullptr;
    Engine::Transform* ScanPose = nullptr;  // each pose may be missing
    Engine::Transform* CashPose = nullptr;
    Engine::Transform* CardPose = nullptr;
    Engine::Transform* CashFocusTarget = nullptr;
    Engine::Transform* CardFocusTarget = nullptr;
    float ScanFieldOfView = 60.0f;
    float CashFieldOfView = 55.0f;
    float CardFieldOfView = 50.0f;
    float FocusDuration = 0.35f;  // seconds; 0 or less moves at once
};

class CashierCamera {
public:
    // The owner links the moves and gives the engine.
    explicit CashierCamera(Engine::Component& owner);
    CashierCamera(const CashierCamera&) = delete;
    CashierCamera& operator=(const CashierCamera&) = delete;
    ~CashierCamera();

    void Setup(const CashierCameraSetup& setup);
    const CashierCameraSetup& Settings() const noexcept { return _setup; }
    // Where the scan pose looks when the station has no scan camera pose (the counter's scan focus).
    void SetScanFocus(std::function<std::optional<Engine::Vec3>()> focus) { _scanFocus = std::move(focus); }
    // What the scanning pose keeps on the screen (the counter's products, the customer's payment) and the part of
    // the screen left to the world. With subjects the scanning pose is framed from the scan pose's position (the
    // camera's own without one), facing the stand point's way.
    void SetFraming(std::function<std::vector<Engine::Bounds>()> subjects,
                    std::function<CashierFraming::FreeArea()> area) {
        _framedSubjects = std::move(subjects);
        _freeArea = std::move(area);
    }

    // Entering: keeps the player's rotation, the camera's local pose and field of view for the exit.
    void Begin(Player::Client::LocalPlayerAvatar& player);
    // The lease arrived: body hidden, player at the stand point, scanning pose applied, look reset.
    void Arrive();
    // Leaving: move stopped, body shown, look ended, player rotation and camera restored exactly as kept.
    void End();
    bool IsActive() const noexcept { return _active; }

    void EnsurePhysicsRaycaster();
    void RestorePhysicsRaycaster();
    // The checkout raycaster on the camera while in cashier mode, else null.
    CheckoutPhysicsRaycaster* Raycaster() const;

    // Payment moves; `done` runs when the move ends (at once when there is nothing to move).
    void FocusCard(std::function<void()> done);
    void FocusCash(std::function<void()> done);
    // Keeps the look offset from before a payment mode (only when none is kept).
    void SavePaymentLook();
    // Back to the kept look, if any.
    void RestorePaymentLook();
    // Forgets the kept look and moves to the scanning pose looking straight ahead.
    void FaceStraight();
    bool HasPaymentLook() const noexcept { return _lookBeforePayment.has_value(); }
    bool IsMoving() const noexcept { return _focus.IsActive(); }

    // The look gesture of this frame; ends any gesture when looking is not possible now.
    void TickLook(bool leaseHeld, const Engine::CanvasGroup* panelGroup);
    void ApplyLookDelta(float yaw, float pitch);
    Engine::Vec2 LookOffset() const noexcept { return _lookOffset; }

    Engine::Transform* Pivot() const;
    Engine::Camera* ViewCamera() const;
    float FieldOfView() const;
    // The scanning pose of the current lease.
    Engine::Quat ScanPlayerRotation() const noexcept { return _checkoutPlayerRotation; }
    Engine::Quat ScanCameraRotation() const noexcept { return _checkoutCameraLocalRotation; }
    Engine::Vec3 ScanCameraPosition() const noexcept { return _checkoutCameraLocalPosition; }

private:
    struct Pose {
        Engine::Quat PlayerRotation;
        Engine::Vec3 CameraPosition;
        Engine::Quat CameraRotation;
        float FieldOfView;
    };

    Player::Client::LocalPlayerAvatar* Player() const;
    void SetFieldOfView(float degrees);
    void SetPlayerRotation(Engine::Quat rotation);
    void MoveToStandPoint();
    // The framed scanning pose (camera local position and rotation), when the station gives subjects.
    bool TryFrameScanPose(Engine::Transform& pivot, Engine::Vec3& position, Engine::Quat& rotation) const;
    void HideBody();
    void RestoreBody();
    void StartFocus(std::function<void()> done, const Pose& target);
    void StopFocus();
    void ApplyPose(const Pose& pose);
    void FocusOnPose(Engine::Transform* pose, float fieldOfView, Engine::Transform* fallback,
                     std::function<void()> done);
    void FocusOn(Engine::Transform* target, std::function<void()> done);
    void FocusToCheckoutPose(Engine::Vec2 offset);
    void ResetLookPose(Engine::Quat rotation);
    void ResetLookGesture();
    bool CanStartLook(Engine::Vec2 position) const;
    void TrackPointers();

    Engine::Component& _owner;
    CashierCameraSetup _setup;
    std::function<std::optional<Engine::Vec3>()> _scanFocus;
    std::function<std::vector<Engine::Bounds>()> _framedSubjects;
    std::function<CashierFraming::FreeArea()> _freeArea;
    bool _active = false;
    Engine::ObjectRef<Engine::Component> _player;  // a LocalPlayerAvatar
    Engine::ObjectRef<Engine::SceneObject> _pivot;
    Engine::Sequence _focus;

    Engine::Quat _rotationBeforeCheckout = Engine::IdentityRotation();
    Engine::Quat _cameraRotationBeforeCheckout = Engine::IdentityRotation();
    Engine::Vec3 _cameraPositionBeforeCheckout{0.0f};
    float _cameraFieldOfViewBeforeCheckout = 60.0f;
    Engine::Quat _checkoutPlayerRotation = Engine::IdentityRotation();
    Engine::Quat _checkoutCameraLocalRotation = Engine::IdentityRotation();
    Engine::Vec3 _checkoutCameraLocalPosition{0.0f};

    std::map<const Engine::Renderer*, std::pair<Engine::ObjectRef<Engine::Component>, bool>> _bodyVisibility;

    Engine::ObjectRef<Engine::Component> _checkoutRaycaster;  // a CheckoutPhysicsRaycaster

    Engine::Quat _lookBaseRotation = Engine::IdentityRotation();
    Engine::Vec2 _lookOffset{0.0f};
    std::optional<Engine::Vec2> _lookBeforePayment;
    int _lookTouchId = -1;
    bool _mouseLooking = false;
    Engine::Vec2 _lookPointerPosition{0.0f};
    // Pointers as the frame's events leave them: pressed touches and the mouse.
    std::map<int, Engine::Vec2> _touches;
    std::vector<int> _touchesBegun;
    bool _rightButton = false;
    bool _rightPressedThisFrame = false;
    Engine::Vec2 _mousePosition{0.0f};
};

}  // namespace Quorvane::Pellowick::Features::Customers::Client
