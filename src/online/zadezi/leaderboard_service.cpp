/*
 * Loads leaderboard pages and submits a player's two scores, one request at a time behind a shared
 * gate. A load waits for its turn, prepares the kit, makes sure of a login, fetches the rows and,
 * for the first page, the player's own score. A submission gives up at once when the gate is taken
 * and goes ahead only if the signed-in account owns the scores. Kit failures become player texts
 * through Describe, and an expired login is also reported to the login session.
 */
#include "online/zadezi/leaderboard_service.hpp"

#include <utility>

#include "core/foundation/errors.hpp"
#include "online/zadezi/deadline.hpp"
#include "online/zadezi/zadezi_errors.hpp"

namespace Quorvane::Pellowick::Networking::ZadEzi {

using namespace Foundation::Threading;

namespace {

std::optional<LeaderboardEntry> ConvertScore(const std::optional<Kit::KitScore>& score, const std::string& owner) {
    // An absent score stays absent, which lets the callers skip the row or leave the player's own
    // entry empty.
    if (!score) return std::nullopt;
    LeaderboardEntry entry;
    entry.Rank = score->Rank;
    entry.Score = score->Score;
    entry.ScoreDisplay = score->ScoreDisplay;
    // A missing player, a missing name and an empty name all end up as the empty string and so get
    // the placeholder name.
    const auto name = score->Player ? score->Player->Name.value_or("") : std::string();
    entry.Name = name.empty() ? "ZadEzi 玩家" : name;
    entry.IsMe = score->Player && score->Player->OpenId == owner;
    return entry;
}

bool HasFriendsPermission(const std::optional<Kit::KitAccount>& account) {
    // Each step may be absent, and a gap at any of them counts as permission not granted.
    return account && account->AccessToken && account->AccessToken->Scopes &&
           account->AccessToken->Scopes->contains("user_friends");
}

bool IsExpiredLogin(const std::exception_ptr& error) {
    const auto* kit = Foundation::ErrorAs<Kit::KitError>(error);
    return kit != nullptr && kit->Code() == ZadEziLeaderboardService::ExpiredLoginCode;
}

// Releases the gate and clears the busy flag when the request's frame ends.
struct Hold {
    AsyncGate& Gate;
    bool& Busy;
    // Create this only once the gate has been entered, because the destructor releases it
    // unconditionally.
    Hold(AsyncGate& gate, bool& busy) : Gate(gate), Busy(busy) { Busy = true; }
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;
    ~Hold() {
        // Cleared before the gate opens: if Release resumes the next request at once, its own busy
        // flag must not be overwritten here.
        Busy = false;
        Gate.Release();
    }
};

template <class T>
Task<T> Bounded(Task<T> task) {
    // The limit applies to one kit call, so the rows and the personal score of a load each get the
    // full time.
    return Internal::WithDeadline(std::move(task), ZadEziLeaderboardService::KitCallSeconds,
                                  "ZadEzi leaderboard request timed out.");
}

}  // namespace

ZadEziLeaderboardService::ZadEziLeaderboardService(std::shared_ptr<ZadEziKitContext> context,
                                                   ZadEziRuntimeOptions options)
    : _context(std::move(context)), _options(std::move(options)) {
    if (!_context) throw Foundation::ArgumentNullError("context");
    if (_context->Kit().Leaderboards == nullptr) throw Foundation::ArgumentNullError("leaderboards");
}

void ZadEziLeaderboardService::Check(const CancellationToken& cancellation) const {
    cancellation.ThrowIfCancellationRequested();
    // Disposal is raised as a cancellation, so a request that notices it ends the same way as one
    // the caller cancelled.
    if (*_disposed) throw Foundation::OperationCanceledError();
}

std::string ZadEziLeaderboardService::Describe(const std::exception_ptr& error) {
    if (const auto* login = Foundation::ErrorAs<ZadEziLoginRequiredException>(error)) return login->Message();
    // Two codes have their own texts; any other is shown as a number, so code 42 gives "ZadEzi
    // 请求失败，请重试（42）。".
    if (const auto* kit = Foundation::ErrorAs<Kit::KitError>(error)) {
        if (kit->Code() == 500101) return "ZadEzi 服务未获授权，请检查账号授权和游戏服务权限（500101）。";
        if (kit->Code() == ExpiredLoginCode) return "ZadEzi 登录已失效，请返回主页后重试。";
        return "ZadEzi 请求失败，请重试（" + std::to_string(kit->Code()) + "）。";
    }
    if (const auto* initialization = Foundation::ErrorAs<ZadEziInitializationException>(error)) {
        return "ZadEzi 初始化失败（" + std::to_string(initialization->RawCode()) + "）。";
    }
    if (Foundation::ErrorIs<Foundation::TimeoutError>(error)) return "ZadEzi 连接超时，请重试。";
    return "排行榜暂时不可用，请重试。";
}

Task<LeaderboardPage> ZadEziLeaderboardService::LoadAsync(std::string id, bool friends,
                                                          std::optional<std::string> nextPage,
                                                          std::optional<std::string> period,
                                                          CancellationToken cancellation, bool allowLogin) {
    // This wait stands outside the try block, so a cancellation while queueing goes straight to
    // the caller, before there is a gate to release.
    co_await _gate.WaitAsync(cancellation);
    Hold hold(_gate, _busy);
    // These local copies keep the context and the disposed flag alive while the coroutine is
    // suspended.
    auto context = _context;
    auto disposed = _disposed;
    auto& boards = *context->Kit().Leaderboards;
    std::optional<Kit::KitAccount> account;
    std::exception_ptr failure;
    try {
        Check(cancellation);
        context->InitializeSdk(_options);
        {
            auto waiter = std::make_shared<ZadEziInitializationWaiter>(*context->Kit().Startup);
            // Cancelling disposes the waiter, which ends the wait early instead of letting it run
            // to its time limit.
            auto registration = cancellation.Register([waiter] { waiter->Dispose(); });
            std::exception_ptr waited;
            try {
                co_await waiter->WaitAsync(ZadEziKitContext::InitializationSeconds);
            } catch (...) {
                waited = std::current_exception();
            }
            // Unregistered first, so that a later cancellation no longer acts on a waiter that is
            // finished with.
            registration.Reset();
            waiter->Dispose();
            if (waited) std::rethrow_exception(waited);
        }
        Check(cancellation);
        // Named, not a temporary of the awaited call: the compiler destroys such a temporary's captures twice.
        std::function<void()> check = [this, cancellation] { Check(cancellation); };
        account = co_await context->LoginSession().EnsureAsync(friends, check, cancellation, allowLogin);
        Check(cancellation);
        // No account is an ordinary outcome, not an exception, and gives a failed page that asks
        // for a login.
        if (!account) co_return LeaderboardPage::Failed("登录后即可查看排行榜");
        // An account can be signed in without the friends scope, so this is tested before the
        // friends board is requested.
        if (friends && !HasFriendsPermission(account)) {
            co_return LeaderboardPage::Failed("查看好友榜需要授权 ZadEzi 好友信息，请授权后重试。");
        }
        const std::string collection = friends ? "friends" : "public";
        auto answer = co_await Bounded(boards.LoadScoresAsync(id, collection, nextPage, period));
        Check(cancellation);
        if (!answer) co_return LeaderboardPage::Failed("榜单加载失败，请重试");
        LeaderboardPage page;
        if (answer->Scores) {
            for (const auto& score : *answer->Scores) {
                // Absent scores are dropped, so three items of which one is empty give two
                // entries.
                if (auto entry = ConvertScore(score, account->OpenId)) page.Entries.push_back(std::move(*entry));
            }
        }
        page.NextPage = answer->NextPage;
        // The period named by the answer wins over the requested one, and the personal score below
        // is fetched for that same period.
        page.Period = answer->CurrentPeriod ? answer->CurrentPeriod : period;
        // Only a request without a page token loads the personal score; later pages leave Me
        // empty.
        if (!nextPage) {
            std::exception_ptr personal;
            try {
                auto mine = co_await Bounded(boards.LoadMyScoreAsync(id, collection, page.Period));
                Check(cancellation);
                page.Me = ConvertScore(mine, account->OpenId);
            } catch (const Foundation::OperationCanceledError&) {
                // A cancellation ends the whole load, whereas any other error here costs only the
                // personal score and keeps the rows.
                throw;
            } catch (...) {
                personal = std::current_exception();
            }
            if (personal) {
                // The page is still returned, but the session has to learn that this login has
                // expired.
                if (IsExpiredLogin(personal)) context->LoginSession().Reject(account);
                page.PersonalError = "个人成绩暂时无法获取";
            }
        }
        co_return page;
    } catch (...) {
        failure = std::current_exception();
    }
    if (Foundation::ErrorIs<Foundation::OperationCanceledError>(failure)) {
        // Only a cancellation by the caller or by disposal is passed on. One that arose elsewhere,
        // such as a declined authorisation, becomes a failed page the player can retry.
        if (cancellation.IsCancellationRequested() || *disposed) std::rethrow_exception(failure);
        co_return LeaderboardPage::Failed("已取消 ZadEzi 授权，请重试。");
    }
    if (IsExpiredLogin(failure)) context->LoginSession().Reject(account);
    co_return LeaderboardPage::Failed(Describe(failure));
}

Task<std::string> ZadEziLeaderboardService::SubmitAsync(std::string ownerOpenId, std::string bestId,
                                                        std::int64_t bestYuan, std::string totalId,
                                                        std::int64_t totalYuan, CancellationToken cancellation) {
    if (*_disposed || _busy) co_return std::string("排行榜繁忙。");
    if (cancellation.IsCancellationRequested()) co_return std::string("成绩上报已取消。");
    // Submissions never wait behind a load.
    if (!_gate.TryEnter()) co_return std::string("排行榜繁忙。");
    Hold hold(_gate, _busy);
    auto context = _context;
    std::optional<Kit::KitAccount> account;
    std::exception_ptr failure;
    try {
        Check(cancellation);
        // Asks the kit for its current account instead of calling EnsureAsync, so a submission
        // does not request a login.
        account = co_await Internal::WithDeadline(context->Kit().Login->CurrentAccountAsync(), KitCallSeconds,
                                                  "ZadEzi account request timed out.");
        Check(cancellation);
        // Another player may have signed in since the scores were earned, and they must not be
        // posted under that account. An empty owner is refused as well.
        if (!account || ownerOpenId.empty() || account->OpenId != ownerOpenId) {
            co_return std::string("账号与店铺归属不一致，已暂停成绩上报。");
        }
        std::vector<std::pair<std::string, std::int64_t>> scores;
        scores.emplace_back(bestId, bestYuan);
        scores.emplace_back(totalId, totalYuan);
        auto answer = co_await Bounded(context->Kit().Leaderboards->SubmitScoresAsync(scores));
        Check(cancellation);
        bool best = false;
        bool total = false;
        if (answer) {
            for (const auto& item : *answer) {
                // A result for another player, or one without a score, does not count as a
                // confirmation.
                if (item.OpenId != ownerOpenId || !item.Score) continue;
                // The flags only ever turn true, so the order of the results and repeated boards
                // do not matter.
                best = best || item.BoardId == bestId;
                total = total || item.BoardId == totalId;
            }
        }
        // An empty string means success and needs both boards; if only bestId is confirmed, the
        // caller gets the text about an incomplete confirmation.
        co_return best&& total ? std::string() : std::string("排行榜未完整确认两张榜的成绩，将稍后重试。");
    } catch (...) {
        failure = std::current_exception();
    }
    // Unlike a load, a submission reports cancellation as a text and does not throw it.
    if (Foundation::ErrorIs<Foundation::OperationCanceledError>(failure)) co_return std::string("成绩上报已取消。");
    if (IsExpiredLogin(failure)) context->LoginSession().Reject(account);
    co_return Describe(failure);
}

}  // namespace Quorvane::Pellowick::Networking::ZadEzi
