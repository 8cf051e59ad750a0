#pragma once

// The client-side entry of the economy on every device: whether the replica is
// ready, and the player's price and (retired) loan commands, each sent with the
// revision the replica shows. Refused intents answer false; nothing here raises
// after construction. Main thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "core/client/entry/client_entry.hpp"
#include "features/economy/client/economy_replica.hpp"

namespace Quorvane::Pellowick::Features::Economy::Client {

class EconomyClientRuntime final {
public:
    // ArgumentNullError "client" or "replica".
    EconomyClientRuntime(std::shared_ptr<Pellowick::Client::Entry::ClientEntry> client,
                         std::shared_ptr<EconomyReplica> replica);

    const std::shared_ptr<EconomyReplica>& Replica() const noexcept { return _replica; }
    const std::shared_ptr<Pellowick::Client::Entry::ClientEntry>& Client() const noexcept { return _client; }
    const std::string& LocalPlayerId() const noexcept { return _localPlayerId; }
    void SetLocalPlayerId(std::string playerId) { _localPlayerId = std::move(playerId); }

    // The client's replication state is Ready.
    bool IsReady() const noexcept;
    // The client entry's event: the answer to every command of this client, economy or not.
    Pellowick::Client::Entry::ClientEntry::CommandCompletedEvent& CommandCompleted() noexcept {
        return _client->CommandCompleted();
    }

    // Command 220 with the mirrored revision of the product as expected revision. False, queuing nothing,
    // for an invalid request id, product id or price, a blank local player id or a product the replica
    // does not price; otherwise the client entry's answer (readiness is the entry's to judge).
    bool TrySetProductPrice(std::string_view requestId, std::string_view productId, std::int32_t unitPriceCents);
    // Commands 221 and 222 with the mirrored loan revision; false unless ready, with a valid request id
    // (and offer id) and a local player id.
    bool TryBorrowLoan(std::string_view requestId, std::string_view offerId);
    bool TryRepayLoan(std::string_view requestId);

private:
    bool TrySendLoan(std::uint16_t commandTypeId, std::string_view requestId, std::string_view offerId);

    std::shared_ptr<Pellowick::Client::Entry::ClientEntry> _client;
    std::shared_ptr<EconomyReplica> _replica;
    std::string _localPlayerId;
};

}  // namespace Quorvane::Pellowick::Features::Economy::Client
