/*
 * Loading decodes the primary file first and turns to the backup only when the primary is absent
 * or does not decode. Both files pass through one decode step, which reports a missing, oversized
 * or unreadable file as a value, so the choice between them is plain branching. Saving encodes and
 * seals first, then decodes what is on disk to decide whether the existing backup must survive the
 * write. Nothing is remembered between calls, so each decision rests on the files as they are at
 * that moment.
 */
#include "content/persistence/storage/save_repository.hpp"

#include <utility>

#include "core/foundation/errors.hpp"

namespace Quorvane::Pellowick::Persistence::Storage {

using Documents::SaveDocument;
using Documents::SaveDocumentSchema;
using Serialization::SaveDecodeError;
using Serialization::SaveDecodeResult;

SaveLoadResult SaveLoadResult::Loaded(SaveLoadSource source, SaveDocument document) {
    // The values are matched to the fields of SaveLoadResult by position, here and in Failed, so
    // reordering or inserting a field there means changing both lists.
    return {true, source, std::move(document), SaveDecodeError::None, {}, true, SaveLoadSource::None, {}};
}

SaveLoadResult SaveLoadResult::Failed(SaveDecodeError error, std::string detail, bool hasStoredData,
                                      SaveLoadSource failedFile) {
    return {false, SaveLoadSource::None, std::nullopt, error, std::move(detail), hasStoredData, failedFile, {}};
}

std::string SaveFileName(std::string_view slotId, SaveLoadSource source) {
    switch (source) {
        case SaveLoadSource::Primary: return std::string(slotId) + ".save";
        case SaveLoadSource::Backup: return std::string(slotId) + ".bak";
        case SaveLoadSource::None: break;
    }
    return {};
}

SaveRepository::SaveRepository(std::shared_ptr<ILocalSaveStore> store,
                               std::shared_ptr<const Serialization::PersistenceJsonCodec> codec)
    : _store(std::move(store)), _codec(std::move(codec)) {
    if (!_store) {
        throw Foundation::ArgumentNullError("store");
    }
    if (!_codec) {
        throw Foundation::ArgumentNullError("codec");
    }
}

SaveRepository::Attempt SaveRepository::Decode(const SaveFileRead& stored) const {
    Attempt attempt;
    // Any status other than TooLarge or Read leaves Result at its default, so callers must test
    // Exists before they trust Result.
    attempt.Exists = stored.Exists();
    if (stored.Status == SaveFileReadStatus::TooLarge) {
        attempt.Result = SaveDecodeResult::Fail(SaveDecodeError::SizeLimitExceeded);
    } else if (stored.Status == SaveFileReadStatus::Read) {
        attempt.Result = _codec->TryDecode(stored.Bytes, attempt.Document);
    }
    return attempt;
}

SaveLoadResult SaveRepository::Load(std::string_view slotId) const {
    const auto primary = Decode(_store->TryReadPrimary(slotId));
    if (primary.Exists && primary.Result.Success) {
        return SaveLoadResult::Loaded(SaveLoadSource::Primary, *primary.Document);
    }
    std::vector<SaveLoadFailure> failures;
    if (primary.Exists) {
        failures.push_back({SaveLoadSource::Primary, primary.Result.Error, primary.Result.Detail});
    }
    const auto backup = Decode(_store->TryReadBackup(slotId));
    SaveLoadResult result;
    if (backup.Exists) {
        if (backup.Result.Success) {
            result = SaveLoadResult::Loaded(SaveLoadSource::Backup, *backup.Document);
        } else {
            failures.push_back({SaveLoadSource::Backup, backup.Result.Error, backup.Result.Detail});
            result = SaveLoadResult::Failed(backup.Result.Error, backup.Result.Detail, true, SaveLoadSource::Backup);
        }
    } else if (primary.Exists) {
        result = SaveLoadResult::Failed(primary.Result.Error, primary.Result.Detail, true, SaveLoadSource::Primary);
    } else {
        // A stored file can fail with EmptyInput as well; HasStoredData being false is what tells
        // an empty slot from a damaged one.
        return SaveLoadResult::Failed(SaveDecodeError::EmptyInput, "No local save or backup exists.", false);
    }
    // Loaded and Failed both leave the list empty, so it is attached here for either outcome,
    // including a successful load from the backup.
    result.Failures = std::move(failures);
    return result;
}

std::vector<std::uint8_t> SaveRepository::Save(std::string_view slotId, const SaveDocument& document) const {
    const auto encoded = _codec->Encode(document);
    // Sealing comes before any store access, so a document the codec refuses leaves the slot's
    // files untouched.
    auto sealed = _codec->Protection().Protect(encoded, SaveDocumentSchema::MaxDocumentUtf8Bytes);

    auto* preserving = dynamic_cast<IBackupPreservingLocalSaveStore*>(_store.get());
    bool keepBackup = false;
    if (preserving != nullptr) {
        const auto primary = Decode(_store->TryReadPrimary(slotId));
        // Only a primary that exists but cannot be used, beside a backup that decodes, calls for
        // the preserving write: the backup is then the last good copy. With no primary at all, the
        // ordinary write is used.
        if (primary.Exists && !primary.Result.Success) {
            const auto backup = Decode(_store->TryReadBackup(slotId));
            keepBackup = backup.Exists && backup.Result.Success;
        }
    }
    if (keepBackup) {
        preserving->WritePreservingBackup(slotId, sealed);
    } else {
        _store->Write(slotId, sealed);
    }
    return sealed;
}

}  // namespace Quorvane::Pellowick::Persistence::Storage
