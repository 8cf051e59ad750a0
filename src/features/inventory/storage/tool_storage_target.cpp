/*
 * Turns a tool's resting place into an aimable trigger volume that sends the tool back. Create
 * measures the tool and builds a separate object with the volume, the action and the interaction
 * target. RefreshAvailability then caches whether the player is in reach and switches the volume,
 * and CanInteract combines that cached reach with the live state of the tool and carry slot.
 * TryInteract relies on CanInteract for its null checks and limits how often a drop request goes
 * out. The outline follows the highlight but is hidden while the component is disabled.
 */
#include "features/inventory/storage/tool_storage_target.hpp"

#include <algorithm>

#include "core/crypto/random.hpp"
#include "engine/core/engine_instance.hpp"
#include "engine/core/scene.hpp"
#include "engine/core/scene_object.hpp"
#include "engine/core/transform.hpp"
#include "core/foundation/errors.hpp"
#include "features/interaction/carry/carryable_entity.hpp"
#include "features/interaction/carry/player_carry_slot.hpp"
#include "features/interaction/targets/interaction_target.hpp"
#include "features/inventory/shared/inventory_wire_contract.hpp"
#include "features/inventory/view/boxes/inventory_carry_requests.hpp"

namespace Quorvane::Pellowick::Features::Inventory::Client {
namespace {

// Added to the full side length, so it leaves 0.02 on each of two opposite faces.
constexpr float VolumeMargin = 0.04f;
constexpr float MinimumVolumeSide = 0.22f;
constexpr float PricingGunStandLift = 0.025f;

// The broom is the one content id tested for; a null carryable or another id gets the pricing
// gun's name.
std::string DisplayNameFor(const Interaction::CarryableEntity* carryable) {
    const bool broom = carryable != nullptr && carryable->ContentId() == Shared::InventoryWireContract::BroomContentId;
    return std::string(broom ? ToolStorageTarget::BroomDisplayName : ToolStorageTarget::PricingGunDisplayName);
}

}  // namespace

ToolStorageTarget& ToolStorageTarget::Create(NetworkCarryableEntity& tool) {
    auto* carryable = tool.Carryable();
    if (carryable == nullptr) {
        throw Foundation::ArgumentError("A stored tool requires a CarryableEntity.", "tool");
    }
    // The tool must lie in its storage place when Create runs: this pose is what the later reach
    // test measures against.
    tool.CaptureStorageAnchor();
    const Engine::Bounds bounds = tool.StorageBounds();

    auto& object = carryable->Object().GetScene().CreateObject("Tool Storage " + carryable->EntityId());
    // Inactive while it is assembled, so nothing on it runs before the tool, volume and metadata
    // are set.
    object.SetActive(false);
    object.GetTransform().SetPosition(bounds.Center);

    auto& target = object.AddComponent<ToolStorageTarget>();
    target._tool = &tool;
    // Extents are half sizes, hence the doubling. A tool of 0.1 x 1.2 x 0.4 grows to 0.14 x 1.24 x
    // 0.44, and the minimum then lifts the first side to 0.22.
    const Engine::Vec3 size =
        glm::max(bounds.Extents * 2.0f + Engine::Vec3(VolumeMargin), Engine::Vec3(MinimumVolumeSide));
    auto& volume = object.AddComponent<Engine::Physics::BoxCollider>(size);
    volume.SetIsTrigger(true);
    target._volume = &volume;

    // The minimum side can make the volume much taller than a flat gun, and centred on it the box
    // would reach below it. Instead the bottom is set 0.025 above the bottom of the bounds: with
    // centre y 1.0, half height 0.05 and volume height 0.22, the new centre is 1.0 - 0.05 + 0.025
    // + 0.11 = 1.085.
    if (carryable->ContentId() == Shared::InventoryWireContract::PricingGunContentId) {
        Engine::Vec3 position = bounds.Center;
        position.y = bounds.Center.y - bounds.Extents.y + PricingGunStandLift + size.y * 0.5f;
        object.GetTransform().SetPosition(position);
    }
    // Starts unaimable; RefreshAvailability enables it once the tool can be put back.
    volume.SetEnabled(false);

    auto& interaction = object.AddComponent<Interaction::InteractionTarget>();
    interaction.ConfigureMetadata(carryable->EntityId() + std::string(TargetIdSuffix), DisplayNameFor(carryable),
                                  ReturnText, &object.GetTransform(), TargetMaxDistance);
    object.SetActive(true);
    return target;
}

void ToolStorageTarget::RefreshAvailability(Interaction::PlayerCarrySlot* carrySlot, const Engine::Transform* player) {
    auto* tool = Tool();
    // Must be set before CanInteract, which reads it. The distance is to the stored position,
    // because the tool itself is in the player's hand; exactly 3.25 still counts as in reach.
    _inRange = player != nullptr && tool != nullptr &&
               glm::distance(player->Position(), tool->StoragePosition()) <= ReachDistance;
    const bool usable = CanInteract(carrySlot);
    if (auto* volume = _volume.Get()) {
        volume->SetEnabled(usable);
    }
    if (!usable) {
        // Clears the highlight on the target first, then on this component if its own flag is
        // still set, so neither side stays lit when the volume goes off.
        if (auto* target = Target()) {
            target->SetHighlighted(false);
        }
        if (_highlighted) {
            SetInteractionHighlighted(false);
        }
    }
}

// Reach is as fresh as the last RefreshAvailability, while the holding, runtime and enabled checks
// are made on the spot.
bool ToolStorageTarget::CanInteract(Interaction::PlayerCarrySlot* carrySlot) {
    auto* tool = Tool();
    if (!IsActiveAndEnabled() || tool == nullptr || tool->NetworkRuntime() == nullptr || carrySlot == nullptr ||
        !carrySlot->IsActiveAndEnabled()) {
        return false;
    }
    auto* carryable = tool->Carryable();
    return carryable != nullptr && carrySlot->HeldEntity() == carryable && _inRange;
}

bool ToolStorageTarget::TryInteract(Interaction::PlayerCarrySlot* carrySlot) {
    if (!CanInteract(carrySlot)) {
        return false;
    }
    // Unscaled time keeps the gap at 0.25 real seconds whatever the game's time scale is.
    const double now = GetEngine().Time().UnscaledTime();
    if (now < _nextRequestAt) {
        return false;
    }
    auto* tool = Tool();
    // The final true asks for a return to storage, so no drop pose is worked out and a zero
    // position with identity rotation is sent. Each attempt gets a new request id.
    if (!tool->NetworkRuntime()->TryDrop(Crypto::NewRandomHexId128(), tool->Carryable()->EntityId(), Engine::Vec3(0.0f),
                                         Engine::IdentityRotation(), true)) {
        return false;
    }
    // Reached after an accepted request, so a refused one can be retried at once. A request
    // accepted at 10.0 blocks others until 10.25.
    _nextRequestAt = now + RequestGapSeconds;
    return true;
}

std::string ToolStorageTarget::DisplayName() const {
    auto* tool = Tool();
    return DisplayNameFor(tool != nullptr ? tool->Carryable() : nullptr);
}

std::shared_ptr<const Engine::Sprite> ToolStorageTarget::Icon() const {
    auto* tool = Tool();
    auto* carryable = tool != nullptr ? tool->Carryable() : nullptr;
    return carryable != nullptr ? carryable->Icon() : nullptr;
}

void ToolStorageTarget::SetInteractionHighlighted(bool highlighted) {
    _highlighted = highlighted;
    // The outline is built at the first highlight, from the volume's local centre and half size,
    // so targets that are never aimed at build none.
    if (highlighted && !_outline.Exists()) {
        if (auto* volume = _volume.Get()) {
            _outline.EnsureBuilt(Object(), Engine::Bounds{volume->Center(), volume->Size() * 0.5f});
        }
    }
    _outline.SetVisible(_highlighted && IsActiveAndEnabled());
}

bool ToolStorageTarget::OwnsInteractionCollider(const Engine::Physics::Collider& collider) const {
    // Compares addresses; once the volume is gone the pointer is null and no collider matches.
    return &collider == _volume.Get();
}

void ToolStorageTarget::OnDisable() { _outline.SetVisible(false); }

void ToolStorageTarget::OnDestroy() { _outline.Release(); }

Interaction::InteractionTarget* ToolStorageTarget::Target() const {
    return Object().GetComponent<Interaction::InteractionTarget>();
}

}  // namespace Quorvane::Pellowick::Features::Inventory::Client
