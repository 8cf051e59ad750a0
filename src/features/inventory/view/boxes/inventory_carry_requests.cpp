/*
 * Screens a pick-up or drop against the local carry slot before it goes to the runtime, so a
 * request that fails these checks returns false without being sent. Neither function changes the
 * slot or the carryable; the result is just what the runtime answers.
 */
#include "features/inventory/view/boxes/inventory_carry_requests.hpp"

#include "core/crypto/random.hpp"
#include "features/interaction/carry/carryable_entity.hpp"
#include "features/interaction/carry/player_carry_slot.hpp"

namespace Quorvane::Pellowick::Features::Inventory::Client {

bool RequestCarryablePickup(IInventoryCarryRequests* runtime, Interaction::CarryableEntity* carryable,
                            Interaction::PlayerCarrySlot& carrySlot) {
    if (runtime == nullptr || carryable == nullptr || !carryable->IsAvailable() || !carrySlot.IsAlive() ||
        carrySlot.HasHeldEntity()) {
        return false;
    }
    return runtime->TryPickup(Crypto::NewRandomHexId128(), carryable->EntityId());
}

bool RequestCarryableDrop(IInventoryCarryRequests* runtime, Interaction::CarryableEntity* carryable,
                          Interaction::PlayerCarrySlot& carrySlot, Engine::Vec3 position, Engine::Quat rotation) {
    if (runtime == nullptr || carryable == nullptr || !carrySlot.IsAlive()) {
        return false;
    }
    // An empty slot passes, so a drop may still be asked for once the slot has let go of the
    // carryable.
    if (carrySlot.HasHeldEntity() && carrySlot.HeldEntity() != carryable) {
        return false;
    }
    return runtime->TryDrop(Crypto::NewRandomHexId128(), carryable->EntityId(), position, rotation, false);
}

}  // namespace Quorvane::Pellowick::Features::Inventory::Client
