#pragma once

// Removes one account's saves of retired generations, from the device and from
// the account's cloud. Every step first asks whether the account is still the
// signed-in one and stops when it is not. Local removal refuses to leave the
// persistent root and refuses links below it, checking a whole tree before
// deleting anything of it; deletion itself never follows a link. A run in
// progress owns the transition's state, so it may outlive the object.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/foundation/threading/task.hpp"
#include "content/persistence/cloud/account_cloud.hpp"

namespace Quorvane::Pellowick::Persistence::Storage {

class SaveGenerationTransition {
public:
    static constexpr std::string_view PendingCloudMessage = "旧二测云档等待清理";

    // ArgumentError "Verified account scope required." for a blank root or
    // account id. `cloud` must also be the account's IAccountCloudStore
    // (ArgumentError naming "cloud" otherwise); `current` defaults to always true.
    SaveGenerationTransition(const std::filesystem::path& persistentRoot, std::string_view accountId, bool steam,
                             std::shared_ptr<Cloud::IAccountCloudCleanup> cloud = nullptr,
                             std::function<bool()> current = {});

    static bool IsRetiredCloudName(std::string_view name) noexcept;

    // Removes the retired local files now; failures raise (IoError) and leave
    // LocalComplete false.
    void CleanLocal();
    // The local clean-up, then the retired cloud archives (listing as reads,
    // deleting as writes through the cloud store's queue).
    Foundation::Threading::Task<void> RunAsync();

    bool LocalComplete() const noexcept;
    bool CloudComplete() const noexcept;
    bool Complete() const noexcept { return LocalComplete() && CloudComplete(); }
    const std::optional<std::string>& Message() const noexcept;

private:
    struct State;
    static Foundation::Threading::Task<void> RunCore(std::shared_ptr<State> state);

    std::shared_ptr<State> _state;
};

}  // namespace Quorvane::Pellowick::Persistence::Storage
