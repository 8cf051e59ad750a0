/*
 * Turns order requests into client intents: each public call writes its record as JSON and passes
 * it with its command number to one shared send step. The requests are not checked here.
 */
#include "features/orders/client/orders_client_runtime.hpp"

#include <string>
#include <utility>

#include "core/foundation/errors.hpp"
#include "features/orders/shared/orders_json.hpp"

namespace Quorvane::Pellowick::Features::Orders::Client {

using Shared::OrdersWireContract;
namespace OrdersJson = Shared::OrdersJson;

OrdersClientRuntime::OrdersClientRuntime(std::shared_ptr<Pellowick::Client::Entry::ClientEntry> client)
    : _client(std::move(client)) {
    // Tests the member because the parameter has been moved from and is empty by now.
    if (!_client) {
        throw Foundation::ArgumentNullError("client");
    }
}

bool OrdersClientRuntime::TryPlace(std::string_view requestId, std::string_view productId, std::int32_t boxCount,
                                   std::int64_t expectedTotalCents) {
    return Send(OrdersWireContract::PlaceCommand,
                OrdersJson::Write(Shared::PlaceOrderRequest{std::string(requestId), std::string(productId), boxCount,
                                                            expectedTotalCents}));
}

bool OrdersClientRuntime::TryCheckout(const Shared::CheckoutCartRequest& request) {
    return Send(OrdersWireContract::CartCommand, OrdersJson::Write(request));
}

bool OrdersClientRuntime::TryEditCart(const Shared::EditOrderCartRequest& request) {
    return Send(OrdersWireContract::EditCartCommand, OrdersJson::Write(request));
}

// All three commands share one schema version. True means only that the client took the intent;
// the host's answer arrives later through CommandCompleted.
bool OrdersClientRuntime::Send(std::uint16_t commandTypeId, std::string payload) {
    return _client->TrySubmitIntent(
        Pellowick::Client::Entry::ClientIntent{commandTypeId, OrdersWireContract::Schema, std::move(payload)});
}

}  // namespace Quorvane::Pellowick::Features::Orders::Client
