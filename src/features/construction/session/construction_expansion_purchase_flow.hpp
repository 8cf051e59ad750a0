#pragma once

// The device's side of buying store expansions: one purchase in flight at a time, sent through the client
// runtime as command 243 for exactly the next expansion, refused before sending with the client runtime's
// management lock ("需要房主开启管理权限" while the local player lacks the right), then the same block reason the
// host applies (StoreExpansionPurchase, over the replicas: progression, licences, expansion progress, money) or
// "连接中，请稍后重试" while the client runtime is not ready; the host's detail of a refused purchase stays for
// the expansion page until the next purchase starts.

#include <functional>
#include <optional>
#include <string>

#include "features/construction/client/construction_client_runtime.hpp"
#include "features/construction/shared/store_expansion_purchase.hpp"

namespace Quorvane::Pellowick::Construction::Session {

class ConstructionExpansionPurchaseFlow {
public:
    using StateSource = std::function<Shared::StoreExpansionPurchaseState()>;
    using Notify = std::function<void(std::string_view warning)>;

    // ArgumentNullError "client", "state".
    ConstructionExpansionPurchaseFlow(Client::ConstructionClientRuntime* client, StateSource state, Notify notify,
                                      std::function<std::string()> newRequestId = {});

    // The block reason the expansion page shows ("" when the next expansion may be bought); the management lock
    // comes first.
    std::string BlockReason() const;
    // The page's buy button for expansion `number`; whether a request was sent.
    bool Purchase(std::int32_t number);

    bool InFlight() const noexcept { return _request.has_value(); }
    const std::optional<std::string>& LastError() const noexcept { return _error; }

private:
    void OnCompleted(const Client::ConstructionCommandResult& result);

    Client::ConstructionClientRuntime* _client;
    StateSource _state;
    Notify _notify;
    std::function<std::string()> _newRequestId;
    std::optional<std::string> _request;
    std::optional<std::string> _error;
    Foundation::Subscription _subscription;
};

}  // namespace Quorvane::Pellowick::Construction::Session
