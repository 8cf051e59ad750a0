/*
 * Implements both halves of the shared counter and the JSON payloads that link them. On the
 * authority, a command's delta is read, checked for overflow and planned; applying the plan
 * changes the counter, and the plan's event carries the same delta to the replicas. On a replica,
 * the event applier adds that delta and returns an undo, while a snapshot section replaces the
 * value through a stage that can be committed and rolled back. The handlers own no counter state:
 * they hold references to the structs given to the two configure functions.
 */
#include "core/runtime/development/development_counter_feature.hpp"

#include "core/crypto/hashing.hpp"
#include "core/foundation/errors.hpp"
#include "core/json/reader.hpp"
#include "core/json/writer.hpp"
#include "core/server/commands/authority_command_plan.hpp"
#include "core/server/commands/authority_stale_plan_error.hpp"

namespace Quorvane::Pellowick::Runtime::Development {
namespace {

// value + delta, or nothing when the sum leaves the 64-bit range.
std::optional<std::int64_t> TryAdd(std::int64_t value, std::int64_t delta) noexcept {
    std::int64_t sum = 0;
    // Signed overflow is undefined behaviour in C++, so the sum cannot be computed first and
    // tested afterwards. The builtin reports it instead: 5 + 3 yields 8, while the largest value +
    // 1 yields nothing.
    if (__builtin_add_overflow(value, delta, &sum)) {
        return std::nullopt;
    }
    return sum;
}

// Writes {"d":5}, or {"d":5,"pad":"xx"} when there is padding. The reader looks up one member by
// name, so the filler never affects the value.
std::string IntegerObject(std::string_view member, std::int64_t value, std::string_view padding) {
    Json::Writer writer;
    writer.BeginObject().Key(member).Int(value);
    if (!padding.empty()) {
        writer.Key("pad").String(padding);
    }
    writer.EndObject();
    return writer.Take();
}

// Planning only reads the counter; the change is left to the closure in the accepted plan, so a
// rejected command leaves no trace.
class CounterCommandHandler final : public Server::Commands::IAuthorityCommandHandler {
public:
    explicit CounterCommandHandler(DevelopmentCounterAuthority& counter) : _counter(counter) {}

    std::uint16_t CommandTypeId() const override { return DevelopmentCounterCommand; }
    std::uint16_t SchemaVersion() const override { return 1; }

    Server::Commands::AuthorityCommandPlan Plan(const Server::Commands::AuthorityCommandContext&,
                                                std::string_view payload) override {
        using Server::Commands::AuthorityCommandPlan;
        const auto delta = ReadDevelopmentCounterInteger(payload, "d");
        if (!delta) {
            return AuthorityCommandPlan::Reject(Server::Commands::AuthorityCommandRejection::InvalidPayload,
                                                "The counter command needs an integer \"d\".");
        }
        // The sum is thrown away; only whether it fits matters here. With the counter at 1, the
        // largest delta is a conflict; at 0 it is accepted.
        if (!TryAdd(_counter.Value, *delta)) {
            return AuthorityCommandPlan::Reject(Server::Commands::AuthorityCommandRejection::Conflict,
                                                "The counter cannot take this delta without overflowing.");
        }
        // The closure copies the delta, since the local optional is gone when it runs, but it
        // captures the handler by pointer, so the handler must outlive the plan. The event carries
        // the delta, not the resulting value, and its payload is built now, with the padding of
        // this moment.
        return AuthorityCommandPlan::Accept(
            [this, d = *delta] {
                // The sum is computed again because the counter may have moved since planning. A
                // delta that fitted at 0 may not fit at 1; the throw then comes before the
                // assignment and leaves the counter as it was.
                const auto next = TryAdd(_counter.Value, d);
                if (!next) {
                    throw Server::Commands::AuthorityStalePlanError("The counter changed since the delta was planned.");
                }
                _counter.Value = *next;
            },
            {{DevelopmentCounterEvent, 1, IntegerObject("d", *delta, _counter.EventPadding)}});
    }

private:
    DevelopmentCounterAuthority& _counter;
};

// Sends the absolute value as it stands at capture, so a replica needs no earlier events to start
// from it.
class CounterSnapshotProvider final : public Server::Snapshots::IAuthoritySnapshotSectionProvider {
public:
    explicit CounterSnapshotProvider(const DevelopmentCounterAuthority& counter) : _counter(counter) {}

    std::uint16_t SectionTypeId() const override { return DevelopmentCounterSection; }
    std::uint16_t SchemaVersion() const override { return 1; }
    std::string CapturePayload() override { return IntegerObject("v", _counter.Value, _counter.Padding); }

private:
    const DevelopmentCounterAuthority& _counter;
};

class CounterEventApplier final : public Client::Replication::IClientDomainEventApplier {
public:
    explicit CounterEventApplier(DevelopmentCounterReplica& replica) : _replica(replica) {}

    std::uint16_t EventTypeId() const override { return DevelopmentCounterEvent; }
    std::uint16_t SchemaVersion() const override { return 1; }

    // Both checks throw before the first write, so a refused event changes nothing and needs no
    // undo.
    Client::Replication::UndoAction Apply(std::string_view payload) override {
        const auto delta = ReadDevelopmentCounterInteger(payload, "d");
        if (!delta) {
            throw Foundation::InvalidDataError("Malformed counter event.");
        }
        const auto next = TryAdd(_replica.Value, *delta);
        if (!next) {
            throw Foundation::InvalidDataError("Counter event overflows the replica.");
        }
        _replica.Value = *next;
        ++_replica.EventsSinceSnapshot;
        if (_replica.RecordAppliedDeltas) {
            _replica.AppliedDeltas.push_back(*delta);
        }
        // Undos must run newest first: the subtraction then returns to a value the counter already
        // held, so it cannot overflow, and pop_back removes this event's own delta.
        // RecordAppliedDeltas must not change between the event and its undo.
        return [this, d = *delta] {
            _replica.Value -= d;
            --_replica.EventsSinceSnapshot;
            if (_replica.RecordAppliedDeltas) {
                _replica.AppliedDeltas.pop_back();
            }
        };
    }

private:
    DevelopmentCounterReplica& _replica;
};

// Holds a parsed value apart from the live replica until Commit.
class CounterStage final : public Client::Replication::IClientSnapshotStage {
public:
    CounterStage(std::int64_t value, DevelopmentCounterReplica& live) : _value(value), _live(live) {}

    void Commit() override {
        // The whole replica is copied before anything is overwritten, so Rollback also brings back
        // the event count, the snapshot count and the recorded deltas.
        _kept = _live;
        _live.Value = _value;
        _live.EventsSinceSnapshot = 0;
        ++_live.SnapshotsApplied;
        _live.AppliedDeltas.clear();
    }
    void Rollback() override {
        // Without an earlier Commit there is no copy, and Rollback does nothing.
        if (_kept) {
            _live = *_kept;
        }
    }
    // Nothing to release, and disposing does not roll back a committed stage.
    void Dispose() override {}

private:
    std::int64_t _value;
    DevelopmentCounterReplica& _live;
    std::optional<DevelopmentCounterReplica> _kept;
};

class CounterSnapshotConsumer final : public Client::Replication::IClientSnapshotSectionConsumer {
public:
    explicit CounterSnapshotConsumer(DevelopmentCounterReplica& replica) : _replica(replica) {}

    std::uint16_t SectionTypeId() const override { return DevelopmentCounterSection; }
    std::uint16_t SchemaVersion() const override { return 1; }

    // Parses up front, so a malformed section throws before the live replica is touched. {"v":7}
    // gives a stage holding 7.
    std::unique_ptr<Client::Replication::IClientSnapshotStage> Stage(std::string_view payload) override {
        const auto value = ReadDevelopmentCounterInteger(payload, "v");
        if (!value) {
            throw Foundation::InvalidDataError("Malformed counter section.");
        }
        return std::make_unique<CounterStage>(*value, _replica);
    }

private:
    DevelopmentCounterReplica& _replica;
};

}  // namespace

// The schema version 1 has to match what the command handler reports.
Client::Entry::ClientIntent MakeDevelopmentCounterIntent(std::int64_t delta) {
    return Client::Entry::ClientIntent{DevelopmentCounterCommand, 1, DevelopmentCounterDeltaPayload(delta)};
}

std::string DevelopmentCounterDeltaPayload(std::int64_t delta, std::string_view padding) {
    return IntegerObject("d", delta, padding);
}

std::optional<std::int64_t> ReadDevelopmentCounterInteger(std::string_view json, std::string_view member) {
    auto read = Json::Read(json);
    // Ok() is tested first so that the root is only dereferenced after a successful parse.
    if (!read.Ok() || !read.Root->IsObject()) {
        return std::nullopt;
    }
    // Points into the parsed tree, which lives until the return; the integer itself leaves as a
    // copy.
    const Json::Value* value = read.Root->Find(member);
    return value ? value->AsInteger<std::int64_t>() : std::nullopt;
}

std::string DevelopmentCounterStateHash(std::int64_t value) {
    // Hashes the decimal text, for example "counter=-1", so the result does not depend on byte
    // order. Replica bookkeeping and padding are not part of it.
    return Crypto::Sha256Hex("counter=" + std::to_string(value)).substr(0, 16);
}

void ConfigureDevelopmentCounterAuthority(Server::Entry::AuthorityServerEntry& server,
                                          DevelopmentCounterAuthority& counter) {
    // Handler and provider share one counter, so a snapshot shows what the applied commands have
    // left there.
    server.Commands().RegisterHandler(std::make_shared<CounterCommandHandler>(counter));
    server.Snapshots().Register(std::make_shared<CounterSnapshotProvider>(counter));
}

void ConfigureDevelopmentCounterReplica(Client::Replication::ClientReplicaRegistry& registry,
                                        DevelopmentCounterReplica& replica) {
    // Has to run before the registry's registrations are frozen.
    registry.RegisterEventApplier(std::make_shared<CounterEventApplier>(replica));
    registry.RegisterSnapshotConsumer(std::make_shared<CounterSnapshotConsumer>(replica));
}

}  // namespace Quorvane::Pellowick::Runtime::Development
