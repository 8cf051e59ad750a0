#pragma once

// The seal of an account's cloud copies (its store slots and its personal progress). The device's own save keys
// belong to one installation, so a copy sealed with them opens nowhere else; the cloud copies are sealed instead
// with two random 32-byte keys of the account, kept in the account's own cloud as one archive
// ("pellowick_persistent1_seal"): made by the first device that uploads, read by every other device of the
// account, and never built into the game.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/slots/store_cloud.hpp"
#include "content/persistence/cloud/account_cloud.hpp"
#include "content/persistence/serialization/save_payload_protection.hpp"

namespace Quorvane::Pellowick::App::Slots {

class StoreCloudSeal {
public:
    static constexpr const char* ArchiveName = "pellowick_persistent1_seal";
    static constexpr const char* ArchiveTitle = "Pellowick";

    // The account's seal from `cloud`. When the cloud holds none: with `create`, new random keys are uploaded and
    // the seal the cloud then lists first is returned (two devices making one at once agree on it); without, none.
    // InvalidDataError "云存档密钥无效。" when the archive is not a seal; the cloud's own errors pass through.
    static Foundation::Threading::Task<std::shared_ptr<const Persistence::Serialization::SaveFileProtection>>
    LoadAsync(IStoreCloud& cloud, bool create);
    // The same seal from the account's archives as personal progress reaches them.
    static Foundation::Threading::Task<std::shared_ptr<const Persistence::Serialization::SaveFileProtection>>
    LoadAsync(Persistence::Cloud::IAccountCloudStore& cloud, bool create);
};

// An account cloud whose archive `name` travels sealed with the account's seal: the device's copy (protected with
// the device's own keys) is opened and sealed again on upload, and a sealed copy is turned back into the device's
// form on download. A copy the seal does not open (one an earlier version uploaded with the device's keys) is
// handed on as it is, so the device that made it still reads it. Deletion passes through when the inner cloud
// offers it (InvalidOperationError otherwise). Main thread.
class AccountSealedCloud final : public Persistence::Cloud::IAccountCloudStore,
                                 public Persistence::Cloud::IAccountCloudCleanup {
public:
    // ArgumentNullError "inner" / "device"; `maximumPlainBytes` bounds the opened copy.
    AccountSealedCloud(std::shared_ptr<Persistence::Cloud::IAccountCloudStore> inner,
                       std::shared_ptr<const Persistence::Serialization::ISavePayloadProtection> device,
                       std::string name, std::size_t maximumPlainBytes);

    Foundation::Threading::Task<std::vector<Persistence::Cloud::AccountCloudArchive>> ListAsync() override;
    Foundation::Threading::Task<std::vector<std::uint8_t>> DownloadAsync(
        const Persistence::Cloud::AccountCloudArchive& archive) override;
    Foundation::Threading::Task<void> UploadAsync(
        const std::string& name, const std::string& title, const std::vector<std::uint8_t>& bytes,
        const std::optional<Persistence::Cloud::AccountCloudArchive>& previous) override;
    Foundation::Threading::Task<void> DeleteAsync(const Persistence::Cloud::AccountCloudArchive& archive) override;

private:
    Foundation::Threading::Task<std::shared_ptr<const Persistence::Serialization::SaveFileProtection>> Seal(
        bool create);

    std::shared_ptr<Persistence::Cloud::IAccountCloudStore> _inner;
    std::shared_ptr<const Persistence::Serialization::ISavePayloadProtection> _device;
    std::string _name;
    std::size_t _maximum;
    std::shared_ptr<const Persistence::Serialization::SaveFileProtection> _seal;
};

}  // namespace Quorvane::Pellowick::App::Slots
