/*
 * Runs one application's online platform as a small state machine on the owner's main thread:
 * Start prepares invitations and unlocks room creation, CreateRoomFacade hands out one lease, and
 * giving that lease back starts an isolation that must finish before another room is made. The
 * lease id links these steps, staying non-zero from creation until the released facade is
 * disposed. Friend requests take a separate path through login, cache and directory, where a
 * generation counter discards results that an invalidation has overtaken. Dispose cuts into either
 * path and ends whatever is still waiting.
 */
#include "online/zadezi/platform_service.hpp"

#include <chrono>
#include <exception>
#include <utility>

#include "core/foundation/errors.hpp"
#include "online/zadezi/friend_directory.hpp"
#include "online/zadezi/online_battle_facade.hpp"
#include "online/zadezi/zadezi_errors.hpp"

namespace Quorvane::Pellowick::Networking::ZadEzi {

using namespace Foundation::Threading;

namespace {

// Counts seconds from this call, so 1500 ms later the returned function gives 1.5. The steady
// clock keeps cache ages unaffected by changes to the system time.
std::function<double()> SteadyClock() {
    const auto start = std::chrono::steady_clock::now();
    return [start] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(); };
}

}  // namespace

ZadEziOnlinePlatformService::ZadEziOnlinePlatformService(std::shared_ptr<ZadEziKitContext> context,
                                                         OptionsSource options, Platform::OnlineRuntimeProfile profile,
                                                         Platform::OnlinePlatformCapabilities capabilities,
                                                         FacadeFactory createFacade, std::function<double()> clock)
    : _context(std::move(context)),
      _options(std::move(options)),
      _createFacade(std::move(createFacade)),
      _friends(clock ? std::move(clock) : SteadyClock(),
               [this](const std::string& accountId) { return FetchFriendsAsync(accountId); }),
      _capabilities(capabilities),
      _profile(std::move(profile)) {
    if (!_context) throw Foundation::ArgumentNullError("context");
    if (!_options) throw Foundation::ArgumentNullError("options");
    _compliance = std::make_shared<ZadEziComplianceService>(_context);
    if (!_createFacade) {
        // Captures the two shared pointers rather than `this`, so it must be built after
        // _compliance is set.
        _createFacade = [context = _context, compliance = _compliance]() -> std::unique_ptr<IOnlineRoomFacade> {
            return std::make_unique<ZadEziOnlineBattleFacade>(context, compliance);
        };
    }
    if (auto* relations = _context->Kit().Relations) {
        _context->SetFriendListLoader(
            [relations](std::function<bool()> stop) { return ZadEziFriendDirectory::LoadAsync(*relations, stop); });
    }
}

ZadEziOnlinePlatformService::~ZadEziOnlinePlatformService() { Dispose(); }

void ZadEziOnlinePlatformService::Check() const {
    if (_disposed) throw Foundation::ObjectDisposedError("ZadEziOnlinePlatformService");
}

void ZadEziOnlinePlatformService::Start() {
    Check();
    if (_started) return;
    // Runs even when invitations are unsupported: a missing configuration throws here, before
    // _started is set, so Start can be called again later.
    auto options = CreateRuntimeOptions(false, false);
    if (_capabilities.SupportsInvitations && _context->Kit().Invitations != nullptr) {
        _invitations = std::make_unique<ZadEziInvitationService>(_context);
        (void)_invitations->InitializeAsync(options.ToLegacy());
    }
    _started = true;
}

void ZadEziOnlinePlatformService::Pump() {
    Check();
    _compliance->Pump();
}

Platform::OnlineRuntimeOptions ZadEziOnlinePlatformService::CreateRuntimeOptions(bool requireFriends,
                                                                                 bool loadFriendList) {
    Check();
    const auto configuration = _options();
    if (!configuration) throw Foundation::InvalidOperationError("ZadEzi configuration is unavailable.");
    return Platform::OnlineRuntimeOptions(
        configuration->ClientId(), configuration->ClientToken(), configuration->Region(), configuration->EnableSdkLog(),
        configuration->ScreenOrientation(), requireFriends, loadFriendList, configuration->EnableAnalytics());
}

std::unique_ptr<IOnlineRoomFacade> ZadEziOnlinePlatformService::CreateRoomFacade() {
    Check();
    if (!_started) throw Foundation::InvalidOperationError("Start the application platform before creating a room.");
    // _lease is still set while a released room is isolating, so creation is refused then too. For
    // example, room 1 keeps _lease at 1 after its release; only the end of its retirement returns
    // it to 0, and the next room gets 2.
    if (_lease != 0) throw Foundation::InvalidOperationError("Release the current room before creating another.");
    auto inner = _createFacade();
    if (!inner) throw Foundation::InvalidOperationError("The room facade factory made no facade.");
    const auto leaseId = ++_nextLease;
    auto lease = Platform::OnlineRoomFacadeLease::Create(inner.get(), [this, leaseId] { Release(leaseId); });
    // State changes only once the lease exists. If Create throws, `inner` frees the facade and
    // _lease stays 0, so the next attempt is not blocked.
    _inner = std::move(inner);
    _lease = leaseId;
    _liveLease = lease.get();
    return lease;
}

void ZadEziOnlinePlatformService::Release(std::uint64_t leaseId) {
    // Ignores an outdated id and a second release of the same lease, whose facade has already left
    // _inner.
    if (_lease != leaseId || !_inner) return;
    _liveLease = nullptr;
    // The facade must be in _retiring before the coroutine is called, because RetireRoomAsync
    // compares its pointer with it before disposing.
    _retiring = std::move(_inner);
    _isolation = RetireRoomAsync(_retiring.get(), leaseId);
}

Task<> ZadEziOnlinePlatformService::RetireRoomAsync(IOnlineRoomFacade* facade, std::uint64_t leaseId) {
    if (auto* isolation = dynamic_cast<Platform::IOnlineRoomIsolation*>(facade)) {
        try {
            auto isolated = isolation->IsolateRoomAsync();
            // Disposal destroys this coroutine here: nothing below runs in a disposed service.
            auto wait = _retirementWaits.Wait(isolated);
            // This wait reports only that the isolation ended; awaiting `isolated` afterwards is
            // what raises its error.
            co_await wait;
            co_await isolated;
        } catch (...) {
            // The kit connection may still be open: the next facade disconnects before it connects,
            // rather than every later room being refused.
            _context->MarkRoomNotIsolated();
        }
    }
    // Dispose moves the facade to _retired, so a mismatch means it has been disposed there and
    // must not be disposed twice.
    if (_retiring.get() != facade) co_return;
    facade->Dispose();
    _retiring.reset();
    // Cleared last: if disposing the facade throws, the lease stays taken and the task faults,
    // which WaitForRoomIsolationAsync can retry.
    if (_lease == leaseId) _lease = 0;
}

Task<> ZadEziOnlinePlatformService::WaitForRoomIsolationAsync() {
    // A failed isolation is caught inside RetireRoomAsync, so a fault comes from a later step such
    // as the facade's Dispose. The room is still in _retiring and blocks new ones until this
    // second run succeeds.
    if (_retiring && _isolation.IsFaulted()) _isolation = RetireRoomAsync(_retiring.get(), _lease);
    return _isolation;
}

bool ZadEziOnlinePlatformService::TryTakeInvitation(std::string& roomId) {
    // Cleared first so that a false result never leaves an old room id with the caller.
    roomId.clear();
    if (_disposed || !_invitations) return false;
    return _invitations->TryTake(roomId);
}

std::string ZadEziOnlinePlatformService::Invite(const std::string& roomId) {
    Check();
    if (!_invitations) return "当前平台暂不支持好友邀请，可复制房间码邀请。";
    try {
        (void)_invitations->InitializeAsync(CreateRuntimeOptions(false, false).ToLegacy());
    } catch (...) {
        // An unavailable configuration leaves the last preparation's text in place.
    }
    return _invitations->Invite(roomId);
}

Task<Kit::KitAccount> ZadEziOnlinePlatformService::SignedInAccountAsync() {
    return _context->LoginSession().EnsureAsync(
        true, [this] { Check(); }, {}, false);
}

Task<ZadEziAccountInfo> ZadEziOnlinePlatformService::GetFriendsAsync(const std::string& accountId) {
    Check();
    // Copied before the first co_await, since the caller's string may be gone when the coroutine
    // resumes.
    const std::string id = accountId;
    try {
        const auto account = co_await SignedInAccountAsync();
        if (account.OpenId != id) {
            InvalidateFriends();
            throw Foundation::OperationCanceledError("Account changed.");
        }
        co_return co_await _friends.GetAsync(id);
    } catch (const ZadEziLoginRequiredException&) {
    }
    // Only a required log-in comes here.
    InvalidateFriends();
    throw Platform::FriendsAuthorizationRequiredException();
}

Task<ZadEziAccountInfo> ZadEziOnlinePlatformService::FetchFriendsAsync(std::string accountId) {
    // Remembers which generation this fetch belongs to. If it starts at 0 and InvalidateFriends
    // makes it 1 meanwhile, the stop callback turns true and the check after login cancels the
    // result.
    const auto generation = _friendsGeneration;
    auto* relations = _context->Kit().Relations;
    if (relations == nullptr) throw ZadEziFriendsUnavailableException();
    auto ids = co_await ZadEziFriendDirectory::LoadAsync(
        *relations, [this, generation] { return _disposed || _friendsGeneration != generation; });
    Check();
    const auto account = co_await SignedInAccountAsync();
    // The account may have changed during the load, and one player's friend ids must not be
    // returned under another's name.
    if (account.OpenId != accountId || _friendsGeneration != generation) throw Foundation::OperationCanceledError();
    const auto mapped = *ZadEziSdkMapper::ToAccount(account);
    co_return ZadEziAccountInfo(mapped.OpenId(), mapped.UnionId(), mapped.DisplayName(), ids, mapped.AvatarUrl());
}

std::optional<ZadEziAccountInfo> ZadEziOnlinePlatformService::ReadFriendsCache(const std::string& accountId) const {
    return _friends.Read(accountId);
}

void ZadEziOnlinePlatformService::InvalidateFriends() {
    // Clearing the cache does not reach a fetch already running; the new generation makes that
    // fetch cancel itself.
    ++_friendsGeneration;
    _friends.Invalidate();
}

void ZadEziOnlinePlatformService::Dispose() {
    if (_disposed) return;
    // Set before anything else, so a nested Dispose returns at once and Check refuses new work
    // during the teardown.
    _disposed = true;
    InvalidateFriends();
    // When this runs the release callback, the facade moves from _inner to _retiring and the next
    // block handles it. The _inner block further down covers a facade that was not released.
    if (auto* lease = std::exchange(_liveLease, nullptr)) {
        try {
            lease->Dispose();
        } catch (...) {
        }
    }
    if (_retiring) {
        // Disposed at once; kept alive while its isolation may still resume inside it.
        _retired = std::move(_retiring);
        try {
            _retired->Dispose();
        } catch (...) {
        }
    }
    if (_inner) {
        _inner->Dispose();
        _inner.reset();
    }
    // A retirement still waiting ends here, and its waiters see the isolation cancelled.
    (void)_retirementWaits.Close();
    // The closed wait destroyed the retirement coroutine, so its task is replaced by a cancelled
    // one that later callers can await without hanging. A finished isolation keeps its result.
    if (!_isolation.IsCompleted()) _isolation = Task<>::FromCanceled();
    if (_invitations) _invitations->Dispose();
    // Comes after the facades, because the default factory builds them on this session.
    _compliance->Dispose();
}

}  // namespace Quorvane::Pellowick::Networking::ZadEzi
