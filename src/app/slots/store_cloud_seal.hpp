#pragma once

// The seal of an account's cloud slot copies. The device's own save keys belong to one installation, so a copy
// sealed with them opens nowhere else; the cloud copies are sealed instead with two random 32-byte keys of the
// account, kept in the account's own cloud as one archive ("pellowick_persistent1_seal"): made by the first device
// that uploads, read by every other device of the account, and never built into the game.

#include <memory>

#include "app/slots/store_cloud.hpp"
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
};

}  // namespace Quorvane::Pellowick::App::Slots
