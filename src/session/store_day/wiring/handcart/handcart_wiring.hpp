#pragma once

// The store's shared handcart, unlocked by the business tree. On the host the tree's cart operation: a grab
// (PushCart) within 3.5 m of the parked cart by a player with empty hands (no box, no flyers, no curbside
// carton, not knocked down) whose cart has no ready driver; a load (LoadCartBox) of a box into the first free
// of the unlocked cart slots by the driver; a park (ParkCart) on open navigable ground, which moves the boxes on
// the cart with it. The cart's six box slots follow its parked position and yaw (PlayerCartSlot, the storage
// resolver of the slots "player.handcart.slot.1..6"), and a restored store re-poses the boxes on its cart. On
// every device the cart requests (command 730), one in flight at a time, and a refusal shown as a warning tip.
// Built with the business tree; without one, or with a capacity of 0, there is no cart. Main thread only.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/client/entry/client_entry.hpp"
#include "core/foundation/event.hpp"
#include "engine/core/component.hpp"
#include "engine/core/object_ref.hpp"
#include "features/inventory/server/inventory_authority_runtime.hpp"
#include "features/progression/shared/business_growth_records.hpp"
#include "session/store_day/spine/store_day_feature_wiring.hpp"

namespace Quorvane::Pellowick::Session::StoreDay {

class StoreDayContext;

class HandcartWiring final : public IStoreDayFeatureWiring {
public:
    using CartState = Features::BusinessGrowth::Shared::PlayerCartState;
    using CartRequest = Features::BusinessGrowth::Shared::BusinessGrowthRequest;
    using CartAction = Features::BusinessGrowth::Shared::BusinessAction;
    using BoxSlot = Features::Inventory::Server::InventoryAuthorityRuntime::BoxStorageSlot;

    static constexpr std::string_view PositionUnknown = "玩家位置尚未同步";
    static constexpr std::string_view NotNearFreeCart = "请靠近空闲手推车";
    static constexpr std::string_view HandsFull = "请先腾出双手";
    static constexpr std::string_view DriveFirst = "请先推车";
    static constexpr std::string_view NoParkingSpace = "请在平坦空地停车";
    static constexpr float GrabMeters = 3.5f;
    static constexpr float ParkSampleMeters = 1.6f;
    static constexpr float ParkClearanceMeters = 1.55f;

    // Flyer holders, the car order's carrier and knocked-down players have no free hands (the store's services).
    explicit HandcartWiring(StoreDayContext& session);
    ~HandcartWiring() override;

    StoreDayFeature Feature() const noexcept override { return StoreDayFeature::Handcart; }
    // Host: the business tree's cart operation.
    void ConfigureAuthority() override;
    // Host: the boxes saved on the cart back onto its slots. InvalidOperationError "Saved box has no unlocked
    // handcart slot." for a box on a slot the saved tree does not unlock.
    void RestoreBeforeActivation(const StoreCheckpointState& checkpoint) override;
    void BindScene(StoreDaySceneContext& scene) override;
    void UnbindScene() override;

    // Host: plans one cart request against `cart`, a copy whose generation is already raised; may change it.
    Plan PlanPlayerCart(std::string_view actor, const CartRequest& request, CartState& cart);
    // Host: a cart slot by storage slot id; none beyond the unlocked capacity, without a tree, or, when
    // availability is required, while the cart's driver is present.
    std::optional<BoxSlot> PlayerCartSlot(std::string_view slotId, bool requireAvailable) const;
    // Host: the actor is a ready peer.
    bool CartDriverPresent(std::string_view actor) const;

    // Where slot `index` (0 to 5) of a cart rests: (0, (i / 2) x 0.26 + 0.277, (i % 2) x 0.58 + 0.58) in the
    // cart's frame, turned by its yaw about the vertical axis.
    static BoxSlot CartSlotAt(const CartState& cart, std::int32_t index);
    // A yaw in whole degrees, 0 to 359: rounded to the nearest degree (halves to even), modulo 360.
    static std::int32_t WireYaw(float degrees);

    // Every device: one cart request for `target` at the local player's yaw; false when one is in flight, the
    // cart is unknown or the request was not sent.
    bool SendCartCommand(CartAction action, std::string_view target, float yawDegrees);
    // The local player drives the cart.
    bool LocalPushingCart() const;
    bool RequestPending() const noexcept { return !_pendingRequest.empty(); }

private:
    void FollowResults();
    void CartCommandCompleted(const Pellowick::Client::Entry::ClientCommandResultNotification& done);
    std::int32_t HostCapacity() const;

    StoreDayContext& _session;
    std::string _pendingRequest;
    Foundation::Subscription _results;
    Foundation::Subscription _cleared;
    bool _following = false;
    Engine::ObjectRef<Engine::Component> _uiRoot;  // an InGameUiRoot, where refusals are shown
};

}  // namespace Quorvane::Pellowick::Session::StoreDay
