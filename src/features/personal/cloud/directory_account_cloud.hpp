#pragma once

// The account cloud of the platform, kept in a directory: one folder per account (named by the hash of the
// account id) holding "index.json" (the archives: id, file id, name, title, size) and "blobs/<file id>".
// Every write goes through a verified temporary file and a rename, under an exclusive lock of the folder, so
// two processes of one account behave as two devices. Replacing an archive requires the file id it was listed
// with, so an upload never overwrites another device's upload made since that listing. Operations complete
// synchronously; fault switches inject latency, failing calls, a misreported size, a duplicate archive on
// upload and silent non-storage.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>

#include "content/persistence/cloud/account_cloud.hpp"

namespace Quorvane::Pellowick::Features::Personal::Cloud {

struct DirectoryCloudFaults {
    std::chrono::milliseconds Latency{0};
    int FailingCalls = 0;            // the next n calls fail with an IoError
    bool MisreportSize = false;      // listings report every size one byte larger
    bool DuplicateOnUpload = false;  // an upload also creates a second archive of that name
    bool SilentlyDrop = false;       // uploads report success and store nothing
};

class DirectoryAccountCloud final : public Persistence::Cloud::IAccountCloudStore,
                                    public Persistence::Cloud::IAccountCloudCleanup {
public:
    static constexpr std::size_t MaximumArchiveBytes = 16 * 1024 * 1024;

    DirectoryAccountCloud(std::filesystem::path root, const std::string& accountId);

    DirectoryCloudFaults& Faults() noexcept { return _faults; }
    const std::filesystem::path& Folder() const noexcept { return _folder; }

    Foundation::Threading::Task<std::vector<Persistence::Cloud::AccountCloudArchive>> ListAsync() override;
    Foundation::Threading::Task<std::vector<std::uint8_t>> DownloadAsync(
        const Persistence::Cloud::AccountCloudArchive& archive) override;
    Foundation::Threading::Task<void> UploadAsync(
        const std::string& name, const std::string& title, const std::vector<std::uint8_t>& bytes,
        const std::optional<Persistence::Cloud::AccountCloudArchive>& previous) override;
    Foundation::Threading::Task<void> DeleteAsync(const Persistence::Cloud::AccountCloudArchive& archive) override;

private:
    struct Entry {
        Persistence::Cloud::AccountCloudArchive Archive;
        std::string Title;
    };
    void BeginCall();
    std::vector<Entry> ReadIndex() const;
    void WriteIndex(const std::vector<Entry>& entries) const;
    void WriteFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) const;

    std::filesystem::path _folder;
    DirectoryCloudFaults _faults;
};

}  // namespace Quorvane::Pellowick::Features::Personal::Cloud
