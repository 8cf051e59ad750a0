#include "content/persistence/storage/atomic_local_save_store.hpp"

#include "core/foundation/errors.hpp"
#include "core/foundation/text.hpp"
#include "content/persistence/serialization/save_crypto.hpp"
#include "content/persistence/serialization/save_payload_protection.hpp"
#include "content/persistence/storage/atomic_save_file.hpp"

namespace Quorvane::Pellowick::Persistence::Storage {
namespace {

using Serialization::SaveFileProtection;

bool IsSafeSlotCharacter(char c) noexcept {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-' || c == '_';
}

}  // namespace

AtomicLocalSaveStore::AtomicLocalSaveStore(const std::filesystem::path& baseDirectory) {
    if (Foundation::Text::IsNullOrWhiteSpace(baseDirectory.string())) {
        throw Foundation::ArgumentError("Save base directory is required.", "baseDirectory");
    }
    _baseDirectory = std::filesystem::absolute(baseDirectory).lexically_normal();
}

void AtomicLocalSaveStore::ValidateSlotId(std::string_view slotId) {
    if (Foundation::Text::IsNullOrWhiteSpace(slotId) || Foundation::Text::Utf16Length(slotId) > 64) {
        throw Foundation::ArgumentError("Save slot ID must contain 1-64 safe characters.", "slotId");
    }
    for (char c : slotId) {
        if (!IsSafeSlotCharacter(c)) {
            throw Foundation::ArgumentError("Save slot ID contains an unsafe character.", "slotId");
        }
    }
}

std::filesystem::path AtomicLocalSaveStore::GetPath(std::string_view slotId, std::string_view extension) const {
    ValidateSlotId(slotId);
    const auto path =
        std::filesystem::absolute(_baseDirectory / (std::string(slotId) + std::string(extension))).lexically_normal();
    // Case-sensitive: on this platform names differing in case are different files.
    auto prefix = _baseDirectory.string();
    while (prefix.size() > 1 && prefix.back() == '/') {
        prefix.pop_back();
    }
    prefix.push_back('/');
    if (path.string().rfind(prefix, 0) != 0) {
        throw Foundation::InvalidOperationError("Resolved save path escaped the configured directory.");
    }
    return path;
}

void AtomicLocalSaveStore::Write(std::string_view slotId, std::span<const std::uint8_t> bytes) {
    WriteCore(slotId, bytes, false);
}

void AtomicLocalSaveStore::WritePreservingBackup(std::string_view slotId, std::span<const std::uint8_t> bytes) {
    WriteCore(slotId, bytes, true);
}

SaveFileRead AtomicLocalSaveStore::TryReadPrimary(std::string_view slotId) { return TryRead(GetPath(slotId, ".save")); }

SaveFileRead AtomicLocalSaveStore::TryReadBackup(std::string_view slotId) { return TryRead(GetPath(slotId, ".bak")); }

SaveFileRead AtomicLocalSaveStore::TryRead(const std::filesystem::path& path) {
    std::lock_guard lock(_gate);
    return AtomicSaveFile::ReadLimited(path);
}

void AtomicLocalSaveStore::WriteCore(std::string_view slotId, std::span<const std::uint8_t> bytes,
                                     bool preserveBackup) {
    if (bytes.empty()) {
        throw Foundation::ArgumentError("Save bytes are required.", "bytes");
    }
    const auto primary = GetPath(slotId, ".save");
    const auto backup = GetPath(slotId, ".bak");
    const auto temporary = GetPath(slotId, ".tmp");

    std::lock_guard lock(_gate);
    SaveFileSystem::CreateDirectories(_baseDirectory);
    SaveFileSystem::RemoveFileIfExists(temporary);
    try {
        AtomicSaveFile::WriteVerified(temporary, bytes, true);
        if (_staged) {
            _staged(slotId);
        }
        if (SaveFileSystem::Exists(primary)) {
            const auto current = AtomicSaveFile::ReadLimited(primary);
            if (current.Status == SaveFileReadStatus::Read && !current.Bytes.empty()) {
                if (SaveFileProtection::IsProtected(bytes) && !SaveFileProtection::IsProtected(current.Bytes)) {
                    PreserveOriginal(primary, backup);
                }
            } else {
                // Empty or larger than any save: nothing worth a backup, and the last good one stays.
                preserveBackup = true;
            }
            ReplaceExisting(temporary, primary, backup, preserveBackup);
        } else {
            AtomicSaveFile::Commit(temporary, primary);
        }
    } catch (...) {
        try {
            SaveFileSystem::RemoveFileIfExists(temporary);
        } catch (...) {
        }
        throw;
    }
    SaveFileSystem::RemoveFileIfExists(temporary);
}

void AtomicLocalSaveStore::PreserveOriginal(const std::filesystem::path& primary, const std::filesystem::path& backup) {
    const auto recovery = _baseDirectory / "r";
    SaveFileSystem::CreateDirectories(recovery);
    const auto name = Serialization::Crypto::NewGuidHex();
    const auto copy = [&](const std::filesystem::path& source, std::string_view suffix) {
        const auto original = AtomicSaveFile::ReadLimited(source);
        if (original.Status == SaveFileReadStatus::Read && !original.Bytes.empty()) {
            AtomicSaveFile::WriteVerified(recovery / (name + std::string(suffix)), original.Bytes, true);
        }
    };
    copy(primary, ".p");
    if (SaveFileSystem::Exists(backup)) {
        copy(backup, ".b");
    }
    SaveFileSystem::SyncDirectory(recovery);
}

void AtomicLocalSaveStore::ReplaceExisting(const std::filesystem::path& temporary, const std::filesystem::path& primary,
                                           const std::filesystem::path& backup, bool preserveBackup) {
    // The previous primary becomes the backup. It is complete on the device already (it was flushed before
    // it was committed) and is only ever replaced by a rename, never written in place, so a second name for
    // it is as good as a copy: no data written, no flush. The commit's directory sync then covers both
    // renames; whichever of them a power cut keeps, each name holds a complete file. Where the file system
    // cannot link, the verified copy is made.
    if (!preserveBackup && !SaveFileSystem::TryLinkOver(primary, backup)) {
        AtomicSaveFile::Backup(primary, backup);
    }
    AtomicSaveFile::Commit(temporary, primary);
}

}  // namespace Quorvane::Pellowick::Persistence::Storage
