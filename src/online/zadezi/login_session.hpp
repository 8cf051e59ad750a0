#pragma once

// The kit's initialisation wait and the one gatekeeper of the player's ZadEzi
// authorisation per kit context: whether the kit's current account may be
// reused or the player must log in again, log-in and log-out one at a time, a
// log-out superseding every log-in in flight, and a refused login not reused.

#include <atomic>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/foundation/threading/cancellation.hpp"
#include "core/foundation/threading/task.hpp"
#include "online/kit/kit_services.hpp"
#include "online/rooms/contract/room_records.hpp"

namespace Quorvane::Pellowick::Networking::ZadEzi {

class ZadEziKitContext;

bool HasCredentials(const std::optional<Kit::KitAccount>& account);
bool HasScopes(const std::optional<Kit::KitAccount>& account, bool friends);
// Open id, "\n", key id for an account with credentials; none otherwise.
std::optional<std::string> AccountKey(const std::optional<Kit::KitAccount>& account);

// Waits, once, for the kit to report the end of its initialisation.
class ZadEziInitializationWaiter {
public:
    explicit ZadEziInitializationWaiter(Kit::IKitStartup& kit);
    ~ZadEziInitializationWaiter();
    ZadEziInitializationWaiter(const ZadEziInitializationWaiter&) = delete;
    ZadEziInitializationWaiter& operator=(const ZadEziInitializationWaiter&) = delete;

    // TimeoutError "ZadEzi SDK initialization timed out.", ZadEziInitializationException with the kit's code,
    // OperationCanceledError when disposed meanwhile. Needs a dispatcher on the calling thread.
    Foundation::Threading::Task<void> WaitAsync(double timeoutSeconds);
    void Dispose();

    // One wait through a new waiter that `slot` holds while it waits (so that a disposal of the slot's owner can
    // dispose it), disposed afterwards: the wait's failure, none when the kit initialised. `slot` must outlive the
    // wait unless its owner disposes the waiter (taking it out of the slot first): then the slot is not touched.
    static Foundation::Threading::Task<std::exception_ptr> AwaitInSlot(
        Kit::IKitStartup& kit, std::shared_ptr<ZadEziInitializationWaiter>& slot, double timeoutSeconds);

private:
    class Callback;
    void Unregister();

    Kit::IKitStartup& _kit;
    std::shared_ptr<Callback> _callback;
    bool _registered = false;
    bool _started = false;
    bool _disposed = false;
};

// One waiter at a time; the others wait in arrival order. Its state is shared with every hold, so a holder's frame
// that ends after the gate's owner has gone releases nothing freed.
class AsyncGate {
    struct State;

public:
    // Releases the gate when destroyed (the holder's frame ending, whatever happens).
    class Hold {
    public:
        explicit Hold(AsyncGate& gate) : _state(gate._state) {}
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;
        ~Hold() { AsyncGate::Release(*_state); }

    private:
        std::shared_ptr<State> _state;
    };

    Foundation::Threading::Task<void> WaitAsync(Foundation::Threading::CancellationToken cancellation);
    // Takes the gate only when it is free.
    bool TryEnter();
    void Release() { Release(*_state); }

private:
    struct Waiter {
        Foundation::Threading::TaskCompletionSource<void> Source;
        Foundation::Threading::CancellationRegistration Registration;
    };
    struct State {
        std::mutex Mutex;
        bool Held = false;
        std::deque<std::shared_ptr<Waiter>> Waiters;
    };
    static void Release(State& state);

    std::shared_ptr<State> _state = std::make_shared<State>();
};

class ZadEziLoginSession {
public:
    static constexpr double AccountSeconds = 20.0;
    static constexpr double InteractiveLoginSeconds = 180.0;

    using CurrentAccount = std::function<Foundation::Threading::Task<std::optional<Kit::KitAccount>>()>;
    using Login = std::function<Foundation::Threading::Task<std::optional<Kit::KitAccount>>(std::vector<std::string>)>;

    ZadEziLoginSession(CurrentAccount current, Login login);

    Foundation::Threading::Task<Kit::KitAccount> EnsureAsync(bool friends, std::function<void()> check,
                                                             Foundation::Threading::CancellationToken cancellation = {},
                                                             bool allowLogin = true);
    Foundation::Threading::Task<void> LogoutAsync(std::function<Foundation::Threading::Task<void>()> logout,
                                                  std::function<void()> check,
                                                  Foundation::Threading::CancellationToken cancellation = {});
    // Any thread.
    void Reject(const std::optional<Kit::KitAccount>& account);
    void InvalidateAuthorization();
    bool RequiresLogin() const noexcept { return _requiresLogin.load(); }

private:
    void CheckGeneration(std::int32_t generation) const;

    CurrentAccount _current;
    Login _login;
    AsyncGate _gate;
    mutable std::mutex _state;
    std::optional<std::string> _lastKey;
    std::optional<std::string> _rejectedKey;
    std::atomic<std::int32_t> _generation{0};
    std::atomic<bool> _requiresLogin{true};
};

struct ZadEziAccountService {
    // Initialises the kit, waits for it (30 s), then logs the player out through the context's login session.
    static Foundation::Threading::Task<void> LogoutAsync(std::shared_ptr<ZadEziKitContext> context,
                                                         ZadEziRuntimeOptions options,
                                                         Foundation::Threading::CancellationToken cancellation);
};

}  // namespace Quorvane::Pellowick::Networking::ZadEzi
