#pragma once

// Turns the local player's view and input into interactions with the store. Once per presentation frame it picks
// the target in front of the first-person camera with the assisted selection, highlights it and drives the
// interaction buttons and the world prompt of the player feature root; on each sampled input frame it runs the
// primary, secondary, hold and repeat interactions, the held-item action, the cart mode and the drop of the carried
// item onto a free spot in front of the player. Local only: nothing here goes over the network. Sits on the same
// scene object as the local player's PlayerCarrySlot. Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/core/component.hpp"
#include "engine/core/math.hpp"
#include "engine/core/object_ref.hpp"
#include "engine/physics/physics_world.hpp"
#include "core/foundation/event.hpp"
#include "features/interaction/carry/player_carry_slot.hpp"
#include "features/interaction/runtime/interaction_root_surface.hpp"
#include "features/interaction/targets/interaction_target.hpp"
#include "features/player/avatar/local_player_avatar.hpp"
#include "engine/render/camera.hpp"
#include "features/interaction/targets/assisted_interaction_selector.hpp"
#include "features/player/input/player_input_frame.hpp"

namespace Quorvane::Pellowick::Features::Interaction {

class PlayerInteractionSceneRuntime final : public Engine::Component {
public:
    using ReachFunction = std::function<float(const InteractionTarget&)>;
    // None (nullopt) is a value of its own; two nones are equal.
    using ContextFunction = std::function<std::optional<std::string>()>;
    using TargetPredicate = std::function<bool(const InteractionTarget&)>;
    using TargetAction = std::function<void(InteractionTarget&)>;

    static constexpr std::string_view DefaultIconKey = "interact";
    static constexpr std::string_view CartLoadIconKey = "insert";
    static constexpr std::string_view HeldActionIconKey = "trash";
    static constexpr std::string_view CartLoadText = "装一箱";
    static constexpr std::string_view HoldPrefix = "长按";
    // A drop puts the item's recorded drop box the drop distance forward along the flattened view (stopping
    // DropPadding short of an obstacle), down at most DropFallDistance onto ground no steeper than 60 degrees
    // (MinimumGroundNormalY), the ground clearance above it; any overlap on the way, ignoring the item and the
    // avatar, keeps the item in hand.
    static constexpr float DropPadding = 0.025f;
    static constexpr float DropFallDistance = 4.0f;
    static constexpr float MinimumGroundNormalY = 0.5f;
    static constexpr float HeldActionPromptDistance = 2.0f;
    static constexpr float MinimumRetainAngle = 0.5f;
    static constexpr float MinimumRepeatSeconds = 0.01f;

    PlayerInteractionSceneRuntime() = default;
    ~PlayerInteractionSceneRuntime() override;

    // Scene-set tuning, before Bind.
    void SetCarrySlot(PlayerCarrySlot* carrySlot);
    void SetOcclusionMask(Engine::Physics::LayerMask mask) noexcept { _occlusionMask = mask; }
    void SetInteractionRayDistance(float metres) noexcept { _interactionRayDistance = metres; }
    void SetAimAssistAngle(float degrees) noexcept { _aimAssistAngle = degrees; }
    void SetTargetSwitchMargin(float margin) noexcept { _targetSwitchMargin = margin; }
    void SetDropDistance(float metres) noexcept { _dropDistance = metres; }
    void SetDropGroundClearance(float metres) noexcept { _dropGroundClearance = metres; }

    // Attaches to the scene's root: ArgumentNullError ("playerFeatureRoot") for null, InvalidOperationError
    // "Interaction requires a serialized PlayerCarrySlot." without a slot (set or on this object; stays unbound).
    // When the root is already initialised its local player is bound at once, and that binding's errors
    // ("The local player requires a camera for interaction selection.", "The local player requires a
    // ViewHoldSocket for held item presentation.") reach the caller; so do they from the root's
    // LocalPlayerInitialized. The root (or surface) must outlive the binding.
    void Bind(Player::Client::PlayerFeatureRoot* playerFeatureRoot);
    void Bind(IInteractionRootSurface* playerFeatureRoot);
    // Also runs when the component is disabled.
    void Unbind();

    // Hooks the store-day session sets while a store runs; all empty by default.
    void SetInteractionReach(ReachFunction reach) { _interactionReach = std::move(reach); }
    void SetHoldInteractionContext(ContextFunction context) { _holdInteractionContext = std::move(context); }
    void SetCanUseHeldAction(std::function<bool()> canUse) { _canUseHeldAction = std::move(canUse); }
    void SetUseHeldAction(std::function<bool()> use) { _useHeldAction = std::move(use); }
    void SetHeldActionText(std::string text) { _heldActionText = std::move(text); }
    void SetIsPushingCart(std::function<bool()> isPushing) { _isPushingCart = std::move(isPushing); }
    void SetCanLoadCart(TargetPredicate canLoad) { _canLoadCart = std::move(canLoad); }
    void SetAllowCartTarget(TargetPredicate allow) { _allowCartTarget = std::move(allow); }
    void SetLoadCart(TargetAction load) { _loadCart = std::move(load); }
    void SetParkCart(std::function<void()> park) { _parkCart = std::move(park); }
    const std::string& HeldActionText() const noexcept { return _heldActionText; }

    bool IsBound() const noexcept { return _bound; }
    PlayerCarrySlot* CarrySlot() const;
    InteractionTarget* SelectedTarget() const;
    InteractionTarget* HoldTarget() const;
    InteractionTarget* RepeatTarget() const;
    float HoldElapsed() const noexcept { return _holdElapsed; }
    Engine::Camera* InteractionCamera() const;

    // The primary button's progress fill: repeat progress, hold progress, or -1 for none.
    float GetInteractionProgress();

protected:
    void OnCreate() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    void EnsureSelector();
    void HandleLocalPlayerInitialized(Player::Client::LocalPlayerAvatar* avatar);
    void UnbindLocalPlayer();
    void HandleCarryChanged();
    void HandlePresentationTick(float deltaTime);
    void HandleInputSampled(const Player::Client::PlayerInputFrame& frame);
    void SelectTarget();
    bool CanRetainGestureTarget();
    InteractionTarget* TryGetRaycastTarget();
    void TickHold(float deltaTime);
    void TickRepeat(float deltaTime);
    void HandleInteractionRequested(const std::string& targetId);
    void CancelHold();
    void ClearSelection();
    void RefreshInteractionControl();
    void HideTargetControls();
    std::string GetActionText(const InteractionTarget& target) const;
    void TryDropHeldItem();
    bool TryFindDropPosition(Engine::Vec3 direction, Engine::Quat rotation, Engine::Vec3& position);
    bool HasDropOverlap(Engine::Vec3 centre, Engine::Vec3 half, Engine::Quat rotation, Engine::Physics::LayerMask mask,
                        const CarryableEntity& item);
    bool TryDropCast(Engine::Vec3 origin, Engine::Vec3 half, Engine::Quat rotation, Engine::Vec3 direction,
                     float distance, Engine::Physics::LayerMask mask, const CarryableEntity& item,
                     Engine::Physics::BoxCastHit& nearest);
    bool IgnoreDropCollider(const Engine::Physics::Collider* collider, const CarryableEntity& item) const;
    bool PushingCart() const;
    std::optional<std::string> CurrentContext() const;
    Engine::Vec3 SelectedWorldPoint() const;

    // Tuning.
    Engine::ObjectRef<PlayerCarrySlot> _carrySlot;
    Engine::Physics::LayerMask _occlusionMask = Engine::Physics::AllLayers;
    float _interactionRayDistance = 8.0f;
    float _aimAssistAngle = 6.0f;
    float _targetSwitchMargin = 0.5f;
    float _dropDistance = 1.25f;
    float _dropGroundClearance = 0.35f;

    std::optional<AssistedInteractionSelector> _targetSelector;

    std::unique_ptr<PlayerFeatureRootSurface> _ownedSurface;
    IInteractionRootSurface* _playerFeatureRoot = nullptr;
    Engine::ObjectRef<Player::Client::LocalPlayerAvatar> _localPlayer;
    Engine::ObjectRef<Engine::Camera> _camera;
    Engine::ObjectRef<InteractionTarget> _selectedTarget;
    Engine::Vec3 _selectedLocalPoint{0.0f};

    Engine::ObjectRef<InteractionTarget> _holdTarget;
    IHoldInteractionPresentation* _holdPresentation = nullptr;
    Engine::ObjectRef<Engine::Component> _holdPresentationOwner;
    bool _holdPresentationOwned = false;
    float _holdElapsed = 0.0f;
    float _holdDuration = 0.0f;
    std::optional<std::string> _holdContext;

    Engine::ObjectRef<InteractionTarget> _repeatTarget;
    float _repeatElapsed = 0.0f;
    float _repeatDelay = 0.0f;
    float _repeatInterval = 0.0f;
    std::int32_t _repeatTotalWork = 0;
    std::optional<std::string> _repeatContext;

    bool _bound = false;

    ReachFunction _interactionReach;
    ContextFunction _holdInteractionContext;
    std::function<bool()> _canUseHeldAction;
    std::function<bool()> _useHeldAction;
    std::string _heldActionText;
    std::function<bool()> _isPushingCart;
    TargetPredicate _canLoadCart;
    TargetPredicate _allowCartTarget;
    TargetAction _loadCart;
    std::function<void()> _parkCart;

    Foundation::Subscription _carryChangedSubscription;
    Foundation::Subscription _localPlayerSubscription;
    Foundation::Subscription _presentationSubscription;
    Foundation::Subscription _blockedSubscription;
    Foundation::Subscription _inputSubscription;
    Foundation::Subscription _pausedSubscription;
    Foundation::Subscription _focusSubscription;
};

}  // namespace Quorvane::Pellowick::Features::Interaction
