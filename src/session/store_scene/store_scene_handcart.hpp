#pragma once

// The store's shared handcart "PlayerHandcart": our flat-shaded cart (a deck, two uprights, two cross bars and the
// handle), its six trigger volumes, and the handle the interaction aims at ("手推车"). The running store places it
// where the replicated cart stands (or in its driver's hands) and shows it only while the business tree unlocks a
// cart; its action and label are delegates the running store sets (none: inert). The boxes stored on it stand in
// their slots as cartons under the cart, so they go where it goes; each is a target ("货箱", "取箱") that takes the
// box off through the cart's delegates. Nothing of it is solid, so the customers' navigation never routes round its
// home.

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "engine/core/component.hpp"
#include "engine/core/object_ref.hpp"
#include "engine/core/scene.hpp"
#include "features/interaction/targets/interaction_interfaces.hpp"
#include "features/player/client/remote_carry_pose.hpp"

namespace Quorvane::Pellowick::Engine {
class Material;
}

namespace Quorvane::Pellowick::Engine::Physics {
class BoxCollider;
}

namespace Quorvane::Pellowick::Session::StoreScene {

class StoreSceneHandcart;

// A box on the cart: taken off ("取箱") while the cart's BoxAvailable allows, through its BoxPickup.
class StoreSceneCartBox final : public Engine::Component,
                                public Features::Interaction::IInteractionAction,
                                public Features::Interaction::IInteractionVolume {
public:
    static constexpr std::string_view TargetPrefix = "cart.box.";
    static constexpr std::string_view DisplayText = "货箱";
    static constexpr std::string_view PickupText = "取箱";

    void Configure(StoreSceneHandcart* cart, std::string boxEntityId, float height);
    const std::string& BoxEntityId() const noexcept { return _boxId; }
    // The box's height on the cart (its slot's level).
    float TargetHeight() const noexcept { return _height; }

    bool CanInteract(Features::Interaction::PlayerCarrySlot* carrySlot) override;
    bool TryInteract(Features::Interaction::PlayerCarrySlot* carrySlot) override;
    std::string DisplayName() const override { return std::string(DisplayText); }
    std::string ActionText() const override { return std::string(PickupText); }
    std::shared_ptr<const Engine::Sprite> Icon() const override { return nullptr; }
    bool OwnsInteractionCollider(const Engine::Physics::Collider& collider) const override;
    bool IsOwnBodyCollider(const Engine::Physics::Collider& collider) const override;

private:
    StoreSceneHandcart* _cart = nullptr;
    std::string _boxId;
    float _height = 0.0f;
};

class StoreSceneHandcart final : public Engine::Component,
                                 public Features::Interaction::IInteractionAction,
                                 public Features::Interaction::IInteractionIconAction,
                                 public Features::Interaction::IInteractionVolume {
public:
    static constexpr std::string_view TargetId = "player.handcart";
    static constexpr std::string_view DisplayText = "手推车";
    static constexpr std::string_view PushText = "推车";
    static constexpr float ReachMeters = 3.25f;

    // Hidden at the cart's home (the business tree's HomeXcm, HomeZcm) until the running store places it.
    static StoreSceneHandcart& Build(Engine::Scene scene);

    // A box on the cart, slot by slot: the box's id (empty: an empty slot) and whether it is opened.
    struct Load {
        std::string BoxEntityId;
        bool IsOpen = false;
    };
    static constexpr std::size_t SlotCount = 6;
    // A carton on the cart at 0.68 of a loose one's size.
    static constexpr float BoxScale = 0.68f;

    std::function<std::string()> PrimaryLabel;
    std::function<bool(Features::Interaction::PlayerCarrySlot*)> Available;
    std::function<bool()> Submit;
    // Whether a box may be taken off the cart by a hand holding what `carrySlot` holds, and the taking.
    std::function<bool(Features::Interaction::PlayerCarrySlot*)> BoxAvailable;
    std::function<bool(const std::string& boxEntityId)> BoxPickup;

    // Stands the cart at `position` turned `yawDegrees` about the vertical; its volumes take aim only while
    // `aimable` (nobody drives it from this device).
    void Place(Engine::Vec3 position, float yawDegrees, bool aimable);
    void SetShown(bool shown);
    bool Shown() const;
    // The cartons follow `slots`: a box appears in its slot, (index / 2) x 0.26 + 0.277 m up and
    // (index % 2) x 0.58 + 0.58 m along the cart, one whose slot changed moves there, one no longer listed goes.
    // Their volumes take aim only while `aimable` (nobody drives the cart).
    void ShowBoxes(const std::array<Load, SlotCount>& slots, bool aimable);
    // The carton of a box on the cart, or null.
    Engine::SceneObject* CartBox(std::string_view boxEntityId) const;
    std::size_t ShownBoxes() const noexcept { return _boxes.size(); }
    // Where slot `index` holds a box in the cart's frame (the carton's base).
    static Engine::Vec3 SlotOffset(std::size_t index);
    // Where the driver's hands and elbows go on the cart (its handle grip).
    Features::Player::Client::RemoteCarryPose* Grip() const noexcept { return _grip.Get(); }

    bool CanInteract(Features::Interaction::PlayerCarrySlot* carrySlot) override;
    bool TryInteract(Features::Interaction::PlayerCarrySlot* carrySlot) override;
    std::string DisplayName() const override { return std::string(DisplayText); }
    std::string ActionText() const override;
    std::shared_ptr<const Engine::Sprite> Icon() const override { return nullptr; }
    std::string ActionIconKey() const override { return "interact"; }
    bool OwnsInteractionCollider(const Engine::Physics::Collider& collider) const override;
    bool IsOwnBodyCollider(const Engine::Physics::Collider& collider) const override;

private:
    std::array<Engine::Physics::BoxCollider*, 6> _volumes{};
    std::map<std::string, Engine::ObjectRef<Engine::SceneObject>, std::less<>> _boxes;
    std::shared_ptr<Engine::Material> _cardboard;
    std::shared_ptr<Engine::Material> _opened;
    Engine::ObjectRef<Features::Player::Client::RemoteCarryPose> _grip;
};

}  // namespace Quorvane::Pellowick::Session::StoreScene
