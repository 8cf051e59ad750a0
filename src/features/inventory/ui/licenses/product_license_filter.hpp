#pragma once

// The licence drop-down and search field that product lists carry. Only what
// the inventory page calls is declared here; the licence feature provides the
// component that fills and wires the controls.

#include <memory>
#include <string_view>

#include "engine/core/component.hpp"
#include "core/foundation/event.hpp"

namespace Quorvane::Pellowick::Features::Inventory::Shared {
class ProductCatalog;
}

namespace Quorvane::Pellowick::Features::Licenses::Client {

class ProductLicenseFilter : public Engine::Component {
public:
    // Nothing when already bound to `catalog`; raises InvalidOperationError
    // "Product license filter is not configured." when its controls or the catalog are missing.
    virtual void Bind(std::shared_ptr<Inventory::Shared::ProductCatalog> catalog) = 0;
    // The chosen licence covers the product and its display name holds the trimmed search text.
    virtual bool Matches(std::string_view productId) const = 0;
    // Raised when the licence choice or the search text changes.
    Foundation::Event<>& Changed() noexcept { return _changed; }

protected:
    ProductLicenseFilter() = default;

private:
    Foundation::Event<> _changed;
};

}  // namespace Quorvane::Pellowick::Features::Licenses::Client
