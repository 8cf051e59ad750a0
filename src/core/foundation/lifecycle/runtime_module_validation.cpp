/*
 * Rejects malformed module ids and dependency lists by raising ArgumentError under the caller's
 * parameter name. The dependency check puts each entry through the id check first, then compares
 * it with the owner and with the entries already accepted.
 */
#include "core/foundation/lifecycle/runtime_module_validation.hpp"

#include "core/foundation/errors.hpp"
#include "core/foundation/text.hpp"

#include <algorithm>

namespace Quorvane::Pellowick::Foundation::Lifecycle {

const std::string& RuntimeModuleValidation::ValidateModuleId(const std::string& moduleId,
                                                             const std::string& paramName) {
    if (Text::IsNullOrWhiteSpace(moduleId)) {
        throw ArgumentError("A runtime module ID cannot be null, empty or whitespace.", paramName);
    }
    // Trimming can only shorten the text, so equal sizes mean there was nothing to trim; " a" has
    // size 2 against 1 and is refused.
    if (Text::Trim(moduleId).size() != moduleId.size()) {
        throw ArgumentError("A runtime module ID cannot contain leading or trailing whitespace.", paramName);
    }
    return moduleId;
}

std::vector<std::string> RuntimeModuleValidation::CopyAndValidateDependencies(
    const std::string& ownerModuleId, const std::vector<std::string>& dependencies, const std::string& paramName) {
    std::vector<std::string> copy;
    copy.reserve(dependencies.size());
    for (const auto& dependency : dependencies) {
        ValidateModuleId(dependency, paramName);
        // Such a module would wait for itself and could never be placed. The comparison is
        // case-sensitive.
        if (dependency == ownerModuleId) {
            throw ArgumentError("Module '" + ownerModuleId + "' cannot depend on itself.", paramName);
        }
        if (std::find(copy.begin(), copy.end(), dependency) != copy.end()) {
            throw ArgumentError(
                "Module '" + ownerModuleId + "' declares dependency '" + dependency + "' more than once.",
                paramName);
        }
        copy.push_back(dependency);
    }
    return copy;
}

}  // namespace Quorvane::Pellowick::Foundation::Lifecycle
