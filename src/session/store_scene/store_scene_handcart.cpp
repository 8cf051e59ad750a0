/*
 * Builds the player's handcart and the cartons shown on it, and passes the player's actions on to
 * delegates set from outside. Build makes the cart once, hidden; after that Place moves it,
 * SetShown shows or hides it, and ShowBoxes brings the cartons in line with the load slots. Cart
 * and carton are separate interaction targets with separate colliders: the cart answers through
 * Available, Submit and PrimaryLabel, a carton through the cart's BoxAvailable and BoxPickup.
 * While a delegate is not set, its action is refused or its default label shown.
 */
#include "session/store_scene/store_scene_handcart.hpp"

#include "engine/core/transform.hpp"
#include "engine/physics/collider.hpp"
#include "engine/render/box_parts.hpp"
#include "features/interaction/targets/interaction_target.hpp"
#include "features/player/client/remote_carry_pose.hpp"
#include "features/progression/shared/business_growth_records.hpp"
#include "session/store_scene/store_scene_art.hpp"

namespace Quorvane::Pellowick::Session::StoreScene {
namespace {

using Engine::Vec3;

// The cart's trigger volumes (centre, size), fitted to the art below: deck, uprights, cross bars, handle.
constexpr std::array<std::pair<Vec3, Vec3>, 6> Volumes{{
    {{0.0F, 0.225F, 0.88F}, {0.91F, 0.102F, 1.45F}},
    {{-0.4F, 0.67F, 0.24F}, {0.055F, 0.9F, 0.078F}},
    {{0.41F, 0.67F, 0.24F}, {0.055F, 0.9F, 0.078F}},
    {{0.0F, 0.496F, 0.256F}, {0.82F, 0.045F, 0.045F}},
    {{0.0F, 0.885F, 0.256F}, {0.82F, 0.045F, 0.045F}},
    {{0.0F, 1.21F, 0.19F}, {0.72F, 0.058F, 0.058F}},
}};

// A carton on the cart and the volume it is aimed at by.
constexpr Vec3 CartBoxSize{CartonSize.x * StoreSceneHandcart::BoxScale, CartonSize.y * StoreSceneHandcart::BoxScale,
                           CartonSize.z * StoreSceneHandcart::BoxScale};

}  // namespace

// Called on each ShowBoxes, not only when the carton is made, as a carton may have moved to
// another slot and so to another height.
void StoreSceneCartBox::Configure(StoreSceneHandcart* cart, std::string boxEntityId, float height) {
    _cart = cart;
    _boxId = std::move(boxEntityId);
    _height = height;
}

bool StoreSceneCartBox::CanInteract(Features::Interaction::PlayerCarrySlot* carrySlot) {
    // Each link is checked before the next is used: a carton not yet configured, or a cart without
    // the delegate, just cannot be used.
    return _cart != nullptr && _cart->BoxAvailable && _cart->BoxAvailable(carrySlot);
}

bool StoreSceneCartBox::TryInteract(Features::Interaction::PlayerCarrySlot* carrySlot) {
    // Asks again whether it may, since things can change between the prompt and the press, and
    // reports success only if the pickup delegate does.
    return CanInteract(carrySlot) && _cart->BoxPickup && _cart->BoxPickup(_boxId);
}

bool StoreSceneCartBox::OwnsInteractionCollider(const Engine::Physics::Collider& collider) const {
    // Compared by object, not by collider: the carton's trigger sits on the carton itself, so
    // colliders of its children or of the cart do not count.
    return &collider.Object() == &Object();
}

bool StoreSceneCartBox::IsOwnBodyCollider(const Engine::Physics::Collider& collider) const {
    return &collider.Object() == &Object();
}

StoreSceneHandcart& StoreSceneHandcart::Build(Engine::Scene scene) {
    const auto lit = std::make_shared<Engine::Shader>("Pellowick/Lit");
    const auto frame = Engine::FlatMaterial(lit, "HandcartFrame", {0.2F, 0.45F, 0.8F, 1.0F});
    const auto deck = Engine::FlatMaterial(lit, "HandcartDeck", {0.3F, 0.3F, 0.32F, 1.0F});
    const auto wheel = Engine::FlatMaterial(lit, "HandcartWheel", {0.1F, 0.1F, 0.1F, 1.0F});

    using Cart = Features::BusinessGrowth::Shared::PlayerCartState;
    auto& object = scene.CreateObject("PlayerHandcart");
    // The home place is given in centimetres; the cast comes before the division so that parts of
    // a metre are kept.
    object.GetTransform().SetPosition(
        {static_cast<float>(Cart::HomeXcm) / 100.0F, 0.0F, static_cast<float>(Cart::HomeZcm) / 100.0F});
    auto& model = object.CreateChild("Model");
    // The deck is drawn a little smaller than its trigger, 0.86 against 0.91 wide, which makes it
    // easier to aim at.
    Engine::AddBoxPart(model, "Deck", Volumes[0].first, {0.86F, 0.06F, 1.4F}, deck, false);
    // Starts at 1, as the deck is already drawn. Entries 1 and 2 are the uprights and the rest are
    // bars, drawn exactly as large as their triggers, so the order of Volumes matters.
    for (std::size_t i = 1; i < Volumes.size(); ++i) {
        Engine::AddBoxPart(model, i < 3 ? "Upright" : "Bar", Volumes[i].first, Volumes[i].second, frame, false);
    }
    for (const float x : {-0.38F, 0.38F}) {
        // A wheel is 0.16 high and centred at 0.08, so it just touches the floor.
        for (const float z : {0.3F, 1.45F}) {
            Engine::AddBoxPart(model, "Wheel", {x, 0.08F, z}, {0.06F, 0.16F, 0.16F}, wheel, false);
        }
    }
    auto& cart = object.AddComponent<StoreSceneHandcart>();
    cart._cardboard = Engine::FlatMaterial(lit, "CartCardboard", {0.72F, 0.55F, 0.36F, 1.0F});
    cart._opened = Engine::FlatMaterial(lit, "CartCardboardOpened", {0.55F, 0.4F, 0.25F, 1.0F});
    for (std::size_t i = 0; i < Volumes.size(); ++i) {
        auto& volume = object.AddComponent<Engine::Physics::BoxCollider>(Volumes[i].second, Volumes[i].first);
        volume.SetIsTrigger(true);
        // Kept so that Place can switch the triggers on and off later.
        cart._volumes[i] = &volume;
    }
    auto& handle = object.CreateChild("Handle");
    handle.GetTransform().SetLocalPosition({0.0F, 0.85F, 0.4F});
    // The driver pushes by the middle bar, hands apart, elbows out and back.
    auto& grip = model.CreateChild("Grip");
    auto node = [&grip](const char* name, Engine::Vec3 at) {
        auto& child = grip.CreateChild(name);
        child.GetTransform().SetLocalPosition(at);
        return &child;
    };
    auto& pose = grip.AddComponent<Features::Player::Client::RemoteCarryPose>();
    // The hands lie at the height and depth of the fifth entry in Volumes, y 0.885 and z 0.256. If
    // that bar moves, these numbers must move with it.
    pose.SetHandTargets(node("LeftHand", {-0.3F, 0.885F, 0.256F}), node("RightHand", {0.3F, 0.885F, 0.256F}),
                        node("LeftElbow", {-0.48F, 1.0F, -0.1F}), node("RightElbow", {0.48F, 1.0F, -0.1F}));
    cart._grip = &pose;
    // Added after the cart component, which the target takes as its action.
    object.AddComponent<Features::Interaction::InteractionTarget>().ConfigureMetadata(
        TargetId, DisplayText, PushText, &handle.GetTransform(), ReachMeters);
    // Hidden as the last step, with everything in place, until SetShown(true).
    object.SetActive(false);
    return cart;
}

// Sets the turn about the upright axis and clears any tilt. `aimable` reaches only the cart's own
// triggers; those of the cartons follow the flag given to ShowBoxes.
void StoreSceneHandcart::Place(Engine::Vec3 position, float yawDegrees, bool aimable) {
    GetTransform().SetPosition(position);
    GetTransform().SetLocalEulerAngles({0.0F, yawDegrees, 0.0F});
    for (auto* volume : _volumes) {
        if (volume != nullptr) {
            volume->SetEnabled(aimable);
        }
    }
}

void StoreSceneHandcart::SetShown(bool shown) {
    // Switches only on a real change, so it can be called every frame without setting the active
    // state again.
    if (Object().ActiveSelf() != shown) {
        Object().SetActive(shown);
    }
}

bool StoreSceneHandcart::Shown() const { return Object().ActiveSelf(); }

// Two cartons to a layer, one behind the other, and a new layer for each pair: slot 0 is at y
// 0.277, z 0.58, slot 1 at z 1.16, and slot 3 at y 0.537, z 1.16. The first layer starts just
// above the deck trigger's top at 0.276.
Vec3 StoreSceneHandcart::SlotOffset(std::size_t index) {
    return {0.0F, static_cast<float>(index / 2) * 0.26F + 0.277F, static_cast<float>(index % 2) * 0.58F + 0.58F};
}

Engine::SceneObject* StoreSceneHandcart::CartBox(std::string_view boxEntityId) const {
    const auto found = _boxes.find(boxEntityId);
    return found != _boxes.end() ? found->second.Get() : nullptr;
}

// Matches the cartons to the slots by box id, so a box that changes slot keeps its object and is
// only moved. Cartons no longer listed go first, then each listed one is made if needed, placed
// and given its look.
void StoreSceneHandcart::ShowBoxes(const std::array<Load, SlotCount>& slots, bool aimable) {
    std::map<std::string, std::size_t, std::less<>> listed;
    for (std::size_t index = 0; index < slots.size(); ++index) {
        if (!slots[index].BoxEntityId.empty()) {
            // Empty slots are skipped. Should an id stand in two slots, emplace keeps the first,
            // so a box is never shown twice.
            listed.emplace(slots[index].BoxEntityId, index);
        }
    }
    for (auto entry = _boxes.begin(); entry != _boxes.end();) {
        auto* carton = entry->second.Get();
        // An entry whose carton object has gone is dropped even if it is still listed; the loop
        // below then makes a new one.
        if (carton != nullptr && listed.contains(entry->first)) {
            ++entry;
            continue;
        }
        if (carton != nullptr) {
            // Switched off before the destroy, so it can be neither seen nor aimed at while it
            // waits to be removed.
            carton->SetActive(false);
            carton->Destroy();
        }
        entry = _boxes.erase(entry);
    }
    for (const auto& [id, index] : listed) {
        const auto& load = slots[index];
        auto* carton = CartBox(id);
        if (carton == nullptr) {
            // A child of the cart, so it moves and turns with it and is hidden with it.
            carton = &Object().CreateChild("CartBox " + id);
            carton->AddComponent<Engine::Physics::BoxCollider>(CartBoxSize, Vec3(0.0F, CartBoxSize.y / 2.0F, 0.0F))
                .SetIsTrigger(true);
            // Comes before the interaction target, which takes it as its action.
            carton->AddComponent<StoreSceneCartBox>();
            carton->AddComponent<Features::Interaction::InteractionTarget>().ConfigureMetadata(
                std::string(StoreSceneCartBox::TargetPrefix) + id, StoreSceneCartBox::DisplayText,
                StoreSceneCartBox::PickupText, &carton->GetTransform(), ReachMeters);
            _boxes.emplace(id, carton);
        }
        const Vec3 offset = SlotOffset(index);
        carton->GetTransform().SetLocalPosition(offset);
        carton->GetTransform().SetLocalEulerAngles({0.0F, 0.0F, 0.0F});
        carton->GetComponent<StoreSceneCartBox>()->Configure(this, id, offset.y);
        // The look follows the box's state: a fresh carton or an opened one.
        const char* look = load.IsOpen ? "Opened" : "Closed";
        // The child's name records the look now shown, so the box is rebuilt only when the state
        // changes.
        if (carton->FindChild(look) == nullptr) {
            for (const char* stale : {"Opened", "Closed"}) {
                if (auto* old = carton->FindChild(stale)) {
                    old->SetActive(false);
                    old->Destroy();
                }
            }
            // Raised by half its height so that it stands on the slot's offset, as its trigger
            // does.
            StoreSceneArt::Box(*carton, look, {0.0F, CartBoxSize.y / 2.0F, 0.0F}, CartBoxSize,
                               load.IsOpen ? _opened : _cardboard, false);
        }
        auto* volume = carton->GetComponent<Engine::Physics::BoxCollider>();
        if (volume != nullptr && volume->Enabled() != aimable) {
            volume->SetEnabled(aimable);
        }
    }
}

bool StoreSceneHandcart::CanInteract(Features::Interaction::PlayerCarrySlot* carrySlot) {
    return Available && Available(carrySlot);
}

bool StoreSceneHandcart::TryInteract(Features::Interaction::PlayerCarrySlot* carrySlot) {
    // Checks Available again at the moment of use; an unset Submit counts as a refusal.
    return CanInteract(carrySlot) && Submit && Submit();
}

std::string StoreSceneHandcart::ActionText() const {
    // The delegate is asked on every call, so the label can follow the cart's state; PushText is
    // the fallback.
    return PrimaryLabel ? PrimaryLabel() : std::string(PushText);
}

bool StoreSceneHandcart::OwnsInteractionCollider(const Engine::Physics::Collider& collider) const {
    // The cart's triggers sit on this object itself and the cartons' on their own, so aiming at a
    // carton does not count as aiming at the cart.
    return &collider.Object() == &Object();
}

bool StoreSceneHandcart::IsOwnBodyCollider(const Engine::Physics::Collider& collider) const {
    return &collider.Object() == &Object();
}

}  // namespace Quorvane::Pellowick::Session::StoreScene
