/*
 * Both operations are empty: `Apply` ignores its arguments and answers false, touching no file.
 */
#include "app/controller/package_save_reset_policy.hpp"

namespace Quorvane::Pellowick::App::Controller {

bool PackageSaveResetPolicy::Apply(std::string_view, std::string_view) { return false; }

void PackageSaveResetPolicy::ApplyForPlayer() {}

}  // namespace Quorvane::Pellowick::App::Controller
