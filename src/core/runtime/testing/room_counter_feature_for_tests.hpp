#pragma once

// The room feature of whole-room router tests: the development counter
// (command 500 {"d":3}, event 500 {"d":3}, snapshot section 510
// {"v":7,"pad":"..."}), with padding that makes snapshots and commits as
// large, and as compressible, as a test needs. Test replicas keep the deltas
// they applied since their last snapshot, so an event applied twice, lost or
// reordered shows.

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <string_view>

#include "core/foundation/text.hpp"
#include "core/runtime/development/development_counter_feature.hpp"

namespace Quorvane::Pellowick::Runtime::Testing {

constexpr std::uint16_t CounterCommand = Development::DevelopmentCounterCommand;
constexpr std::uint16_t CounterEvent = Development::DevelopmentCounterEvent;
constexpr std::uint16_t CounterSection = Development::DevelopmentCounterSection;

using AuthorityCounter = Development::DevelopmentCounterAuthority;
using ReplicaCounter = Development::DevelopmentCounterReplica;

enum class SnapshotPadding {
    // Random hexadecimal digits: gzip halves them.
    Compressible,
    // Random printable and two-byte characters: gzip saves only a few percent.
    PoorlyCompressible,
};

// `characters` padding characters of the given kind, the same for the same seed.
inline std::string MakeSnapshotPadding(std::size_t characters, SnapshotPadding kind, std::uint32_t seed = 7) {
    std::mt19937 random(seed);
    std::string text;
    for (std::size_t i = 0; i < characters; ++i) {
        const auto draw = random();
        if (kind == SnapshotPadding::Compressible) {
            text.push_back("0123456789abcdef"[draw % 16]);
        } else if (draw % 2 == 0) {
            const char printable = static_cast<char>(0x23 + draw / 2 % 0x39);  // '#' to '[', no quote or backslash
            text.push_back(printable);
        } else {
            Foundation::Text::AppendUtf8(text, static_cast<char32_t>(0x80 + draw / 2 % 0x780));
        }
    }
    return text;
}

inline std::optional<std::int64_t> ReadInteger(std::string_view json, std::string_view member) {
    return Development::ReadDevelopmentCounterInteger(json, member);
}

inline std::string DeltaPayload(std::int64_t delta, std::string_view padding = {}) {
    return Development::DevelopmentCounterDeltaPayload(delta, padding);
}

inline void ConfigureCounterAuthority(Server::Entry::AuthorityServerEntry& server, AuthorityCounter& counter) {
    Development::ConfigureDevelopmentCounterAuthority(server, counter);
}

inline void ConfigureCounterReplica(Client::Replication::ClientReplicaRegistry& registry, ReplicaCounter& replica) {
    replica.RecordAppliedDeltas = true;
    Development::ConfigureDevelopmentCounterReplica(registry, replica);
}

}  // namespace Quorvane::Pellowick::Runtime::Testing
