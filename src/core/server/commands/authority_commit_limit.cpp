/*
 * Decides whether a list of events fits in one commit, and whether the processor can take one more
 * system plan. The commit size is summed, not built: the bytes of the largest empty commit, a
 * comma between neighbouring events, then each event's own encoding. One shared codec measures
 * both parts, so the sum matches the text of a commit encoded whole.
 */
#include "core/server/commands/authority_commit_limit.hpp"

#include <cstdint>
#include <limits>
#include <string>

#include "core/protocol/wire_codec.hpp"
#include "core/protocol/wire_protocol.hpp"
#include "core/server/commands/authority_command_processor.hpp"

namespace Quorvane::Pellowick::Server::Commands {

namespace Protocol = ::Quorvane::Pellowick::Networking::Protocol;

namespace {

const Protocol::JsonWireCodec& LimitCodec() {
    static const Protocol::JsonWireCodec codec;
    return codec;
}

// The bytes of the largest empty commit. A commit's text is that text with its events' texts, joined by commas, in
// its empty event list.
std::int64_t LargestEmptyCommitUtf8Bytes() {
    // Encoded on the first call only; later calls reuse the number.
    static const std::int64_t bytes =
        static_cast<std::int64_t>(LimitCodec().GetUtf8ByteCount(LimitCodec().EncodePayload(LargestEmptyCommit())));
    return bytes;
}

}  // namespace

Protocol::CommitMessage LargestEmptyCommit() {
    Protocol::CommitMessage commit;
    // One below Revision, so both are written with 19 digits.
    commit.PreviousRevision = std::numeric_limits<std::int64_t>::max() - 1;
    commit.Revision = std::numeric_limits<std::int64_t>::max();
    commit.ServerTick = std::numeric_limits<std::int64_t>::max();
    commit.CauseClientInstanceId = std::string(128, 'x');
    commit.CauseCommandSequence = std::numeric_limits<std::uint64_t>::max();
    return commit;
}

bool FitsCommitLimit(const std::vector<Protocol::DomainEventRecord>& events) {
    constexpr std::int64_t Limit = Protocol::WireProtocol::MaxCommitPayloadUtf8Bytes;
    // Each event is written into one reused buffer and only its size kept.
    thread_local std::string record;
    // Three events need two commas; the empty case is separate so that it does not subtract one
    // byte.
    std::int64_t bytes =
        LargestEmptyCommitUtf8Bytes() + (events.empty() ? 0 : static_cast<std::int64_t>(events.size()) - 1);
    for (const auto& event : events) {
        // Stops encoding once the limit is passed; an overrun by the last event is caught by the
        // return.
        if (bytes > Limit) {
            break;
        }
        LimitCodec().EncodePayloadInto(event, record);
        bytes += LimitCodec().GetUtf8ByteCount(record);
    }
    // The buffer lives as long as its thread, so one huge event must not leave its memory held.
    if (record.capacity() > static_cast<std::size_t>(Limit)) {
        std::string().swap(record);
    }
    return bytes <= Limit;
}

bool HasRoomForSystemPlan(const AuthorityCommandProcessor& commands) noexcept {
    const auto& limits = commands.Limits();
    return !commands.IsFaulted() && commands.HasPublicationCapacity() &&
           commands.QueuedSystemPlanCount() < limits.MaxSystemPlans() &&
           limits.MaxSystemPlanUtf8Bytes() - commands.QueuedSystemPlanUtf8Bytes() >=
               AuthorityCommandProcessorLimits::MinimumSystemPlanUtf8Bytes + SystemPlanCauseAndBookkeepingUtf8Bytes;
}

}  // namespace Quorvane::Pellowick::Server::Commands
