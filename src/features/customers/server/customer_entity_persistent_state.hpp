#pragma once

// The form in which a customer state is saved and resumed: a knocked-down
// customer stands up again where it can continue.

#include "features/customers/shared/customer_entity_records.hpp"

namespace Quorvane::Pellowick::Features::Customers::Server {

// A copy; when interrupted: not interrupted, payment closed, feedback ThiefFleeing for a caught thief (else None),
// shelf inspection and taking back to walking to the shelf, and waiting at a station back to walking to its queue
// (without a station it keeps waiting with feedback NoCheckout).
Shared::CustomerEntityStateDto UninterruptedForm(const Shared::CustomerEntityStateDto& state);
// The uninterrupted form with HitSequence 0.
Shared::CustomerEntityStateDto CapturePersistentState(const Shared::CustomerEntityStateDto& state);

}  // namespace Quorvane::Pellowick::Features::Customers::Server
