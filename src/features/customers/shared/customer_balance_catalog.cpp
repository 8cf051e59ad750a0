/*
 * Derives the checkout interval through the balance rules and turns a failed table read into a
 * message.
 */
#include "features/customers/shared/customer_balance_catalog.hpp"

#include <exception>

#include "features/customers/shared/customer_balance_rules.hpp"

namespace Quorvane::Pellowick::Features::Customers::Shared {

int CustomerBalanceCatalog::CheckoutPlaceMilliseconds() {
    return CustomerBalanceRules::CheckoutPlaceMilliseconds(Data());
}

void CustomerBalanceCatalog::CollectValidationMessages(std::vector<std::string>& messages) {
    messages.clear();
    try {
        // The row is discarded; the call matters for the loading and validation it triggers.
        Data();
    } catch (const std::exception& error) {
        messages.emplace_back(error.what());
    }
}

}  // namespace Quorvane::Pellowick::Features::Customers::Shared
