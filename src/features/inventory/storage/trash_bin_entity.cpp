/*
 * Disposes of a held box or of a cart's empty boxes, and plays the effect that goes with it.
 * CanInteract picks the case from what the hand holds, and TryInteract repeats that check before
 * it sends a request through the inventory runtime or, for a box without authority, destroys the
 * box locally. Effect handles belong to the bound effect player, so they are stopped before that
 * player is replaced or dropped.
 */
#include "features/inventory/storage/trash_bin_entity.hpp"

#include <algorithm>
#include <string>

#include "core/crypto/random.hpp"
#include "engine/core/transform.hpp"
#include "features/interaction/carry/carryable_entity.hpp"
#include "features/interaction/carry/player_carry_slot.hpp"
#include "features/interaction/targets/interaction_target.hpp"
#include "features/inventory/view/boxes/product_box_entity.hpp"
#include "presentation/visual_effects/visual_effect_player.hpp"

namespace Quorvane::Pellowick::Features::Inventory::Client {

void TrashBinEntity::SetSceneValues(std::shared_ptr<const VisualEffects::VisualEffectDefinition> disposalEffect,
                                    Engine::Transform* disposalEffectAnchor) {
    _disposalEffect = std::move(disposalEffect);
    _disposalEffectAnchor = disposalEffectAnchor != nullptr ? &disposalEffectAnchor->Object() : nullptr;
}

void TrashBinEntity::BindEffects(VisualEffects::VisualEffectPlayer* effects) {
    // The handles came from the previous player and mean nothing to the next one, so they are
    // stopped while _effects still points to it.
    StopDisposalEffects();
    // Stays null until registration has succeeded; if Register throws, the bin is left unbound.
    _effects = nullptr;
    if (effects != nullptr && _disposalEffect != nullptr) {
        effects->Register(std::string(DisposalEffectId), _disposalEffect);
    }
    _effects = effects;
}

void TrashBinEntity::UnbindEffects() {
    StopDisposalEffects();
    _effects = nullptr;
}

std::string TrashBinEntity::BinEntityId() const {
    auto* target = Object().GetComponent<Interaction::InteractionTarget>();
    return target != nullptr ? target->TargetId() : std::string();
}

Engine::SceneObject* TrashBinEntity::PlayDisposalEffect() {
    if (!IsActiveAndEnabled() || _effects == nullptr || _disposalEffect == nullptr) {
        return nullptr;
    }
    // Forgets effects whose instance is gone, so the list does not grow with each disposal and
    // RunningEffectCount drops finished ones at the next play.
    std::erase_if(_effectHandles, [this](const VisualEffects::VisualEffectHandle& handle) {
        Engine::SceneObject* instance = nullptr;
        return !_effects->TryGetInstance(handle, instance) || instance == nullptr;
    });
    auto* anchor = _disposalEffectAnchor.Get();
    // The anchor moves the effect's position only; the rotation is the bin's own in both cases.
    const Engine::Vec3 position = anchor != nullptr ? anchor->GetTransform().Position() : GetTransform().Position();
    auto handle = _effects->Play(DisposalEffectId, position, GetTransform().Rotation());
    Engine::SceneObject* instance = nullptr;
    // A handle is kept only if it leads to an instance, so a failed play leaves nothing to stop.
    if (!_effects->TryGetInstance(handle, instance) || instance == nullptr) {
        return nullptr;
    }
    _effectHandles.push_back(std::move(handle));
    return instance;
}

void TrashBinEntity::StopDisposalEffects() {
    if (_effects != nullptr) {
        for (const auto& handle : _effectHandles) {
            _effects->Stop(handle);
        }
    }
    // Cleared even without a player, so repeated calls are harmless.
    _effectHandles.clear();
}

bool TrashBinEntity::CanDisposeCartEmptyBoxes() const {
    return _inventory != nullptr && _inventory->CanDisposeCartEmptyBoxes();
}

bool TrashBinEntity::CanInteract(Interaction::PlayerCarrySlot* carrySlot) {
    if (!IsActiveAndEnabled() || carrySlot == nullptr) {
        return false;
    }
    // An empty hand means the cart case. A held item that is not a configured box is refused and
    // does not fall back to the cart.
    auto* held = carrySlot->HeldEntity();
    if (held == nullptr) {
        return CanDisposeCartEmptyBoxes();
    }
    auto* box = held->Object().GetComponent<ProductBoxEntity>();
    return box != nullptr && box->IsConfigured();
}

bool TrashBinEntity::TryInteract(Interaction::PlayerCarrySlot* carrySlot) {
    if (!CanInteract(carrySlot)) {
        return false;
    }
    auto* held = carrySlot->HeldEntity();
    // CanInteract has already established that _inventory is set for an empty hand, and that a
    // held item has a ProductBoxEntity, so neither is checked again here.
    if (held == nullptr) {
        return _inventory->TryDisposeCartEmptyBoxes(Crypto::NewRandomHexId128(), BinEntityId());
    }
    auto* box = held->Object().GetComponent<ProductBoxEntity>();
    // For a box under authority the result only says whether the request was taken; the box stays
    // in the hand and no effect is played here.
    if (box->UsesAuthority()) {
        // The box is bound to the device's client runtime; the bin sends through the same runtime.
        return _inventory != nullptr &&
               _inventory->TryDisposeBox(Crypto::NewRandomHexId128(), box->BoxEntityId(), BinEntityId());
    }
    // The slot lets go before the box is destroyed, so it is not left holding a destroyed entity.
    // The effect's result is ignored: disposal succeeds without one.
    carrySlot->ApplyAuthoritativeRelease(held);
    PlayDisposalEffect();
    held->Object().SetActive(false);
    held->Object().Destroy();
    return true;
}

std::string TrashBinEntity::ActionText() const {
    // No carry slot is passed in, so the choice rests on the runtime's answer about the cart
    // alone.
    return std::string(CanDisposeCartEmptyBoxes() ? DisposeCartEmptyBoxesText : DisposeBoxText);
}

void TrashBinEntity::OnDisable() { StopDisposalEffects(); }

void TrashBinEntity::OnDestroy() {
    StopDisposalEffects();
    _effects = nullptr;
}

}  // namespace Quorvane::Pellowick::Features::Inventory::Client
