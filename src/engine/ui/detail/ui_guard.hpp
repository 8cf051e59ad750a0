#pragma once

// Engine-internal: runs a UI callback and logs its error instead of letting it
// through, so that one failing handler does not stop the others.

#include <exception>

#include "engine/core/component.hpp"
#include "engine/core/engine_instance.hpp"

namespace Quorvane::Pellowick::Engine::detail {

template <class F>
void GuardedUiCall(const Component& context, F&& call) noexcept {
    try {
        call();
    } catch (...) {
        try {
            context.GetEngine().Log().Exception("UI", std::current_exception(), &context);
        } catch (...) {
            // Nowhere left to report to.
        }
    }
}

}  // namespace Quorvane::Pellowick::Engine::detail
