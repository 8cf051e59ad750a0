#pragma once

// Completes a facade task outside the facade: on the current dispatcher's next
// pump, or at once when no dispatcher is current.

#include <functional>

#include "core/foundation/threading/dispatcher.hpp"

namespace Quorvane::Pellowick::Networking::Lan {

inline void PostCompletion(std::function<void()> complete) {
    if (auto* dispatcher = Foundation::Threading::Dispatcher::Current()) {
        dispatcher->Post(std::move(complete));
    } else {
        complete();
    }
}

}  // namespace Quorvane::Pellowick::Networking::Lan
