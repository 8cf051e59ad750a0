#pragma once

// The client-side sender of order intents on every device: single orders (250),
// cart checkouts (251) and cart edits (252). Callers put the revisions they saw
// into the requests. A submission the client does not take answers false and
// sends nothing; nothing here raises after construction. Main thread only.

#include <cstdint>
#include <memory>
#include <string_view>

#include "core/client/entry/client_entry.hpp"
#include "features/orders/shared/orders_records.hpp"

namespace Quorvane::Pellowick::Features::Orders::Client {

class OrdersClientRuntime final {
public:
    // ArgumentNullError "client".
    explicit OrdersClientRuntime(std::shared_ptr<Pellowick::Client::Entry::ClientEntry> client);

    // Command 250 with a PlaceOrderRequest carrying the quote shown to the player (the host refuses an order
    // without one).
    bool TryPlace(std::string_view requestId, std::string_view productId, std::int32_t boxCount,
                  std::int64_t expectedTotalCents);
    // Command 251 with the request as given.
    bool TryCheckout(const Shared::CheckoutCartRequest& request);
    // Command 252 with the request as given.
    bool TryEditCart(const Shared::EditOrderCartRequest& request);

    // The client entry's event: the answer to every command of this client, orders or not.
    Pellowick::Client::Entry::ClientEntry::CommandCompletedEvent& CommandCompleted() noexcept {
        return _client->CommandCompleted();
    }

private:
    bool Send(std::uint16_t commandTypeId, std::string payload);

    std::shared_ptr<Pellowick::Client::Entry::ClientEntry> _client;
};

}  // namespace Quorvane::Pellowick::Features::Orders::Client
