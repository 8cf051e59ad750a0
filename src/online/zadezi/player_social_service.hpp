#pragma once

// Another room member's platform profile card, and the owner's friend list,
// for one room runtime. One operation at a time; every kit call has a deadline
// (20 s) and a kit call that outlived it keeps the service busy until it ends.
// Failures reach the caller as texts; the card's closing and the kit's relation
// errors arrive later through OnResult and are polled.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/foundation/threading/cancellation.hpp"
#include "core/foundation/threading/task.hpp"
#include "online/zadezi/kit_context.hpp"

namespace Quorvane::Pellowick::Networking::ZadEzi {

class ZadEziPlayerSocialService {
public:
    static constexpr double DefaultDeadlineSeconds = 20.0;
    static constexpr const char* AuthorizationMessage = "请返回主页，在联机大厅的好友页完成 ZadEzi 好友授权后重试。";

    struct Account {
        std::string OpenId;
        bool HasFriendsPermission = false;
    };
    struct FriendsResult {
        std::optional<std::vector<std::string>> OpenIds;
        std::optional<std::string> Error;
    };

    // The kit must offer relations (ArgumentNullError "relations").
    explicit ZadEziPlayerSocialService(std::shared_ptr<ZadEziKitContext> context,
                                       double deadlineSeconds = DefaultDeadlineSeconds);
    ~ZadEziPlayerSocialService();
    ZadEziPlayerSocialService(const ZadEziPlayerSocialService&) = delete;
    ZadEziPlayerSocialService& operator=(const ZadEziPlayerSocialService&) = delete;

    // 1 to 128 characters, each an ASCII letter or digit or one of + - / = _.
    static bool IsValidOpenId(const std::string& id);

    // None when the card was shown, else the text for the player. Main thread, with a dispatcher.
    Foundation::Threading::Task<std::optional<std::string>> ShowProfileAsync(std::string owner, std::string target,
                                                                             std::function<bool()> stillMember);
    Foundation::Threading::Task<FriendsResult> LoadFriendsAsync(std::string owner);
    // Kit threads.
    void OnResult(std::int32_t code);
    bool TakeClosed();
    std::optional<std::string> TakeError();
    void Dispose();

private:
    std::optional<std::string> Begin();
    void Check() const;
    template <class T>
    Foundation::Threading::Task<T> Wait(Foundation::Threading::Task<T> task);
    Foundation::Threading::Task<Account> ReadAccount(std::string owner);
    static std::string Describe(const std::exception_ptr& failure);

    std::shared_ptr<ZadEziKitContext> _context;
    double _deadline;
    std::function<bool()> _nativePending;  // the last kit call handed to Wait has not completed
    bool _disposed = false;
    bool _registered = false;
    bool _busy = false;
    std::shared_ptr<std::atomic<std::int32_t>> _closed = std::make_shared<std::atomic<std::int32_t>>(0);
    std::shared_ptr<std::atomic<std::int32_t>> _error = std::make_shared<std::atomic<std::int32_t>>(0);
    Foundation::Threading::CancellationTokenSource _lifetime;
};

}  // namespace Quorvane::Pellowick::Networking::ZadEzi
