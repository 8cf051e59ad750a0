#pragma once

// The save files of store slots in one directory: "<slot>.save" (primary),
// "<slot>.bak" (the primary before the latest write), "<slot>.tmp" (staging of
// a write in progress) and one-time recovery copies under "r". At every moment
// the primary is the complete previous file or the complete new one, and the
// backup is a complete file. One directory must be served by one store.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "content/persistence/storage/save_file_system.hpp"

namespace Quorvane::Pellowick::Persistence::Storage {

class ILocalSaveStore {
public:
    virtual ~ILocalSaveStore() = default;
    // Stores the bytes as the slot's primary, keeping the previous primary as the backup.
    virtual void Write(std::string_view slotId, std::span<const std::uint8_t> bytes) = 0;
    // The primary; a file over the save size limit is reported TooLarge and not read.
    virtual SaveFileRead TryReadPrimary(std::string_view slotId) = 0;
    virtual SaveFileRead TryReadBackup(std::string_view slotId) = 0;
};

class IBackupPreservingLocalSaveStore {
public:
    virtual ~IBackupPreservingLocalSaveStore() = default;
    // Stores the bytes as the primary and leaves the backup untouched.
    virtual void WritePreservingBackup(std::string_view slotId, std::span<const std::uint8_t> bytes) = 0;
};

class AtomicLocalSaveStore final : public ILocalSaveStore, public IBackupPreservingLocalSaveStore {
public:
    // ArgumentError "Save base directory is required." for a blank directory.
    explicit AtomicLocalSaveStore(const std::filesystem::path& baseDirectory);

    const std::filesystem::path& BaseDirectory() const noexcept { return _baseDirectory; }

    // Development: called on the writing thread once a write's staging file is written and verified, just
    // before it is committed (a pause there lets a test stop the process in the middle of a write). Set it
    // before the first write.
    void SetStagedHook(std::function<void(std::string_view slotId)> hook) { _staged = std::move(hook); }

    void Write(std::string_view slotId, std::span<const std::uint8_t> bytes) override;
    void WritePreservingBackup(std::string_view slotId, std::span<const std::uint8_t> bytes) override;
    SaveFileRead TryReadPrimary(std::string_view slotId) override;
    SaveFileRead TryReadBackup(std::string_view slotId) override;

    // 1 to 64 characters, each an ASCII letter or digit, "-" or "_"; ArgumentError otherwise.
    static void ValidateSlotId(std::string_view slotId);

private:
    std::filesystem::path GetPath(std::string_view slotId, std::string_view extension) const;
    void WriteCore(std::string_view slotId, std::span<const std::uint8_t> bytes, bool preserveBackup);
    SaveFileRead TryRead(const std::filesystem::path& path);
    void PreserveOriginal(const std::filesystem::path& primary, const std::filesystem::path& backup);
    void ReplaceExisting(const std::filesystem::path& temporary, const std::filesystem::path& primary,
                         const std::filesystem::path& backup, bool preserveBackup);

    std::filesystem::path _baseDirectory;
    std::mutex _gate;
    std::function<void(std::string_view slotId)> _staged;
};

}  // namespace Quorvane::Pellowick::Persistence::Storage
