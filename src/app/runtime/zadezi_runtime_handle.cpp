/*
 * Wraps an online runtime, adding an engine-thread check before room and session calls and a fixed
 * sequence for shutting down. Room calls are forwarded unchanged once the thread check passes.
 * Both public shutdown overloads end in RunShutdown, which leaves the room first, then stops the
 * runtime, and reports failures only after both have been tried.
 */
#include "app/runtime/zadezi_runtime_handle.hpp"

#include <cmath>
#include <exception>
#include <utility>
#include <vector>

#include "core/foundation/errors.hpp"
#include "engine/core/object_ref.hpp"
#include "online/lan/lan_address.hpp"

namespace Quorvane::Pellowick::App::Runtime {

using Foundation::Threading::CancellationToken;
using Foundation::Threading::Task;
using Networking::ZadEzi::ZadEziControlEnqueueError;

ZadEziRuntimeHandle::ZadEziRuntimeHandle(OnlinePointer onlineRuntime) : _online(std::move(onlineRuntime)) {
    // The member is tested because the parameter was emptied by the move. After this check the
    // other methods can use _online without testing it.
    if (_online == nullptr) {
        throw Foundation::ArgumentNullError("onlineRuntime");
    }
}

bool ZadEziRuntimeHandle::IsVisibleToDirectory(const ZadEziGameRoomProperties* properties, bool friends,
                                               const Networking::ZadEzi::ZadEziAccountInfo* account) {
    return Pellowick::Runtime::Online::OnlineRuntimeHandle::IsVisibleToDirectory(properties, friends, account);
}

bool ZadEziRuntimeHandle::IsDiscoverable(const Networking::ZadEzi::ZadEziRoomListing* listing) const {
    // In local multiplayer a listing counts when its id parses as a LAN address, and a null
    // listing does not. Otherwise the online runtime decides.
    if (IsLocalMultiplayer) {
        return listing != nullptr && Networking::Lan::ParseLanAddress(listing->Id).has_value();
    }
    return _online->IsDiscoverable(listing);
}

void ZadEziRuntimeHandle::EnsureBridgeThread() const {
    // Without a bridge engine there is no main thread to compare with, so the check is skipped and
    // the call goes ahead.
    if (BridgeEngine != nullptr) {
        Pellowick::Runtime::GameRuntimeBehaviour::EnsureEngineMainThread(*BridgeEngine);
    }
}

bool ZadEziRuntimeHandle::TryCreateGameRoom(const std::string& roomType, const std::string& roomName,
                                            ZadEziControlEnqueueError& error) {
    // The thread check comes before the request is queued, so a call from the wrong thread leaves
    // the online runtime untouched.
    EnsureBridgeThread();
    return _online->TryCreateGameRoom(roomType, roomName, error);
}

bool ZadEziRuntimeHandle::TryJoinGameRoom(const std::string& roomId, ZadEziControlEnqueueError& error) {
    EnsureBridgeThread();
    return _online->TryJoinGameRoom(roomId, error);
}

void ZadEziRuntimeHandle::ActivateGameSessionFromCurrentRoom() {
    EnsureBridgeThread();
    _online->ActivateGameSessionFromCurrentRoom();
}

Task<void> ZadEziRuntimeHandle::ShutdownGracefullyAsync(Pellowick::Runtime::GameRuntimeBehaviour* behaviour,
                                                        double timeoutSeconds, CancellationToken token) {
    // The behaviour's own engine is used for the thread check when there is one. Without it the
    // bridge engine is checked first, so a wrong thread is reported ahead of the missing argument.
    if (behaviour != nullptr) {
        Pellowick::Runtime::GameRuntimeBehaviour::EnsureEngineMainThread(behaviour->GetEngine());
    } else {
        EnsureBridgeThread();
        throw Foundation::ArgumentNullError("behaviour");
    }
    // The stop gets no cancellation. The engine may destroy the bridge while the room is left (it quits): its
    // runtime went with it, and the stop then touches nothing.
    // The stop is a named local, not a temporary of the awaited call: its captures are destroyed exactly once.
    StopRuntime stop = [bridge = Engine::ObjectRef<Pellowick::Runtime::GameRuntimeBehaviour>(behaviour)] {
        // The reference is resolved when the stop runs, which is after the room was left, not when
        // the lambda is made. The completed task lets RunShutdown await both outcomes in the same
        // way.
        auto* live = bridge.Get();
        return live != nullptr ? live->ShutdownRuntimeAsync(Foundation::Lifecycle::RuntimeStopReason::Requested)
                               : Foundation::Threading::CompletedTask();
    };
    co_await RunShutdown(std::move(stop), timeoutSeconds, std::move(token));
}

Task<void> ZadEziRuntimeHandle::ShutdownGracefullyAsync(StopRuntime stopRuntime, double timeoutSeconds,
                                                        CancellationToken token) {
    EnsureBridgeThread();
    // An empty callback is refused here, before the room is left, because RunShutdown would
    // otherwise find out only halfway through.
    if (!stopRuntime) {
        throw Foundation::ArgumentNullError("stopRuntime");
    }
    co_await RunShutdown(std::move(stopRuntime), timeoutSeconds, std::move(token));
}

Task<void> ZadEziRuntimeHandle::RunShutdown(StopRuntime stopRuntime, double timeoutSeconds, CancellationToken token) {
    // Written as a negated comparison so that NaN is refused along with 0 and negative values;
    // isfinite adds infinity. Nothing has been left or stopped yet when this throws.
    if (!(timeoutSeconds > 0.0) || !std::isfinite(timeoutSeconds)) {
        throw Foundation::ArgumentOutOfRangeError("timeout", timeoutSeconds, "The timeout must be positive.");
    }
    // The error is stored because C++ does not allow co_await inside a catch handler, and the stop
    // still has to be awaited. The timeout and the token apply to leaving the room alone.
    std::exception_ptr leaveError;
    try {
        co_await _online->LeaveRoomAsync(timeoutSeconds, std::move(token));
    } catch (...) {
        leaveError = std::current_exception();
    }
    // The runtime is asked to stop also when leaving failed or ran out of time.
    std::exception_ptr stopError;
    try {
        co_await stopRuntime();
    } catch (...) {
        stopError = std::current_exception();
    }
    // With two failures both are kept, the leave error first. A single failure is rethrown as it
    // was, so callers can still catch it by its own type.
    if (leaveError && stopError) {
        throw Foundation::AggregateError(ShutdownFailedMessage, std::vector<std::exception_ptr>{leaveError, stopError});
    }
    if (leaveError) {
        std::rethrow_exception(leaveError);
    }
    if (stopError) {
        std::rethrow_exception(stopError);
    }
}

}  // namespace Quorvane::Pellowick::App::Runtime
