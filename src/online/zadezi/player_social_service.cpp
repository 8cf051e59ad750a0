/*
 * Shows another member's profile card and loads the owner's friend list through coroutines that
 * turn failures into player texts. An operation passes Begin, holds the busy flag through
 * BusyScope, confirms the signed-in account and then makes its kit call; awaited kit work goes
 * through Wait for its deadline. Relation results take a separate path: Record stores them in
 * shared atomics, which TakeClosed and TakeError read and clear. The other flags are plain fields,
 * so operations and Dispose belong on one thread.
 */
#include "online/zadezi/player_social_service.hpp"

#include <exception>
#include <utility>

#include "core/foundation/errors.hpp"
#include "online/zadezi/deadline.hpp"
#include "online/zadezi/friend_directory.hpp"

namespace Quorvane::Pellowick::Networking::ZadEzi {

using namespace Foundation::Threading;

namespace {

constexpr const char* AccountChanged = "登录账号已变化，请返回主页后重试。";

// Clears the busy flag however the operation ends.
struct BusyScope {
    // Create it only after Begin has accepted the operation: the destructor clears the flag
    // unconditionally, so a refused caller holding one would release somebody else's operation.
    bool& Busy;
    explicit BusyScope(bool& busy) : Busy(busy) {}
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;
    ~BusyScope() { Busy = false; }
};

// Codes other than these four are dropped. An unread error is replaced by a later one, and
// closings do not add up: two 500s before a poll are reported as one.
void Record(std::atomic<std::int32_t>& closed, std::atomic<std::int32_t>& error, std::int32_t code) {
    if (code == 700001 || code == 700002 || code == 700003) error.exchange(code);
    if (code == 500) closed.exchange(1);
}

// An account without a usable token counts as no account, which ReadAccount then reports as a
// changed login. Missing scopes only mean that the friends permission is absent.
Task<std::optional<ZadEziPlayerSocialService::Account>> KitAccount(Kit::IKitLogin* login) {
    const auto account = co_await login->CurrentAccountAsync();
    if (!account || !account->AccessToken || account->AccessToken->KeyId.empty() ||
        account->AccessToken->MacKey.empty()) {
        co_return std::nullopt;
    }
    const auto& scopes = account->AccessToken->Scopes;
    co_return ZadEziPlayerSocialService::Account{account->OpenId, scopes && scopes->contains("user_friends")};
}

}  // namespace

ZadEziPlayerSocialService::ZadEziPlayerSocialService(std::shared_ptr<ZadEziKitContext> context, double deadlineSeconds)
    : _context(std::move(context)), _deadline(deadlineSeconds) {
    if (!_context) throw Foundation::ArgumentNullError("context");
    if (_context->Kit().Relations == nullptr) throw Foundation::ArgumentNullError("relations");
}

ZadEziPlayerSocialService::~ZadEziPlayerSocialService() { Dispose(); }

bool ZadEziPlayerSocialService::IsValidOpenId(const std::string& id) {
    // The length is counted in bytes. Letters outside ASCII fail the loop below, since none of
    // their UTF-8 bytes falls in the accepted ranges.
    if (id.empty() || id.size() > 128) return false;
    for (const char c : id) {
        const bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' ||
                             c == '-' || c == '/' || c == '=' || c == '_';
        if (!allowed) return false;
    }
    return true;
}

std::optional<std::string> ZadEziPlayerSocialService::Begin() {
    if (_disposed) return "好友服务已关闭。";
    // _busy covers a running operation, _nativePending a kit call that outlived one. With a 20 s
    // deadline and an answer after 25 s, the operation ends at 20 s but new ones are refused until
    // 25 s.
    if (_busy || (_nativePending && _nativePending())) return "好友服务繁忙，请稍后重试。";
    _busy = true;
    return std::nullopt;
}

void ZadEziPlayerSocialService::Check() const {
    if (_disposed) throw Foundation::OperationCanceledError();
}

template <class T>
Task<T> ZadEziPlayerSocialService::Wait(Task<T> task) {
    // The probe keeps its own copy of the task, so it can still be asked after a timeout has ended
    // this coroutine. One slot is enough because operations do not overlap and await their kit
    // calls in turn.
    _nativePending = [task] { return !task.IsCompleted(); };
    if (!task.IsCompleted()) {
        // The delay is tied to the lifetime token, so Dispose ends the wait early. Check therefore
        // comes before the TimeoutError: disposal is reported as a cancellation, not as a slow
        // kit.
        auto delay = Internal::RequireDispatcher().DelayAsync(_deadline, _lifetime.Token());
        auto race = Internal::CompletesBefore(task, delay);
        if (!co_await race) {
            Check();
            throw Foundation::TimeoutError();
        }
    }
    auto result = co_await std::move(task);
    // A result that arrives after disposal is discarded.
    Check();
    co_return result;
}

Task<ZadEziPlayerSocialService::Account> ZadEziPlayerSocialService::ReadAccount(std::string owner) {
    const auto account = co_await Wait(KitAccount(_context->Kit().Login));
    if (!account || !IsValidOpenId(owner) || account->OpenId != owner) {
        throw Foundation::InvalidOperationError(AccountChanged);
    }
    co_return *account;
}

std::string ZadEziPlayerSocialService::Describe(const std::exception_ptr& failure) {
    // ReadAccount throws this type for a changed account, but any other InvalidOperationError from
    // the kit path gets the same text.
    if (Foundation::ErrorIs<Foundation::InvalidOperationError>(failure)) return AccountChanged;
    if (Foundation::ErrorIs<Foundation::OperationCanceledError>(failure)) return "好友操作已取消。";
    if (Foundation::ErrorIs<Foundation::TimeoutError>(failure)) return "好友服务响应超时，请稍后重试。";
    if (const auto* kit = Foundation::ErrorAs<Kit::KitError>(failure)) {
        return "ZadEzi 好友操作失败（" + std::to_string(kit->Code()) + "），请稍后重试。";
    }
    return "好友信息暂不可用，请稍后重试。";
}

Task<std::optional<std::string>> ZadEziPlayerSocialService::ShowProfileAsync(std::string owner, std::string target,
                                                                             std::function<bool()> stillMember) {
    // Checked before Begin, so a bad target or the owner's own card is refused without a kit call,
    // even while the service is busy.
    if (!IsValidOpenId(target) || target == owner) co_return std::string("该玩家的 ZadEzi 名片暂不可用。");
    if (auto refused = Begin()) co_return refused;
    BusyScope busy(_busy);
    std::exception_ptr failure;
    try {
        (void)co_await ReadAccount(owner);
        Check();
        // Asked after the account read because the member may leave during that wait. An empty
        // function skips the question.
        if (stillMember && !stillMember()) co_return std::string("该玩家已离开房间或资料已更新。");
        auto* relations = _context->Kit().Relations;
        // Registered once, before the first card opens, so that card's closing can already be
        // recorded.
        if (!_registered) {
            // The kit may call back after this service is gone: the callback holds what it writes.
            relations->RegisterRelationCallback(
                [closed = _closed, error = _error](std::int32_t code) { Record(*closed, *error, code); });
            _registered = true;
        }
        relations->ShowProfile(target, "");
        co_return std::nullopt;
    } catch (...) {
        failure = std::current_exception();
    }
    co_return Describe(failure);
}

Task<ZadEziPlayerSocialService::FriendsResult> ZadEziPlayerSocialService::LoadFriendsAsync(std::string owner) {
    if (auto refused = Begin()) co_return FriendsResult{std::nullopt, refused};
    BusyScope busy(_busy);
    std::exception_ptr failure;
    try {
        const auto account = co_await ReadAccount(owner);
        if (!account.HasFriendsPermission) co_return FriendsResult{std::nullopt, std::string(AuthorizationMessage)};
        auto* relations = _context->Kit().Relations;
        // One Wait spans the whole load, so its kit calls share a single deadline. The account is
        // read again afterwards: if the login changed meanwhile, the ids may belong to someone
        // else and are dropped.
        auto ids = co_await Wait(ZadEziFriendDirectory::LoadAsync(*relations, [this] { return _disposed; }));
        (void)co_await ReadAccount(owner);
        co_return FriendsResult{std::move(ids), std::nullopt};
    } catch (...) {
        failure = std::current_exception();
    }
    co_return FriendsResult{std::nullopt, Describe(failure)};
}

void ZadEziPlayerSocialService::OnResult(std::int32_t code) { Record(*_closed, *_error, code); }

// Reading and clearing are one atomic step, so a closing recorded by a kit thread at that moment
// is not lost.
bool ZadEziPlayerSocialService::TakeClosed() { return _closed->exchange(0) != 0; }

std::optional<std::string> ZadEziPlayerSocialService::TakeError() {
    // Zero means nothing is pending. Of the codes Record stores, 700003 is the one that reaches
    // the default text.
    switch (_error->exchange(0)) {
        case 0:
            return std::nullopt;
        case 700001:
            return std::string("ZadEzi 登录已失效，请返回主页后重试。");
        case 700002:
            return std::string(AuthorizationMessage);
        default:
            return std::string("ZadEzi 好友操作失败，请稍后重试。");
    }
}

void ZadEziPlayerSocialService::Dispose() {
    if (_disposed) return;
    // Set before the cancellation, so that an operation resumed by it already fails in Check.
    _disposed = true;
    // An exception out of Cancel is swallowed, because the callback must still be removed and the
    // destructor runs this too.
    try {
        _lifetime.Cancel();
    } catch (...) {
    }
    if (_registered) {
        _registered = false;
        _context->Kit().Relations->RemoveRelationCallback();
    }
}

}  // namespace Quorvane::Pellowick::Networking::ZadEzi
