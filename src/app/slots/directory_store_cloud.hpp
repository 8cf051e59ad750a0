#pragma once

// The store slots' cloud kept in a folder, for local play and tests: the directory account cloud under
// "<root>/stores", so two processes of one account act as two devices. Besides that cloud's fault switches it can
// fail the next calls with a platform code, and crash (raise) right after an upload has been stored, before the
// caller hears of it.

#include <filesystem>
#include <optional>

#include "app/slots/store_cloud.hpp"
#include "features/personal/cloud/directory_account_cloud.hpp"

namespace Quorvane::Pellowick::App::Slots {

struct DirectoryStoreCloudFaults {
    int CodedFailures = 0;      // the next n calls fail with a StoreCloudException carrying FailureCode
    std::int32_t FailureCode = 500;
    bool LoseUploadConfirmation = false;  // the next upload is stored, then fails as if the connection dropped
};

class DirectoryStoreCloud final : public IStoreCloud {
public:
    DirectoryStoreCloud(const std::filesystem::path& root, const std::string& accountId);

    Features::Personal::Cloud::DirectoryCloudFaults& FolderFaults() noexcept { return _folder.Faults(); }
    DirectoryStoreCloudFaults& Faults() noexcept { return _faults; }

    Foundation::Threading::Task<std::vector<StoreCloudArchive>> ListAsync() override;
    Foundation::Threading::Task<std::vector<std::uint8_t>> DownloadAsync(const StoreCloudArchive& archive) override;
    Foundation::Threading::Task<void> UploadAsync(const std::string& name, const std::string& title,
                                                  const std::vector<std::uint8_t>& bytes,
                                                  const std::optional<StoreCloudArchive>& previous) override;

private:
    void BeginCall();

    Features::Personal::Cloud::DirectoryAccountCloud _folder;
    DirectoryStoreCloudFaults _faults;
};

}  // namespace Quorvane::Pellowick::App::Slots
