#pragma once

// Whether this build carries the development (GM) actions. A release build answers false: the GM tools stay
// inert and the host composes its authorities so that every development command is refused.

namespace Quorvane::Pellowick::Features::Social::Gm {

// The build option PWK_DEVELOPMENT_ACTIONS (on in development builds, off in release builds).
bool BuildAllowsDevelopmentActions() noexcept;

}  // namespace Quorvane::Pellowick::Features::Social::Gm
