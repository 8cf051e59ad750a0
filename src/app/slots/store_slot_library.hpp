#pragma once

// The three store slots of one verified account on this device, and their cloud copies. Each slot keeps a
// metadata document ("slot-<n>.save" with its backup and staging companions) beside the store's own checkpoint
// ("<save id>.save"), both in the account directory through one repository. All operations run on the main
// thread; `IsBusy` keeps slot changes out while a cloud pass or a conflict resolution runs.

#include <array>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/foundation/event.hpp"
#include "core/foundation/threading/task.hpp"
#include "app/slots/store_cloud.hpp"
#include "app/slots/store_slot_worker.hpp"
#include "app/slots/store_slot_records.hpp"

namespace Quorvane::Pellowick::App::Slots {

class StoreSlotLibrary {
public:
    static constexpr std::int32_t Capacity = 3;
    static constexpr std::uint16_t MetadataSection = 65000;
    static constexpr std::string_view Generation = "persistent1";

    using Clock = std::function<std::int64_t()>;
    // Raises when a store document from the cloud is not a valid store of this account and save id.
    using CheckpointValidator = std::function<void(const Persistence::Documents::SaveDocument&)>;

    // No clock means the current UTC time; no protection means the game's save protection. ArgumentError
    // "Verified account required." for a blank owner.
    StoreSlotLibrary(const std::filesystem::path& directory, std::string owner,
                     std::shared_ptr<IStoreCloud> cloud = nullptr, Clock clock = nullptr,
                     std::shared_ptr<const Persistence::Serialization::ISavePayloadProtection> protection = nullptr);

    const std::string& Owner() const noexcept { return _owner; }
    bool IsBusy() const noexcept { return _busy; }
    bool LegacyMigrationFailed() const noexcept { return _legacyMigrationFailed; }
    void SetLegacyMigrationFailed(bool failed) noexcept { _legacyMigrationFailed = failed; }
    const std::shared_ptr<const Persistence::Storage::SaveRepository>& Repository() const noexcept {
        return _repository;
    }
    void SetValidateImportedCheckpoint(CheckpointValidator validator) { _validateImported = std::move(validator); }
    std::int64_t Now() const { return _clock(); }
    Foundation::Event<>& Changed() noexcept { return _changed; }

    std::array<StoreSlotCard, Capacity> Cards();
    StoreSlotSelection Select(std::int32_t slot, std::string_view newName,
                              std::optional<std::string> resumeSaveId = std::nullopt);
    StoreSlotSelection ResumeSavedStore(std::int32_t slot, std::string_view owner, std::string_view saveId);
    void Rename(std::int32_t slot, std::string_view name);
    void Delete(std::int32_t slot);
    void ClearLocalCopies();
    void MigrateLegacy();
    // Moves a damaged metadata document aside ("*.corrupt-<utc>", nothing deleted, no tombstone), so that the slot
    // reads as empty and the next pass offers its cloud copy. InvalidOperationError unless the metadata is damaged.
    void QuarantineMetadata(std::int32_t slot);
    std::optional<StoreSlotRecord> Capture(std::int32_t slot);
    StoreSlotCard Describe(const std::optional<StoreSlotRecord>& record, std::int32_t slot) const;

    static std::string MetadataId(std::int32_t slot);
    static std::string CloudName(std::int32_t slot);

    // Cloud side.
    Foundation::Threading::Task<void> SynchronizeAsync(std::int32_t activeSlot, bool duringGameplay);
    Foundation::Threading::Task<void> ResolveAsync(std::int32_t slot, bool useLocal,
                                                   std::optional<StoreSlotRecord> shownLocal,
                                                   std::optional<StoreSlotRecord> shownRemote);
    bool CanCreateOffline(std::int32_t slot) const;
    // "" for no record; else the tagged content hash of the record's encoded slot document.
    std::string Hash(const std::optional<StoreSlotRecord>& record) const;
    // Whether a stored hash has the current form; one of an older form is an unknown baseline.
    static bool IsCurrentHash(std::string_view hash) noexcept;
    // The save ids a slot gives its store: "store" (the single store of old) or "shop-" and 32 hexadecimal digits.
    static bool IsSaveId(std::string_view id) noexcept;

private:
    struct SlotState {
        std::optional<StoreSlotRecord> Remote;
        bool Conflict = false;
        bool CloudKnown = false;
        std::optional<std::string> Status;
        std::exception_ptr Incompatible;
    };
    struct CheckpointRead {
        Persistence::Storage::SaveLoadResult Loaded;
        std::optional<std::vector<std::uint8_t>> Bytes;
    };
    struct RemoteCopy {
        std::optional<StoreSlotRecord> Record;
        std::optional<Persistence::Documents::SaveDocument> Document;
        // The downloaded copy opens with neither the account's cloud seal nor this device's keys.
        bool Unopened = false;
    };

    static void CheckSlot(std::int32_t slot);
    void RequireIdle() const;
    void RequireMigrated() const;
    std::optional<StoreSlotMetadata> ReadMetadata(std::int32_t slot, bool* fromBackup = nullptr) const;
    void WriteMetadata(std::int32_t slot, StoreSlotMetadata& metadata) const;
    Persistence::Documents::SaveDocument Wrap(const std::string& id, std::string payload) const;
    CheckpointRead ReadCheckpoint(const std::optional<StoreSlotMetadata>& metadata) const;
    std::optional<StoreSlotRecord> FinishCapture(std::int32_t slot, std::optional<StoreSlotMetadata>& metadata,
                                                 const CheckpointRead& loaded) const;
    std::optional<Persistence::Documents::SaveDocument> ValidateRecord(const StoreSlotRecord& record,
                                                                       std::int32_t slot) const;
    StoreSlotCard CardOf(std::int32_t slot);
    void RemoveCopies(const std::string& id) const;

    std::vector<std::uint8_t> Encode(const StoreSlotRecord& record) const;
    RemoteCopy Decode(const std::vector<std::uint8_t>& bytes, std::int32_t slot) const;
    Foundation::Threading::Task<std::optional<StoreCloudArchive>> FindRemote(std::int32_t slot);
    // Reads the account's cloud seal once (StoreCloudSeal); `create` makes it when the cloud has none (an upload).
    Foundation::Threading::Task<void> EnsureCloudSeal(bool create);
    Foundation::Threading::Task<void> SyncSlot(std::int32_t slot, std::int32_t activeSlot, bool duringGameplay);
    Foundation::Threading::Task<void> UploadLocal(std::int32_t slot, StoreSlotRecord local, std::string hash,
                                                  std::optional<StoreCloudArchive> archive, bool duringGameplay);
    // A pass's heavy step: on the worker thread during gameplay, else at once (see StoreSlotWorker).
    template <class T>
    Foundation::Threading::Task<T> ProcessSnapshot(bool duringGameplay, std::function<T()> work) {
        return _worker.Run<T>(duringGameplay, std::move(work));
    }
    void AcceptCloud(std::int32_t slot, const StoreSlotRecord& record, const std::string& hash,
                     const std::optional<Persistence::Documents::SaveDocument>& document);
    void ValidateCheckpoint(const Persistence::Documents::SaveDocument& document) const;
    std::string Baseline(const StoreSlotMetadata& metadata) const;

    std::string _owner;
    std::filesystem::path _directory;
    std::shared_ptr<IStoreCloud> _cloud;
    Clock _clock;
    std::shared_ptr<const Persistence::Serialization::PersistenceJsonCodec> _codec;
    // The cloud copies' codec, sealed with the account's keys; none until the seal was read. Copies an earlier
    // version sealed with this device's keys still open with `_codec`.
    std::shared_ptr<const Persistence::Serialization::PersistenceJsonCodec> _cloudCodec;
    std::shared_ptr<const Persistence::Storage::SaveRepository> _repository;
    std::array<SlotState, Capacity> _slots;
    bool _busy = false;
    bool _legacyMigrationFailed = false;
    CheckpointValidator _validateImported;
    Foundation::Event<> _changed;
    // Last: destroyed first, waiting for a step still running on its thread.
    StoreSlotWorker _worker;
};

}  // namespace Quorvane::Pellowick::App::Slots
