#pragma once

// The shared handcart on one device of a store room: every rendered frame the scene's cart is shown while the
// business tree unlocks one (its capacity above 0), stands where the replica parks it or in the hands of a driver
// this device shows (at the driver's feet, facing the driver's way, the driver's arms on its handle), and takes
// aim only while nobody drives it. Its action grabs it (PushCart) for a local player with empty hands while no cart request is in flight and the cart
// has no driver shown here; with a product box in hand it loads that box ("装一箱": the box stored in the first free
// cart slot, or the local tip "手推车已装满" when none is free). While the local player pushes it, the interaction
// runtime's drop parks it (ParkCart at the player's yaw) and a loose box aimed at loads it (LoadCartBox) while a
// slot is free. The boxes stored on the cart are drawn in their slots on every device, and a player with empty
// hands takes one off a parked cart ("取箱"). Main thread only; the engine, the scene's cart, the store day and the
// players (when given) outlive this.
//
// ComposeBoxStorage gives the host's inventory its box storage: the staff area's rack and the built racks beside
// the cart's slots.

#include <string>

#include "core/foundation/event.hpp"
#include "engine/core/engine_instance.hpp"
#include "engine/core/object_ref.hpp"
#include "features/interaction/runtime/player_interaction_scene_runtime.hpp"
#include "features/player/client/remote_carry_ik.hpp"
#include "features/player/root/player_feature_root.hpp"
#include "session/store_day/store_day_runtime_session.hpp"
#include "session/store_scene/inventory_follow.hpp"
#include "session/store_scene/store_scene_handcart.hpp"
#include "session/store_scene/store_scene_racks.hpp"

namespace Quorvane::Pellowick::Session::StoreRoom {

class StoreRoomInteraction;

// Host: the inventory's box storage composed of the staff rack's slots (where they stand now in the scene), the
// shared handcart's (`cartSlots`, the store day's PlayerCartSlot) and those of the racks players built
// (`builtRacks`, listed by `builtRackIds`; none when empty): a cart slot id asks the cart, any other the built
// racks and then the staff rack. Only the racks' slots are listed (restockers and drones never store on the cart).
void ComposeBoxStorage(Features::Inventory::Server::InventoryAuthorityRuntime& authority,
                       const StoreScene::StoreSceneStaffArea& staff,
                       Features::Inventory::Server::InventoryAuthorityRuntime::StorageResolver cartSlots,
                       Features::Inventory::Server::InventoryAuthorityRuntime::StorageResolver builtRacks = {},
                       Features::Inventory::Server::InventoryAuthorityRuntime::StorageSlotLister builtRackIds = {});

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
    // The local player may use the cart: it is free here, and the hand is empty or holds a product box.
    bool CanUse(const Features::Interaction::PlayerCarrySlot* hand) const;
    // E on the cart: grabs it with empty hands, or loads the held box into the first free slot.
    bool Use();
    // The cart's boxes in its slots on the mirrored inventory.
    std::int32_t LoadedBoxes() const;
    // The first free slot below the unlocked capacity (0 to 5), or -1.
    std::int32_t FreeSlot() const;
    // The last refusal shown to the local player here (empty: none).
    const std::string& LastRefusal() const noexcept { return _refusal; }

private:
    bool Ready() const;
    bool CartFree() const;
    std::string HeldBox() const;
    float LocalYaw() const;
    void HookRuntime();
    void PresentBoxes(std::int32_t capacity, bool aimable);
    void Refuse(std::string_view text);
    void SetDriverIk(Features::Player::Client::RemoteCarryIk* rig);

    StoreScene::StoreSceneHandcart& _cart;
    StoreDay::StoreDayRuntimeSession& _store;
    Engine::ObjectRef<Features::Player::Client::PlayerFeatureRoot> _players;
    StoreRoomInteraction* _interaction;
    Engine::ObjectRef<Features::Interaction::PlayerInteractionSceneRuntime> _hooked;
    // The arms of the driver shown here, on the cart's handle.
    Engine::ObjectRef<Features::Player::Client::RemoteCarryIk> _driverIk;
    Foundation::Subscription _frame;
    StoreScene::InventoryFollow _follow;
    bool _boxesDirty = true;
    std::int32_t _shownCapacity = -1;
    bool _shownAimable = false;
    std::string _refusal;
};

}  // namespace Quorvane::Pellowick::Session::StoreRoom
