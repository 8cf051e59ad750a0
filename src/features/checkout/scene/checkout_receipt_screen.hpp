#pragma once

// The counter's customer-facing screen: the last six scanned items with their
// prices, the running total, the item count and a status line. The counter
// presents its front customer after every refresh and nobody when unbound.
// ReceiptText is the pure part; CheckoutReceiptScreen writes it into the five
// labels set in the scene.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/component.hpp"
#include "engine/core/object_ref.hpp"
#include "features/customers/shared/customer_entity_records.hpp"

namespace Quorvane::Pellowick::Engine {
class TextLabel;
}

namespace Quorvane::Pellowick::Features::Inventory::Shared {
class ProductCatalog;
}

namespace Quorvane::Pellowick::Features::Customers::Client {

struct ReceiptText {
    static constexpr int VisibleRows = 6;

    std::string Status;
    std::string Items;
    std::string Amounts;
    std::string Total;
    std::string Count;

    // A product's shown name: none keeps the product id.
    using NameLookup = std::function<std::optional<std::string>(std::string_view productId)>;
    static ReceiptText For(const Shared::CustomerEntityStateDto* customer, const NameLookup& names);

    friend bool operator==(const ReceiptText&, const ReceiptText&) = default;
};

// The catalog's display name of a product, or none when the catalog is missing, does not know it or cannot load.
std::optional<std::string> ProductDisplayName(Inventory::Shared::ProductCatalog* catalog, std::string_view productId);

class CheckoutReceiptScreen final : public Engine::Component {
public:
    CheckoutReceiptScreen() = default;

    void SetLabels(Engine::TextLabel* status, Engine::TextLabel* items, Engine::TextLabel* amounts,
                   Engine::TextLabel* total, Engine::TextLabel* count);
    // Rewrites all five labels.
    void Present(const Shared::CustomerEntityStateDto* customer, Inventory::Shared::ProductCatalog* catalog);
    const ReceiptText& Shown() const noexcept { return _shown; }

private:
    Engine::ObjectRef<Engine::Component> _status;
    Engine::ObjectRef<Engine::Component> _items;
    Engine::ObjectRef<Engine::Component> _amounts;
    Engine::ObjectRef<Engine::Component> _total;
    Engine::ObjectRef<Engine::Component> _count;
    ReceiptText _shown;
};

}  // namespace Quorvane::Pellowick::Features::Customers::Client
