#include "core/server/commands/authority_commit_limit.hpp"

#include <cstdint>
#include <limits>
#include <string>

#include "core/protocol/wire_codec.hpp"
#include "core/protocol/wire_protocol.hpp"
#include "core/server/commands/authority_command_processor.hpp"

namespace Quorvane::Pellowick::Server::Commands {

namespace Protocol = ::Quorvane::Pellowick::Networking::Protocol;

bool FitsCommitLimit(const std::vector<Protocol::DomainEventRecord>& events) {
    static const Protocol::JsonWireCodec codec;
    Protocol::CommitMessage commit;
    commit.PreviousRevision = std::numeric_limits<std::int64_t>::max() - 1;
    commit.Revision = std::numeric_limits<std::int64_t>::max();
    commit.ServerTick = std::numeric_limits<std::int64_t>::max();
    commit.CauseClientInstanceId = std::string(128, 'x');
    commit.CauseCommandSequence = std::numeric_limits<std::uint64_t>::max();
    commit.Events.assign(events.begin(), events.end());
    return codec.GetUtf8ByteCount(codec.EncodePayload(commit)) <= Protocol::WireProtocol::MaxCommitPayloadUtf8Bytes;
}

bool HasRoomForSystemPlan(const AuthorityCommandProcessor& commands) noexcept {
    const auto& limits = commands.Limits();
    return !commands.IsFaulted() && commands.HasPublicationCapacity() &&
           commands.QueuedSystemPlanCount() < limits.MaxSystemPlans() &&
           limits.MaxSystemPlanUtf8Bytes() - commands.QueuedSystemPlanUtf8Bytes() >=
               AuthorityCommandProcessorLimits::MinimumSystemPlanUtf8Bytes + SystemPlanCauseAndBookkeepingUtf8Bytes;
}

}  // namespace Quorvane::Pellowick::Server::Commands
