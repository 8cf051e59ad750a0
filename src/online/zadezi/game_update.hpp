#pragma once

// Asks the kit once per application instance, at start-up, to check for a
// forced update. Never fails: an error is logged as a warning "[StartupUpdate] "
// and its kind, and leaves the check unissued so that a later call tries again.

#include <functional>
#include <memory>
#include <string>

#include "core/foundation/threading/cancellation.hpp"
#include "core/foundation/threading/task.hpp"
#include "online/zadezi/kit_context.hpp"

namespace Quorvane::Pellowick::Networking::ZadEzi {

struct ZadEziGameUpdate {
    static constexpr bool IsSupported = true;
    using Warn = std::function<void(const std::string&)>;

    static Foundation::Threading::Task<void> CheckOnceAsync(std::shared_ptr<ZadEziKitContext> context,
                                                            ZadEziRuntimeOptions options,
                                                            Foundation::Threading::CancellationToken lifetime,
                                                            Warn warn);
    // The kind of an error as the warning names it ("TimeoutError", "KitError", ...).
    static std::string ErrorKindName(const std::exception_ptr& error);
};

}  // namespace Quorvane::Pellowick::Networking::ZadEzi
