#pragma once

// The client-side entry of the economy on every device: whether the replica is
// ready, and the player's price and (retired) loan commands, each sent with the
// revision the replica shows. Price changes of one product go one after another:
// while one is unanswered the next waits, and goes once the answer is in with
// the revision that answer leaves. Refused intents answer false; nothing here
// raises after construction. Main thread only.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "core/client/entry/client_entry.hpp"
#include "core/foundation/event.hpp"
#include "features/economy/client/economy_replica.hpp"

namespace Quorvane::Pellowick::Features::Economy::Client {

// A price change that did not land: the host refused it, or a waiting one could not be sent.
struct ProductPriceRefusal {
    std::string RequestId;
    std::string ProductId;
    std::string Reason;  // the host's, or why it was not sent
};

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
    // does not price; otherwise the client entry's answer (readiness is the entry's to judge). While a price
    // command of the same product is unanswered, this one waits (true; a later one replaces it) and is sent
    // when the answer comes, expecting the revision the answer leaves (one above the answered command's when
    // accepted); one that would set the price just accepted is dropped.
    bool TrySetProductPrice(std::string_view requestId, std::string_view productId, std::int32_t unitPriceCents);
    // Raised when the host refuses a price command of this client, or a waiting one cannot be sent (also when a
    // resynchronisation discards it).
    Foundation::Event<const ProductPriceRefusal&>& ProductPriceRefused() noexcept { return _productPriceRefused; }
    // The product has a price command unanswered.
    bool IsPricePending(std::string_view productId) const { return _pricesInFlight.contains(productId); }
    // Commands 221 and 222 with the mirrored loan revision; false unless ready, with a valid request id
    // (and offer id) and a local player id.
    bool TryBorrowLoan(std::string_view requestId, std::string_view offerId);
    bool TryRepayLoan(std::string_view requestId);

private:
    struct PriceChange {
        std::string RequestId;
        std::int32_t UnitPriceCents = 0;
        std::uint32_t ExpectedRevision = 0;
    };

    bool TrySendPrice(const std::string& productId, PriceChange change);
    void OnCommandCompleted(const Pellowick::Client::Entry::ClientCommandResultNotification& notification);
    void OnPendingCommandsCleared();
    // Follows the entry's answers only while a price command is unanswered.
    void FollowAnswers(bool follow);
    bool TrySendLoan(std::uint16_t commandTypeId, std::string_view requestId, std::string_view offerId);

    std::shared_ptr<Pellowick::Client::Entry::ClientEntry> _client;
    std::shared_ptr<EconomyReplica> _replica;
    std::string _localPlayerId;
    // By product: the price command sent and not answered yet, and the one waiting for that answer.
    std::map<std::string, PriceChange, std::less<>> _pricesInFlight;
    std::map<std::string, PriceChange, std::less<>> _pricesWaiting;
    Foundation::Subscription _answers;
    Foundation::Subscription _cleared;
    Foundation::Event<const ProductPriceRefusal&> _productPriceRefused;
};

}  // namespace Quorvane::Pellowick::Features::Economy::Client
