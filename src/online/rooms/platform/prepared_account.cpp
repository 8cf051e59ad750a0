/*
 * Produces the verified account and player id by running a short-lived facade through login,
 * connect and disconnect, and separately loads friends data for one account id at a time. Both
 * classes share running work: a second caller gets the task already in flight instead of starting
 * another. Each run carries the generation it started with and compares it after its last wait, so
 * Invalidate takes effect without stopping the run. Results reach the fields after those checks,
 * which is why readers see either a complete result or none.
 */
#include "online/rooms/platform/prepared_account.hpp"

#include "core/foundation/errors.hpp"
#include "core/foundation/text.hpp"

#include <exception>
#include <utility>

namespace Quorvane::Pellowick::Networking::Platform {

namespace Threading = Foundation::Threading;

PreparedApplicationAccount::PreparedApplicationAccount(IOnlinePlatformService* platform) : _platform(platform) {
    if (platform == nullptr) {
        throw Foundation::ArgumentNullError("platform");
    }
}

// Both halves are needed: an account with a blank or whitespace player id still counts as not
// prepared.
bool PreparedApplicationAccount::IsReady() const {
    return _account.has_value() && !Foundation::Text::IsNullOrWhiteSpace(_playerId);
}

Threading::Task<> PreparedApplicationAccount::PrepareAsync() {
    if (IsReady()) {
        return Threading::CompletedTask();
    }
    // A finished preparation that left nothing ready is not handed out again, so a call after a
    // failure starts a fresh attempt.
    if (_preparation.has_value() && !_preparation->IsCompleted()) {
        return *_preparation;
    }
    _preparation = PrepareForGeneration(_generation);
    return *_preparation;
}

Threading::Task<> PreparedApplicationAccount::PrepareForGeneration(std::int32_t generation) {
    // Isolation is an optional ability of the platform service, found by the cast; without it both
    // waits are skipped.
    auto* isolation = dynamic_cast<IOnlinePlatformRoomIsolation*>(_platform);
    if (isolation != nullptr) {
        co_await isolation->WaitForRoomIsolationAsync();
    }
    auto facade = _platform->CreateRoomFacade();
    std::exception_ptr failure;
    // Results collect in locals, so a failure halfway leaves the stored identity untouched.
    std::optional<ZadEzi::ZadEziAccountInfo> account;
    std::string playerId;
    try {
        facade->Initialize(_platform->CreateRuntimeOptions(false, false).ToLegacy());
        account = co_await facade->LoginAsync();
        if (Foundation::Text::IsNullOrWhiteSpace(account->OpenId())) {
            throw Foundation::InvalidOperationError("Missing verified account.");
        }
        playerId = co_await facade->ConnectAsync();
        if (Foundation::Text::IsNullOrWhiteSpace(playerId)) {
            throw Foundation::InvalidOperationError("Missing verified player identity.");
        }
        co_await facade->DisconnectAsync();
    } catch (...) {
        // The exception is carried out of the handler because co_await is not allowed inside one,
        // and the cleanup below has to wait.
        failure = std::current_exception();
    }
    // Runs after success and failure alike, and the facade is gone before the second isolation
    // wait begins.
    facade->Dispose();
    facade.reset();
    if (isolation != nullptr) {
        co_await isolation->WaitForRoomIsolationAsync();
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
    // If Invalidate raised the generation from 0 to 1 during login, the run holding 0 ends here as
    // canceled.
    if (generation != _generation) {
        throw Foundation::OperationCanceledError();
    }
    _account = std::move(account);
    _playerId = std::move(playerId);
}

void PreparedApplicationAccount::RequireIdentity(const ZadEzi::ZadEziAccountInfo& account,
                                                 const std::string& playerId) const {
    // IsReady comes first because it guards the dereference of the account.
    if (!IsReady() || account.OpenId() != _account->OpenId() || playerId != _playerId) {
        throw Foundation::InvalidOperationError("Prepared account identity changed.");
    }
}

void PreparedApplicationAccount::Invalidate() {
    ++_generation;
    _account.reset();
    _playerId.clear();
}

OnlineFriendsCache::OnlineFriendsCache(Clock clock, Fetch fetch) : _clock(std::move(clock)), _fetch(std::move(fetch)) {
    if (!_clock) {
        throw Foundation::ArgumentNullError("clock");
    }
    if (!_fetch) {
        throw Foundation::ArgumentNullError("fetch");
    }
}

Threading::Task<ZadEzi::ZadEziAccountInfo> OnlineFriendsCache::GetAsync(const std::string& accountId) {
    if (accountId.empty()) {
        return Threading::Task<ZadEzi::ZadEziAccountInfo>::FromException(
            Foundation::ArgumentError("Missing account.", "accountId"));
    }
    if (!_accountId.has_value() || *_accountId != accountId) {
        Invalidate();
        _accountId = accountId;
    }
    // The age must be strictly below the lifetime: with 60 seconds, a value stored at 100 is
    // served at 159 and reloaded at 160.
    if (_cached.has_value() && _clock() - _cachedAt < LifetimeSeconds) {
        return Threading::FromResult(*_cached);
    }
    if (_pending.has_value()) {
        return *_pending;
    }
    Threading::TaskCompletionSource<ZadEzi::ZadEziAccountInfo> source;
    _pending = source.GetTask();
    // Copied before Load starts, since a Load that finishes within the call resets the pending
    // field.
    auto result = *_pending;
    _loader = Load(accountId, _generation, source);
    return result;
}

// Id and source are taken by value so they live in the coroutine frame across the wait. Every
// branch settles the source, and a failed fetch is not cached.
Threading::Task<> OnlineFriendsCache::Load(std::string accountId, std::int32_t generation,
                                           Threading::TaskCompletionSource<ZadEzi::ZadEziAccountInfo> source) {
    std::exception_ptr failure;
    std::optional<ZadEzi::ZadEziAccountInfo> fetched;
    try {
        fetched = co_await _fetch(accountId);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        source.TrySetException(failure);
    } else if (generation != _generation || !_accountId.has_value() || *_accountId != accountId) {
        source.TrySetException(std::make_exception_ptr(Foundation::OperationCanceledError()));
    } else if (!fetched.has_value() || fetched->OpenId() != accountId) {
        source.TrySetException(std::make_exception_ptr(Foundation::OperationCanceledError("Account changed.")));
    } else {
        _cached = *fetched;
        _cachedAt = _clock();
        source.TrySetResult(*fetched);
    }
    // After an Invalidate the pending field may already belong to a newer load, so an outdated one
    // leaves it alone.
    if (generation == _generation) {
        _pending.reset();
    }
}

// Ignores the age, so an expired value is still returned until a reload replaces it or Invalidate
// drops it.
std::optional<ZadEzi::ZadEziAccountInfo> OnlineFriendsCache::Read(const std::string& accountId) const {
    if (_accountId.has_value() && *_accountId == accountId) {
        return _cached;
    }
    return std::nullopt;
}

void OnlineFriendsCache::Invalidate() {
    ++_generation;
    _accountId.reset();
    _cached.reset();
    _pending.reset();
}

}  // namespace Quorvane::Pellowick::Networking::Platform
