/*
 * Gathers everything the cashier mode needs into one Setup value and hands it to a controller on
 * the parent station. Configure and SetDeviceLayout only store references; the work happens in
 * Install, which OnCreate runs, so both have to be called before the rig is created. Install
 * checks its required parts before it adds anything to the station. The interaction target comes
 * last, after the controller has accepted its setup.
 */
#include "features/checkout/scene/checkout_test_rig_installer.hpp"

#include <algorithm>
#include <exception>

#include "engine/core/engine_instance.hpp"
#include "features/checkout/cashier/cash_denomination_button.hpp"
#include "features/checkout/cashier/cashier_texts.hpp"
#include "features/checkout/cashier/checkout_device_layout.hpp"
#include "features/checkout/cashier/checkout_station_test_controller.hpp"
#include "features/checkout/cashier/checkout_test_view.hpp"
#include "features/checkout/scene/checkout_station_authoring.hpp"
#include "features/interaction/targets/interaction_target.hpp"

namespace Quorvane::Pellowick::Features::Customers::Client {

namespace {

// Null passes through, so an absent fallback is stored as an empty reference and shows up only
// when Install needs it.
Engine::SceneObject* ObjectOf(Engine::Transform* transform) {
    return transform != nullptr ? &transform->Object() : nullptr;
}

Engine::Transform* TransformOf(Engine::SceneObject* object) {
    return object != nullptr ? &object->GetTransform() : nullptr;
}

// The child at `path`, else the fallback.
Engine::Transform* Resolve(Engine::SceneObject& root, std::string_view path,
                           const Engine::ObjectRef<Engine::SceneObject>& fallback) {
    // A child found in the station wins over the fallback, even when both exist. The result is
    // null when neither does, so callers must check it.
    if (auto* found = root.FindChild(path)) {
        return &found->GetTransform();
    }
    return TransformOf(fallback.Get());
}

}  // namespace

void CheckoutTestRigInstaller::Configure(CheckoutTestView* view, Engine::Transform* fallbackInteractionAnchor,
                                         Engine::Transform* fallbackCashierStandPoint,
                                         Engine::Transform* fallbackCashCameraFocusTarget,
                                         Engine::Transform* fallbackCardCameraFocusTarget) {
    // A null view is accepted here: Install then searches the rig's own children for one.
    _view = view;
    _fallbackInteractionAnchor = ObjectOf(fallbackInteractionAnchor);
    _fallbackCashierStandPoint = ObjectOf(fallbackCashierStandPoint);
    _fallbackCashCameraFocusTarget = ObjectOf(fallbackCashCameraFocusTarget);
    _fallbackCardCameraFocusTarget = ObjectOf(fallbackCardCameraFocusTarget);
}

void CheckoutTestRigInstaller::SetDeviceLayout(CheckoutDeviceLayout* layout) { _deviceLayout = layout; }

bool CheckoutTestRigInstaller::Install() {
    if (_installed) {
        return true;
    }
    const auto& log = GetEngine().Log();
    // Only the immediate parent is taken as the station; every path below is resolved from it, so
    // an extra object in between would break the lookups.
    Engine::SceneObject* station = Object().Parent();
    if (station == nullptr) {
        log.Error(LogArea, "CheckoutTestRig must be a direct child of the checkout station root.", this);
        return false;
    }
    auto* view = static_cast<CheckoutTestView*>(_view.Get());
    if (view == nullptr) {
        view = Object().GetComponentInChildren<CheckoutTestView>(true);
    }
    if (view == nullptr) {
        log.Error(LogArea, "CheckoutTestRig requires a CheckoutTestView.", this);
        return false;
    }
    // The stand point has three sources, in order: the authoring, the path under the station, the
    // fallback. The anchor and the focus targets skip the authoring.
    auto* authoring = station->GetComponent<CheckoutStationAuthoring>();
    Engine::Transform* stand = authoring != nullptr ? authoring->CashierStandPoint() : nullptr;
    if (stand == nullptr) {
        stand = Resolve(*station, StandPointPath, _fallbackCashierStandPoint);
    }
    Engine::Transform* anchor = Resolve(*station, InteractionAnchorPath, _fallbackInteractionAnchor);
    Engine::Transform* cashFocus = Resolve(*station, CashFocusPath, _fallbackCashCameraFocusTarget);
    Engine::Transform* cardFocus = Resolve(*station, CardFocusPath, _fallbackCardCameraFocusTarget);
    // Only these two are required. The focus targets may still be null and go into the setup that
    // way.
    if (stand == nullptr || anchor == nullptr) {
        log.Error(LogArea, "CheckoutTestRig could not resolve its station anchors.", this);
        return false;
    }

    CheckoutStationTestController::Setup setup;
    setup.View = view;
    setup.CashierStandPoint = stand;
    // The drawer and both poses come from one source as a set: a layout that returns null for one
    // of them is not topped up from the paths.
    if (auto* layout = static_cast<CheckoutDeviceLayout*>(_deviceLayout.Get())) {
        setup.Drawer = layout->Drawer();
        setup.DrawerClosedPose = layout->ClosedPose();
        setup.DrawerOpenPose = layout->OpenPose();
        view->SetDeviceLayout(layout);
    } else {
        setup.Drawer = TransformOf(station->FindChild(DrawerPath));
        setup.DrawerClosedPose = TransformOf(station->FindChild(DrawerClosedPath));
        setup.DrawerOpenPose = TransformOf(station->FindChild(DrawerOpenPath));
    }
    setup.CashButtons = station->GetComponentsInChildren<CashDenominationButton>(true);
    setup.CashCameraFocusTarget = cashFocus;
    setup.CardCameraFocusTarget = cardFocus;
    setup.CameraFocusDuration = _cameraFocusDuration;
    // Without an authoring the setup keeps its own defaults for poses and fields of view.
    if (authoring != nullptr) {
        setup.ScanCameraPose = authoring->ScanCameraPose();
        setup.CashCameraPose = authoring->CashCameraPose();
        setup.CardCameraPose = authoring->CardCameraPose();
        setup.ScanFieldOfView = authoring->ScanFieldOfView();
        setup.CashFieldOfView = authoring->CashFieldOfView();
        setup.CardFieldOfView = authoring->CardFieldOfView();
    }
    // An existing controller is reused, so calling Install again after a failed Configure does not
    // add a second one.
    auto* controller = station->GetComponent<CheckoutStationTestController>();
    if (controller == nullptr) {
        controller = &station->AddComponent<CheckoutStationTestController>();
    }
    // OnCreate calls Install, so a rejected setup is logged here instead of escaping into object
    // creation. Returning now skips the interaction target and leaves _installed false.
    try {
        controller->Configure(setup);
    } catch (const std::exception& error) {
        log.Error(LogArea, error.what(), this);
        return false;
    }
    auto* target = station->GetComponent<Interaction::InteractionTarget>();
    if (target == nullptr) {
        target = &station->AddComponent<Interaction::InteractionTarget>();
    }
    // The minimum is a floor under the configured distance: 3 becomes 5, while 7 stays 7.
    target->ConfigureMetadata(TargetId, CashierTexts::DisplayName, CashierTexts::ActionText, anchor,
                              std::max(_interactionDistance, MinimumRayInteractionDistance));
    // Set only after every step has succeeded, so an attempt that returned false can be repeated
    // and one that succeeded is not run twice.
    _installed = true;
    return true;
}

}  // namespace Quorvane::Pellowick::Features::Customers::Client
