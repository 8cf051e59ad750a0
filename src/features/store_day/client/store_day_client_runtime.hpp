#pragma once

// Turns the local player's store-day and checkout actions into client intents:
// store-day commands 230, 231 and 238 and the checkout's commands 232 to 235.
// Every Try... answers the client entry's TrySubmitIntent, or false without
// submitting when a precondition fails; none raises. The host decides every
// request again. Request ids are the caller's fresh ids (32 lower-case
// hexadecimal digits from the store-day session and the door panel).

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "core/client/entry/client_entry.hpp"
#include "features/store_day/client/checkout_requests.hpp"
#include "features/store_day/client/store_day_replica.hpp"

namespace Quorvane::Pellowick::Features::StoreDay::Client {

class StoreDayClientRuntime final {
public:
    // Raises ArgumentNullError naming "client" or "replica".
    StoreDayClientRuntime(std::shared_ptr<Pellowick::Client::Entry::ClientEntry> client,
                          std::shared_ptr<StoreDayReplica> replica);

    const std::string& LocalPlayerId() const noexcept { return _localPlayerId; }
    void SetLocalPlayerId(std::string playerId) { _localPlayerId = std::move(playerId); }
    const std::shared_ptr<StoreDayReplica>& Replica() const noexcept { return _replica; }

    // The client entry's replication state is Ready.
    bool IsReady() const;
    // The client entry's own notification: it reports every command of this client, so
    // subscribers filter by command type.
    Pellowick::Client::Entry::ClientEntry::CommandCompletedEvent& ReliableCommandCompleted() noexcept;

    // Command 230 with the replica's revision; needs a local player and a valid request id.
    bool TryOpenStoreDay(std::string_view requestId);
    // Command 231, as above.
    bool TryCloseStoreDay(std::string_view requestId);
    // Command 238: also needs readiness, a Completed day, and the local player among the
    // voters and not yet among the votes.
    bool TryPrepareNextDay(std::string_view requestId);
    // Command 232: needs a local player, a valid request id and a customer entity id.
    bool TryCheckoutCustomer(std::string_view requestId, std::string_view customerEntityId, std::string_view leaseId,
                             const CheckoutPaymentDto& payment);
    // Command 233: needs a local player.
    bool TryCheckoutLease(std::string_view requestId, std::string_view leaseId, CheckoutLeaseAction action,
                          std::string_view stationId);
    // Command 234: needs readiness and a local player.
    bool TryScanCheckoutItem(std::string_view requestId, std::string_view customerEntityId, std::string_view leaseId,
                             std::int32_t itemId);
    // Command 235: needs readiness and a local player.
    bool TryPaymentInteraction(std::string_view requestId, std::string_view customerEntityId, std::string_view leaseId,
                               bool open);

private:
    bool HasLocalPlayer() const;
    bool Submit(std::uint16_t typeId, std::uint16_t schemaVersion, std::string payload);

    std::shared_ptr<Pellowick::Client::Entry::ClientEntry> _client;
    std::shared_ptr<StoreDayReplica> _replica;
    std::string _localPlayerId;
};

}  // namespace Quorvane::Pellowick::Features::StoreDay::Client
