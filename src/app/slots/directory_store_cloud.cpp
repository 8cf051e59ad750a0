/*
 * Serves the slot cloud interface from a folder-backed account cloud, converting archive records
 * on the way in and out. Each call first passes the coded-failure switch, and an upload meets the
 * lost-confirmation switch after the folder has stored it.
 */
#include "app/slots/directory_store_cloud.hpp"

namespace Quorvane::Pellowick::App::Slots {

namespace Threading = Foundation::Threading;
using Persistence::Cloud::AccountCloudArchive;

namespace {

StoreCloudArchive ToStore(const AccountCloudArchive& archive) {
    return {archive.Id, archive.FileId, archive.Name, archive.Size};
}

AccountCloudArchive ToAccount(const StoreCloudArchive& archive) {
    return {archive.Id, archive.FileId, archive.Name, archive.Size};
}

}  // namespace

DirectoryStoreCloud::DirectoryStoreCloud(const std::filesystem::path& root, const std::string& accountId)
    : _folder(root / "stores", accountId) {}

// List, download and upload draw on the same counter. With CodedFailures at 2, the next two calls
// of whatever kind throw with FailureCode and the third goes through; at zero or below nothing is
// thrown.
void DirectoryStoreCloud::BeginCall() {
    if (_faults.CodedFailures > 0) {
        --_faults.CodedFailures;
        throw StoreCloudException("Store cloud call failed.", _faults.FailureCode);
    }
}

Threading::Task<std::vector<StoreCloudArchive>> DirectoryStoreCloud::ListAsync() {
    BeginCall();
    const auto listed = co_await _folder.ListAsync();
    std::vector<StoreCloudArchive> archives;
    archives.reserve(listed.size());
    for (const auto& archive : listed) {
        archives.push_back(ToStore(archive));
    }
    co_return archives;
}

Threading::Task<std::vector<std::uint8_t>> DirectoryStoreCloud::DownloadAsync(const StoreCloudArchive& archive) {
    BeginCall();
    co_return co_await _folder.DownloadAsync(ToAccount(archive));
}

Threading::Task<void> DirectoryStoreCloud::UploadAsync(const std::string& name, const std::string& title,
                                                       const std::vector<std::uint8_t>& bytes,
                                                       const std::optional<StoreCloudArchive>& previous) {
    // Runs before the folder is touched, so a coded failure stores nothing.
    BeginCall();
    std::optional<AccountCloudArchive> replaced;
    if (previous) {
        replaced = ToAccount(*previous);
    }
    co_await _folder.UploadAsync(name, title, bytes, replaced);
    // Reached only when the folder upload succeeded; if that throws, the switch stays set for a
    // later upload.
    if (_faults.LoseUploadConfirmation) {
        // Cleared before the throw, so a retry can succeed. The exception carries no code, unlike
        // the coded failures.
        _faults.LoseUploadConfirmation = false;
        throw StoreCloudException("Connection lost before the upload was confirmed.");
    }
}

}  // namespace Quorvane::Pellowick::App::Slots
