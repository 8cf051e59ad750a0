#pragma once

// The ZadEzi services behind the application's interfaces: the account's log-out, profile cards, and the cloud
// archives of store slots and of personal progress. The cloud stores check before each upload that their uploads
// folder is not reached through a link below the persistent root.

#include <filesystem>
#include <functional>
#include <memory>

#include "app/services/game_online_services.hpp"
#include "online/zadezi/compliance_service.hpp"
#include "online/zadezi/player_social_service.hpp"
#include "online/zadezi/store_cloud.hpp"

namespace Quorvane::Pellowick::App::Services {

// The current kit options; raises InvalidOperationError "ZadEzi configuration is unavailable." without them.
using ZadEziOptionsProvider = std::function<Networking::ZadEzi::ZadEziRuntimeOptions()>;

class ZadEziGameAccount final : public IGameAccountService {
public:
    // ArgumentNullError naming "options", "context" or "compliance".
    ZadEziGameAccount(ZadEziOptionsProvider options, std::shared_ptr<Networking::ZadEzi::ZadEziKitContext> context,
                      std::shared_ptr<Networking::ZadEzi::ZadEziComplianceService> compliance);
    // Resets the compliance service, then logs out with the current options; every failure comes in the task.
    Foundation::Threading::Task<void> LogoutAsync(Foundation::Threading::CancellationToken cancellation) override;

private:
    ZadEziOptionsProvider _options;
    std::shared_ptr<Networking::ZadEzi::ZadEziKitContext> _context;
    std::shared_ptr<Networking::ZadEzi::ZadEziComplianceService> _compliance;
};

class ZadEziGameSocial final : public IGamePlayerSocialService {
public:
    // ArgumentNullError "service".
    explicit ZadEziGameSocial(std::unique_ptr<Networking::ZadEzi::ZadEziPlayerSocialService> service);
    ~ZadEziGameSocial() override { Dispose(); }

    bool IsValidIdentity(const std::string& identity) const override;
    Foundation::Threading::Task<std::optional<std::string>> ShowProfileAsync(
        std::string ownerOpenId, std::string targetOpenId, std::function<bool()> stillCurrent) override;
    bool TakeClosed() override { return _service->TakeClosed(); }
    std::optional<std::string> TakeError() override { return _service->TakeError(); }
    // Disposes the profile service.
    void Dispose() override { _service->Dispose(); }

private:
    std::unique_ptr<Networking::ZadEzi::ZadEziPlayerSocialService> _service;
};

// Where a cloud store may write its upload files: `Folder`, refused when a link strictly below `Root` (resolved
// once) leads there. An empty root checks nothing.
struct CloudUploadFolder {
    std::filesystem::path Root;
    std::filesystem::path Folder;
    // IoError "Cloud upload folder must not be redirected."
    void Check() const;
};

// A store slots' cloud over the platform's archives; platform refusals become Slots::StoreCloudException with the
// platform's code.
class ZadEziSlotCloud final : public Slots::IStoreCloud {
public:
    ZadEziSlotCloud(std::shared_ptr<Networking::ZadEzi::ZadEziStoreCloud> cloud, CloudUploadFolder uploads);

    Foundation::Threading::Task<std::vector<Slots::StoreCloudArchive>> ListAsync() override;
    Foundation::Threading::Task<std::vector<std::uint8_t>> DownloadAsync(
        const Slots::StoreCloudArchive& archive) override;
    Foundation::Threading::Task<void> UploadAsync(const std::string& name, const std::string& title,
                                                  const std::vector<std::uint8_t>& bytes,
                                                  const std::optional<Slots::StoreCloudArchive>& previous) override;

private:
    std::shared_ptr<Networking::ZadEzi::ZadEziStoreCloud> _cloud;
    CloudUploadFolder _uploads;
};

// Personal progress's cloud over the platform's archives, with the clean-up the save generation change uses.
class ZadEziPersonalCloud final : public Persistence::Cloud::IAccountCloudStore,
                                  public Persistence::Cloud::IAccountCloudCleanup {
public:
    ZadEziPersonalCloud(std::shared_ptr<Networking::ZadEzi::ZadEziStoreCloud> cloud, CloudUploadFolder uploads);

    Foundation::Threading::Task<std::vector<Persistence::Cloud::AccountCloudArchive>> ListAsync() override {
        return _cloud->ListAsync();
    }
    Foundation::Threading::Task<std::vector<std::uint8_t>> DownloadAsync(
        const Persistence::Cloud::AccountCloudArchive& archive) override {
        return _cloud->DownloadAsync(archive);
    }
    Foundation::Threading::Task<void> UploadAsync(
        const std::string& name, const std::string& title, const std::vector<std::uint8_t>& bytes,
        const std::optional<Persistence::Cloud::AccountCloudArchive>& previous) override;
    Foundation::Threading::Task<void> DeleteAsync(const Persistence::Cloud::AccountCloudArchive& archive) override {
        return _cloud->DeleteAsync(archive);
    }

private:
    std::shared_ptr<Networking::ZadEzi::ZadEziStoreCloud> _cloud;
    CloudUploadFolder _uploads;
};

}  // namespace Quorvane::Pellowick::App::Services
