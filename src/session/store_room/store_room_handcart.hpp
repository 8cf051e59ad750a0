#pragma once

// The shared handcart on one device of a store room: every rendered frame the scene's cart is shown while the
// business tree unlocks one (its capacity above 0), stands where the replica parks it or in the hands of a driver
// this device shows (at the driver's feet, facing the driver's way), and takes aim only while nobody drives it. Its
// action grabs it (PushCart) for a local player with empty hands while no cart request is in flight and the cart
// has no driver shown here. While the local player pushes it, the interaction runtime's drop parks it (ParkCart at
// the player's yaw) and a loose box aimed at loads it (LoadCartBox) while a slot is free. Main thread only; the
// engine, the scene's cart, the store day and the players (when given) outlive this.

#include <string>

#include "core/foundation/event.hpp"
#include "engine/core/engine_instance.hpp"
#include "engine/core/object_ref.hpp"
#include "features/interaction/runtime/player_interaction_scene_runtime.hpp"
#include "features/player/root/player_feature_root.hpp"
#include "session/store_day/store_day_runtime_session.hpp"
#include "session/store_scene/store_scene_handcart.hpp"

namespace Quorvane::Pellowick::Session::StoreRoom {

class StoreRoomInteraction;

class StoreRoomHandcart {
public:
    StoreRoomHandcart(Engine::EngineInstance& engine, StoreScene::StoreSceneHandcart& cart,
                      StoreDay::StoreDayRuntimeSession& store, Features::Player::Client::PlayerFeatureRoot* players,
                      StoreRoomInteraction* interaction);
    StoreRoomHandcart(const StoreRoomHandcart&) = delete;
    StoreRoomHandcart& operator=(const StoreRoomHandcart&) = delete;
    ~StoreRoomHandcart();

    // The cart's place and look from the replica; the runtime's cart hooks once the local player stands in the store.
    void Present();
    // The local player may grab the cart now with what `hand` holds.
    bool CanGrab(const Features::Interaction::PlayerCarrySlot* hand) const;
    // The cart's boxes in its slots on the mirrored inventory.
    std::int32_t LoadedBoxes() const;

private:
    bool Ready() const;
    float LocalYaw() const;
    void HookRuntime();

    StoreScene::StoreSceneHandcart& _cart;
    StoreDay::StoreDayRuntimeSession& _store;
    Engine::ObjectRef<Features::Player::Client::PlayerFeatureRoot> _players;
    StoreRoomInteraction* _interaction;
    Engine::ObjectRef<Features::Interaction::PlayerInteractionSceneRuntime> _hooked;
    Foundation::Subscription _frame;
};

}  // namespace Quorvane::Pellowick::Session::StoreRoom
