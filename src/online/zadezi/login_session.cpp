/*
 * Waits for the kit to initialise, hands out an account that may be used, and logs the player out.
 * An account log-out starts the SDK, waits through a one-use waiter and then goes to the login
 * session. There, authorisation and log-out take turns at one gate, and each await is followed by
 * checks that the call is still wanted. A generation number, a login-required flag and two account
 * keys carry the outcome of one call to the next.
 */
#include "online/zadezi/login_session.hpp"

#include <algorithm>
#include <exception>
#include <functional>
#include <utility>

#include "core/foundation/errors.hpp"
#include "online/zadezi/deadline.hpp"
#include "online/zadezi/kit_context.hpp"
#include "online/zadezi/zadezi_errors.hpp"

namespace Quorvane::Pellowick::Networking::ZadEzi {

using namespace Foundation::Threading;

namespace {

// An empty text is blank too, since all_of holds over nothing. The range from '\t' to '\r' takes
// in tab, line feed, vertical tab, form feed and carriage return; spaces outside ASCII count as
// text.
bool Blank(const std::string& text) {
    return std::all_of(text.begin(), text.end(), [](unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); });
}

}  // namespace

bool HasCredentials(const std::optional<Kit::KitAccount>& account) {
    return account && !Blank(account->OpenId) && account->AccessToken && !Blank(account->AccessToken->KeyId) &&
           !Blank(account->AccessToken->MacKey);
}

// An account whose scope list is absent has no scopes here, rather than unlimited ones. With
// friends set, both scopes must be present.
bool HasScopes(const std::optional<Kit::KitAccount>& account, bool friends) {
    if (!account || !account->AccessToken || !account->AccessToken->Scopes) return false;
    const auto& scopes = *account->AccessToken->Scopes;
    return scopes.contains("public_profile") && (!friends || scopes.contains("user_friends"));
}

// The key id is part of the key, so a refusal sticks to one token and not to the player: "o1" with
// a new key id is a different key.
std::optional<std::string> AccountKey(const std::optional<Kit::KitAccount>& account) {
    if (!HasCredentials(account)) return std::nullopt;
    return account->OpenId + "\n" + account->AccessToken->KeyId;
}

// The part of a waiter the kit calls into; shared so that a late kit call or a
// resumed wait never reaches a destroyed waiter.
class ZadEziInitializationWaiter::Callback final : public Kit::IKitInitializationCallback {
public:
    // Success, failure, time-out and disposal race for this one result. The first to set it wins
    // and the Try calls make the later ones harmless.
    void OnInitializationSucceeded() override { Ready.TrySetResult(true); }
    void OnInitializationFailed(std::int32_t code, const std::string&) override {
        Ready.TrySetException(std::make_exception_ptr(ZadEziInitializationException(code)));
    }

    TaskCompletionSource<bool> Ready;
    // Kept here and not only in the waiter, because WaitAsync reads it after a resume, when the
    // waiter may already be destroyed.
    std::atomic<bool> Disposed{false};
};

ZadEziInitializationWaiter::ZadEziInitializationWaiter(Kit::IKitStartup& kit)
    : _kit(kit), _callback(std::make_shared<Callback>()) {}

ZadEziInitializationWaiter::~ZadEziInitializationWaiter() { Dispose(); }

// Hands the failure back as a value instead of throwing it, so the caller can do its own clean-up
// first. The local shared pointer keeps the waiter alive even when the owner empties the slot
// during the wait.
Task<std::exception_ptr> ZadEziInitializationWaiter::AwaitInSlot(Kit::IKitStartup& kit,
                                                                 std::shared_ptr<ZadEziInitializationWaiter>& slot,
                                                                 double timeoutSeconds) {
    auto waiter = std::make_shared<ZadEziInitializationWaiter>(kit);
    slot = waiter;
    std::exception_ptr waited;
    try {
        co_await waiter->WaitAsync(timeoutSeconds);
    } catch (...) {
        waited = std::current_exception();
    }
    // Only the slot's owner disposes a waiter, having taken it out of the slot first; the owner may be gone
    // by now, so the slot is touched only when the wait ended by itself.
    if (!waiter->_disposed && slot == waiter) slot.reset();
    waiter->Dispose();
    co_return waited;
}

Task<void> ZadEziInitializationWaiter::WaitAsync(double timeoutSeconds) {
    if (_disposed) throw Foundation::ObjectDisposedError("ZadEziInitializationWaiter");
    if (_started) throw Foundation::InvalidOperationError("Initialization wait already started.");
    _started = true;
    // Set before the add, so that the clean-up below also removes the callback when the add itself
    // throws.
    _registered = true;
    // The frame takes its own hold on the callback and a reference to the kit, since members of
    // the waiter may not be reachable after the await.
    auto callback = _callback;
    auto& kit = _kit;
    std::exception_ptr failure;
    try {
        kit.AddInitializationCallback(callback.get());
        CancellationTokenSource timer;
        auto delay = Internal::RequireDispatcher().DelayAsync(timeoutSeconds, timer.Token());
        // A cancelled delay does not complete successfully, so cancelling the timer after the
        // kit's answer raises no time-out.
        delay.OnCompleted([callback, delay] {
            if (delay.IsCompletedSuccessfully()) {
                callback->Ready.TrySetException(
                    std::make_exception_ptr(Foundation::TimeoutError("ZadEzi SDK initialization timed out.")));
            }
        });
        co_await callback->Ready.GetTask();
        timer.Cancel();
        // The kit may have reported success just before a disposal, with this frame resuming only
        // afterwards. The flag turns that case into a cancellation.
        if (callback->Disposed.load()) throw Foundation::OperationCanceledError();
    } catch (...) {
        // Kept until the callback is unregistered, so that success and failure leave by the same
        // clean-up.
        failure = std::current_exception();
    }
    // The waiter may be gone by now: unregister through what the frame holds.
    if (!callback->Disposed.load()) {
        Unregister();
    } else {
        kit.RemoveInitializationCallback(callback.get());
    }
    if (failure) std::rethrow_exception(failure);
}

void ZadEziInitializationWaiter::Unregister() {
    if (!_registered) return;
    _registered = false;
    _kit.RemoveInitializationCallback(_callback.get());
}

// May be called repeatedly; the destructor relies on that.
void ZadEziInitializationWaiter::Dispose() {
    if (_disposed) return;
    _disposed = true;
    _callback->Disposed.store(true);
    Unregister();
    // Comes last because the frame it wakes reads Disposed and must find it set.
    _callback->Ready.TrySetCanceled();
}

// A free gate is taken under the lock without suspending. Otherwise the caller queues and, once
// woken with a result, already owns the gate.
Task<void> AsyncGate::WaitAsync(CancellationToken cancellation) {
    cancellation.ThrowIfCancellationRequested();
    auto waiter = std::make_shared<Waiter>();
    {
        std::lock_guard lock(_state->Mutex);
        if (!_state->Held) {
            _state->Held = true;
            co_return;
        }
        _state->Waiters.push_back(waiter);
    }
    // Cancelling finishes the waiter's source but leaves the waiter in the queue, where Release
    // later passes over it.
    waiter->Registration = cancellation.Register([source = waiter->Source]() mutable { source.TrySetCanceled(); });
    co_await waiter->Source.GetTask();
}

bool AsyncGate::TryEnter() {
    std::lock_guard lock(_state->Mutex);
    if (_state->Held) return false;
    _state->Held = true;
    return true;
}

// Held stays true during a hand-over, so TryEnter cannot slip in ahead of the queue. With a
// cancelled A before a waiting B, A is popped and refuses the result, the loop goes round and B
// gets the gate. Only an empty queue frees it.
void AsyncGate::Release(State& state) {
    for (;;) {
        std::shared_ptr<Waiter> next;
        {
            std::lock_guard lock(state.Mutex);
            if (state.Waiters.empty()) {
                state.Held = false;
                return;
            }
            next = std::move(state.Waiters.front());
            state.Waiters.pop_front();
        }
        // Done outside the lock, so code that runs from these calls can use the gate again without
        // meeting a mutex its own thread holds.
        next->Registration.Reset();
        if (next->Source.TrySetResult()) return;  // the gate passes to it; a cancelled waiter is skipped
    }
}

ZadEziLoginSession::ZadEziLoginSession(CurrentAccount current, Login login)
    : _current(std::move(current)), _login(std::move(login)) {}

void ZadEziLoginSession::CheckGeneration(std::int32_t generation) const {
    if (_generation.load() != generation) {
        throw Foundation::OperationCanceledError("Authorization superseded by logout.");
    }
}

// Returns the kit's current account when it is usable, else asks the player to log in. The
// caller's check runs after each await and ends the call by throwing.
Task<Kit::KitAccount> ZadEziLoginSession::EnsureAsync(bool friends, std::function<void()> check,
                                                      CancellationToken cancellation, bool allowLogin) {
    // Read before queueing at the gate, so a log-out requested while this call still waits
    // supersedes it as well.
    const auto generation = _generation.load();
    co_await _gate.WaitAsync(cancellation);
    AsyncGate::Hold hold(_gate);
    CheckGeneration(generation);
    check();
    auto account = co_await Internal::WithDeadline(_current(), AccountSeconds, "ZadEzi account request timed out.");
    CheckGeneration(generation);
    check();
    const auto key = AccountKey(account);
    bool rejected = false;
    {
        std::lock_guard lock(_state);
        // The test for a key comes first because two empty optionals compare equal: an account
        // without credentials would otherwise count as rejected.
        rejected = key && key == _rejectedKey;
    }
    // An account with only public_profile is reused for friends = false but leads to a new login
    // for friends = true.
    if (rejected || _requiresLogin.load() || !HasCredentials(account) || !HasScopes(account, friends)) {
        if (!allowLogin) {
            throw ZadEziLoginRequiredException("请返回主页完成 ZadEzi 登录或好友授权后再查看。");
        }
        std::vector<std::string> scopes{"public_profile"};
        if (friends) scopes.emplace_back("user_friends");
        account = co_await Internal::WithDeadline(_login(std::move(scopes)), InteractiveLoginSeconds,
                                                  "ZadEzi login timed out.");
        CheckGeneration(generation);
        check();
        // Only public_profile is demanded here. A player who declines the friends scope still gets
        // through, so a caller that needs friends must look at the returned scopes.
        if (!HasCredentials(account) || !HasScopes(account, false)) {
            throw ZadEziLoginRequiredException("ZadEzi 登录未完成，请重试。");
        }
        {
            std::lock_guard lock(_state);
            // The new login may carry the same key as the refused one; left in place, the refusal
            // would force a login on every call.
            _rejectedKey.reset();
        }
        _requiresLogin.store(false);
    }
    {
        std::lock_guard lock(_state);
        // Recorded for reused accounts as well as new ones, because Reject accepts only this key.
        _lastKey = AccountKey(account);
    }
    co_return std::move(*account);
}

// A late refusal of an older account does not match the last key and is ignored, so it cannot
// invalidate a newer login.
void ZadEziLoginSession::Reject(const std::optional<Kit::KitAccount>& account) {
    const auto key = AccountKey(account);
    std::lock_guard lock(_state);
    if (key && key == _lastKey) _rejectedKey = key;
}

void ZadEziLoginSession::InvalidateAuthorization() {
    // Set before the generation moves: a call that reads the new generation then also sees that a
    // login is required, and cannot reuse the old account.
    _requiresLogin.store(true);
    _generation.fetch_add(1);
}

Task<void> ZadEziLoginSession::LogoutAsync(std::function<Task<void>()> logout, std::function<void()> check,
                                           CancellationToken cancellation) {
    // Done before waiting at the gate, so a login that holds it fails its generation check when it
    // resumes. The flag stays set even when the log-out later fails.
    InvalidateAuthorization();
    co_await _gate.WaitAsync(cancellation);
    AsyncGate::Hold hold(_gate);
    check();
    (void)co_await Internal::WithDeadline(_current(), AccountSeconds, "ZadEzi account request timed out.");
    check();
    co_await Internal::WithDeadline(logout(), AccountSeconds, "ZadEzi logout timed out.");
    // The kit's account is read again, since a completed log-out call alone does not prove that
    // the account is gone.
    auto after = co_await Internal::WithDeadline(_current(), AccountSeconds, "ZadEzi account request timed out.");
    check();
    if (HasCredentials(after)) {
        throw Foundation::InvalidOperationError("SDK logout did not clear the account.");
    }
    std::lock_guard lock(_state);
    _lastKey.reset();
    _rejectedKey.reset();
}

Task<void> ZadEziAccountService::LogoutAsync(std::shared_ptr<ZadEziKitContext> context, ZadEziRuntimeOptions options,
                                             CancellationToken cancellation) {
    cancellation.ThrowIfCancellationRequested();
    context->InitializeSdk(options);
    {
        auto waiter = std::make_shared<ZadEziInitializationWaiter>(*context->Kit().Startup);
        // Cancelling disposes the waiter, which ends the wait at once instead of after its
        // time-out. The lambda shares ownership, so the waiter outlives the registration.
        auto registration = cancellation.Register([waiter] { waiter->Dispose(); });
        std::exception_ptr failure;
        try {
            co_await waiter->WaitAsync(ZadEziKitContext::InitializationSeconds);
        } catch (...) {
            failure = std::current_exception();
        }
        registration.Reset();
        waiter->Dispose();
        if (failure) std::rethrow_exception(failure);
    }
    // Catches a cancellation that arrived after the kit had initialised, before the session is
    // touched.
    cancellation.ThrowIfCancellationRequested();
    auto* login = context->Kit().Login;
    // The callbacks are made and handed over before the await, outside its expression: made as temporaries of
    // the awaited call, the token the check holds was freed under the session's own copy of it (the sanitizer's
    // use-after-free at the session's end).
    std::function<Task<void>()> logout = [login] { return login->LogoutAsync(); };
    std::function<void()> check = [cancellation] { cancellation.ThrowIfCancellationRequested(); };
    auto loggingOut = context->LoginSession().LogoutAsync(std::move(logout), std::move(check), cancellation);
    co_await loggingOut;
}

}  // namespace Quorvane::Pellowick::Networking::ZadEzi
