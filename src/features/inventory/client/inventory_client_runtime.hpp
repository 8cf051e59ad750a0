#pragma once

// Where a device turns the local player's inventory actions into intents
// (commands 210 to 216, schema 31), each carrying the revisions the player saw
// in the replica, and where restock clicks are predicted: every accepted click
// is shown at once, up to three in flight, and commits, rejections and foreign
// changes are folded back into the shown state by TickStocking.
//
// Requests never raise for gameplay reasons: they return false and send
// nothing. Runtime thread only; the handlers the runtime attaches to the
// replica and the client entry are detached when it is destroyed.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/client/entry/client_entry.hpp"
#include "core/foundation/event.hpp"
#include "core/foundation/scheduling/monotonic_clock.hpp"
#include "features/inventory/client/inventory_replica.hpp"
#include "features/inventory/shared/inventory_stocking_profile.hpp"

namespace Quorvane::Pellowick::Features::Inventory::Client {

// A restock click as shown before the host confirms it, or, as a reconciliation, the state shown after commits
// and rejections were folded in. The records are the runtime's own copies.
struct InventoryRestockPrediction {
    std::string RequestId;
    std::string ActorPlayerId;
    std::string ShelfEntityId;
    Shared::ProductBoxStateDto Box;
    Shared::ShelfLaneStateDto Lane;
    std::int32_t Units = 0;  // units this click moves; 0 in a reconciliation
    bool IsReconciliation = false;

    friend bool operator==(const InventoryRestockPrediction&, const InventoryRestockPrediction&) = default;
};

class InventoryClientRuntime final {
public:
    static constexpr std::int32_t MaximumQueuedStockingClicks = 3;

    using CartCapacityFunction = std::function<std::int32_t()>;
    using StockingProfileFunction = std::function<Shared::InventoryStockingProfile(std::string_view playerId)>;
    using ClockFunction = std::function<double()>;
    using PredictionChangedEvent = Foundation::Event<const std::optional<InventoryRestockPrediction>&>;

    // Raises ArgumentNullError naming "client" or "replica".
    InventoryClientRuntime(std::shared_ptr<Pellowick::Client::Entry::ClientEntry> client,
                           std::shared_ptr<InventoryReplica> replica);
    InventoryClientRuntime(const InventoryClientRuntime&) = delete;
    InventoryClientRuntime& operator=(const InventoryClientRuntime&) = delete;

    const std::shared_ptr<InventoryReplica>& Replica() const noexcept { return _replica; }
    const std::string& LocalPlayerId() const noexcept { return _localPlayerId; }
    void SetLocalPlayerId(std::string playerId) { _localPlayerId = std::move(playerId); }

    // Where the local player stands now (its latest pose), sent with every drop so the host judges the drop from
    // there; none, or none given: drops claim no position (the host then uses the player's last pose it has).
    using PlayerPositionFunction = std::function<std::optional<Shared::InventoryPositionDto>()>;
    void SetLocalPlayerPosition(PlayerPositionFunction position) { _localPlayerPosition = std::move(position); }

    // The slot count of the cart the local player drives; none means no cart (0).
    void SetDrivenCartCapacity(CartCapacityFunction capacity) { _drivenCartCapacity = std::move(capacity); }
    std::int32_t DrivenCartCapacity() const;
    // The profile of a player; none means the default profile.
    void SetStockingProfileForPlayer(StockingProfileFunction profile) { _profileForPlayer = std::move(profile); }
    // The stocking clock in seconds; none restores the platform's monotonic clock.
    void SetStockingClockSeconds(ClockFunction clock);

    // The client entry's replication is Ready.
    bool IsReady() const;
    // Ready, no prediction, the local hand empty and an empty box on the driven cart.
    bool CanDisposeCartEmptyBoxes() const;
    // The replica's cart box for the driven cart, counting the current prediction's box as predicted.
    std::optional<std::string> FindDrivenCartBox(std::optional<std::string_view> productId,
                                                 std::int32_t* availableUnits = nullptr) const;
    // Raises ArgumentError "Invalid stocking profile." for an invalid profile.
    Shared::InventoryStockingProfile LocalStockingProfile() const;

    std::int32_t QueuedStockingClicks() const noexcept { return static_cast<std::int32_t>(_stockingPending.size()); }
    const std::optional<InventoryRestockPrediction>& PendingStockingPrediction() const noexcept {
        return _stockingPrediction;
    }
    // The local player's pending, or else completed, click with this request id. A completed click stays findable
    // until the next tick that folds in changes.
    bool TryGetStockingPrediction(std::string_view requestId, std::string_view actorPlayerId,
                                  InventoryRestockPrediction& prediction) const;

    // Once per presentation frame: folds commits and rejections into the shown prediction.
    void TickStocking();
    // Ends any prediction at once.
    void ResetStocking();
    // Submitted clicks are never withdrawn: they settle through their commit, their rejection or a reset.
    void CancelQueuedRestocks() noexcept {}
    void CancelQueuedRestocks(std::string_view shelfEntityId, std::string_view laneId) noexcept;

    // The client entry's own notification of every command of this client.
    Pellowick::Client::Entry::ClientEntry::CommandCompletedEvent& ReliableCommandCompleted() noexcept;
    // Raised with the prediction now shown, or none when the prediction ends.
    PredictionChangedEvent& RestockPredictionChanged() noexcept { return _predictionChanged; }

    // Requests. All but TryClearLaneLabel and TrySettlePhysics are refused while a prediction is current.
    bool TryPickup(std::string_view requestId, std::string_view entityId);
    bool TryDrop(std::string_view requestId, std::string_view entityId, const Shared::InventoryPositionDto& position,
                 const Shared::InventoryRotationDto& rotation, bool returnToStorage);
    bool TryStoreBox(std::string_view requestId, std::string_view boxEntityId, std::string_view slotId);
    // A restock click: predicted and sent with the revisions the pending clicks lead to.
    bool TryRestock(std::string_view requestId, std::string_view boxEntityId, std::string_view shelfEntityId,
                    std::string_view laneId);
    bool TryReturnToBox(std::string_view requestId, std::string_view boxEntityId, std::string_view shelfEntityId,
                        std::string_view laneId);
    bool TryClearLaneLabel(std::string_view requestId, std::string_view shelfEntityId, std::string_view laneId);
    bool TryDisposeBox(std::string_view requestId, std::string_view boxEntityId, std::string_view binEntityId);
    bool TryDisposeCartEmptyBoxes(std::string_view requestId, std::string_view binEntityId);
    bool TrySettlePhysics(std::string_view requestId, std::string_view entityId, std::uint32_t ownershipEpoch,
                          std::uint64_t physicsSequence);

private:
    // What a click starts from: the local carry slot and copies of the box and the lane.
    struct StockingSource {
        Shared::PlayerCarryStateDto Carry;
        Shared::ProductBoxStateDto Box;
        Shared::ShelfLaneStateDto Lane;
        std::int32_t Capacity = 0;
    };

    template <class Request>
    bool Submit(std::uint16_t commandTypeId, const Request& request);
    std::uint32_t LocalCarryRevision() const;

    bool QueueRestock(std::string_view requestId, std::string_view boxEntityId, std::string_view shelfEntityId,
                      std::string_view laneId);
    bool TryPrepareStocking(std::string_view boxEntityId, std::string_view shelfEntityId, std::string_view laneId,
                            StockingSource& source) const;
    bool CanUseStockingBox(const Shared::PlayerCarryStateDto& carry, const Shared::ProductBoxStateDto& box) const;
    bool HasStockingRequest(std::string_view requestId) const;
    double StockingNow() const;

    void StockingCommitApplied(const Shared::InventoryCommitDto& commit);
    void StockingCommandCompleted(const Pellowick::Client::Entry::ClientCommandResultNotification& notice);
    void SubscribeStocking();
    void UnsubscribeStocking();

    std::shared_ptr<Pellowick::Client::Entry::ClientEntry> _client;
    std::shared_ptr<InventoryReplica> _replica;
    std::string _localPlayerId;
    PlayerPositionFunction _localPlayerPosition;
    CartCapacityFunction _drivenCartCapacity;
    StockingProfileFunction _profileForPlayer;
    std::shared_ptr<Foundation::Scheduling::IMonotonicClock> _platformClock;
    ClockFunction _stockingClock;

    std::vector<InventoryRestockPrediction> _stockingPending;
    std::vector<InventoryRestockPrediction> _stockingCompleted;
    std::optional<InventoryRestockPrediction> _stockingPrediction;
    bool _stockingSubscribed = false;
    bool _stockingDirty = false;
    bool _stockingInterrupted = false;
    double _nextStockingClickAt = 0.0;
    PredictionChangedEvent _predictionChanged;
    Foundation::Subscription _commitSubscription;
    Foundation::Subscription _commandSubscription;
    Foundation::Subscription _snapshotSubscription;
};

}  // namespace Quorvane::Pellowick::Features::Inventory::Client
