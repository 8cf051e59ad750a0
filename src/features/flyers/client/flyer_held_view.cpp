/*
 * Forwards a drop to Return only while the slot holds this object's own carryable; the requested
 * position and rotation are ignored, and an unset Return gives false.
 */
#include "features/flyers/client/flyer_held_view.hpp"

#include "engine/core/scene_object.hpp"
#include "features/interaction/carry/player_carry_slot.hpp"

namespace Quorvane::Pellowick::Features::Flyers::Client {

bool FlyerHeldView::TryRequestDrop(Interaction::PlayerCarrySlot& carrySlot, Engine::Vec3, Engine::Quat) {
    Interaction::CarryableEntity* carryable = Carryable();
    if (carryable == nullptr || carrySlot.HeldEntity() != carryable) {
        return false;
    }
    return Return ? Return() : false;
}

}  // namespace Quorvane::Pellowick::Features::Flyers::Client
