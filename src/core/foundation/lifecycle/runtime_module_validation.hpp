#pragma once

// Checks of module ids and dependency lists, shared by modules and the host.

#include <string>
#include <string_view>
#include <vector>

namespace Quorvane::Pellowick::Foundation::Lifecycle {

class RuntimeModuleValidation {
public:
    // Returns the id unchanged; raises ArgumentError for a blank id or one with
    // leading or trailing white space.
    static const std::string& ValidateModuleId(const std::string& moduleId, const std::string& paramName);

    // A validated copy in declared order; raises ArgumentError for an invalid id,
    // a dependency on the owner itself or a repeated id.
    static std::vector<std::string> CopyAndValidateDependencies(const std::string& ownerModuleId,
                                                                const std::vector<std::string>& dependencies,
                                                                const std::string& paramName);
};

}  // namespace Quorvane::Pellowick::Foundation::Lifecycle
