/*
 * Connects a cashier mode controller to the scene objects, UI, audio, cursor and player it works
 * on. Configure and the Bind methods supply these parts, several of them leaving checkout before
 * they swap one. TryInteract then asks the mode to enter, and the mode drives the scene through
 * the ICashierStage methods below, where Enter and Leave form a pair. Scene objects and components
 * are held as ObjectRefs and looked up again at each use, so the methods check for null instead of
 * relying on a part still being there. The player's presentation tick drives the mode from frame
 * to frame.
 */
#include "features/checkout/cashier/checkout_station_test_controller.hpp"

#include <algorithm>
#include <exception>

#include "core/foundation/errors.hpp"
#include "engine/core/engine_instance.hpp"
#include "features/checkout/cashier/cash_denomination_button.hpp"
#include "features/checkout/cashier/cashier_texts.hpp"
#include "features/checkout/cashier/checkout_entry_drop_placement.hpp"
#include "features/checkout/cashier/checkout_feedback_tone.hpp"
#include "features/checkout/cashier/checkout_physics_raycaster.hpp"
#include "features/checkout/cashier/checkout_test_view.hpp"
#include "features/interaction/carry/player_carry_slot.hpp"
#include "features/interaction/targets/interaction_target.hpp"
#include "features/player/avatar/local_player_avatar.hpp"
#include "features/player/root/player_feature_root.hpp"
#include "presentation/ui/in_game_ui_root.hpp"

namespace Quorvane::Pellowick::Features::Customers::Client {

namespace Texts = CashierTexts;
using Player::Client::LocalPlayerAvatar;
using Player::Client::PlayerFeatureRoot;

namespace {

constexpr std::string_view LogArea = "CheckoutStation";

// Passes null through, so the drawer and its two poses may be left out of the set-up;
// SetDrawerOpen then moves nothing.
Engine::SceneObject* ObjectOf(Engine::Transform* transform) {
    return transform != nullptr ? &transform->Object() : nullptr;
}

}  // namespace

CheckoutStationTestController::CheckoutStationTestController() : _mode(*this, _standalonePanel), _camera(*this) {
    // Both lookups of ICheckoutScanFocus run when the camera asks, not here in the constructor, so
    // the component that answers can join the object later. Without one there is no focus position
    // and nothing to frame.
    _camera.SetScanFocus([this]() -> std::optional<Engine::Vec3> {
        if (auto* focus = Object().GetComponent<ICheckoutScanFocus>()) {
            return focus->ScanFocusPosition();
        }
        return std::nullopt;
    });
    _camera.SetFraming(
        [this]() -> std::vector<Engine::Bounds> {
            auto* focus = Object().GetComponent<ICheckoutScanFocus>();
            return focus != nullptr ? focus->FramedSubjects() : std::vector<Engine::Bounds>();
        },
        [this] {
            const auto& screen = GetEngine().Screen();
            CashierFraming::FreeArea area;
            // At least one pixel each way, so a screen reporting zero size still gives a positive
            // area.
            area.Width = static_cast<float>(std::max(1, screen.Width()));
            area.Height = static_cast<float>(std::max(1, screen.Height()));
            const auto* view = View();
            // The top margin is added below what the view already covers. On a 1920 x 1000 screen
            // with 100 pixels covered, Top is 140, Bottom 40 and Sides 76.8.
            area.Top = (view != nullptr ? view->CoveredTopPixels(area.Height) : 0.0f) + area.Height * FramingMargin;
            area.Bottom = area.Height * FramingMargin;
            area.Sides = area.Width * FramingMargin;
            return area;
        });
}

CheckoutStationTestController::~CheckoutStationTestController() = default;

// The reference is stored as a plain component. The static_cast holds because Configure is the one
// place that fills _view, and it takes a CheckoutTestView; the player root and UI root casts below
// rest on the same rule.
CheckoutTestView* CheckoutStationTestController::View() const { return static_cast<CheckoutTestView*>(_view.Get()); }

PlayerFeatureRoot* CheckoutStationTestController::PlayerRoot() const {
    return static_cast<PlayerFeatureRoot*>(_playerRoot.Get());
}

LocalPlayerAvatar* CheckoutStationTestController::LocalPlayer() const {
    auto* root = PlayerRoot();
    return root != nullptr ? root->LocalPlayer() : nullptr;
}

Ui::InGameUiRoot* CheckoutStationTestController::UiRoot() const { return static_cast<Ui::InGameUiRoot*>(_uiRoot.Get()); }

void CheckoutStationTestController::ReportError(std::string_view message) const {
    GetEngine().Log().Error(LogArea, message, this);
}

void CheckoutStationTestController::Configure(const Setup& setup) {
    // Leaves checkout while the old view, drawer and camera set-up are still in place. This comes
    // before the argument checks, so a rejected set-up also ends a running checkout but keeps the
    // previous view bound.
    _mode.ExitCheckout();
    if (setup.View == nullptr) {
        throw Foundation::ArgumentNullError("view");
    }
    if (setup.CashierStandPoint == nullptr) {
        throw Foundation::ArgumentNullError("cashierStandPoint");
    }
    // The old buttons and subscriptions go before new ones are added, so a second Configure does
    // not make one click count twice.
    UnbindView();
    setup.View->InitializePanel();
    _view = setup.View;
    _standPoint = &setup.CashierStandPoint->Object();
    _drawer = ObjectOf(setup.Drawer);
    _drawerClosedPose = ObjectOf(setup.DrawerClosedPose);
    _drawerOpenPose = ObjectOf(setup.DrawerOpenPose);
    CashierCameraSetup camera;
    camera.StandPoint = setup.CashierStandPoint;
    camera.ScanPose = setup.ScanCameraPose;
    camera.CashPose = setup.CashCameraPose;
    camera.CardPose = setup.CardCameraPose;
    camera.CashFocusTarget = setup.CashCameraFocusTarget;
    camera.CardFocusTarget = setup.CardCameraFocusTarget;
    camera.ScanFieldOfView = setup.ScanFieldOfView;
    camera.CashFieldOfView = setup.CashFieldOfView;
    camera.CardFieldOfView = setup.CardFieldOfView;
    camera.FocusDuration = setup.CameraFocusDuration;
    _camera.Setup(camera);
    for (auto* button : setup.CashButtons) {
        if (button == nullptr) {
            continue;
        }
        _cashButtons.emplace_back(button);
        // The value is read from the button at click time. The callback captures this, so the
        // subscriptions are kept in _buttonSubscriptions and dropped in UnbindView.
        _buttonSubscriptions.push_back(button->Clicked().Subscribe(
            [this](CashDenominationButton& clicked) { _mode.HandleCashButton(clicked.Value()); }));
    }
    // Covers audio that was bound before the view existed; BindAudio covers the opposite order.
    setup.View->BindAudio(_audio);
    // The mode gets the panel last, once the view, drawer references, camera and buttons are all
    // in place.
    _mode.Configure(&setup.View->Panel());
}

void CheckoutStationTestController::UnbindView() {
    // Moves the mode onto the standalone panel first, so it no longer uses the view's panel when
    // the view reference is dropped.
    _mode.Unconfigure(_standalonePanel);
    _buttonSubscriptions.clear();
    _cashButtons.clear();
    _view.Reset();
}

void CheckoutStationTestController::BindRuntime(std::shared_ptr<StoreDay::Client::StoreDayClientRuntime> storeDayClient,
                                                std::shared_ptr<CustomerEntityReplica> customerReplica,
                                                std::shared_ptr<CheckoutStationReplica> stationReplica) {
    // Set before Bind, so the handler is already there for anything reported while binding.
    _runtime.ReportError = [this](std::string_view message) { ReportError(message); };
    _runtime.Bind(_mode, std::move(storeDayClient), std::move(customerReplica), std::move(stationReplica));
}

void CheckoutStationTestController::UnbindRuntime() { _runtime.Dispose(); }

void CheckoutStationTestController::BindPlayer(PlayerFeatureRoot* playerRoot) {
    // Comparing the root alone is not enough: a stored root that has gone reads as null and would
    // match a null argument while the old tick is still subscribed. The second test lets that case
    // through to the clean-up below.
    if (PlayerRoot() == playerRoot && _tick.IsActive() == (playerRoot != nullptr)) {
        return;
    }
    _mode.ExitCheckout();
    _tick.Reset();
    _playerRoot = playerRoot;
    if (playerRoot != nullptr) {
        _tick = playerRoot->PresentationTicked().Subscribe([this](float delta) {
            // An exception from the mode is logged here and does not reach the player's tick
            // event, so the next tick runs as usual.
            try {
                _mode.HandlePresentationTick(delta);
                // Q leaves the counter.
                if (_leaveCounter && _mode.IsInCheckout() && _leaveCounter->WasPressedThisFrame() &&
                    _leaveCounter->IsPressed()) {
                    _mode.ExitCheckout();
                }
            } catch (const std::exception& error) {
                ReportError(error.what());
            }
        });
    }
    // The slot belonged to the previous player's interaction; EntryCarrySlot looks for another
    // when it is next needed.
    _entryCarrySlot.Reset();
}

void CheckoutStationTestController::BindUiRoot(Ui::InGameUiRoot* root) {
    if (UiRoot() == root) {
        return;
    }
    // Checkout ends while the old root is still stored, because the full-screen session in
    // _uiSession was opened on it.
    _mode.ExitCheckout();
    _uiRoot = root;
}

void CheckoutStationTestController::BindAudio(Audio::IAudioPlayback* audio) {
    _audio = audio;
    if (auto* view = View()) {
        view->BindAudio(audio);
    }
}

void CheckoutStationTestController::BindAvailability(std::function<bool()> isOperational) {
    _mode.BindAvailability(std::move(isOperational));
}

void CheckoutStationTestController::ConfigureStationId(std::string_view stationId) {
    // The mode can refuse the id by throwing, so it goes first and the interaction target keeps
    // its old metadata in that case. The anchor and distance are passed back unchanged.
    _mode.ConfigureStationId(stationId);
    if (auto* target = Object().GetComponent<Interaction::InteractionTarget>()) {
        target->ConfigureMetadata(stationId, Texts::DisplayName, Texts::ActionText, &target->Anchor(),
                                  target->MaxDistance());
    }
}

CheckoutScreenTarget CheckoutStationTestController::LocateClickTarget(const Engine::SceneObject& target,
                                                                     std::string name) const {
    if (const auto* raycaster = _camera.Raycaster(); raycaster != nullptr && _mode.IsInCheckout()) {
        return LocateScreenTarget(*raycaster, target, std::move(name));
    }
    CheckoutScreenTarget none;
    none.Name = std::move(name);
    return none;
}

void CheckoutStationTestController::SetFeedbackClips(std::shared_ptr<Engine::AudioClip> scan,
                                                     std::shared_ptr<Engine::AudioClip> paid,
                                                     std::shared_ptr<Engine::AudioClip> rejected) {
    _scanSound = std::move(scan);
    _paidSound = std::move(paid);
    _rejectedSound = std::move(rejected);
}

std::string CheckoutStationTestController::DisplayName() const { return std::string(Texts::DisplayName); }

std::string CheckoutStationTestController::ActionIconKey() const { return std::string(Texts::ActionIconKey); }

bool CheckoutStationTestController::CanInteract(Interaction::PlayerCarrySlot*) {
    return View() != nullptr && _standPoint.IsAlive() && _mode.CanInteract();
}

bool CheckoutStationTestController::TryInteract(Interaction::PlayerCarrySlot* carrySlot) {
    if (!CanInteract(carrySlot)) {
        return false;
    }
    // Stored before entering, because BeginEntryDrop reads this slot when the mode asks for the
    // held item to be put down.
    _entryCarrySlot = carrySlot;
    return _mode.EnterCheckout();
}

// ICashierStage.

bool CheckoutStationTestController::HasLocalPlayer() const {
    const auto* root = PlayerRoot();
    return root != nullptr && root->IsInitialized() && root->LocalPlayer() != nullptr;
}

bool CheckoutStationTestController::UiAvailable() const {
    const auto* root = UiRoot();
    // Stricter than UiRootAlive, which ignores exclusive visibility and asks only for an active,
    // enabled root.
    return root != nullptr && root->IsInitialized() && !root->HasExclusiveVisibility();
}

bool CheckoutStationTestController::UiRootAlive() const {
    const auto* root = UiRoot();
    return root != nullptr && root->IsActiveAndEnabled();
}

bool CheckoutStationTestController::ViewAlive() const {
    const auto* view = View();
    return view != nullptr && view->IsActiveAndEnabled();
}

double CheckoutStationTestController::RealtimeSeconds() const { return GetEngine().Time().RealtimeSinceStartup(); }

Interaction::PlayerCarrySlot* CheckoutStationTestController::EntryCarrySlot() {
    // Falls back to the first carry slot in the scene when none was handed over or the stored one
    // has gone.
    if (!_entryCarrySlot.IsAlive()) {
        _entryCarrySlot = GetEngine().FindFirstComponent<Interaction::PlayerCarrySlot>();
    }
    return static_cast<Interaction::PlayerCarrySlot*>(_entryCarrySlot.Get());
}

EntryDropStart CheckoutStationTestController::BeginEntryDrop() {
    Interaction::PlayerCarrySlot* slot = EntryCarrySlot();
    if (slot == nullptr || !slot->HasHeldEntity()) {
        return EntryDropStart::NothingHeld;
    }
    LocalPlayerAvatar* player = LocalPlayer();
    Engine::Vec3 position{0.0f};
    Engine::Quat rotation = Engine::IdentityRotation();
    const Engine::Vec3 stand = _standPoint.IsAlive() ? _standPoint->GetTransform().Position() : Engine::Vec3(0.0f);
    if (player == nullptr || !CheckoutEntryDropPlacement::TryFind(&slot->HeldEntity()->Object(),
                                                                  &player->GetTransform(), stand, position, rotation)) {
        return EntryDropStart::NoSpot;
    }
    // Remembers where the player stood before the drop is requested; EntryDropState measures
    // walking from this point.
    _entryDropOrigin = player->GetTransform().Position();
    return slot->TryDropHeld(position, rotation) ? EntryDropStart::Dropping : EntryDropStart::DropFailed;
}

EntryDropProgress CheckoutStationTestController::EntryDropState() const {
    const LocalPlayerAvatar* player = LocalPlayer();
    const auto* slot = static_cast<const Interaction::PlayerCarrySlot*>(_entryCarrySlot.Get());
    if (player == nullptr || slot == nullptr || !UiAvailable() ||
        glm::distance(player->GetTransform().Position(), _entryDropOrigin) > EntryDropMaximumWalk) {
        return EntryDropProgress::Lost;
    }
    return slot->HasHeldEntity() ? EntryDropProgress::Holding : EntryDropProgress::HandEmpty;
}

void CheckoutStationTestController::Enter() {
    // Created once and then only enabled and disabled, so the bindings are not added again on each
    // entry.
    if (!_leaveCounter) {
        _leaveCounter = std::make_unique<Engine::InputAction>(GetEngine().Input(), "LeaveCounter");
        _leaveCounter->AddBinding(Engine::Key::Q).AddBinding(Engine::Key::GamepadEast);
    }
    _leaveCounter->Enable();
    if (LocalPlayerAvatar* player = LocalPlayer()) {
        _camera.Begin(*player);
    }
    if (_cursor != nullptr) {
        // Read before the cursor is freed at the end of this method; otherwise Leave would put the
        // freed state back.
        _cursorBeforeCheckout = _cursor->Current();
    }
    if (auto* root = UiRoot(); root != nullptr && View() != nullptr) {
        _uiSession = root->BeginFullScreen(View());
    }
    if (auto* view = View()) {
        view->BindDeviceCamera(_camera.ViewCamera());
    }
    _camera.EnsurePhysicsRaycaster();
    if (_cursor != nullptr) {
        _cursor->Apply({CursorLockMode::None, true});
    }
}

void CheckoutStationTestController::ArriveAtCounter() { _camera.Arrive(); }

void CheckoutStationTestController::Leave() {
    if (_leaveCounter) {
        _leaveCounter->Disable();
    }
    // Undoes Enter: the raycaster is restored and the view lets go of the device camera before the
    // camera itself ends, and the cursor comes back after the UI session is closed.
    _camera.RestorePhysicsRaycaster();
    if (auto* view = View()) {
        view->BindDeviceCamera(nullptr);
    }
    _camera.End();
    _uiSession.reset();
    if (_cursor != nullptr) {
        _cursor->Apply(_cursorBeforeCheckout);
    }
}

void CheckoutStationTestController::TickLook(bool leaseHeld) {
    const auto* view = View();
    _camera.TickLook(leaseHeld, view != nullptr ? view->Group() : nullptr);
}

void CheckoutStationTestController::SetDrawerOpen(bool open) {
    // The state is recorded even when there is no drawer or pose to show it.
    _drawerOpen = open;
    Engine::SceneObject* drawer = _drawer.Get();
    Engine::SceneObject* pose = open ? _drawerOpenPose.Get() : _drawerClosedPose.Get();
    if (drawer != nullptr && pose != nullptr) {
        // Copies local values, so the pose objects need the same parent space as the drawer for it
        // to land on them.
        drawer->GetTransform().SetLocalPositionAndRotation(pose->GetTransform().LocalPosition(),
                                                           pose->GetTransform().LocalRotation());
    }
}

void CheckoutStationTestController::SetCashButtonsEnabled(bool enabled) {
    for (const auto& button : _cashButtons) {
        if (auto* cash = static_cast<CashDenominationButton*>(button.Get())) {
            cash->SetInteractionEnabled(enabled);
        }
    }
}

void CheckoutStationTestController::PlayFeedback(CashierFeedback feedback) {
    // Written as a negated comparison so that a NaN volume is turned away along with zero and
    // negative ones.
    if (!IsActiveAndEnabled() || !(_feedbackVolume > 0.0f)) {
        return;
    }
    struct Tone {
        // Points at the member itself, so a generated clip is stored there and reused by later
        // calls.
        std::shared_ptr<Engine::AudioClip>* Clip;
        std::string_view Label;
        std::string_view Cue;
        float Frequency;
        float Seconds;
    };
    const Tone tone = feedback == CashierFeedback::Scan   ? Tone{&_scanSound, "Scan", Texts::ScanCue, 1200.0f, 0.07f}
                      : feedback == CashierFeedback::Paid ? Tone{&_paidSound, "Paid", Texts::PaidCue, 880.0f, 0.22f}
                                                          : Tone{&_rejectedSound, "Rejected", Texts::ErrorCue, 180.0f, 0.13f};
    auto& clip = *tone.Clip;
    // The cue is tried only while no clip is set. If it plays, nothing is generated; if it fails,
    // the code below builds a beep and keeps it, and later calls play that beep directly.
    if (!clip && _audio != nullptr &&
        _audio->PlayLocal(Audio::AudioPlaybackRequest::Sfx2D(std::string(tone.Cue), _feedbackVolume))) {
        return;
    }
    if (!clip) {
        const auto samples = CheckoutFeedbackTone::Samples(tone.Label, tone.Frequency, tone.Seconds);
        // The cast makes this a floating-point division, so a tone shorter than a second keeps its
        // length instead of rounding to zero.
        clip = std::make_shared<Engine::AudioClip>(CheckoutFeedbackTone::ClipName(tone.Label),
                                                   static_cast<double>(samples.size()) / CheckoutFeedbackTone::SampleRate);
        _generatedSounds.push_back(clip);
    }
    if (_audio != nullptr) {
        _audio->PlaySfx2D(clip, _feedbackVolume);
    }
}

void CheckoutStationTestController::PlayDrawerSound() {
    const LocalPlayerAvatar* player = LocalPlayer();
    const Engine::Vec3 position = _drawer.IsAlive() ? _drawer->GetTransform().Position() : GetTransform().Position();
    if (player == nullptr || _audio == nullptr) {
        return;
    }
    const Engine::Vec3 offset = player->GetTransform().Position() - position;
    // Compares squared lengths to avoid a square root: the limit is 12 * 12 = 144, so an offset of
    // (12, 0, 1), which gives 145, is silent.
    if (glm::dot(offset, offset) > DrawerSoundRange * DrawerSoundRange) {
        return;
    }
    _audio->PlayLocal(Audio::AudioPlaybackRequest::Sfx3D(std::string(Texts::DrawerCue), position.x, position.y,
                                                         position.z, 0.55f, 1.0f, DrawerSoundRange));
}

void CheckoutStationTestController::ShowErrorTip(std::string_view message) {
    if (auto* root = UiRoot(); root != nullptr && !message.empty()) {
        root->Notify(message, Ui::UiTipKind::Error);
    }
}

void CheckoutStationTestController::OnDisable() { _mode.ExitCheckout(); }

void CheckoutStationTestController::OnDestroy() {
    UnbindView();
    UnbindRuntime();
    _generatedSounds.clear();
    _scanSound.reset();
    _paidSound.reset();
    _rejectedSound.reset();
    // Drops the tick subscription, whose callback captures this, and with it the player reference.
    BindPlayer(nullptr);
    BindUiRoot(nullptr);
}

}  // namespace Quorvane::Pellowick::Features::Customers::Client
