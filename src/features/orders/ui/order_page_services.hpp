#pragma once

// What the tablet's ordering pages need from the rest of the store, as small interfaces the store-day session
// fills: licence access, the order and cart requests, and the shelves a product fits on.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/client/entry/client_entry.hpp"
#include "core/foundation/event.hpp"
#include "content/data_tables/rows/table_enums.hpp"
#include "features/orders/client/orders_client_runtime.hpp"
#include "features/orders/shared/orders_records.hpp"

namespace Quorvane::Pellowick::Engine {
class Sprite;
}

namespace Quorvane::Pellowick::Features::Orders::Client::UI {

using CommandResult = Pellowick::Client::Entry::ClientCommandResultNotification;
using CommandResultEvent = Foundation::Event<const CommandResult&>;

// Which products the store may order (the licence replica through the session).
class IOrderLicenseAccess {
public:
    virtual ~IOrderLicenseAccess() = default;
    virtual bool CanOrder(std::string_view productId) const = 0;
    // The text to show for a product that cannot be ordered.
    virtual std::string OrderLockReason(std::string_view productId) const = 0;
    // Raised whenever store progression or the licences change.
    virtual Foundation::Event<>& Changed() = 0;
};

// The orders page's commands (252 cart edits, 251 checkout) and their answers.
class IOrderRequests {
public:
    virtual ~IOrderRequests() = default;
    // False when the client did not take the command; nothing is sent then.
    virtual bool TryEditCart(const Shared::EditOrderCartRequest& request) = 0;
    virtual bool TryCheckout(const Shared::CheckoutCartRequest& request) = 0;
    // Every command's answer (orders or not).
    virtual CommandResultEvent& CommandCompleted() = 0;
};

// The requests through the orders client runtime.
class OrdersRuntimeRequests final : public IOrderRequests {
public:
    explicit OrdersRuntimeRequests(OrdersClientRuntime& runtime) : _runtime(runtime) {}
    bool TryEditCart(const Shared::EditOrderCartRequest& request) override { return _runtime.TryEditCart(request); }
    bool TryCheckout(const Shared::CheckoutCartRequest& request) override { return _runtime.TryCheckout(request); }
    CommandResultEvent& CommandCompleted() override { return _runtime.CommandCompleted(); }

private:
    OrdersClientRuntime& _runtime;
};

// One buildable that carries a shelf, as the buildable catalogue describes it (in catalogue order): its name and
// icon, whether it is retired, and its shelf's storage type and allowed products (empty: any).
struct ShelfChoice {
    std::string DisplayName;
    std::shared_ptr<const Engine::Sprite> Icon;
    bool Retired = false;
    Inventory::Shared::ShelfStorageType StorageType = Inventory::Shared::ShelfStorageType::Ambient;
    std::vector<std::string> AllowedProducts;
};

// The shelves a product of that storage type fits on: not retired, the same storage type, and allowing it.
std::vector<const ShelfChoice*> ShelvesFor(const std::vector<ShelfChoice>& choices, std::string_view productId,
                                          Inventory::Shared::ShelfStorageType storageType);

}  // namespace Quorvane::Pellowick::Features::Orders::Client::UI
