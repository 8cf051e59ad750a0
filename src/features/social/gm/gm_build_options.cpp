/*
 * Answers from a build macro whether development actions are allowed, and stops compilation when
 * the macro is undefined.
 */
#include "features/social/gm/gm_build_options.hpp"

#ifndef PWK_DEVELOPMENT_ACTIONS
#error "PWK_DEVELOPMENT_ACTIONS must be defined by the build"
#endif

namespace Quorvane::Pellowick::Features::Social::Gm {

bool BuildAllowsDevelopmentActions() noexcept { return PWK_DEVELOPMENT_ACTIONS != 0; }

}  // namespace Quorvane::Pellowick::Features::Social::Gm
