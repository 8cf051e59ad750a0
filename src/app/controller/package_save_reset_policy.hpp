#pragma once

// A package's save-reset policy: the build it names. This build resets no saves when a package changes: neither
// operation deletes or rewrites anything, and nothing depends on them.

#include <string>
#include <string_view>

namespace Quorvane::Pellowick::App::Controller {

class PackageSaveResetPolicy {
public:
    // The build whose saves the policy would reset.
    std::string BuildId;

    // Whether the saves under `persistentRoot` were reset for package `packageId`: never (false).
    static bool Apply(std::string_view persistentRoot, std::string_view packageId);
    // The same for the signed-in player's saves: no effect.
    static void ApplyForPlayer();
};

}  // namespace Quorvane::Pellowick::App::Controller
