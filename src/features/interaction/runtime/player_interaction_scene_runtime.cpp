/*
 * Lets the local player select, use, hold, repeat and drop things in the scene. Bind subscribes to
 * the root, the carry slot and the application, and an initialised avatar then supplies the camera
 * and the input. Each presentation tick picks a target from the view, advances a running hold or
 * repeat and redraws the controls, while input samples start or cancel those gestures. Both paths
 * share the selected target, and a gesture lives only as long as its target stays selected.
 * ClearSelection is the common way back to the idle state, and Unbind ends all subscriptions.
 */
#include "features/interaction/runtime/player_interaction_scene_runtime.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/core/application.hpp"
#include "engine/core/bounds.hpp"
#include "engine/core/engine_instance.hpp"
#include "engine/physics/collider.hpp"
#include "engine/core/scene_object.hpp"
#include "engine/core/transform.hpp"
#include "core/foundation/errors.hpp"
#include "features/interaction/carry/carryable_entity.hpp"
#include "features/interaction/carry/player_carry_slot.hpp"
#include "features/interaction/targets/interaction_interfaces.hpp"
#include "features/interaction/targets/interaction_target.hpp"
#include "features/player/avatar/local_player_avatar.hpp"
#include "features/player/root/player_feature_root.hpp"
#include "engine/render/camera.hpp"

namespace Quorvane::Pellowick::Features::Interaction {

using Engine::Vec3;
using Player::Client::LocalPlayerAvatar;
using Player::Client::PlayerInputFrame;

namespace {

// Vectors shorter than 1e-5 give zero instead of a division by almost nothing, so callers must be
// ready for a zero direction.
Vec3 NormalizedOrZero(Vec3 v) {
    const float length = glm::length(v);
    return length > 1e-5f ? v / length : Vec3(0.0f);
}

// Subtracts the part of the vector that lies along the up axis. With y as up, (1, 2, 3) becomes
// (1, 0, 3). The result is not normalised.
Vec3 Horizontal(Vec3 v) { return v - Engine::UpAxis() * glm::dot(v, Engine::UpAxis()); }

}  // namespace

PlayerInteractionSceneRuntime::~PlayerInteractionSceneRuntime() = default;

void PlayerInteractionSceneRuntime::OnCreate() { EnsureSelector(); }

// Both OnCreate and Bind call this, so the selector exists whichever comes first, and a later call
// keeps the existing one.
void PlayerInteractionSceneRuntime::EnsureSelector() {
    if (!_targetSelector.has_value()) {
        _targetSelector.emplace(GetEngine().Physics());
    }
}

void PlayerInteractionSceneRuntime::OnDisable() { Unbind(); }

void PlayerInteractionSceneRuntime::OnDestroy() { Unbind(); }

void PlayerInteractionSceneRuntime::SetCarrySlot(PlayerCarrySlot* carrySlot) { _carrySlot = carrySlot; }

PlayerCarrySlot* PlayerInteractionSceneRuntime::CarrySlot() const { return _carrySlot.Get(); }
InteractionTarget* PlayerInteractionSceneRuntime::SelectedTarget() const { return _selectedTarget.Get(); }
InteractionTarget* PlayerInteractionSceneRuntime::HoldTarget() const { return _holdTarget.Get(); }
InteractionTarget* PlayerInteractionSceneRuntime::RepeatTarget() const { return _repeatTarget.Get(); }
Engine::Camera* PlayerInteractionSceneRuntime::InteractionCamera() const { return _camera.Get(); }

// Binding

void PlayerInteractionSceneRuntime::Bind(Player::Client::PlayerFeatureRoot* playerFeatureRoot) {
    // While bound, a further call is ignored even for a different root. Unbind has to come first
    // to switch roots.
    if (_bound) {
        return;
    }
    if (playerFeatureRoot == nullptr) {
        throw Foundation::ArgumentNullError("playerFeatureRoot");
    }
    // The adapter is kept when the same root is bound again. An adapter whose root has died
    // reports null here and is therefore replaced.
    if (_ownedSurface == nullptr || _ownedSurface->Root() != playerFeatureRoot) {
        _ownedSurface = std::make_unique<PlayerFeatureRootSurface>(*playerFeatureRoot);
    }
    Bind(_ownedSurface.get());
}

void PlayerInteractionSceneRuntime::Bind(IInteractionRootSurface* playerFeatureRoot) {
    if (_bound) {
        return;
    }
    if (playerFeatureRoot == nullptr) {
        throw Foundation::ArgumentNullError("playerFeatureRoot");
    }
    // The comparison matters because the other overload passes in the owned adapter itself, and
    // resetting it unconditionally would destroy the surface about to be bound.
    if (playerFeatureRoot != _ownedSurface.get()) {
        _ownedSurface.reset();
    }
    _playerFeatureRoot = playerFeatureRoot;
    // A slot assigned earlier through SetCarrySlot has priority, and the one on this object is
    // used only when that is unset or destroyed.
    if (!_carrySlot.IsAlive()) {
        _carrySlot = Object().GetComponent<PlayerCarrySlot>();
    }
    PlayerCarrySlot* slot = _carrySlot.Get();
    if (slot == nullptr) {
        throw Foundation::InvalidOperationError("Interaction requires a serialized PlayerCarrySlot.");
    }

    EnsureSelector();
    // Set before any subscription is made, so that if the avatar check further down throws, Unbind
    // still sees a bound runtime and releases everything.
    _bound = true;
    _carryChangedSubscription = slot->CarryChanged().Subscribe([this] { HandleCarryChanged(); });
    _localPlayerSubscription = playerFeatureRoot->LocalPlayerInitialized().Subscribe(
        [this](LocalPlayerAvatar& avatar) { HandleLocalPlayerInitialized(&avatar); });
    _presentationSubscription =
        playerFeatureRoot->PresentationTicked().Subscribe([this](float delta) { HandlePresentationTick(delta); });
    _blockedSubscription = playerFeatureRoot->InteractionInputBlocked().Subscribe([this] { ClearSelection(); });
    Engine::Application& application = GetEngine().App();
    _pausedSubscription = application.Paused().Subscribe([this](bool paused) {
        if (paused) {
            ClearSelection();
        }
    });
    _focusSubscription = application.FocusChanged().Subscribe([this](bool focused) {
        if (!focused) {
            ClearSelection();
        }
    });

    // The events report only later changes, so the present state is applied by hand: first what is
    // carried, then an avatar that was initialised before this subscription existed.
    HandleCarryChanged();
    if (playerFeatureRoot->IsInitialized()) {
        HandleLocalPlayerInitialized(playerFeatureRoot->LocalPlayer());
    }
}

void PlayerInteractionSceneRuntime::Unbind() {
    if (!_bound) {
        return;
    }
    // Clearing the flag first makes the second call harmless when OnDestroy follows OnDisable.
    _bound = false;
    _carryChangedSubscription.Reset();
    _localPlayerSubscription.Reset();
    _presentationSubscription.Reset();
    _blockedSubscription.Reset();
    _pausedSubscription.Reset();
    _focusSubscription.Reset();
    UnbindLocalPlayer();
    if (_playerFeatureRoot != nullptr) {
        _playerFeatureRoot->SetInteractionControl(false, "", nullptr, -1.0f, DefaultIconKey);
        _playerFeatureRoot->SetSecondaryInteractionControl(false, "");
    }
}

void PlayerInteractionSceneRuntime::HandleLocalPlayerInitialized(LocalPlayerAvatar* avatar) {
    if (avatar == nullptr) {
        return;
    }
    // A replaced avatar must lose its input subscription and selection before the new one is
    // stored, or both would drive the same runtime.
    UnbindLocalPlayer();
    _localPlayer = avatar;
    _camera = avatar->Object().GetComponentInChildren<Engine::Camera>(true);
    if (!_camera.IsAlive()) {
        throw Foundation::InvalidOperationError("The local player requires a camera for interaction selection.");
    }
    Engine::SceneObject* socket = avatar->ViewHoldSocket();
    if (socket == nullptr) {
        throw Foundation::InvalidOperationError(
            "The local player requires a ViewHoldSocket for held item presentation.");
    }
    _carrySlot->BindViewHoldSocket(&socket->GetTransform());
    _inputSubscription =
        avatar->InputSampled().Subscribe([this](const PlayerInputFrame& frame) { HandleInputSampled(frame); });
    RefreshInteractionControl();
}

void PlayerInteractionSceneRuntime::UnbindLocalPlayer() {
    // Input is cut off first, then the selection is cleared while the target reference is still
    // set, because ClearSelection needs it to switch the highlight off.
    _inputSubscription.Reset();
    ClearSelection();
    _localPlayer = nullptr;
    _camera = nullptr;
    _selectedTarget = nullptr;
}

void PlayerInteractionSceneRuntime::HandleCarryChanged() {
    // What a target allows depends on the slot's content, so a selection or gesture begun with the
    // old content is dropped and chosen afresh on the next tick.
    ClearSelection();
    PlayerCarrySlot* slot = _carrySlot.Get();
    const bool holding = slot != nullptr && slot->HasHeldEntity();
    if (_playerFeatureRoot != nullptr) {
        _playerFeatureRoot->SetDropControlVisible(holding);
    }
    if (auto* avatar = _localPlayer.Get()) {
        avatar->SetCarrying(holding);
    }
}

// Per frame

void PlayerInteractionSceneRuntime::HandlePresentationTick(float deltaTime) {
    // The order below is deliberate: the selection is refreshed before the gestures advance,
    // because both compare their target with the selected one, and the controls come last so that
    // they show this tick's progress.
    if (_playerFeatureRoot != nullptr && _playerFeatureRoot->IsInteractionInputBlocked()) {
        ClearSelection();
        return;
    }
    if (!_camera.IsAlive()) {
        return;
    }
    if (auto* slot = _carrySlot.Get()) {
        slot->TickHeldPresentation();
    }
    SelectTarget();
    TickHold(deltaTime);
    TickRepeat(deltaTime);
    RefreshInteractionControl();
}

void PlayerInteractionSceneRuntime::SelectTarget() {
    // During a hold or repeat the target is kept even if the centre of the view slips off it
    // slightly, so a small movement does not break the gesture.
    if (CanRetainGestureTarget()) {
        return;
    }
    InteractionTarget* candidate = TryGetRaycastTarget();
    InteractionTarget* current = _selectedTarget.Get();
    if (candidate != current) {
        // The gesture is ended before the selection moves, while it still belongs to the old
        // target.
        CancelHold();
        if (current != nullptr) {
            current->SetHighlighted(false);
        }
        _selectedTarget = candidate;
        if (candidate == nullptr) {
            _selectedLocalPoint = Vec3(0.0f);
            HideTargetControls();
        } else {
            // The point is stored in the target's own space, so the prompt follows the target when
            // it moves or turns.
            _selectedLocalPoint = candidate->GetTransform().InverseTransformPoint(_targetSelector->SelectedPoint());
            candidate->SetHighlighted(true);
            RefreshInteractionControl();
        }
    } else if (candidate != nullptr) {
        // The target is unchanged, so just the aimed point is updated, and the highlight and any
        // running gesture are left alone.
        _selectedLocalPoint = candidate->GetTransform().InverseTransformPoint(_targetSelector->SelectedPoint());
    }
}

bool PlayerInteractionSceneRuntime::CanRetainGestureTarget() {
    Engine::Camera* camera = _camera.Get();
    InteractionTarget* target = _selectedTarget.Get();
    if (camera == nullptr || target == nullptr) {
        return false;
    }
    // Without a hold or repeat on this target there is nothing to retain, and the normal selection
    // runs.
    if (target != _holdTarget.Get() && target != _repeatTarget.Get()) {
        return false;
    }
    if (!target->CanInteract(_carrySlot.Get())) {
        return false;
    }
    const Engine::Transform& view = camera->GetTransform();
    const Vec3 toPoint = SelectedWorldPoint() - view.Position();
    const float distance = glm::length(toPoint);
    // A supplied reach function replaces the target's own maximum distance, and the ray distance
    // limits either of them.
    const float reach = _interactionReach ? _interactionReach(*target) : target->MaxDistance();
    // Written as a negated comparison so that a distance that is not a number also ends the
    // retention.
    if (!(distance <= std::min(_interactionRayDistance, reach))) {
        return false;
    }
    const Vec3 forward = NormalizedOrZero(view.Forward());
    const float along = glm::dot(forward, toPoint);
    // The point must lie in front of the camera. This also guarantees a distance above zero for
    // the division below.
    if (!(along > 0.0f)) {
        return false;
    }
    // With 1.8 along the view and a distance of 2 the ratio is 0.9, an angle of about 26 degrees.
    // The clamp stops rounding from pushing the ratio past 1, where acos has no result.
    const float angle = glm::degrees(std::acos(std::clamp(along / distance, -1.0f, 1.0f)));
    return angle <= std::max(MinimumRetainAngle, _aimAssistAngle);
}

InteractionTarget* PlayerInteractionSceneRuntime::TryGetRaycastTarget() {
    Engine::Camera* camera = _camera.Get();
    if (camera == nullptr || (_playerFeatureRoot != nullptr && _playerFeatureRoot->IsInteractionInputBlocked())) {
        return nullptr;
    }
    const Engine::Transform& view = camera->GetTransform();
    const InteractionRay ray{view.Position(), NormalizedOrZero(view.Forward())};
    LocalPlayerAvatar* avatar = _localPlayer.Get();
    // The player's own hierarchy is handed to the selector as the one to ignore.
    const Engine::Transform* ignoredRoot = avatar != nullptr ? &avatar->GetTransform() : nullptr;
    const InteractionTargetFilter noFilter;
    // The cart filter applies only while a cart is being pushed. Otherwise an empty filter is
    // passed.
    const InteractionTargetFilter& filter = PushingCart() ? _allowCartTarget : noFilter;
    PlayerCarrySlot* slot = _carrySlot.Get();
    InteractionTarget* result =
        _targetSelector->Select(ray, _interactionRayDistance, _occlusionMask, ignoredRoot, slot,
                                _selectedTarget.Get(), _aimAssistAngle, _targetSwitchMargin, _interactionReach, filter);
    // A result that permits neither the primary nor the secondary action counts as no target, so
    // it is not highlighted.
    if (result != nullptr && (result->CanInteract(slot) || result->CanInteractSecondary(slot))) {
        return result;
    }
    return nullptr;
}

// Input

void PlayerInteractionSceneRuntime::HandleInputSampled(const PlayerInputFrame& frame) {
    if (_playerFeatureRoot != nullptr && _playerFeatureRoot->IsInteractionInputBlocked()) {
        ClearSelection();
        return;
    }
    const bool interact = frame.InteractPressed;
    const bool secondary = frame.SecondaryInteractPressed;
    const bool drop = frame.DropPressed;
    // A gesture lasts while the interact button stays down and no other action is pressed in the
    // same sample.
    const bool gestureStillHeld = frame.InteractHeld && !secondary && !drop;
    // This runs before the early return below because releasing the button arrives in a sample
    // without any press, and that sample must still end the gesture.
    if (!gestureStillHeld) {
        CancelHold();
    }
    if (!interact && !secondary && !drop) {
        return;
    }
    const bool cart = PushingCart();
    if (cart) {
        // While pushing a cart, drop means parking it. The press is used up here even if no
        // parking function is set.
        if (drop) {
            if (_parkCart) {
                _parkCart();
            }
            return;
        }
    } else if (secondary && !drop && _canUseHeldAction && _canUseHeldAction()) {
        // The held item's action takes the secondary press ahead of the target's own secondary
        // action, unless drop was pressed too.
        CancelHold();
        if (_useHeldAction) {
            _useHeldAction();
        }
        return;
    }

    // The selection is refreshed at the moment of the press, as the view may have moved since the
    // last tick. The earlier target is remembered to detect a change.
    InteractionTarget* previous = _selectedTarget.Get();
    SelectTarget();
    if (drop) {
        TryDropHeldItem();
    }
    InteractionTarget* target = _selectedTarget.Get();
    // A press is meant for the target the player was shown, so it is ignored if the selection has
    // just changed. A drop that clears the selection through the carry event ends here too.
    if (target != previous) {
        return;
    }
    PlayerCarrySlot* slot = _carrySlot.Get();

    if (!cart) {
        // A primary press that no target can take falls through to the held item's action.
        if (interact && (target == nullptr || !target->CanInteract(slot)) && _canUseHeldAction &&
            _canUseHeldAction()) {
            CancelHold();
            if (_useHeldAction) {
                _useHeldAction();
            }
            return;
        }
        if (secondary && target != nullptr) {
            target->TryInteractSecondary(slot);
            // The secondary action may have cleared the selection, so the target is read again
            // before the primary press is considered.
            target = _selectedTarget.Get();
        }
    } else if (target != nullptr && _canLoadCart && _canLoadCart(*target)) {
        // A loadable target takes over the whole sample while a cart is pushed: without an
        // interact press nothing happens, but the normal interaction is skipped either way.
        if (interact && _loadCart) {
            _loadCart(*target);
        }
        return;
    }

    if (!interact || target == nullptr) {
        return;
    }

    if (target->HoldDurationSeconds() > 0.0f) {
        // A press already released within the same sample cannot start a hold.
        if (!gestureStillHeld) {
            return;
        }
        CancelHold();
        _holdTarget = target;
        _holdElapsed = 0.0f;
        // Duration and context are recorded so that TickHold can cancel if either changes midway.
        _holdDuration = target->HoldDurationSeconds();
        _holdContext = CurrentContext();
        _holdPresentation = target->HoldPresentation();
        // A presentation on a component is called only while that component lives.
        _holdPresentationOwner = dynamic_cast<Engine::Component*>(_holdPresentation);
        // Tells a presentation that is no component, and so has no lifetime to check, from one
        // whose component has since died. In both cases the owner reference alone would read null.
        _holdPresentationOwned = _holdPresentationOwner.IsAlive();
        if (_holdPresentation != nullptr) {
            _holdPresentation->BeginHold();
        }
        return;
    }

    IRepeatInteractionAction* repeat = target->RepeatAction();
    const bool mayRepeat = repeat != nullptr && repeat->CanRepeat();
    std::int32_t totalWork = 0;
    if (mayRepeat) {
        if (auto* progress = dynamic_cast<IRepeatInteractionProgress*>(repeat)) {
            // The remaining work is measured before the first action reduces it. With 4 units at
            // the start and 3 after the first action, the progress then reads 1 - 3/4 = 0.25.
            totalWork = std::max<std::int32_t>(0, progress->GetRemainingRepeatWork(slot));
        }
    }
    HandleInteractionRequested(target->TargetId());
    // The first action runs at once, and repeating continues only if it left the same target
    // selected.
    if (!mayRepeat || !gestureStillHeld || _selectedTarget.Get() != target) {
        return;
    }
    // The action is fetched and asked again, because the interaction just performed may have
    // changed or exhausted it.
    repeat = target->RepeatAction();
    if (repeat == nullptr || !repeat->CanRepeat()) {
        return;
    }
    _repeatTarget = target;
    _repeatElapsed = 0.0f;
    _repeatTotalWork = totalWork;
    // The first wait uses the delay and later ones the interval. The lower bound on both keeps a
    // zero or negative setting from firing on every tick.
    _repeatDelay = std::max(MinimumRepeatSeconds, repeat->RepeatDelaySeconds());
    _repeatInterval = std::max(MinimumRepeatSeconds, repeat->RepeatIntervalSeconds());
    _repeatContext = CurrentContext();
}

void PlayerInteractionSceneRuntime::TickHold(float deltaTime) {
    InteractionTarget* target = _holdTarget.Get();
    if (target == nullptr) {
        return;
    }
    // Losing the selection, the permission to interact, the same duration or the same context
    // cancels the hold, with no credit kept for the time already spent.
    if (target != _selectedTarget.Get() || !target->CanInteract(_carrySlot.Get()) ||
        !Engine::Approximately(target->HoldDurationSeconds(), _holdDuration) || CurrentContext() != _holdContext) {
        CancelHold();
        return;
    }
    // Negative time steps count as zero. A duration of 0.5 with ticks of 0.2 completes on the
    // third tick, at 0.6.
    _holdElapsed += std::max(0.0f, deltaTime);
    if (_holdElapsed >= _holdDuration) {
        // The id is copied and the hold closed before the action runs, since the action may remove
        // the target and must not find a hold still in progress.
        const std::string targetId = target->TargetId();
        CancelHold();
        HandleInteractionRequested(targetId);
    }
}

void PlayerInteractionSceneRuntime::TickRepeat(float deltaTime) {
    InteractionTarget* target = _repeatTarget.Get();
    if (target == nullptr) {
        return;
    }
    IRepeatInteractionAction* repeat = target->RepeatAction();
    // The same conditions as for a hold, plus an action that can still repeat at the interval
    // recorded at the start.
    if (target != _selectedTarget.Get() || !target->CanInteract(_carrySlot.Get()) || repeat == nullptr ||
        !repeat->CanRepeat() ||
        !Engine::Approximately(std::max(MinimumRepeatSeconds, repeat->RepeatIntervalSeconds()), _repeatInterval) ||
        CurrentContext() != _repeatContext) {
        CancelHold();
        return;
    }
    _repeatElapsed += std::max(0.0f, deltaTime);
    // The small tolerance lets a sum of time steps that falls just short through rounding still
    // count as reached.
    if (_repeatElapsed + 1e-6f < _repeatDelay) {
        return;
    }
    // The timer restarts from zero and drops any excess, so one long tick causes one action and
    // not several. It is reset before the call because the action may cancel the repeat.
    _repeatElapsed = 0.0f;
    _repeatDelay = _repeatInterval;
    HandleInteractionRequested(target->TargetId());
}

void PlayerInteractionSceneRuntime::HandleInteractionRequested(const std::string& targetId) {
    InteractionTarget* target = _selectedTarget.Get();
    PlayerCarrySlot* slot = _carrySlot.Get();
    // The id is compared with the current selection, so a request for a target that has been
    // replaced does nothing. A refused interaction leaves the selection as it was.
    if (target == nullptr || target->TargetId() != targetId || !target->TryInteract(slot)) {
        return;
    }
    // The action itself may have cleared the selection. Staying selected also needs the target's
    // consent and something left to do, and otherwise clearing it ends a repeat as well.
    if (_selectedTarget.Get() == target && target->KeepSelectionAfterPrimaryAction() &&
        (target->CanInteract(slot) || target->CanInteractSecondary(slot))) {
        RefreshInteractionControl();
    } else {
        ClearSelection();
    }
}

void PlayerInteractionSceneRuntime::CancelHold() {
    // All state is moved into locals or reset before EndHold and CancelRepeat are called, so a
    // callback that leads back here finds nothing left to cancel.
    IHoldInteractionPresentation* presentation = std::exchange(_holdPresentation, nullptr);
    // A presentation that lives on a component is skipped once that component is destroyed,
    // because the plain pointer would then be dangling.
    const bool presentationAlive = !_holdPresentationOwned || _holdPresentationOwner.IsAlive();
    _holdPresentationOwner = nullptr;
    _holdPresentationOwned = false;
    InteractionTarget* repeatTarget = _repeatTarget.Get();
    _repeatTarget = nullptr;
    _repeatElapsed = 0.0f;
    _repeatTotalWork = 0;
    _repeatContext.reset();
    _holdTarget = nullptr;
    _holdContext.reset();
    _holdElapsed = 0.0f;
    _holdDuration = 0.0f;
    if (presentation != nullptr && presentationAlive) {
        presentation->EndHold();
    }
    if (repeatTarget != nullptr) {
        if (auto* repeat = repeatTarget->RepeatAction()) {
            repeat->CancelRepeat();
        }
    }
}

void PlayerInteractionSceneRuntime::ClearSelection() {
    // Gestures end before the target is released, so that their callbacks still run with the
    // selection in place.
    CancelHold();
    if (auto* target = _selectedTarget.Get()) {
        target->SetHighlighted(false);
    }
    _selectedTarget = nullptr;
    _selectedLocalPoint = Vec3(0.0f);
    HideTargetControls();
}

void PlayerInteractionSceneRuntime::HideTargetControls() {
    if (_playerFeatureRoot == nullptr) {
        return;
    }
    _playerFeatureRoot->SetTargetActionPrompt(false, "", Vec3(0.0f), nullptr);
    // A progress of -1 stands for no progress at all, as opposed to 0 for a hold not yet begun.
    _playerFeatureRoot->SetInteractionControl(false, "", nullptr, -1.0f, DefaultIconKey);
    _playerFeatureRoot->SetSecondaryInteractionControl(false, "");
}

// Controls

void PlayerInteractionSceneRuntime::RefreshInteractionControl() {
    if (_playerFeatureRoot == nullptr) {
        return;
    }
    IInteractionRootSurface& root = *_playerFeatureRoot;
    PlayerCarrySlot* slot = _carrySlot.Get();
    const bool cart = PushingCart();
    // The drop control also serves to park the cart, so it shows without a held item while one is
    // pushed.
    root.SetDropControlVisible(cart || (slot != nullptr && slot->HasHeldEntity()));

    InteractionTarget* target = _selectedTarget.Get();
    const Engine::Camera* camera = _camera.Get();
    if (cart && target != nullptr && _canLoadCart && _canLoadCart(*target)) {
        root.SetInteractionControl(true, CartLoadText, nullptr, -1.0f, CartLoadIconKey);
        root.SetSecondaryInteractionControl(false, "");
        root.SetTargetActionPrompt(true, CartLoadText, SelectedWorldPoint(), camera);
        return;
    }

    const bool primary = target != nullptr && target->CanInteract(slot);
    const bool secondary = !cart && target != nullptr && target->CanInteractSecondary(slot);
    const bool held = !cart && _canUseHeldAction && _canUseHeldAction();
    // The held item's action takes the primary control only when the target leaves it free.
    // Otherwise it moves to the secondary one.
    const bool heldPrimary = held && !primary;

    if (heldPrimary) {
        Vec3 ahead(0.0f);
        if (camera != nullptr) {
            const Engine::Transform& view = camera->GetTransform();
            // This prompt belongs to no target, so it is placed a fixed distance in front of the
            // camera.
            ahead = view.Position() + view.Forward() * HeldActionPromptDistance;
        }
        root.SetTargetActionPrompt(true, _heldActionText, ahead, camera);
    } else if (primary || secondary) {
        const std::string text = primary ? target->FormatActionPrompt(GetActionText(*target))
                                         : target->FormatActionPrompt(target->SecondaryActionText());
        root.SetTargetActionPrompt(true, text, SelectedWorldPoint(), camera);
    } else {
        root.SetTargetActionPrompt(false, "", SelectedWorldPoint(), camera);
    }

    if (held) {
        // If the target takes the primary control, the held action appears here. If it does not,
        // this control is hidden because the action is already shown as the primary one. A
        // target's own secondary action gives way in both cases.
        root.SetSecondaryInteractionControl(primary, _heldActionText);
    } else {
        root.SetSecondaryInteractionControl(secondary, secondary ? target->SecondaryActionText() : std::string());
    }

    if (heldPrimary) {
        root.SetInteractionControl(true, _heldActionText, nullptr, -1.0f, HeldActionIconKey);
    } else if (primary) {
        root.SetInteractionControl(true, GetActionText(*target), target->Icon(), GetInteractionProgress(),
                                   target->ActionIconKey());
    } else {
        root.SetInteractionControl(false, "", nullptr, -1.0f, DefaultIconKey);
    }
}

std::string PlayerInteractionSceneRuntime::GetActionText(const InteractionTarget& target) const {
    std::string text = target.ActionText();
    if (target.HoldDurationSeconds() > 0.0f) {
        text.insert(0, HoldPrefix);
    }
    return text;
}

float PlayerInteractionSceneRuntime::GetInteractionProgress() {
    InteractionTarget* target = _selectedTarget.Get();
    if (target == nullptr) {
        return -1.0f;
    }
    // Repeat progress has priority and counts finished work: a total of 5 with 2 remaining gives 1
    // - 2/5 = 0.6. The clamp covers work that grew beyond the recorded total.
    if (_repeatTarget.Get() == target && _repeatTotalWork > 0) {
        if (auto* progress = dynamic_cast<IRepeatInteractionProgress*>(target->RepeatAction())) {
            const float remaining = static_cast<float>(progress->GetRemainingRepeatWork(_carrySlot.Get()));
            return std::clamp(1.0f - remaining / static_cast<float>(_repeatTotalWork), 0.0f, 1.0f);
        }
    }
    if (!(target->HoldDurationSeconds() > 0.0f)) {
        return -1.0f;
    }
    // A target that needs a hold reports 0 until the hold starts, which also avoids dividing by a
    // zero duration.
    if (_holdTarget.Get() != target || !(_holdDuration > 0.0f)) {
        return 0.0f;
    }
    return std::clamp(_holdElapsed / _holdDuration, 0.0f, 1.0f);
}

// Dropping

void PlayerInteractionSceneRuntime::TryDropHeldItem() {
    Engine::Camera* camera = _camera.Get();
    PlayerCarrySlot* slot = _carrySlot.Get();
    if (camera == nullptr || slot == nullptr || !slot->HasHeldEntity()) {
        return;
    }
    const Engine::Transform& view = camera->GetTransform();
    Vec3 flat = Horizontal(view.Forward());
    // A squared length under 0.01 means a horizontal part shorter than 0.1, a view within about 6
    // degrees of straight up or down. Its heading is unreliable, so the parent's is used.
    if (glm::dot(flat, flat) < 0.01f) {
        const Engine::Transform* parent = view.Parent();
        flat = Horizontal(parent != nullptr ? parent->Forward() : Engine::ForwardAxis());
    }
    const Vec3 direction = NormalizedOrZero(flat);
    const Engine::Quat rotation = Engine::LookRotation(direction, Engine::UpAxis());
    Vec3 position(0.0f);
    if (TryFindDropPosition(direction, rotation, position)) {
        slot->TryDropHeld(position, rotation);
    }
}

bool PlayerInteractionSceneRuntime::TryFindDropPosition(Vec3 direction, Engine::Quat rotation, Vec3& position) {
    PlayerCarrySlot* slot = _carrySlot.Get();
    Engine::Camera* camera = _camera.Get();
    CarryableEntity* item = slot != nullptr ? slot->HeldEntity() : nullptr;
    // An item that reports itself as available is treated as not held, and there is nothing to
    // place.
    if (item == nullptr || camera == nullptr || item->IsAvailable()) {
        return false;
    }
    Engine::Bounds box;
    std::uint32_t itemMask = 0;
    if (!item->TryGetDropGeometry(box, itemMask)) {
        return false;
    }
    // The box is enlarged on every side so that the item keeps a small gap to its surroundings in
    // all the tests below.
    const Vec3 half = box.Extents + Vec3(DropPadding);
    const Engine::Physics::LayerMask mask = itemMask & _occlusionMask;
    const Vec3 origin = camera->GetTransform().Position();
    // The item must already fit at the camera, where both its path forward and the drop begin.
    if (HasDropOverlap(origin, half, rotation, mask, *item)) {
        return false;
    }

    float reach = _dropDistance;
    Engine::Physics::BoxCastHit hit;
    // Without a usable direction the forward cast is skipped, and the centre stays below at the
    // camera's own position.
    if (glm::dot(direction, direction) > 0.0f &&
        TryDropCast(origin, half, rotation, direction, _dropDistance, mask, *item, hit)) {
        // The item stops short of an obstacle: with a padding of 0.02, a hit at 0.80 leaves a
        // reach of 0.78.
        reach = std::max(0.0f, hit.Distance - DropPadding);
    }
    const Vec3 centre = origin + direction * reach;
    if (HasDropOverlap(centre, half, rotation, mask, *item)) {
        return false;
    }

    const Vec3 down = -Engine::UpAxis();
    // Ground has to be found within the fall distance and be flat enough, so an item is not left
    // in the air or on a steep slope.
    if (!TryDropCast(centre, half, rotation, down, DropFallDistance, mask, *item, hit) ||
        hit.Normal.y < MinimumGroundNormalY) {
        return false;
    }
    // Stopping a little above the ground keeps the final overlap test from reporting the very
    // surface the item lands on.
    const float fall = std::max(0.0f, hit.Distance - _dropGroundClearance);
    const Vec3 landed = centre + down * fall;
    if (HasDropOverlap(landed, half, rotation, mask, *item)) {
        return false;
    }
    // The tests work with the box's centre, but the caller needs the item's origin. With a centre
    // offset of (0, 0.5, 0), no rotation and a landing height of 1.5, the origin is at 1.0.
    position = landed - rotation * box.Center;
    return true;
}

bool PlayerInteractionSceneRuntime::HasDropOverlap(Vec3 centre, Vec3 half, Engine::Quat rotation,
                                                   Engine::Physics::LayerMask mask, const CarryableEntity& item) {
    Engine::Physics::PhysicsWorld& physics = GetEngine().Physics();
    std::vector<Engine::Physics::Collider*> results(32);
    std::size_t count = 0;
    while (true) {
        count = physics.OverlapBox(centre, half, rotation, results, mask,
                                   Engine::Physics::QueryTriggerInteraction::Ignore);
        // A completely filled buffer may have cut off further colliders, so it grows from 32 to 64
        // and so on until a query leaves room to spare.
        if (count < results.size()) {
            break;
        }
        results.resize(results.size() * 2);
    }
    for (std::size_t i = 0; i < count; ++i) {
        if (!IgnoreDropCollider(results[i], item)) {
            return true;
        }
    }
    return false;
}

bool PlayerInteractionSceneRuntime::TryDropCast(Vec3 origin, Vec3 half, Engine::Quat rotation, Vec3 direction,
                                                float distance, Engine::Physics::LayerMask mask,
                                                const CarryableEntity& item, Engine::Physics::BoxCastHit& nearest) {
    const std::vector<Engine::Physics::BoxCastHit> hits = GetEngine().Physics().BoxCastAll(
        origin, half, rotation, direction, distance, mask, Engine::Physics::QueryTriggerInteraction::Ignore);
    bool found = false;
    for (const Engine::Physics::BoxCastHit& hit : hits) {
        if (IgnoreDropCollider(hit.HitCollider, item)) {
            continue;
        }
        // The first accepted hit is taken without comparing, so a distance left in the output by
        // an earlier cast has no influence. If nothing is accepted, the output keeps its old
        // content.
        if (!found || hit.Distance < nearest.Distance) {
            nearest = hit;
            found = true;
        }
    }
    return found;
}

bool PlayerInteractionSceneRuntime::IgnoreDropCollider(const Engine::Physics::Collider* collider,
                                                       const CarryableEntity& item) const {
    if (collider == nullptr) {
        return true;
    }
    const Engine::Transform& node = collider->GetTransform();
    // The item's own colliders and, below, the player's surround the starting point and would
    // otherwise block every drop.
    if (node.IsChildOf(item.GetTransform())) {
        return true;
    }
    const LocalPlayerAvatar* avatar = _localPlayer.Get();
    return avatar != nullptr && node.IsChildOf(avatar->GetTransform());
}

// Helpers

bool PlayerInteractionSceneRuntime::PushingCart() const { return _isPushingCart && _isPushingCart(); }

std::optional<std::string> PlayerInteractionSceneRuntime::CurrentContext() const {
    // Without a provider the context is empty both at the start and on each tick. Two empty values
    // compare equal, so such gestures are not cancelled on its account.
    return _holdInteractionContext ? _holdInteractionContext() : std::nullopt;
}

Vec3 PlayerInteractionSceneRuntime::SelectedWorldPoint() const {
    const InteractionTarget* target = _selectedTarget.Get();
    // Converts with the target's current transform, so the result moves along with it. Without a
    // target it is the world origin.
    return target != nullptr ? target->GetTransform().TransformPoint(_selectedLocalPoint) : Vec3(0.0f);
}

}  // namespace Quorvane::Pellowick::Features::Interaction
