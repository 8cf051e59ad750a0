#pragma once

// The cashier mode on a checkout station's scene object: the station's
// interaction ("收银台", "收银"; "收银台使用中" while someone operates it) and
// the scene side of CashierModeController: the held item put down first, the
// payment panel opened full screen (Q or the panel's exit leaves it), the cursor freed, the camera and body
// handled by CashierCamera, the cash drawer and its notes and coins, the
// feedback sounds and the tips. The counter presentation beside it calls the
// scan and payment entries; the store-day session binds the runtime, the
// player, the UI root, the audio and the perks. Main thread only.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/audio/audio_clip.hpp"
#include "engine/core/bounds.hpp"
#include "engine/core/component.hpp"
#include "engine/core/object_ref.hpp"
#include "engine/core/scene_object.hpp"
#include "engine/input/input_action.hpp"
#include "features/checkout/cashier/cashier_camera.hpp"
#include "features/checkout/cashier/cashier_cursor.hpp"
#include "features/checkout/cashier/cashier_mode_controller.hpp"
#include "features/checkout/cashier/cashier_runtime_binding.hpp"
#include "features/checkout/cashier/checkout_screen_target.hpp"
#include "features/interaction/targets/interaction_interfaces.hpp"
#include "presentation/audio/audio_services.hpp"

namespace Quorvane::Pellowick::Ui {
class InGameUiRoot;
class UiVisibilitySession;
}  // namespace Quorvane::Pellowick::Ui

namespace Quorvane::Pellowick::Features::Player::Client {
class PlayerFeatureRoot;
}

namespace Quorvane::Pellowick::Features::Customers::Client {

class CashDenominationButton;
class CheckoutTestView;

// Where the counter's cashier looks and tips rise, and what the cashier's view keeps on the screen (world boxes:
// the products on the counter, the front customer's hands holding out the payment); the counter presentation on
// the same object answers it.
class ICheckoutScanFocus {
public:
    virtual ~ICheckoutScanFocus() = default;
    virtual Engine::Vec3 ScanFocusPosition() = 0;
    virtual std::vector<Engine::Bounds> FramedSubjects() { return {}; }
};

class CheckoutStationTestController final : public Engine::Component,
                                            public Interaction::IInteractionAction,
                                            public Interaction::IInteractionIconAction,
                                            private ICashierStage {
public:
    static constexpr float EntryDropMaximumWalk = 0.75f;
    static constexpr float DrawerSoundRange = 12.0f;
    // The share of the screen's height kept free at the bottom and of its width at each side by the framing.
    static constexpr float FramingMargin = 0.04f;

    struct Setup {
        CheckoutTestView* View = nullptr;
        Engine::Transform* CashierStandPoint = nullptr;
        Engine::Transform* Drawer = nullptr;
        Engine::Transform* DrawerClosedPose = nullptr;
        Engine::Transform* DrawerOpenPose = nullptr;
        std::vector<CashDenominationButton*> CashButtons;
        Engine::Transform* CashCameraFocusTarget = nullptr;
        float CameraFocusDuration = 0.35f;
        float ScanFieldOfView = 60.0f;
        float CashFieldOfView = 55.0f;
        float CardFieldOfView = 50.0f;
        Engine::Transform* CardCameraFocusTarget = nullptr;
        Engine::Transform* ScanCameraPose = nullptr;
        Engine::Transform* CashCameraPose = nullptr;
        Engine::Transform* CardCameraPose = nullptr;
    };

    CheckoutStationTestController();
    ~CheckoutStationTestController() override;

    // Leaves cashier mode and takes the new set-up. ArgumentNullError naming "view" or "cashierStandPoint"; the
    // view's InitializePanel errors.
    void Configure(const Setup& setup);
    bool IsConfigured() const noexcept { return _mode.IsConfigured(); }

    void BindRuntime(std::shared_ptr<StoreDay::Client::StoreDayClientRuntime> storeDayClient,
                     std::shared_ptr<CustomerEntityReplica> customerReplica,
                     std::shared_ptr<CheckoutStationReplica> stationReplica);
    void UnbindRuntime();
    void BindPlayer(Player::Client::PlayerFeatureRoot* playerRoot);
    void BindUiRoot(Ui::InGameUiRoot* root);
    void BindAudio(Audio::IAudioPlayback* audio);
    // Whether the station may be used; null: always.
    void BindAvailability(std::function<bool()> isOperational);
    // The platform cursor; null: none is kept or changed.
    void BindCursor(ICursorControl* cursor) noexcept { _cursor = cursor; }
    // InvalidOperationError "Cannot change an active checkout station identity." in cashier mode or for a blank
    // id; re-labels the interaction target on this object.
    void ConfigureStationId(std::string_view stationId);
    const std::string& StationId() const noexcept { return _mode.StationId(); }
    bool IsInCheckout() const noexcept { return _mode.IsInCheckout(); }
    void SetAutomaticCardAmount(std::function<bool()> predicate) { _mode.AutomaticCardAmount = std::move(predicate); }
    void SetAutomaticCashChange(std::function<bool()> predicate) { _mode.AutomaticCashChange = std::move(predicate); }
    // The station template's clips; a missing one falls back to the audio cue, else to a generated beep.
    void SetFeedbackClips(std::shared_ptr<Engine::AudioClip> scan, std::shared_ptr<Engine::AudioClip> paid,
                          std::shared_ptr<Engine::AudioClip> rejected);
    void SetFeedbackVolume(float volume) noexcept { _feedbackVolume = volume; }

    // Interaction.
    bool CanInteract(Interaction::PlayerCarrySlot* carrySlot) override;
    bool TryInteract(Interaction::PlayerCarrySlot* carrySlot) override;
    std::string DisplayName() const override;
    std::string ActionText() const override { return _mode.ActionText(); }
    std::shared_ptr<const Engine::Sprite> Icon() const override { return nullptr; }
    std::string ActionIconKey() const override;

    // The counter's calls.
    bool CanScanItem(std::string_view customerId, std::int32_t itemId) const {
        return _mode.CanScanItem(customerId, itemId);
    }
    bool TryScanItem(std::string_view customerId, std::int32_t itemId) { return _mode.TryScanItem(customerId, itemId); }
    bool CanOpenCustomerPayment(std::string_view customerId) const { return _mode.CanOpenCustomerPayment(customerId); }
    bool TryOpenCustomerPayment(std::string_view customerId) { return _mode.TryOpenCustomerPayment(customerId); }
    void ApplyReplicatedDrawer(bool open, bool playFeedback) { _mode.ApplyReplicatedDrawer(open, playFeedback); }
    void ExitCheckout() { _mode.ExitCheckout(); }

    // Where `target` (the object of a click collider: a counter product's, the payment item's, a note's) shows
    // through the cashier's camera and whether a click there reaches it; no point outside cashier mode.
    CheckoutScreenTarget LocateClickTarget(const Engine::SceneObject& target, std::string name) const;

    CashierModeController& Mode() noexcept { return _mode; }
    const CashierModeController& Mode() const noexcept { return _mode; }
    CashierCamera& Camera() noexcept { return _camera; }
    CheckoutTestView* View() const;
    bool DrawerOpen() const noexcept { return _drawerOpen; }
    const std::vector<std::shared_ptr<Engine::AudioClip>>& GeneratedSounds() const noexcept { return _generatedSounds; }

protected:
    void OnDisable() override;
    void OnDestroy() override;

private:
    // ICashierStage.
    bool HasLocalPlayer() const override;
    bool UiAvailable() const override;
    bool UiRootAlive() const override;
    bool ViewAlive() const override;
    double RealtimeSeconds() const override;
    EntryDropStart BeginEntryDrop() override;
    EntryDropProgress EntryDropState() const override;
    void Enter() override;
    void ArriveAtCounter() override;
    void Leave() override;
    void TickLook(bool leaseHeld) override;
    void FocusCard(std::function<void()> done) override { _camera.FocusCard(std::move(done)); }
    void FocusCash(std::function<void()> done) override { _camera.FocusCash(std::move(done)); }
    void SavePaymentLook() override { _camera.SavePaymentLook(); }
    void RestorePaymentLook() override { _camera.RestorePaymentLook(); }
    void FaceScanPoseStraight() override { _camera.FaceStraight(); }
    void SetDrawerOpen(bool open) override;
    void SetCashButtonsEnabled(bool enabled) override;
    void PlayFeedback(CashierFeedback feedback) override;
    void PlayDrawerSound() override;
    void ShowErrorTip(std::string_view message) override;

    Player::Client::PlayerFeatureRoot* PlayerRoot() const;
    Player::Client::LocalPlayerAvatar* LocalPlayer() const;
    Ui::InGameUiRoot* UiRoot() const;
    Interaction::PlayerCarrySlot* EntryCarrySlot();
    void UnbindView();
    void ReportError(std::string_view message) const;

    CheckoutPaymentPanel _standalonePanel;  // until a view is configured
    CashierModeController _mode;
    CashierCamera _camera;
    CashierRuntimeBinding _runtime;
    Engine::ObjectRef<Engine::Component> _view;  // a CheckoutTestView
    Engine::ObjectRef<Engine::SceneObject> _standPoint;
    Engine::ObjectRef<Engine::SceneObject> _drawer;
    Engine::ObjectRef<Engine::SceneObject> _drawerClosedPose;
    Engine::ObjectRef<Engine::SceneObject> _drawerOpenPose;
    std::vector<Engine::ObjectRef<Engine::Component>> _cashButtons;
    std::vector<Foundation::Subscription> _buttonSubscriptions;
    Engine::ObjectRef<Engine::Component> _playerRoot;
    Foundation::Subscription _tick;
    // Q (or the gamepad's east button) while in cashier mode: leaves the counter.
    std::unique_ptr<Engine::InputAction> _leaveCounter;
    Engine::ObjectRef<Engine::Component> _uiRoot;
    std::unique_ptr<Ui::UiVisibilitySession> _uiSession;
    Audio::IAudioPlayback* _audio = nullptr;
    ICursorControl* _cursor = nullptr;
    CursorState _cursorBeforeCheckout;
    Engine::ObjectRef<Engine::Component> _entryCarrySlot;  // a PlayerCarrySlot
    Engine::Vec3 _entryDropOrigin{0.0f};
    bool _drawerOpen = false;
    float _feedbackVolume = 0.25f;
    std::shared_ptr<Engine::AudioClip> _scanSound;
    std::shared_ptr<Engine::AudioClip> _paidSound;
    std::shared_ptr<Engine::AudioClip> _rejectedSound;
    std::vector<std::shared_ptr<Engine::AudioClip>> _generatedSounds;
};

}  // namespace Quorvane::Pellowick::Features::Customers::Client
