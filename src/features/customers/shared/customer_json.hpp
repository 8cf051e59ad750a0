#pragma once

// Reading and writing the customer records as compact JSON text: the same
// strict reader and compact writer as the checkout records.

#include "features/checkout/shared/checkout_json.hpp"

namespace Quorvane::Pellowick::Features::Customers::Shared {

namespace CustomerJson = CheckoutJson;

}  // namespace Quorvane::Pellowick::Features::Customers::Shared
