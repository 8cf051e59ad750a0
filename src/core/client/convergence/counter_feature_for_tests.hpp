/*
 * Implements both ends of the counter feature against one map on the host and one replica per
 * client. On the host a command handler checks a command and returns a plan whose commit action
 * alone changes the map, and a snapshot provider writes the map out whole. On a client an applier
 * adds each event's delta to the replica, and a consumer turns a snapshot section into a stage
 * that replaces the replica on commit. The handler, provider, applier, consumer and stage hold
 * references, so the maps must outlive them.
 */
#pragma once

// A small feature for whole-room tests: named counters that players add to
// (command 300, {"k":"a","d":3}) or move between (command 301,
// {"from":"a","to":"b","d":2}); a counter never goes below 0. Every change is
// published as events 300 {"k":"a","d":-2}, applied as deltas on the replicas,
// so an event applied twice or lost shows in the totals. The whole state is
// snapshot section 410, {"a":5,"b":0}.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/client/replication/replica_interfaces.hpp"
#include "core/foundation/errors.hpp"
#include "core/json/reader.hpp"
#include "core/json/writer.hpp"
#include "core/server/commands/authority_command_plan.hpp"
#include "core/server/snapshots/authority_snapshot_composer.hpp"

namespace Quorvane::Pellowick::Client::Convergence::Testing {

using Counters = std::map<std::string, std::int64_t>;

constexpr std::uint16_t AddCommand = 300;
constexpr std::uint16_t MoveCommand = 301;
// Shares its number with AddCommand without a clash, since one is used by the command handler and
// the other by the event applier.
constexpr std::uint16_t ChangedEvent = 300;
constexpr std::uint16_t CountersSection = 410;

// Used for add commands and for changed events alike, so a change to this shape affects both the
// command handler and the event applier.
inline std::string AddPayload(std::string_view key, std::int64_t delta) {
    Json::Writer writer;
    writer.BeginObject().Key("k").String(key).Key("d").Int(delta).EndObject();
    return writer.Take();
}

inline std::string MovePayload(std::string_view from, std::string_view to, std::int64_t amount) {
    Json::Writer writer;
    writer.BeginObject().Key("from").String(from).Key("to").String(to).Key("d").Int(amount).EndObject();
    return writer.Take();
}

// The map is ordered by key, so equal counters give equal text.
inline std::string FormatCounters(const Counters& counters) {
    Json::Writer writer;
    writer.BeginObject();
    for (const auto& [key, value] : counters) {
        writer.Key(key).Int(value);
    }
    writer.EndObject();
    return writer.Take();
}

// Text that does not parse and JSON that is not an object both give nullopt.
inline std::optional<Json::Value> ReadObject(std::string_view text) {
    auto read = Json::Read(text);
    if (!read.Ok() || !read.Root->IsObject()) {
        return std::nullopt;
    }
    return std::move(*read.Root);
}

// A missing member, one that is not a string and an empty string all give nullopt, so no counter
// can get an empty name through a command or an event.
inline std::optional<std::string> StringMember(const Json::Value& object, std::string_view name) {
    const Json::Value* member = object.Find(name);
    const std::string* text = member ? member->AsString() : nullptr;
    return text && !text->empty() ? std::optional<std::string>(*text) : std::nullopt;
}

inline std::optional<std::int64_t> IntegerMember(const Json::Value& object, std::string_view name) {
    const Json::Value* member = object.Find(name);
    return member ? member->AsInteger<std::int64_t>() : std::nullopt;
}

// ---- host -------------------------------------------------------------------------------------------------------

// Plans without changing the counters; only the commit action does.
class CounterCommandHandler final : public Server::Commands::IAuthorityCommandHandler {
public:
    // The handlers for add and move are two objects of this class over the same map, told apart by
    // the type id.
    CounterCommandHandler(std::uint16_t typeId, Counters& counters) : _typeId(typeId), _counters(counters) {}

    std::uint16_t CommandTypeId() const override { return _typeId; }
    std::uint16_t SchemaVersion() const override { return 1; }

    Server::Commands::AuthorityCommandPlan Plan(const Server::Commands::AuthorityCommandContext&,
                                                std::string_view payload) override {
        using Server::Commands::AuthorityCommandPlan;
        using Server::Commands::AuthorityCommandRejection;
        // A payload that is no object leaves each member below without a value, so one test per
        // command type covers every malformed case.
        const auto object = ReadObject(payload);
        const auto delta = object ? IntegerMember(*object, "d") : std::nullopt;
        std::vector<std::pair<std::string, std::int64_t>> changes;
        if (_typeId == AddCommand) {
            const auto key = object ? StringMember(*object, "k") : std::nullopt;
            if (!key || !delta) {
                return AuthorityCommandPlan::Reject(AuthorityCommandRejection::InvalidPayload, "bad add");
            }
            changes = {{*key, *delta}};
        } else {
            const auto from = object ? StringMember(*object, "from") : std::nullopt;
            const auto to = object ? StringMember(*object, "to") : std::nullopt;
            // A move must be positive, or it would run backwards from the named direction. This
            // also keeps the negation below from overflowing. The two names must differ because
            // each change is checked on its own against the current value.
            if (!from || !to || !delta || *delta <= 0 || *from == *to) {
                return AuthorityCommandPlan::Reject(AuthorityCommandRejection::InvalidPayload, "bad move");
            }
            changes = {{*from, -*delta}, {*to, *delta}};
        }
        std::vector<Networking::Protocol::DomainEventRecord> events;
        for (const auto& [key, change] : changes) {
            // With a at 1, moving 2 from a gives 1 - 2 = -1 and a Conflict. Events gathered so far
            // are local, so leaving here publishes nothing.
            if (Value(key) + change < 0) {
                return AuthorityCommandPlan::Reject(AuthorityCommandRejection::Conflict, "below zero");
            }
            events.push_back({ChangedEvent, 1, AddPayload(key, change)});
        }
        // The action holds a copy of the changes, as the local vector is gone when it runs, but
        // only a pointer to this handler, which must therefore still exist at commit.
        return AuthorityCommandPlan::Accept(
            [this, changes] {
                for (const auto& [key, change] : changes) {
                    _counters[key] += change;
                }
            },
            std::move(events));
    }

private:
    // Looks the key up without operator[], which would insert a 0 entry during planning and make
    // it appear in snapshots.
    std::int64_t Value(const std::string& key) const {
        const auto found = _counters.find(key);
        return found == _counters.end() ? 0 : found->second;
    }

    std::uint16_t _typeId;
    Counters& _counters;
};

class CounterSnapshotProvider final : public Server::Snapshots::IAuthoritySnapshotSectionProvider {
public:
    explicit CounterSnapshotProvider(const Counters& counters) : _counters(counters) {}

    std::uint16_t SectionTypeId() const override { return CountersSection; }
    std::uint16_t SchemaVersion() const override { return 1; }
    std::string CapturePayload() override { return FormatCounters(_counters); }

private:
    const Counters& _counters;
};

// ---- client -----------------------------------------------------------------------------------------------------

class CounterEventApplier final : public Replication::IClientDomainEventApplier {
public:
    explicit CounterEventApplier(Counters& replica) : _replica(replica) {}

    std::uint16_t EventTypeId() const override { return ChangedEvent; }
    std::uint16_t SchemaVersion() const override { return 1; }

    // The payload is checked in full before the replica is touched, so a malformed event changes
    // nothing. The returned undo subtracts the same delta instead of restoring an old value, and
    // it needs this applier to be alive when it runs.
    Replication::UndoAction Apply(std::string_view payload) override {
        const auto object = ReadObject(payload);
        const auto key = object ? StringMember(*object, "k") : std::nullopt;
        const auto delta = object ? IntegerMember(*object, "d") : std::nullopt;
        if (!key || !delta) {
            throw Foundation::InvalidDataError("Malformed counter event.");
        }
        _replica[*key] += *delta;
        return [this, key = *key, delta = *delta] { _replica[key] -= delta; };
    }

private:
    Counters& _replica;
};

// Holds a decoded snapshot apart from the live replica until Commit puts it in place.
class CounterStage final : public Replication::IClientSnapshotStage {
public:
    CounterStage(Counters staged, Counters& live) : _staged(std::move(staged)), _live(live) {}

    void Commit() override {
        // The old state has to be saved before the next line overwrites it, or Rollback would have
        // nothing to return to.
        _kept = _live;
        _live = _staged;
    }
    void Rollback() override {
        // Without an earlier Commit there is nothing kept, and the live counters stay as they are.
        if (_kept) {
            _live = *_kept;
        }
    }
    void Dispose() override {}

private:
    Counters _staged;
    Counters& _live;
    std::optional<Counters> _kept;
};

class CounterSnapshotConsumer final : public Replication::IClientSnapshotSectionConsumer {
public:
    explicit CounterSnapshotConsumer(Counters& replica) : _replica(replica) {}

    std::uint16_t SectionTypeId() const override { return CountersSection; }
    std::uint16_t SchemaVersion() const override { return 1; }

    // Fills a separate map, so an error halfway leaves the replica untouched. Commit replaces the
    // replica as a whole, which means that counters absent from the section disappear.
    std::unique_ptr<Replication::IClientSnapshotStage> Stage(std::string_view payload) override {
        const auto object = ReadObject(payload);
        if (!object) {
            throw Foundation::InvalidDataError("Malformed counter section.");
        }
        Counters staged;
        for (const auto& member : object->Members()) {
            const auto value = member.Value.AsInteger<std::int64_t>();
            if (!value) {
                throw Foundation::InvalidDataError("Malformed counter value.");
            }
            staged[member.Name] = *value;
        }
        return std::make_unique<CounterStage>(std::move(staged), _replica);
    }

private:
    Counters& _replica;
};

}  // namespace Quorvane::Pellowick::Client::Convergence::Testing
