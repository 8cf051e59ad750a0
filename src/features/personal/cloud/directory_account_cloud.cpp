/*
 * Stores an account's archives on disk as one JSON index plus one blob file per upload. Every
 * public operation runs its body through Run, which turns an exception into a faulted task, and
 * begins with BeginCall, where injected latency and failures take effect. Uploads and deletions
 * then hold the folder lock while they read the whole index, change the entries in memory and
 * write it back. A new blob is written before the index that names it, and an old blob is removed
 * after the index has stopped naming it, so an interruption between these steps leaves an unlisted
 * blob rather than a listed archive without data.
 */
#include "features/personal/cloud/directory_account_cloud.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <thread>

#include "content/persistence/storage/atomic_save_file.hpp"
#include "core/crypto/random.hpp"
#include "core/foundation/errors.hpp"
#include "core/json/reader.hpp"
#include "core/json/writer.hpp"
#include "features/personal/shared/wire.hpp"

namespace Quorvane::Pellowick::Features::Personal::Cloud {
namespace {

namespace fs = std::filesystem;
using Foundation::Threading::Task;
using Persistence::Cloud::AccountCloudArchive;
using Persistence::Storage::AtomicSaveFile;

// An exclusive lock on the account folder for one read-modify-write.
class FolderLock {
public:
    // The folder has to exist before the lock file can be opened in it, so taking the first lock
    // is also what creates the account folder.
    explicit FolderLock(const fs::path& folder) {
        Persistence::Storage::SaveFileSystem::CreateDirectories(folder);
        _fd = ::open((folder / ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        // Without LOCK_NB, flock waits until the current holder is done. The lock belongs to this
        // open descriptor, so two instances in one process exclude each other just as two
        // processes do.
        if (_fd < 0 || ::flock(_fd, LOCK_EX) != 0) throw Foundation::IoError("Cloud folder cannot be locked.");
    }
    ~FolderLock() {
        // Closing the descriptor releases the lock. The ".lock" file itself stays, so later
        // callers lock the same inode.
        if (_fd >= 0) ::close(_fd);
    }
    // A copy would close the same descriptor a second time and end the lock while the other object
    // still relies on it.
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

private:
    int _fd = -1;
};

// The action runs to its end on the calling thread before a task is returned. That is why the
// lambdas in UploadAsync and DeleteAsync can capture the caller's arguments by reference.
template <class T, class Action>
Task<T> Run(Action&& action) {
    try {
        if constexpr (std::is_void_v<T>) {
            action();
            return Foundation::Threading::CompletedTask();
        } else {
            return Foundation::Threading::FromResult(action());
        }
    } catch (...) {
        return Task<T>::FromError(std::current_exception());
    }
}

// Exactly 32 hex digits, so an id that passes contains no separator or dot and names one file
// directly inside "blobs". The cast is needed because isxdigit is undefined for negative char
// values.
bool ValidId(const std::string& id) {
    return id.size() == 32 &&
           std::all_of(id.begin(), id.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
}

}  // namespace

DirectoryAccountCloud::DirectoryAccountCloud(fs::path root, const std::string& accountId)
    : _folder(std::move(root) / Shared::PersonalProgressWire::Hash(accountId)) {}

void DirectoryAccountCloud::BeginCall() {
    if (_faults.Latency.count() > 0) std::this_thread::sleep_for(_faults.Latency);
    // The delay above comes first, so a failing call is slow too. With FailingCalls at 2, two
    // calls throw and the third proceeds; a call with invalid arguments also uses one up, because
    // the operations check arguments afterwards.
    if (_faults.FailingCalls > 0) {
        --_faults.FailingCalls;
        throw Foundation::IoError("Cloud service unavailable.");
    }
}

std::vector<DirectoryAccountCloud::Entry> DirectoryAccountCloud::ReadIndex() const {
    const auto read = AtomicSaveFile::ReadLimited(_folder / "index.json", 1024 * 1024);
    // No index yet means an account without uploads, which is an empty list and not an error. Any
    // status besides Missing and Read goes through the same check as unparsable text.
    if (read.Status == Persistence::Storage::SaveFileReadStatus::Missing) return {};
    const auto parsed =
        read.Status == Persistence::Storage::SaveFileReadStatus::Read
            ? Json::Read(std::string_view(reinterpret_cast<const char*>(read.Bytes.data()), read.Bytes.size()))
            : Json::ReadResult{};
    const auto* list = parsed.Ok() && parsed.Root->IsObject() ? parsed.Root->Find("archives") : nullptr;
    if (list == nullptr || !list->IsArray()) throw Foundation::InvalidDataError("Invalid cloud index.");
    std::vector<Entry> entries;
    for (const auto& item : list->Items()) {
        // A member that is absent or not a string becomes empty text. For the two ids that fails
        // the check below, while an empty name or title is accepted.
        const auto text = [&](const char* name) {
            const auto* member = item.IsObject() ? item.Find(name) : nullptr;
            const auto* value = member != nullptr ? member->AsString() : nullptr;
            return value != nullptr ? *value : std::string();
        };
        const auto* size = item.IsObject() ? item.Find("Size") : nullptr;
        Entry entry{{text("Id"), text("FileId"), text("Name"),
                     size != nullptr ? size->AsInteger<std::int64_t>().value_or(0) : 0},
                    text("Title")};
        // One bad entry rejects the whole index. Skipping it instead would let the next WriteIndex
        // erase it for good.
        if (!ValidId(entry.Archive.Id) || !ValidId(entry.Archive.FileId))
            throw Foundation::InvalidDataError("Invalid cloud index.");
        entries.push_back(std::move(entry));
    }
    return entries;
}

void DirectoryAccountCloud::WriteFile(const fs::path& path, const std::vector<std::uint8_t>& bytes) const {
    // The fixed temporary name relies on the caller holding the folder lock; two writers of one
    // path would otherwise share it. It sits beside the target, so the rename stays within one
    // directory.
    const fs::path temporary(path.string() + ".tmp");
    AtomicSaveFile::WriteVerified(temporary, bytes);
    AtomicSaveFile::Commit(temporary, path);
}

// Replaces the complete list, so callers pass every entry they want to keep. The keys must match
// those ReadIndex looks up.
void DirectoryAccountCloud::WriteIndex(const std::vector<Entry>& entries) const {
    Json::Writer writer;
    writer.BeginObject().Key("archives").BeginArray();
    for (const auto& entry : entries) {
        writer.BeginObject();
        writer.Key("Id").String(entry.Archive.Id);
        writer.Key("FileId").String(entry.Archive.FileId);
        writer.Key("Name").String(entry.Archive.Name);
        writer.Key("Title").String(entry.Title);
        writer.Key("Size").Int(entry.Archive.Size);
        writer.EndObject();
    }
    writer.EndArray().EndObject();
    const auto& text = writer.Text();
    WriteFile(_folder / "index.json", std::vector<std::uint8_t>(text.begin(), text.end()));
}

Task<std::vector<AccountCloudArchive>> DirectoryAccountCloud::ListAsync() {
    return Run<std::vector<AccountCloudArchive>>([this] {
        BeginCall();
        const FolderLock lock(_folder);
        std::vector<AccountCloudArchive> archives;
        for (auto& entry : ReadIndex()) {
            // Alters the entry read into memory, not the index: a stored size of 4 is listed as 5
            // and stays 4 on disk.
            if (_faults.MisreportSize) ++entry.Archive.Size;
            archives.push_back(std::move(entry.Archive));
        }
        return archives;
    });
}

Task<std::vector<std::uint8_t>> DirectoryAccountCloud::DownloadAsync(const AccountCloudArchive& archive) {
    return Run<std::vector<std::uint8_t>>([this, archive] {
        BeginCall();
        // The file id comes from the caller and becomes part of a path, so it is checked before
        // the path is built.
        if (!ValidId(archive.FileId)) throw Foundation::ArgumentError("Unknown cloud archive.", "archive");
        const FolderLock lock(_folder);
        // The blob is opened without consulting the index. A listing made before a replacement
        // names a removed blob and ends in the error below.
        const auto read = AtomicSaveFile::ReadLimited(_folder / "blobs" / archive.FileId, MaximumArchiveBytes);
        if (read.Status != Persistence::Storage::SaveFileReadStatus::Read)
            throw Foundation::IoError("Cloud archive missing.");
        return read.Bytes;
    });
}

Task<void> DirectoryAccountCloud::UploadAsync(const std::string& name, const std::string& title,
                                              const std::vector<std::uint8_t>& bytes,
                                              const std::optional<AccountCloudArchive>& previous) {
    return Run<void>([&, this] {
        BeginCall();
        if (name.empty() || bytes.empty() || bytes.size() > MaximumArchiveBytes) {
            throw Foundation::ArgumentError("Invalid cloud upload.", "bytes");
        }
        if (_faults.SilentlyDrop) return;
        const FolderLock lock(_folder);
        auto entries = ReadIndex();
        // Each upload gets a new file id, even for identical bytes. The comparison with the listed
        // file id below depends on this to notice a change.
        Entry entry{{Crypto::NewGuidHex(), Crypto::NewGuidHex(), name, static_cast<std::int64_t>(bytes.size())}, title};
        auto replaced = entries.end();
        if (previous) {
            replaced = std::find_if(entries.begin(), entries.end(),
                                    [&](const Entry& e) { return e.Archive.Id == previous->Id; });
            if (replaced == entries.end()) throw Foundation::IoError("Cloud archive to replace is gone.");
            // Replacing is conditional on the copy listed: another device's upload since then is not overwritten.
            if (replaced->Archive.FileId != previous->FileId) {
                throw Foundation::IoError("Cloud archive changed since it was listed.");
            }
            // A replacement keeps the archive's id and changes just its file id.
            entry.Archive.Id = replaced->Archive.Id;
        }
        WriteFile(_folder / "blobs" / entry.Archive.FileId, bytes);
        // Copied before the entry is overwritten, since the old file id is needed for the removal
        // at the end.
        const auto oldBlob = replaced != entries.end() ? replaced->Archive.FileId : std::string();
        if (replaced != entries.end()) {
            *replaced = entry;
        } else {
            entries.push_back(entry);
        }
        // Appending may invalidate the iterator held in replaced, so this comes after its last
        // use.
        if (_faults.DuplicateOnUpload) {
            Entry duplicate{{Crypto::NewGuidHex(), Crypto::NewGuidHex(), name, entry.Archive.Size}, title};
            WriteFile(_folder / "blobs" / duplicate.Archive.FileId, bytes);
            entries.push_back(std::move(duplicate));
        }
        WriteIndex(entries);
        std::error_code ignored;
        // Failure to remove the old blob is ignored: the index has already been committed and no
        // longer names it.
        if (!oldBlob.empty()) fs::remove(_folder / "blobs" / oldBlob, ignored);
    });
}

Task<void> DirectoryAccountCloud::DeleteAsync(const AccountCloudArchive& archive) {
    return Run<void>([&, this] {
        BeginCall();
        if (archive.Id.empty() || archive.Name.empty())
            throw Foundation::ArgumentError("Unknown cloud archive.", "archive");
        const FolderLock lock(_folder);
        auto entries = ReadIndex();
        const auto it =
            std::find_if(entries.begin(), entries.end(), [&](const Entry& e) { return e.Archive.Id == archive.Id; });
        // Deleting an archive that is not listed counts as success, so repeating a deletion does
        // no harm.
        if (it == entries.end()) return;
        // Copied because erase invalidates the iterator.
        const auto blob = it->Archive.FileId;
        entries.erase(it);
        WriteIndex(entries);
        std::error_code ignored;
        fs::remove(_folder / "blobs" / blob, ignored);
    });
}

}  // namespace Quorvane::Pellowick::Features::Personal::Cloud
