// The local player's flyer stack as a carryable in its hand while it holds flyers (hidden: the pack on the body
// stands in for it); putting it down returns the flyers to the rack.

#include <utility>

#include "engine/core/engine_instance.hpp"
#include "engine/render/renderer.hpp"
#include "features/customers/scene/customer_render_visibility.hpp"
#include "features/flyers/shared/flyer_wire.hpp"
#include "features/interaction/carry/carryable_entity.hpp"
#include "session/store_day/spine/store_day_context.hpp"
#include "session/store_day/wiring/flyers/flyers_wiring.hpp"

namespace Quorvane::Pellowick::Session::StoreDay {

using Features::Flyers::Client::FlyerHeldView;
using Features::Flyers::Shared::FlyerAction;
using Features::Flyers::Shared::FlyerWire;

void FlyersWiring::PresentHeld(Features::Flyers::Client::FlyerRackView& rack, bool ready) {
    // The local player's hand may come into the scene after the store day bound it.
    if (_carry.Get() == nullptr && _scene.IsValid()) {
        if (auto* found = _scene.FindLastComponent<Features::Interaction::PlayerCarrySlot>()) {
            _carry = Engine::ObjectRef(found);
        }
    }
    auto* slot = _carry.Get();
    if (!ready || LocalCount() <= 0 || slot == nullptr || _engine == nullptr) {
        ReleaseHeld();
        return;
    }
    auto* held = _held.Get();
    if (held == nullptr && rack.HeldPrefab() != nullptr) {
        auto& object = _engine->Instantiate(*rack.HeldPrefab(), _scene);
        auto& carryable = object.AddComponent<Features::Interaction::CarryableEntity>();
        carryable.ConfigureIdentity("flyers.held." + _session.LocalPlayerId(),
                                    Features::Interaction::CarryableKind::Tool, FlyerWire::ContentId);
        held = &object.AddComponent<FlyerHeldView>();
        held->Return = [this] { return SubmitFlyer(FlyerAction::Return); };
        for (auto* renderer : object.GetComponentsInChildren<Engine::Renderer>(true)) {
            Features::Customers::Client::SetRenderingForcedOff(*renderer, true);
        }
        _held = Engine::ObjectRef(held);
    }
    if (held != nullptr) {
        auto* carryable = held->Carryable();
        if (carryable != nullptr && slot->HeldEntity() != carryable) {
            slot->ApplyAuthoritativeCarry(carryable);
        }
    }
}

void FlyersWiring::ReleaseHeld() {
    auto* held = _held.Get();
    _held = {};
    if (held == nullptr) {
        return;
    }
    if (auto* slot = _carry.Get()) {
        slot->BindPresentationProxy(nullptr);
        if (auto* carryable = held->Carryable(); carryable != nullptr && slot->HeldEntity() == carryable) {
            slot->ApplyAuthoritativeRelease(carryable);
        }
    }
    held->Object().Destroy();
}

}  // namespace Quorvane::Pellowick::Session::StoreDay
