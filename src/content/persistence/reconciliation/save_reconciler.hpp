#pragma once

// Chooses between a local and a cloud copy of one save.

#include <cstdint>
#include <optional>

#include "content/persistence/cloud/account_cloud.hpp"

namespace Quorvane::Pellowick::Persistence::Reconciliation {

enum class SaveReconciliationAction : std::int32_t {
    None = 0,
    UploadLocal = 1,
    DownloadCloud = 2,
    AlreadySynchronized = 3,
    Conflict = 4,
};

class SaveReconciler {
public:
    // Identities compare exactly, revisions numerically (larger is newer),
    // digests ignoring letter case.
    static SaveReconciliationAction Decide(const std::optional<Cloud::CloudSaveMetadata>& local,
                                           const std::optional<Cloud::CloudSaveMetadata>& cloud) noexcept;
};

}  // namespace Quorvane::Pellowick::Persistence::Reconciliation
