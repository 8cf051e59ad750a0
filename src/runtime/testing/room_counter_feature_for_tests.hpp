/*
 * Carries one integer from a host struct to replica structs through JSON payloads. A command is
 * planned on the host, its accepted action adds the delta to AuthorityCounter, and the event built
 * with it repeats the addition in ReplicaCounter. A snapshot instead replaces the replica's value,
 * staged first and then committed. The handler, provider, applier, consumer and stage own no
 * counter: they keep references to structs the test supplies, which must outlive them.
 */
#pragma once

// A small feature for whole-room router tests: one counter that players add
// to (command 500, {"d":3}), published as event 500 {"d":3} and applied as a
// delta on every replica, plus snapshot section 510 {"v":7,"pad":"..."} whose
// padding makes the snapshot as large, and as compressible, as a test needs.
// The replica counts the events it applied since its last snapshot, so an
// event applied twice or lost shows.

#include <cstdint>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <string_view>

#include "client/replication/client_replica_registry.hpp"
#include "foundation/errors.hpp"
#include "json/reader.hpp"
#include "json/writer.hpp"
#include "server/commands/authority_command_plan.hpp"
#include "server/entry/authority_server_entry.hpp"

namespace Quorvane::Pellowick::Runtime::Testing {

constexpr std::uint16_t CounterCommand = 500;
constexpr std::uint16_t CounterEvent = 500;
constexpr std::uint16_t CounterSection = 510;

enum class SnapshotPadding {
    // Random hexadecimal digits: gzip halves them.
    Compressible,
    // Random printable and two-byte characters: gzip saves only a few percent.
    PoorlyCompressible,
};

// `characters` padding characters of the given kind, the same for the same seed.
inline std::string MakeSnapshotPadding(std::size_t characters, SnapshotPadding kind, std::uint32_t seed = 7) {
    // The standard fixes mt19937's output for a given seed, and the draws are reduced by plain
    // arithmetic rather than a library distribution, so the text is the same with every standard
    // library.
    std::mt19937 random(seed);
    std::string text;
    for (std::size_t i = 0; i < characters; ++i) {
        const auto draw = random();
        if (kind == SnapshotPadding::Compressible) {
            text.push_back("0123456789abcdef"[draw % 16]);
        } else if (draw % 2 == 0) {
            // Division and remainder run left to right before the addition: a draw of 120 gives
            // 60, then 3, then 0x26, '&'. Halving first drops the low bit, which already chose
            // this branch.
            const char printable = static_cast<char>(0x23 + draw / 2 % 0x39);  // '#' to '[', no quote or backslash
            text.push_back(printable);
        } else {
            // The range 0x80 to 0x7FF is exactly what UTF-8 encodes in two bytes, so this kind of
            // text has more bytes than `characters`.
            Foundation::Text::AppendUtf8(text, static_cast<char32_t>(0x80 + draw / 2 % 0x780));
        }
    }
    return text;
}

// Gives nullopt alike for unreadable JSON, a root that is not an object, a missing member and a
// value AsInteger does not accept. Other members are ignored, which lets padding travel beside the
// number.
inline std::optional<std::int64_t> ReadInteger(std::string_view json, std::string_view member) {
    auto read = Json::Read(json);
    if (!read.Ok() || !read.Root->IsObject()) {
        return std::nullopt;
    }
    const Json::Value* value = read.Root->Find(member);
    return value ? value->AsInteger<std::int64_t>() : std::nullopt;
}

inline std::string DeltaPayload(std::int64_t delta, std::string_view padding = {}) {
    Json::Writer writer;
    writer.BeginObject().Key("d").Int(delta);
    // Without padding the member is left out, so a delta of 3 gives just {"d":3}.
    if (!padding.empty()) {
        writer.Key("pad").String(padding);
    }
    writer.EndObject();
    return writer.Take();
}

// ---- host -------------------------------------------------------------------------------------------------------

struct AuthorityCounter {
    std::int64_t Value = 0;
    std::string Padding;       // fills the snapshot section
    std::string EventPadding;  // fills every counter event, for commits too large for one message
};

class CounterCommandHandler final : public Server::Commands::IAuthorityCommandHandler {
public:
    explicit CounterCommandHandler(AuthorityCounter& counter) : _counter(counter) {}

    std::uint16_t CommandTypeId() const override { return CounterCommand; }
    std::uint16_t SchemaVersion() const override { return 1; }

    // Planning leaves the counter alone; only running the accepted action changes it. With Value 4
    // and {"d":3}, Value is still 4 after Plan and becomes 7 when the action runs. The event text
    // is built here, so it uses the EventPadding of this moment.
    Server::Commands::AuthorityCommandPlan Plan(const Server::Commands::AuthorityCommandContext&,
                                                std::string_view payload) override {
        using Server::Commands::AuthorityCommandPlan;
        const auto delta = ReadInteger(payload, "d");
        if (!delta) {
            return AuthorityCommandPlan::Reject(Server::Commands::AuthorityCommandRejection::InvalidPayload, "bad");
        }
        // The action copies the delta, since the local is gone by the time it may run, but it
        // reaches the counter through `this`, so the handler must still exist then.
        return AuthorityCommandPlan::Accept([this, d = *delta] { _counter.Value += d; },
                                            {{CounterEvent, 1, DeltaPayload(*delta, _counter.EventPadding)}});
    }

private:
    AuthorityCounter& _counter;
};

class CounterSnapshotProvider final : public Server::Snapshots::IAuthoritySnapshotSectionProvider {
public:
    explicit CounterSnapshotProvider(const AuthorityCounter& counter) : _counter(counter) {}

    std::uint16_t SectionTypeId() const override { return CounterSection; }
    std::uint16_t SchemaVersion() const override { return 1; }
    // Reads the counter at the time of the call, so a test can change Padding between captures.
    // Unlike in DeltaPayload, "pad" is written even when empty.
    std::string CapturePayload() override {
        Json::Writer writer;
        writer.BeginObject().Key("v").Int(_counter.Value).Key("pad").String(_counter.Padding).EndObject();
        return writer.Take();
    }

private:
    const AuthorityCounter& _counter;
};

inline void ConfigureCounterAuthority(Server::Entry::AuthorityServerEntry& server, AuthorityCounter& counter) {
    server.Commands().RegisterHandler(std::make_shared<CounterCommandHandler>(counter));
    server.Snapshots().Register(std::make_shared<CounterSnapshotProvider>(counter));
}

// ---- client -----------------------------------------------------------------------------------------------------

struct ReplicaCounter {
    std::int64_t Value = 0;
    std::int64_t EventsSinceSnapshot = 0;
    std::int64_t SnapshotsApplied = 0;
};

class CounterEventApplier final : public Client::Replication::IClientDomainEventApplier {
public:
    explicit CounterEventApplier(ReplicaCounter& replica) : _replica(replica) {}

    std::uint16_t EventTypeId() const override { return CounterEvent; }
    std::uint16_t SchemaVersion() const override { return 1; }

    // The payload is parsed before anything changes, so a malformed event throws with the replica
    // untouched. The returned undo takes back both the delta and the event count, and needs this
    // applier to be alive.
    Client::Replication::UndoAction Apply(std::string_view payload) override {
        const auto delta = ReadInteger(payload, "d");
        if (!delta) {
            throw Foundation::InvalidDataError("Malformed counter event.");
        }
        _replica.Value += *delta;
        ++_replica.EventsSinceSnapshot;
        return [this, d = *delta] {
            _replica.Value -= d;
            --_replica.EventsSinceSnapshot;
        };
    }

private:
    ReplicaCounter& _replica;
};

// Holds a parsed value until Commit. With value 7 and a live replica of value 4, 2 events and 1
// snapshot, Commit leaves 7, 0 and 2, and Rollback brings back 4, 2 and 1.
class CounterStage final : public Client::Replication::IClientSnapshotStage {
public:
    CounterStage(std::int64_t value, ReplicaCounter& live) : _value(value), _live(live) {}

    void Commit() override {
        // The copy must come before the overwrite, as it is all Rollback has to restore from.
        _kept = _live;
        _live = ReplicaCounter{_value, 0, _live.SnapshotsApplied + 1};
    }
    void Rollback() override {
        // Nothing is kept before Commit, so rolling back an uncommitted stage leaves the replica
        // as it is.
        if (_kept) {
            _live = *_kept;
        }
    }
    void Dispose() override {}

private:
    std::int64_t _value;
    ReplicaCounter& _live;
    std::optional<ReplicaCounter> _kept;
};

class CounterSnapshotConsumer final : public Client::Replication::IClientSnapshotSectionConsumer {
public:
    explicit CounterSnapshotConsumer(ReplicaCounter& replica) : _replica(replica) {}

    std::uint16_t SectionTypeId() const override { return CounterSection; }
    std::uint16_t SchemaVersion() const override { return 1; }

    // A malformed section throws here, before a stage exists; a good one still leaves the replica
    // unchanged until Commit.
    std::unique_ptr<Client::Replication::IClientSnapshotStage> Stage(std::string_view payload) override {
        const auto value = ReadInteger(payload, "v");
        if (!value) {
            throw Foundation::InvalidDataError("Malformed counter section.");
        }
        return std::make_unique<CounterStage>(*value, _replica);
    }

private:
    ReplicaCounter& _replica;
};

// Applier and consumer must share one replica, because a committed snapshot resets the event count
// that the applier raises.
inline void ConfigureCounterReplica(Client::Replication::ClientReplicaRegistry& registry, ReplicaCounter& replica) {
    registry.RegisterEventApplier(std::make_shared<CounterEventApplier>(replica));
    registry.RegisterSnapshotConsumer(std::make_shared<CounterSnapshotConsumer>(replica));
}

}  // namespace Quorvane::Pellowick::Runtime::Testing
