#pragma once

// One ZadEzi account's saves as the platform's cloud archives: list, download,
// upload (create, or update the previous archive in place) and delete, each one
// request of the shared AccountCloudRequestQueue, and each only while the owner
// is still the signed-in account. Archives larger than the download limit are
// refused both ways before any transfer.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "content/persistence/cloud/account_cloud.hpp"
#include "content/persistence/cloud/account_cloud_request_queue.hpp"
#include "core/foundation/errors.hpp"
#include "online/zadezi/kit_context.hpp"

namespace Quorvane::Pellowick::Networking::ZadEzi {

// A cloud request the kit refused; Code is the kit's error code.
class StoreCloudException : public Foundation::Error {
public:
    explicit StoreCloudException(std::optional<std::int32_t> code)
        : Foundation::Error("Cloud request failed."), _code(code) {}
    std::optional<std::int32_t> Code() const noexcept { return _code; }

private:
    std::optional<std::int32_t> _code;
};

class ZadEziStoreCloud final : public Persistence::Cloud::IAccountCloudStore,
                               public Persistence::Cloud::IAccountCloudCleanup {
public:
    static constexpr std::int64_t MaxArchiveBytes = 10'485'760;
    static constexpr const char* PersonalSuffix = "_personal_v1";
    static constexpr const char* PersonalTag = "pellowick-personal-v1";
    static constexpr const char* SlotsTag = "pellowick-slots-v1";
    static constexpr const char* DefaultSummary = "Pellowick存档";

    using Archive = Persistence::Cloud::AccountCloudArchive;

    // The kit must offer cloud archives (ArgumentNullError "cloud"). Without a queue the store cloud makes
    // its own on the calling thread's dispatcher.
    ZadEziStoreCloud(std::shared_ptr<ZadEziKitContext> context, std::string owner,
                     std::filesystem::path temporaryDirectory,
                     std::shared_ptr<Persistence::Cloud::AccountCloudRequestQueue> queue = nullptr);

    Foundation::Threading::Task<std::vector<Archive>> ListAsync() override;
    Foundation::Threading::Task<std::vector<std::uint8_t>> DownloadAsync(const Archive& archive) override;
    Foundation::Threading::Task<void> UploadAsync(const std::string& name, const std::string& title,
                                                  const std::vector<std::uint8_t>& bytes,
                                                  const std::optional<Archive>& previous) override;
    Foundation::Threading::Task<void> DeleteAsync(const Archive& archive) override;

    // The cloud tag an upload of this name carries.
    static std::string TagFor(const std::string& name);

private:
    std::shared_ptr<ZadEziKitContext> _context;
    std::string _owner;
    std::filesystem::path _temporaryDirectory;
    std::shared_ptr<Persistence::Cloud::AccountCloudRequestQueue> _queue;
};

}  // namespace Quorvane::Pellowick::Networking::ZadEzi
