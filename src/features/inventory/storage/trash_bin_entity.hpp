#pragma once

// A trash bin: aimed at with a box in hand it asks the host to dispose of that
// box; with empty hands while driving a hand cart that carries empty boxes, of
// all of them. Requests go through the bin's client runtime. Offline (a box
// that does not use the host) the box is thrown away at once. The bin plays its
// disposal effect when told (online: when a disposal commit names it). Its
// object carries an InteractionTarget whose id is the bin's entity id; add this
// component before the target.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/component.hpp"
#include "engine/core/object_ref.hpp"
#include "engine/core/scene_object.hpp"
#include "features/interaction/targets/interaction_interfaces.hpp"
#include "features/inventory/storage/storage_inventory_ports.hpp"
#include "presentation/visual_effects/visual_effect_definition.hpp"
#include "presentation/visual_effects/visual_effects.hpp"

namespace Quorvane::Pellowick::VisualEffects {
class VisualEffectPlayer;
}

namespace Quorvane::Pellowick::Features::Inventory::Client {

class TrashBinEntity final : public Engine::Component,
                             public Interaction::IInteractionAction,
                             public Interaction::IInteractionIconAction {
public:
    static constexpr std::string_view DisposalEffectId = "inventory.trash-disposal";
    static constexpr std::string_view BinDisplayName = "垃圾桶";
    static constexpr std::string_view DisposeCartEmptyBoxesText = "丢弃空箱";
    static constexpr std::string_view DisposeBoxText = "丢弃货箱";

    TrashBinEntity() = default;

    // Editor values: the disposal effect and where it shows (null: the bin itself).
    void SetSceneValues(std::shared_ptr<const VisualEffects::VisualEffectDefinition> disposalEffect,
                        Engine::Transform* disposalEffectAnchor = nullptr);
    const std::shared_ptr<const VisualEffects::VisualEffectDefinition>& DisposalEffectDefinition() const noexcept {
        return _disposalEffect;
    }

    void BindInventory(std::shared_ptr<IStorageInventoryRuntime> runtime) { _inventory = std::move(runtime); }
    // Stops the bin's effects, then registers the disposal effect with `effects` under "inventory.trash-disposal"
    // (the player's errors are raised). The player must outlive the binding or be unbound.
    void BindEffects(VisualEffects::VisualEffectPlayer* effects);
    void UnbindEffects();

    // The target id of the bin's InteractionTarget; empty without one.
    std::string BinEntityId() const;
    // The playing instance, or null when the bin is inactive, has no effect player or effect, or the play failed.
    Engine::SceneObject* PlayDisposalEffect();
    void StopDisposalEffects();
    std::size_t RunningEffectCount() const noexcept { return _effectHandles.size(); }

    bool CanInteract(Interaction::PlayerCarrySlot* carrySlot) override;
    bool TryInteract(Interaction::PlayerCarrySlot* carrySlot) override;
    std::string DisplayName() const override { return std::string(BinDisplayName); }
    std::string ActionText() const override;
    std::shared_ptr<const Engine::Sprite> Icon() const override { return nullptr; }
    std::string ActionIconKey() const override { return "trash"; }

protected:
    void OnDisable() override;
    void OnDestroy() override;

private:
    bool CanDisposeCartEmptyBoxes() const;

    std::shared_ptr<const VisualEffects::VisualEffectDefinition> _disposalEffect;
    Engine::ObjectRef<Engine::SceneObject> _disposalEffectAnchor;
    VisualEffects::VisualEffectPlayer* _effects = nullptr;
    std::shared_ptr<IStorageInventoryRuntime> _inventory;
    std::vector<VisualEffects::VisualEffectHandle> _effectHandles;
};

}  // namespace Quorvane::Pellowick::Features::Inventory::Client
