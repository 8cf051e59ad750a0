#pragma once

// Raised by a commit action whose plan was made against a value or revision that
// has changed since (another plan committed first). The action must raise it
// before it changes anything; the processor then refuses the plan (a command is
// rejected with Conflict, a system plan is logged and dropped) instead of faulting.

#include "core/foundation/errors.hpp"

namespace Quorvane::Pellowick::Server::Commands {

class AuthorityStalePlanError : public Foundation::InvalidOperationError {
public:
    using Foundation::InvalidOperationError::InvalidOperationError;
};

}  // namespace Quorvane::Pellowick::Server::Commands
