/*
 * Turns the PWK_DEVELOPMENT_BUILD macro into a runtime answer, where every nonzero value counts as
 * a development build.
 */
#include "core/runtime/build_modes/build_flags.hpp"

#ifndef PWK_DEVELOPMENT_BUILD
#error "PWK_DEVELOPMENT_BUILD must be defined by the build"
#endif

namespace Quorvane::Pellowick::Runtime::BuildModes {

bool DevelopmentBuild::Enabled() noexcept { return PWK_DEVELOPMENT_BUILD != 0; }

}  // namespace Quorvane::Pellowick::Runtime::BuildModes
