/*
 * Builds the messages of the module host's exceptions and stores the ids, the operation and the
 * cleanup errors that a handler may want to read.
 */
#include "core/foundation/lifecycle/runtime_module_errors.hpp"

namespace Quorvane::Pellowick::Foundation::Lifecycle {
namespace {

// An empty id is treated like an absent one. "Stop" without an id gives "Operation 'Stop' failed
// for the runtime module host."
std::string LifecycleMessage(const std::string& operation, const std::optional<std::string>& moduleId) {
    const auto target = moduleId && !moduleId->empty() ? "module '" + *moduleId + "'" : "the runtime module host";
    return "Operation '" + operation + "' failed for " + target + ".";
}

}  // namespace

RuntimeModuleDependencyException::RuntimeModuleDependencyException(std::string message,
                                                                   std::vector<std::string> moduleIds)
    : InvalidOperationError(std::move(message)), _moduleIds(std::move(moduleIds)) {}

// The base is initialised before the members, so the message is built while operation and moduleId
// still hold their text. They are moved into the members only afterwards.
RuntimeModuleLifecycleException::RuntimeModuleLifecycleException(std::string operation,
                                                                 std::optional<std::string> moduleId,
                                                                 std::exception_ptr innerError,
                                                                 std::vector<std::exception_ptr> cleanupErrors)
    : Error(LifecycleMessage(operation, moduleId), std::move(innerError)),
      _operation(std::move(operation)),
      _moduleId(std::move(moduleId)),
      _cleanupErrors(std::move(cleanupErrors)) {}

}  // namespace Quorvane::Pellowick::Foundation::Lifecycle
