/*
 * Holds the checks that guard a custom set of command processor bounds. The first six values are
 * checked one by one while the members are initialised, so the error names the parameter at fault;
 * the other five are stored first and tested together in the constructor body. A throw at either
 * stage means no object exists, so a custom set that can be used has passed both.
 */
#include "core/server/commands/authority_command_processor_limits.hpp"

#include "core/foundation/errors.hpp"

namespace Quorvane::Pellowick::Server::Commands {
namespace {

// Hands the value back so that the check can sit inside a member initialiser; 0 throws, 1 passes.
std::int32_t AtLeastOne(std::int32_t value, const char* paramName) {
    if (value < 1) {
        throw Foundation::ArgumentOutOfRangeError(paramName, value, "The limit must be at least 1.");
    }
    return value;
}

}  // namespace

AuthorityCommandProcessorLimits::AuthorityCommandProcessorLimits(
    std::int32_t maxQueuedCommands, std::int32_t maxQueuedUtf8Bytes, std::int32_t maxCommandsPerPlayerPerTick,
    std::int32_t maxCommandsPerTick, std::int32_t cachedResultsPerClient, std::int32_t maxEventsPerCommit,
    std::int32_t maxPublishedCommits, std::int32_t maxPublishedUtf8Bytes, std::int32_t maxPublishedResults,
    std::int32_t maxSystemPlans, std::int32_t maxSystemPlanUtf8Bytes)
    : _maxQueuedCommands(AtLeastOne(maxQueuedCommands, "maxQueuedCommands")),
      _maxQueuedUtf8Bytes(AtLeastOne(maxQueuedUtf8Bytes, "maxQueuedUtf8Bytes")),
      _maxCommandsPerPlayerPerTick(AtLeastOne(maxCommandsPerPlayerPerTick, "maxCommandsPerPlayerPerTick")),
      _maxCommandsPerTick(AtLeastOne(maxCommandsPerTick, "maxCommandsPerTick")),
      _cachedResultsPerClient(AtLeastOne(cachedResultsPerClient, "cachedResultsPerClient")),
      _maxEventsPerCommit(AtLeastOne(maxEventsPerCommit, "maxEventsPerCommit")),
      _maxPublishedCommits(maxPublishedCommits),
      _maxPublishedUtf8Bytes(maxPublishedUtf8Bytes),
      _maxPublishedResults(maxPublishedResults),
      _maxSystemPlans(maxSystemPlans),
      _maxSystemPlanUtf8Bytes(maxSystemPlanUtf8Bytes) {
    // The two byte budgets start at 65536, not at 1: 65535 throws and 65536 passes.
    if (maxPublishedCommits < 1 || maxPublishedUtf8Bytes < MinimumPublicationUtf8Bytes || maxPublishedResults < 1 ||
        maxSystemPlans < 1 || maxSystemPlanUtf8Bytes < MinimumSystemPlanUtf8Bytes) {
        throw Foundation::ArgumentOutOfRangeError("Publication/system queue limits are too small.",
                                                  "Specified argument was out of the range of valid values.");
    }
}

}  // namespace Quorvane::Pellowick::Server::Commands
