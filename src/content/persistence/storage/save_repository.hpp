#pragma once

// Saves documents as sealed files of a local store and loads them back,
// falling back to the backup when the primary is missing or damaged.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "content/persistence/documents/save_document.hpp"
#include "content/persistence/serialization/persistence_json_codec.hpp"
#include "content/persistence/storage/atomic_local_save_store.hpp"

namespace Quorvane::Pellowick::Persistence::Storage {

enum class SaveLoadSource : std::int32_t { None = 0, Primary = 1, Backup = 2 };

// A stored file a load tried and could not use, with its own error.
struct SaveLoadFailure {
    SaveLoadSource File = SaveLoadSource::None;
    Serialization::SaveDecodeError Error = Serialization::SaveDecodeError::None;
    std::string Detail;

    bool operator==(const SaveLoadFailure&) const = default;
};

struct SaveLoadResult {
    bool Success = false;
    SaveLoadSource Source = SaveLoadSource::None;
    std::optional<Documents::SaveDocument> Document;  // set exactly on success
    Serialization::SaveDecodeError DecodeError = Serialization::SaveDecodeError::None;
    std::string Detail;
    bool HasStoredData = false;  // something was stored (always true on success)
    // The file a failure comes from (the backup when it exists, else the primary); None on success and when
    // neither file exists.
    SaveLoadSource FailedFile = SaveLoadSource::None;
    // Every stored file tried that could not be used, in the order tried (the primary, then the backup); after a
    // load from the backup, the primary's failure.
    std::vector<SaveLoadFailure> Failures;

    static SaveLoadResult Loaded(SaveLoadSource source, Documents::SaveDocument document);
    static SaveLoadResult Failed(Serialization::SaveDecodeError error, std::string detail, bool hasStoredData = false,
                                 SaveLoadSource failedFile = SaveLoadSource::None);
};

// The name of a slot's file in its store's directory: "<slot>.save" (Primary), "<slot>.bak" (Backup), else empty.
std::string SaveFileName(std::string_view slotId, SaveLoadSource source);

class SaveRepository {
public:
    SaveRepository(std::shared_ptr<ILocalSaveStore> store,
                   std::shared_ptr<const Serialization::PersistenceJsonCodec> codec);

    const Serialization::PersistenceJsonCodec& Codec() const noexcept { return *_codec; }

    // Never raises for a damaged or missing file; file-system errors are raised.
    SaveLoadResult Load(std::string_view slotId) const;
    // Encodes, seals and stores the document; returns the bytes written.
    std::vector<std::uint8_t> Save(std::string_view slotId, const Documents::SaveDocument& document) const;

private:
    struct Attempt {
        bool Exists = false;
        Serialization::SaveDecodeResult Result;
        std::optional<Documents::SaveDocument> Document;
    };
    Attempt Decode(const SaveFileRead& stored) const;

    std::shared_ptr<ILocalSaveStore> _store;
    std::shared_ptr<const Serialization::PersistenceJsonCodec> _codec;
};

}  // namespace Quorvane::Pellowick::Persistence::Storage
