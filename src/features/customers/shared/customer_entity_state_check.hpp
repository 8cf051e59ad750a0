#pragma once

// The check every replica applies to each customer of a commit and of a
// snapshot: ids, defined enumeration values, queue and station, walking speed,
// the basket's items and amounts.

#include "features/customers/shared/customer_entity_records.hpp"

namespace Quorvane::Pellowick::Features::Customers::Shared {

class CustomerEntityStateCheck {
public:
    CustomerEntityStateCheck() = delete;

    static constexpr std::string_view StateInvalid = "Customer entity state is invalid.";
    static constexpr std::string_view ItemInvalid = "Checkout item state is invalid.";

    // InvalidOperationError "Checkout item state is invalid." for the first broken basket item rule (an item id
    // below 0 or repeated, a blank product id, a price other than 0 for a thief or below 1 for anyone else, a
    // negative cost, a slot outside -1 to 11, a scanned item on a slot, two unscanned items on one slot), and
    // "Customer entity state is invalid." for any other broken rule (no state, a blank entity id, a negative
    // plan index, an undefined phase, stage, feedback, outcome or exit reason, a queue position without a valid
    // station id, a walking speed of 0 or less, or basket amounts that CheckoutPaymentRules refuses).
    static void Validate(const CustomerEntityStateDto* state);
    static void Validate(const CustomerEntityStateDto& state) { Validate(&state); }
};

}  // namespace Quorvane::Pellowick::Features::Customers::Shared
