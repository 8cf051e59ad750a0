#pragma once

// The cloud archives of an account's store slots: one archive per slot, found by its name.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/foundation/errors.hpp"
#include "core/foundation/threading/task.hpp"

namespace Quorvane::Pellowick::App::Slots {

struct StoreCloudArchive {
    std::string Id;
    std::string FileId;
    std::string Name;
    std::int64_t Size = 0;

    friend bool operator==(const StoreCloudArchive&, const StoreCloudArchive&) = default;
};

// A cloud failure; the platform's numeric code when it gave one.
class StoreCloudException : public Foundation::IoError {
public:
    explicit StoreCloudException(std::string message, std::optional<std::int32_t> code = std::nullopt)
        : IoError(std::move(message)), _code(code) {}
    const std::optional<std::int32_t>& Code() const noexcept { return _code; }

private:
    std::optional<std::int32_t> _code;
};

class IStoreCloud {
public:
    virtual ~IStoreCloud() = default;
    virtual Foundation::Threading::Task<std::vector<StoreCloudArchive>> ListAsync() = 0;
    virtual Foundation::Threading::Task<std::vector<std::uint8_t>> DownloadAsync(const StoreCloudArchive& archive) = 0;
    // Replaces `previous` when given, else creates a new archive.
    virtual Foundation::Threading::Task<void> UploadAsync(const std::string& name, const std::string& title,
                                                          const std::vector<std::uint8_t>& bytes,
                                                          const std::optional<StoreCloudArchive>& previous) = 0;
};

}  // namespace Quorvane::Pellowick::App::Slots
