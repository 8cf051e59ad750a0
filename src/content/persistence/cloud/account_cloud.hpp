#pragma once

// The contracts through which the game reaches a platform account's cloud
// archives, and the cloud-save descriptions the reconciler compares. Every
// implementation runs each operation as one AccountCloudRequestQueue::RunAsync
// call (listing and downloading as reads, uploading and deleting as writes)
// and reports failures through the returned task.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/foundation/threading/cancellation.hpp"
#include "core/foundation/threading/task.hpp"

namespace Quorvane::Pellowick::Persistence::Cloud {

struct AccountCloudArchive {
    std::string Id;      // the service's id of the archive; needed to replace or delete it
    std::string FileId;  // the service's id of the stored file
    std::string Name;    // the name chosen at upload; callers find their archives by it
    std::int64_t Size = 0;

    friend bool operator==(const AccountCloudArchive&, const AccountCloudArchive&) = default;
};

class IAccountCloudStore {
public:
    virtual ~IAccountCloudStore() = default;
    // Every archive of the account, with all four fields filled.
    virtual Foundation::Threading::Task<std::vector<AccountCloudArchive>> ListAsync() = 0;
    virtual Foundation::Threading::Task<std::vector<std::uint8_t>> DownloadAsync(
        const AccountCloudArchive& archive) = 0;
    // Creates a new archive when `previous` is absent, else replaces that archive in place.
    virtual Foundation::Threading::Task<void> UploadAsync(const std::string& name, const std::string& title,
                                                          const std::vector<std::uint8_t>& bytes,
                                                          const std::optional<AccountCloudArchive>& previous) = 0;
};

class IAccountCloudCleanup {
public:
    virtual ~IAccountCloudCleanup() = default;
    // `archive` as listed, with a non-empty Id and Name.
    virtual Foundation::Threading::Task<void> DeleteAsync(const AccountCloudArchive& archive) = 0;
};

class CloudSaveMetadata {
public:
    CloudSaveMetadata(std::string slotId, std::string saveId, std::string ownerPlayerId, std::int64_t revision,
                      std::int64_t savedAtUnixMilliseconds, std::string payloadSha256)
        : _slotId(std::move(slotId)),
          _saveId(std::move(saveId)),
          _ownerPlayerId(std::move(ownerPlayerId)),
          _revision(revision),
          _savedAtUnixMilliseconds(savedAtUnixMilliseconds),
          _payloadSha256(std::move(payloadSha256)) {}

    const std::string& SlotId() const noexcept { return _slotId; }
    const std::string& SaveId() const noexcept { return _saveId; }
    const std::string& OwnerPlayerId() const noexcept { return _ownerPlayerId; }
    std::int64_t Revision() const noexcept { return _revision; }
    std::int64_t SavedAtUnixMilliseconds() const noexcept { return _savedAtUnixMilliseconds; }
    const std::string& PayloadSha256() const noexcept { return _payloadSha256; }

    friend bool operator==(const CloudSaveMetadata&, const CloudSaveMetadata&) = default;

private:
    std::string _slotId;
    std::string _saveId;
    std::string _ownerPlayerId;
    std::int64_t _revision;
    std::int64_t _savedAtUnixMilliseconds;
    std::string _payloadSha256;
};

class CloudSaveDownload {
public:
    CloudSaveDownload(CloudSaveMetadata metadata, std::vector<std::uint8_t> bytes)
        : _metadata(std::move(metadata)), _bytes(std::move(bytes)) {}

    const CloudSaveMetadata& Metadata() const noexcept { return _metadata; }
    const std::vector<std::uint8_t>& Bytes() const noexcept { return _bytes; }

private:
    CloudSaveMetadata _metadata;
    std::vector<std::uint8_t> _bytes;
};

// A slot-keyed cloud save contract; nothing in the game implements or calls it yet.
class ICloudSaveStore {
public:
    virtual ~ICloudSaveStore() = default;
    virtual Foundation::Threading::Task<std::optional<CloudSaveMetadata>> GetMetadataAsync(
        const std::string& slotId, Foundation::Threading::CancellationToken token) = 0;
    virtual Foundation::Threading::Task<CloudSaveDownload> DownloadAsync(
        const std::string& slotId, Foundation::Threading::CancellationToken token) = 0;
    virtual Foundation::Threading::Task<void> UploadAsync(const CloudSaveMetadata& metadata,
                                                          const std::vector<std::uint8_t>& checkpointBytes,
                                                          Foundation::Threading::CancellationToken token) = 0;
};

}  // namespace Quorvane::Pellowick::Persistence::Cloud
