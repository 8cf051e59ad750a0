#pragma once

// Puts the cashier mode into a checkout station's scene template when it is
// created: finds the station's anchors (from its authoring, else by path
// under "RuntimeAnchors", else the fallbacks), the drawer and its poses (from
// the device layout, else under "Models/CashRegister_Model"), the notes and
// coins, the camera poses and fields of view, then adds and configures the
// station's CheckoutStationTestController and its InteractionTarget. Sits on
// a direct child of the station root. Configuration problems are logged as
// errors and leave the station without a cashier mode; nothing raises.

#include <string_view>

#include "engine/core/component.hpp"
#include "engine/core/object_ref.hpp"
#include "engine/core/scene_object.hpp"

namespace Quorvane::Pellowick::Features::Customers::Client {

class CheckoutDeviceLayout;
class CheckoutTestView;

class CheckoutTestRigInstaller final : public Engine::Component {
public:
    static constexpr float MinimumRayInteractionDistance = 5.0f;
    static constexpr std::string_view TargetId = "checkout.test.station";
    static constexpr std::string_view LogArea = "CheckoutTestRig";
    static constexpr std::string_view StandPointPath = "RuntimeAnchors/PlayerFlow/CashierStandPoint";
    static constexpr std::string_view InteractionAnchorPath = "RuntimeAnchors/ProductFlow/ProductAreaCenter";
    static constexpr std::string_view CashFocusPath = "RuntimeAnchors/PaymentFlow/CashCameraFocusTarget";
    static constexpr std::string_view CardFocusPath = "RuntimeAnchors/PaymentFlow/CardCameraFocusTarget";
    static constexpr std::string_view DrawerPath = "Models/CashRegister_Model/CashDrawer_Model";
    static constexpr std::string_view DrawerClosedPath = "Models/CashRegister_Model/CashDrawerPoses/ClosedPose";
    static constexpr std::string_view DrawerOpenPath = "Models/CashRegister_Model/CashDrawerPoses/OpenPose";

    CheckoutTestRigInstaller() = default;

    // Scene construction, before the rig is created.
    void Configure(CheckoutTestView* view, Engine::Transform* fallbackInteractionAnchor,
                   Engine::Transform* fallbackCashierStandPoint, Engine::Transform* fallbackCashCameraFocusTarget,
                   Engine::Transform* fallbackCardCameraFocusTarget);
    void SetDeviceLayout(CheckoutDeviceLayout* layout);
    void SetInteractionDistance(float distance) noexcept { _interactionDistance = distance; }
    void SetCameraFocusDuration(float seconds) noexcept { _cameraFocusDuration = seconds; }

    bool Installed() const noexcept { return _installed; }
    // Once; true when the station has its cashier mode.
    bool Install();

protected:
    void OnCreate() override { Install(); }

private:
    Engine::ObjectRef<Engine::Component> _view;          // a CheckoutTestView
    Engine::ObjectRef<Engine::Component> _deviceLayout;  // a CheckoutDeviceLayout
    Engine::ObjectRef<Engine::SceneObject> _fallbackInteractionAnchor;
    Engine::ObjectRef<Engine::SceneObject> _fallbackCashierStandPoint;
    Engine::ObjectRef<Engine::SceneObject> _fallbackCashCameraFocusTarget;
    Engine::ObjectRef<Engine::SceneObject> _fallbackCardCameraFocusTarget;
    float _interactionDistance = 5.0f;
    float _cameraFocusDuration = 0.35f;
    bool _installed = false;
};

}  // namespace Quorvane::Pellowick::Features::Customers::Client
