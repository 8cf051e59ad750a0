#pragma once

// The bounds of the command processor. The defaults are the values in force.

#include <cstdint>

namespace Quorvane::Pellowick::Server::Commands {

class AuthorityCommandProcessorLimits {
public:
    static constexpr std::int32_t MinimumPublicationUtf8Bytes = 65536;
    static constexpr std::int32_t MinimumSystemPlanUtf8Bytes = 65536;

    // The defaults.
    AuthorityCommandProcessorLimits() noexcept = default;
    // Raises ArgumentOutOfRangeError: the first six values each name their
    // parameter; the five publication and system plan values are tested together.
    AuthorityCommandProcessorLimits(std::int32_t maxQueuedCommands, std::int32_t maxQueuedUtf8Bytes,
                                    std::int32_t maxCommandsPerPlayerPerTick, std::int32_t maxCommandsPerTick,
                                    std::int32_t cachedResultsPerClient, std::int32_t maxEventsPerCommit,
                                    std::int32_t maxPublishedCommits, std::int32_t maxPublishedUtf8Bytes,
                                    std::int32_t maxPublishedResults, std::int32_t maxSystemPlans,
                                    std::int32_t maxSystemPlanUtf8Bytes);

    // Client commands waiting, not yet sealed and sealed.
    std::int32_t MaxQueuedCommands() const noexcept { return _maxQueuedCommands; }
    // Payload bytes of the waiting client commands.
    std::int32_t MaxQueuedUtf8Bytes() const noexcept { return _maxQueuedUtf8Bytes; }
    std::int32_t MaxCommandsPerPlayerPerTick() const noexcept { return _maxCommandsPerPlayerPerTick; }
    std::int32_t MaxCommandsPerTick() const noexcept { return _maxCommandsPerTick; }
    // Results remembered per client stream for answering repeats.
    std::int32_t CachedResultsPerClient() const noexcept { return _cachedResultsPerClient; }
    std::int32_t MaxEventsPerCommit() const noexcept { return _maxEventsPerCommit; }
    std::int32_t MaxPublishedCommits() const noexcept { return _maxPublishedCommits; }
    // Byte budget of the commit outbox, and separately of the result outbox.
    std::int32_t MaxPublishedUtf8Bytes() const noexcept { return _maxPublishedUtf8Bytes; }
    std::int32_t MaxPublishedResults() const noexcept { return _maxPublishedResults; }
    std::int32_t MaxSystemPlans() const noexcept { return _maxSystemPlans; }
    std::int32_t MaxSystemPlanUtf8Bytes() const noexcept { return _maxSystemPlanUtf8Bytes; }

    friend bool operator==(const AuthorityCommandProcessorLimits&, const AuthorityCommandProcessorLimits&) = default;

private:
    std::int32_t _maxQueuedCommands = 512;
    std::int32_t _maxQueuedUtf8Bytes = 524288;
    std::int32_t _maxCommandsPerPlayerPerTick = 16;
    std::int32_t _maxCommandsPerTick = 64;
    std::int32_t _cachedResultsPerClient = 128;
    std::int32_t _maxEventsPerCommit = 64;
    std::int32_t _maxPublishedCommits = 128;
    std::int32_t _maxPublishedUtf8Bytes = 4194304;
    std::int32_t _maxPublishedResults = 512;
    std::int32_t _maxSystemPlans = 4096;
    std::int32_t _maxSystemPlanUtf8Bytes = 25165824;
};

}  // namespace Quorvane::Pellowick::Server::Commands
