/*
 * Changes client replicas in two all-or-nothing ways, both refused until registrations are frozen.
 * Commit events go through a Transaction, which finds an applier by event type, calls it and keeps
 * the undo action it returns, so that disposal without a commit can play the list backwards. A
 * snapshot is decoded and checked, then all its sections are staged, and only then do the stages
 * commit, with a rollback if one fails. ApplyCommitEvents and ReplaceFromSnapshot hold on to the
 * first error, finish their cleanup and raise it last.
 */
#include "core/client/replication/client_replica_registry.hpp"

#include <algorithm>
#include <exception>
#include <set>
#include <string>

#include "core/foundation/errors.hpp"
#include "core/foundation/text.hpp"

namespace Quorvane::Pellowick::Client::Replication {

using Foundation::ArgumentError;
using Foundation::ArgumentNullError;
using Foundation::ArgumentOutOfRangeError;
using Foundation::InvalidOperationError;
using Foundation::ObjectDisposedError;
using Networking::Protocol::DomainEventRecord;
using Networking::Protocol::WorldSnapshotDocument;
using Networking::Protocol::WorldSnapshotSchema;
namespace Codec = Networking::Protocol::Codec;

namespace {

// The type id is tested first, so a registration with both values 0 is reported on "typeId".
void CheckIds(std::uint16_t typeId, std::uint16_t schemaVersion) {
    if (typeId == 0) {
        throw ArgumentOutOfRangeError("typeId", typeId, "A type id must not be 0.");
    }
    if (schemaVersion == 0) {
        throw ArgumentOutOfRangeError("schemaVersion", schemaVersion, "A schema version must not be 0.");
    }
}

std::string Id(std::uint16_t id) { return std::to_string(id); }

}  // namespace

// Applies one commit's events in order; undoes them last to first when disposed uncommitted.
class ClientReplicaRegistry::Transaction final : public IClientReplicaTransaction {
public:
    // The undo list starts in `spare`'s storage (the registry's, which outlives the transaction) and gives it back.
    Transaction(const ApplierMap& appliers, std::vector<UndoAction>& spare)
        : _appliers(appliers), _spare(spare), _undo(std::exchange(spare, {})) {}
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    // A transaction dropped without a commit is still rolled back here. An error may not leave a
    // destructor, which is noexcept by default, so it is swallowed.
    ~Transaction() override {
        try {
            Dispose();
        } catch (...) {
            // Owners dispose explicitly and see the error there.
        }
        _undo.clear();
        // The larger buffer wins when transactions overlap: if A holds room for 8 and B, started
        // meanwhile from nothing, grew to 2, B leaves its 2 and A then replaces them with its 8.
        if (_spare.capacity() < _undo.capacity()) {
            _spare = std::move(_undo);
        }
    }

    // The checks come before the applier is called, so an event refused by them changes nothing. A
    // failure does not close the transaction: earlier events stay applied until Dispose undoes
    // them.
    void Apply(const DomainEventRecord& eventRecord) override {
        if (_disposed || _committed) {
            throw ObjectDisposedError("Transaction");
        }
        const auto found = _appliers.find(eventRecord.TypeId);
        if (found == _appliers.end()) {
            throw InvalidOperationError("No client applier is registered for event " + Id(eventRecord.TypeId) + ".");
        }
        IClientDomainEventApplier& applier = *found->second;
        if (applier.SchemaVersion() != eventRecord.SchemaVersion) {
            throw InvalidOperationError("Event " + Id(eventRecord.TypeId) + " schema mismatch.");
        }
        // The undo is recorded only after the applier returns, so an applier that raises has
        // nothing in the list to reverse a partial change. An absent payload arrives as empty
        // text.
        UndoAction undo =
            applier.Apply(eventRecord.Payload ? std::string_view(*eventRecord.Payload) : std::string_view());
        // An empty action is refused at the event that returned it, rather than being met halfway
        // through a rollback.
        if (!undo) {
            throw InvalidOperationError("Event " + Id(eventRecord.TypeId) + " returned no undo operation.");
        }
        _undo.push_back(std::move(undo));
    }

    // May be repeated until Dispose. Clearing the list drops the undo actions at once but keeps
    // the vector's storage for reuse.
    void Commit() override {
        if (_disposed) {
            throw ObjectDisposedError("Transaction");
        }
        _committed = true;
        _undo.clear();
    }

    void Dispose() override {
        if (_disposed) {
            return;
        }
        // Set before any undo runs, so a call after a failed rollback returns at once instead of
        // resuming it.
        _disposed = true;
        // Moved out first: an undo that raises stops the rollback, and nothing runs twice.
        auto undo = std::move(_undo);
        _undo.clear();
        if (!_committed) {
            // Reverse order matters when events touch the same key: if a went from 0 to 1 and then
            // to 2, undoing backwards restores 1 and then 0, while going forwards would end at 1.
            for (auto action = undo.rbegin(); action != undo.rend(); ++action) {
                (*action)();
            }
        }
        // Destroys the actions and keeps the capacity. An undo that raised skips this, and the
        // storage is freed with the local list.
        undo.clear();
        _undo = std::move(undo);  // the storage goes back to the registry's spare list
    }

private:
    // Cannot gain entries while a transaction is open, because opening one needs frozen
    // registrations.
    const ApplierMap& _appliers;
    std::vector<UndoAction>& _spare;
    std::vector<UndoAction> _undo;
    bool _committed = false;
    bool _disposed = false;
};

ClientReplicaRegistry::ClientReplicaRegistry(std::shared_ptr<const Networking::Protocol::IWireCodec> codec,
                                             std::string assetCatalogHash)
    : _codec(std::move(codec)), _assetCatalogHash(std::move(assetCatalogHash)) {
    // The parameter has been moved from by now, so the member is what has to be tested.
    if (!_codec) {
        throw ArgumentNullError("codec");
    }
}

void ClientReplicaRegistry::RegisterEventApplier(std::shared_ptr<IClientDomainEventApplier> applier) {
    if (!applier) {
        throw ArgumentNullError("applier");
    }
    if (_frozen) {
        throw InvalidOperationError("Replica registrations are frozen.");
    }
    // Read before the pointer is moved into the map, since the duplicate message below still needs
    // it.
    const std::uint16_t typeId = applier->EventTypeId();
    CheckIds(typeId, applier->SchemaVersion());
    // On a taken id, emplace leaves the existing entry alone and reports false.
    if (!_appliers.emplace(typeId, std::move(applier)).second) {
        throw InvalidOperationError("Event type " + Id(typeId) + " is already registered.");
    }
}

void ClientReplicaRegistry::RegisterSnapshotConsumer(std::shared_ptr<IClientSnapshotSectionConsumer> consumer) {
    if (!consumer) {
        throw ArgumentNullError("consumer");
    }
    if (_frozen) {
        throw InvalidOperationError("Replica registrations are frozen.");
    }
    const std::uint16_t typeId = consumer->SectionTypeId();
    CheckIds(typeId, consumer->SchemaVersion());
    // The vector does not enforce unique ids as the applier map does, hence the explicit lookup.
    if (TryGetSnapshotConsumer(typeId)) {
        throw InvalidOperationError("Snapshot section " + Id(typeId) + " is already registered.");
    }
    _consumers.emplace_back(typeId, std::move(consumer));
}

// Can be called again, frozen or not, and the newest pair replaces the earlier one. Refusing blank
// ids lets an empty stored id mean that nothing is bound.
void ClientReplicaRegistry::BindExpectedSession(std::string sessionId, std::uint32_t authorityEpoch) {
    if (Foundation::Text::IsNullOrWhiteSpace(sessionId)) {
        throw ArgumentError("A session id is required.", "sessionId");
    }
    _expectedSessionId = std::move(sessionId);
    _expectedAuthorityEpoch = authorityEpoch;
}

std::shared_ptr<IClientSnapshotSectionConsumer> ClientReplicaRegistry::TryGetSnapshotConsumer(
    std::uint16_t sectionTypeId) const {
    const auto found = std::find_if(_consumers.begin(), _consumers.end(),
                                    [sectionTypeId](const auto& entry) { return entry.first == sectionTypeId; });
    return found == _consumers.end() ? nullptr : found->second;
}

std::unique_ptr<IClientReplicaTransaction> ClientReplicaRegistry::BeginTransaction() {
    if (!_frozen) {
        throw InvalidOperationError("Freeze replica registrations before applying events.");
    }
    return std::make_unique<Transaction>(_appliers, _spareUndo);
}

// The explicit Dispose is what makes rollback errors visible, as the destructor would swallow
// them. After a commit it runs no undo and only empties the list for reuse.
void ClientReplicaRegistry::ApplyCommitEvents(std::span<const std::optional<DomainEventRecord>> events) {
    if (!_frozen) {
        throw InvalidOperationError("Freeze replica registrations before applying events.");
    }
    Transaction transaction(_appliers, _spareUndo);
    std::exception_ptr failure;
    try {
        for (const auto& event : events) {
            if (!event) {
                throw InvalidOperationError("Commit contains a null event.");
            }
            transaction.Apply(*event);
        }
        transaction.Commit();
    } catch (...) {
        failure = std::current_exception();
    }
    try {
        transaction.Dispose();
    } catch (...) {
        // The error that caused the rollback wins over one raised during it.
        if (!failure) {
            failure = std::current_exception();
        }
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
}

// Touches no replica and no member, so a refusal at any of these checks leaves everything as it
// was.
WorldSnapshotDocument ClientReplicaRegistry::DecodeAndCheck(Codec::ByteView snapshotBytes, std::int64_t revision,
                                                            std::uint16_t schemaVersion) const {
    if (!_frozen) {
        throw InvalidOperationError("Freeze replica registrations before applying a snapshot.");
    }
    if (schemaVersion != WorldSnapshotSchema::CurrentVersion) {
        throw InvalidOperationError("Unsupported world snapshot schema " + Id(schemaVersion) + ".");
    }
    const std::string_view text = Codec::AsText(snapshotBytes);
    // Tested ahead of the codec so that bad bytes are reported as a faulty argument and not as a
    // decoding failure.
    if (!Foundation::Text::IsValidUtf8(text)) {
        throw ArgumentError("The snapshot bytes are not valid UTF-8.", "snapshotBytes");
    }
    std::optional<WorldSnapshotDocument> document;
    const auto decoded = _codec->TryDecodePayload(text, document);
    if (!decoded.Success() || !document) {
        throw InvalidOperationError("World snapshot could not be decoded: " + ToString(decoded.Error()) + " " +
                                    decoded.Detail());
    }
    // The envelope's version was compared with the same constant above, so passing here means
    // envelope and document agree. A document of revision 42 sent as 41 stops here.
    if (document->SnapshotSchemaVersion != WorldSnapshotSchema::CurrentVersion || document->Revision != revision) {
        throw InvalidOperationError("World snapshot metadata does not match its transfer envelope.");
    }
    if (document->AssetCatalogHash != _assetCatalogHash) {
        throw InvalidOperationError("World snapshot content catalog does not match this build.");
    }
    // Without a bound session, snapshots of any session and epoch pass.
    if (!_expectedSessionId.empty() &&
        (document->SessionId != _expectedSessionId || document->AuthorityEpoch != _expectedAuthorityEpoch)) {
        throw InvalidOperationError("World snapshot belongs to a stale authority session.");
    }
    // The explicit move avoids a copy, because the optional's content is not itself a local that
    // return would move.
    return std::move(*document);
}

// Stages go into the caller's vector as they are made, so those built before a raise are still
// there for the caller to dispose.
void ClientReplicaRegistry::StageSections(const WorldSnapshotDocument& document,
                                          std::vector<std::unique_ptr<IClientSnapshotStage>>& stages) const {
    // Serves twice: a failed insert reveals a repeated section, and the finished set shows which
    // consumers got none.
    std::set<std::uint16_t> seen;
    for (const auto& section : document.Sections) {
        if (!section) {
            throw InvalidOperationError("Snapshot contains a null section.");
        }
        const std::uint16_t typeId = section->TypeId;
        if (!seen.insert(typeId).second) {
            throw InvalidOperationError("Snapshot repeats section " + Id(typeId) + ".");
        }
        const auto consumer = TryGetSnapshotConsumer(typeId);
        if (!consumer) {
            throw InvalidOperationError("No client consumer is registered for snapshot section " + Id(typeId) + ".");
        }
        if (consumer->SchemaVersion() != section->SchemaVersion) {
            throw InvalidOperationError("Snapshot section " + Id(typeId) + " schema mismatch.");
        }
        auto stage = consumer->Stage(section->Payload);
        if (!stage) {
            throw InvalidOperationError("Snapshot section " + Id(typeId) + " returned no staging state.");
        }
        stages.push_back(std::move(stage));
    }
    // Together with the lookup above this demands exactly one section per consumer, in any order.
    // If several are missing, the one registered first is named.
    for (const auto& [typeId, consumer] : _consumers) {
        if (!seen.contains(typeId)) {
            throw InvalidOperationError("Complete snapshot is missing required section " + Id(typeId) + ".");
        }
    }
}

void ClientReplicaRegistry::ReplaceFromSnapshot(Codec::ByteView snapshotBytes, std::int64_t revision,
                                                std::uint16_t schemaVersion) {
    // Outside the try block because there is no stage yet to roll back or dispose.
    const WorldSnapshotDocument document = DecodeAndCheck(snapshotBytes, revision, schemaVersion);

    std::vector<std::unique_ptr<IClientSnapshotStage>> stages;
    // Counts the stages whose Commit returned, and so is also the index of the one that fails.
    // With three stages and the second failing it stands at 1: stage 1 is rolled back on the spot,
    // stage 0 by the loop below, and stage 2 is only disposed.
    std::size_t committed = 0;
    std::exception_ptr failure;
    try {
        StageSections(document, stages);
        for (; committed < stages.size(); ++committed) {
            try {
                stages[committed]->Commit();
            } catch (...) {
                // The failing stage may have half-committed: it is rolled back first.
                try {
                    stages[committed]->Rollback();
                } catch (...) {
                }
                // Raises the commit error again; a rollback error caught just above has already
                // been dropped.
                throw;
            }
        }
        // Stored after the last commit, so the revision does not move when staging or a commit
        // fails.
        _snapshotRevision = revision;
    } catch (...) {
        failure = std::current_exception();
        // Does nothing when staging failed, as the count is then still 0. Rollback errors are
        // dropped so that the remaining stages get their turn.
        while (committed > 0) {
            --committed;
            try {
                stages[committed]->Rollback();
            } catch (...) {
            }
        }
    }

    // Every stage is disposed, last to first, whatever happened above. A disposal
    // error fails the replacement only when nothing else did.
    std::exception_ptr disposeFailure;
    for (auto stage = stages.rbegin(); stage != stages.rend(); ++stage) {
        try {
            (*stage)->Dispose();
        } catch (...) {
            if (!disposeFailure) {
                disposeFailure = std::current_exception();
            }
        }
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
    // Reached with every stage committed and the new revision stored; the raise reports the
    // disposal and reverts neither.
    if (disposeFailure) {
        std::rethrow_exception(disposeFailure);
    }
}

}  // namespace Quorvane::Pellowick::Client::Replication
