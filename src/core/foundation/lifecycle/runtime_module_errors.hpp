#pragma once

#include "core/foundation/errors.hpp"

#include <exception>
#include <optional>
#include <string>
#include <vector>

namespace Quorvane::Pellowick::Foundation::Lifecycle {

// A missing dependency or a dependency cycle among registered modules.
class RuntimeModuleDependencyException : public InvalidOperationError {
public:
    RuntimeModuleDependencyException(std::string message, std::vector<std::string> moduleIds);
    const std::vector<std::string>& ModuleIds() const noexcept { return _moduleIds; }

private:
    std::vector<std::string> _moduleIds;
};

// A life-cycle operation of the module host failed, for one module or for the host as a whole.
class RuntimeModuleLifecycleException : public Error {
public:
    RuntimeModuleLifecycleException(std::string operation, std::optional<std::string> moduleId,
                                    std::exception_ptr innerError,
                                    std::vector<std::exception_ptr> cleanupErrors = {});

    const std::string& Operation() const noexcept { return _operation; }
    // Absent when the failure belongs to the host as a whole.
    const std::optional<std::string>& ModuleId() const noexcept { return _moduleId; }
    const std::vector<std::exception_ptr>& CleanupErrors() const noexcept { return _cleanupErrors; }

private:
    std::string _operation;
    std::optional<std::string> _moduleId;
    std::vector<std::exception_ptr> _cleanupErrors;
};

}  // namespace Quorvane::Pellowick::Foundation::Lifecycle
