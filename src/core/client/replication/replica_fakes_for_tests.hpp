/*
 * Supplies an event applier, a snapshot consumer with its stage, and helpers that build snapshot
 * documents, all working on a map and a journal owned by the test. Events change the map at once
 * and hand back an undo action, while a snapshot is parsed into a stage first and reaches the map
 * on commit. Public switches make chosen steps fail, and each step writes its journal line before
 * it can fail, so a test can check the order of calls even across errors.
 */
#pragma once

// Replicas for tests: a key-value replica whose applier takes "key=value" and
// whose snapshot section is "key=value;key=value"; a payload "fail" is refused.
// Every applier, stage and undo step is written to a shared journal.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/client/replication/client_replica_registry.hpp"
#include "core/foundation/errors.hpp"
#include "core/protocol/snapshot_messages.hpp"
#include "core/protocol/wire_codec.hpp"

namespace Quorvane::Pellowick::Client::Replication::Testing {

using Journal = std::vector<std::string>;
using Values = std::map<std::string, std::string>;

// Splits at the first '=', so "a=b=c" gives key "a" and value "b=c". An empty value as in "a=" is
// allowed; a missing '=' or an empty key throws.
inline std::pair<std::string, std::string> SplitPair(std::string_view text) {
    const auto equals = text.find('=');
    if (equals == std::string_view::npos || equals == 0) {
        throw Foundation::InvalidDataError("Malformed pair '" + std::string(text) + "'.");
    }
    return {std::string(text.substr(0, equals)), std::string(text.substr(equals + 1))};
}

// Each round cuts one pair off the front: "a=1;b=2" yields a=1, leaves "b=2", then ends. A
// repeated key keeps its last value and a trailing ';' is accepted, but an empty pair in the
// middle throws.
inline Values ParseValues(std::string_view text) {
    Values values;
    while (!text.empty()) {
        const auto end = text.find(';');
        auto [key, value] = SplitPair(text.substr(0, end));
        values[key] = value;
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    }
    return values;
}

// Pairs come out in key order, since the map is sorted, and an empty map gives an empty string.
// Keys or values containing ';' would not survive a round trip through ParseValues.
inline std::string FormatValues(const Values& values) {
    std::string text;
    for (const auto& [key, value] : values) {
        text += (text.empty() ? "" : ";") + key + "=" + value;
    }
    return text;
}

// Sets one key per event; the undo restores the earlier value or absence.
class KeyValueApplier final : public IClientDomainEventApplier {
public:
    KeyValueApplier(std::uint16_t typeId, Values& values, Journal& journal, std::uint16_t schemaVersion = 1)
        : _typeId(typeId), _schemaVersion(schemaVersion), _values(values), _journal(journal) {}

    // With this set, the event still changes the map but no undo action is returned.
    bool ReturnNoUndo = false;
    bool FailUndo = false;

    std::uint16_t EventTypeId() const override { return _typeId; }
    std::uint16_t SchemaVersion() const override { return _schemaVersion; }

    UndoAction Apply(std::string_view payload) override {
        _journal.push_back("apply " + std::string(payload));
        if (payload == "fail") {
            throw Foundation::InvalidDataError("Refused event.");
        }
        auto [key, value] = SplitPair(payload);
        // The earlier value is copied before the write below. An empty optional records that the
        // key was absent, which differs from an empty string value.
        std::optional<std::string> before;
        if (const auto found = _values.find(key); found != _values.end()) {
            before = found->second;
        }
        _values[key] = value;
        if (ReturnNoUndo) {
            return nullptr;
        }
        // The action captures the applier by pointer and reaches the map and journal through it,
        // so all three must outlive it. FailUndo is read when the action runs, so a test can set
        // it after the event was applied.
        return [this, key, before, text = std::string(payload)] {
            _journal.push_back("undo " + text);
            if (FailUndo) {
                throw Foundation::InvalidOperationError("Undo failed.");
            }
            if (before) {
                _values[key] = *before;
            } else {
                _values.erase(key);
            }
        };
    }

private:
    std::uint16_t _typeId;
    std::uint16_t _schemaVersion;
    Values& _values;
    Journal& _journal;
};

// Copied into a stage when it is created; later changes to the consumer's switches affect only
// stages made afterwards.
struct StageFaults {
    bool FailCommit = false;
    bool FailRollback = false;
    bool FailDispose = false;
};

// Replaces the whole value map of one section.
class KeyValueStage final : public IClientSnapshotStage {
public:
    KeyValueStage(std::uint16_t typeId, Values staged, Values& live, Journal& journal, StageFaults faults)
        : _name(std::to_string(typeId)), _staged(std::move(staged)), _live(live), _journal(journal), _faults(faults) {}

    void Commit() override {
        _journal.push_back("commit " + _name);
        // The live map is saved before it is overwritten, and the fault is raised after the
        // overwrite. A failed commit therefore leaves the new values in place until Rollback
        // restores the old ones.
        _kept = _live;
        _live = _staged;
        if (_faults.FailCommit) {
            throw Foundation::InvalidOperationError("Stage " + _name + " failed to commit.");
        }
    }
    void Rollback() override {
        _journal.push_back("rollback " + _name);
        // Without an earlier Commit nothing was saved, and the live map is left as it is. The
        // fault below comes after the restore, so even a failing rollback has put the values back.
        if (_kept) {
            _live = *_kept;
        }
        if (_faults.FailRollback) {
            throw Foundation::InvalidOperationError("Stage " + _name + " failed to roll back.");
        }
    }
    void Dispose() override {
        _journal.push_back("dispose " + _name);
        if (_faults.FailDispose) {
            throw Foundation::InvalidOperationError("Stage " + _name + " failed to dispose.");
        }
    }

private:
    std::string _name;
    Values _staged;
    Values& _live;
    Journal& _journal;
    StageFaults _faults;
    std::optional<Values> _kept;
};

class KeyValueConsumer final : public IClientSnapshotSectionConsumer {
public:
    KeyValueConsumer(std::uint16_t typeId, Values& values, Journal& journal, std::uint16_t schemaVersion = 1)
        : _typeId(typeId), _schemaVersion(schemaVersion), _values(values), _journal(journal) {}

    StageFaults Faults;
    bool ReturnNoStage = false;

    std::uint16_t SectionTypeId() const override { return _typeId; }
    std::uint16_t SchemaVersion() const override { return _schemaVersion; }

    // The payload is parsed before the stage exists, so malformed text throws from here with the
    // live map unchanged and only the "stage" line in the journal.
    std::unique_ptr<IClientSnapshotStage> Stage(std::string_view payload) override {
        _journal.push_back("stage " + std::to_string(_typeId));
        if (ReturnNoStage) {
            return nullptr;
        }
        return std::make_unique<KeyValueStage>(_typeId, ParseValues(payload), _values, _journal, Faults);
    }

private:
    std::uint16_t _typeId;
    std::uint16_t _schemaVersion;
    Values& _values;
    Journal& _journal;
};

// A snapshot document matching a registry built with `hash`, as UTF-8 bytes.
struct SnapshotFields {
    std::int64_t Revision = 42;
    std::string SessionId = "session.1";
    std::uint32_t AuthorityEpoch = 1;
    std::string AssetCatalogHash = "catalog";
    std::uint16_t SchemaVersion = 1;
    // An entry may be empty, which lets a test encode a document with a missing section.
    std::vector<std::optional<Networking::Protocol::WorldSnapshotSection>> Sections;
};

// Copies the fields without checking them, so a test can encode a wrong hash, schema version or
// section list and see how the reader responds.
inline std::string EncodeSnapshot(const SnapshotFields& fields) {
    Networking::Protocol::WorldSnapshotDocument document;
    document.SnapshotSchemaVersion = fields.SchemaVersion;
    document.SessionId = fields.SessionId;
    document.AuthorityEpoch = fields.AuthorityEpoch;
    document.Revision = fields.Revision;
    document.AssetCatalogHash = fields.AssetCatalogHash;
    document.Sections = fields.Sections;
    return Networking::Protocol::JsonWireCodec().EncodePayload(document);
}

inline Networking::Protocol::WorldSnapshotSection Section(std::uint16_t typeId, std::string payload,
                                                          std::uint16_t schemaVersion = 1) {
    return {typeId, schemaVersion, std::move(payload)};
}

}  // namespace Quorvane::Pellowick::Client::Replication::Testing
