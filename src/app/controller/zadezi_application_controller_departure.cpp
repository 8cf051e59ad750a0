// The room's departure after it was left: the return from a personal gate that answered false, the background
// synchronisation of the personal progress and the host's store, and the recovery screen of a departure past its
// limit.

#include <exception>
#include <memory>
#include <string>
#include <utility>

#include "app/controller/zadezi_application_controller_personal.hpp"
#include "app/controller/zadezi_application_controller_rooms.hpp"
#include "core/foundation/errors.hpp"
#include "engine/core/engine_instance.hpp"
#include "presentation/runtime_bridge/game_runtime_behaviour.hpp"
#include "presentation/ui/type_names.hpp"

namespace Quorvane::Pellowick::App::Controller {

using Foundation::Threading::Task;

// Ends without leaving the session when the controller is gone, disposed or closing by the time
// the engine's Yield resumes.
Task<void> ZadEziControllerRooms::ReturnFromPersonalGateAsync() {
    auto& controller = _controller;
    const auto alive = controller._alive;
    co_await controller._options.RuntimeBridge->GetEngine().Yield();
    // `*alive` has to be read first: the controller may have been destroyed during the suspension,
    // and its two flags may be touched only while it still exists. The copy of `alive` was taken
    // before the wait for this reason.
    if (!*alive || controller._disposed || controller._closing) co_return;
    co_await LeaveSessionInternalAsync(true, ZadEziApplicationController::PersonalKeptText);
}

// Departures are chained: each one first waits for `previous`. The account and the store work are
// taken ahead of that wait, so they belong to the room just left however long the earlier
// synchronisation needs.
Task<void> ZadEziControllerRooms::SynchronizeAfterDepartureAsync(Task<void> previous) {
    auto& controller = _controller;
    const auto alive = controller._alive;
    const auto account = controller._personal->Account();
    // The host's store slot follows its personal progress, as the room was left.
    auto stores = controller._stores->TakeDepartureSync();
    std::exception_ptr failure;
    try {
        try {
            co_await previous;
        } catch (...) {
            // The previous synchronisation logged its own failure.
        }
        // The world may have changed while waiting. If account A left the room and B has signed in
        // since, the pointers differ and nothing is synchronised under the wrong account.
        if (!*alive || controller._disposed || !controller.NetworkAvailable() ||
            controller._personal->Account() != account) {
            co_return;
        }
        // An account that is missing, not ready or in conflict skips only its own step; the stores
        // below are still synchronised. If this step throws, the stores are not reached.
        if (account && account->Ready() && !account->Conflict()) co_await account->SynchronizeAsync();
        if (!*alive || controller._disposed) co_return;
        co_await controller._stores->SynchronizeAfterDepartureAsync(std::move(stores));
    } catch (...) {
        // Kept for the log below and not rethrown, so a failed synchronisation does not fail this
        // task.
        failure = std::current_exception();
    }
    // Logging goes through the controller, hence the second look at `*alive`. The generation
    // written is the one current now, not the one at departure.
    if (failure && *alive) {
        controller.Log("[LobbyDeparture] generation=" + std::to_string(controller._runtimeGeneration) +
                       " stage=background_cloud failure=" + Ui::ErrorTypeName(failure) + "\n" +
                       Foundation::ErrorMessage(failure));
    }
}

void ZadEziControllerRooms::PresentDepartureRecovery() {
    if (!CanPresent()) return;
    View().ShowTransition(ZadEziApplicationController::DepartureRecoveryText, false);
    const auto alive = _controller._alive;
    auto* bridge = _controller._options.RuntimeBridge;
    // The callback ignores its argument, so whatever answer arrives quits the game. It captures
    // the bridge and `alive` instead of `this`, because the choice may be answered after the
    // controller has gone.
    View().ShowTransitionChoice(ZadEziApplicationController::DepartureRecoveryText,
                                ZadEziApplicationController::QuitGameText, "", [bridge, alive](bool) {
                                    if (*alive && bridge != nullptr) bridge->GetEngine().App().Quit();
                                });
}

// ---- the controller's departure operations ----

Task<void> ZadEziApplicationController::ReturnFromPersonalGateAsync() { return _rooms->ReturnFromPersonalGateAsync(); }

Task<void> ZadEziApplicationController::SynchronizeAfterDepartureAsync(Task<void> previous) {
    return _rooms->SynchronizeAfterDepartureAsync(std::move(previous));
}

const Task<void>& ZadEziApplicationController::DepartureCloudTask() const noexcept {
    return _rooms->DepartureCloudTask();
}

bool ZadEziApplicationController::DepartureRequiresRestart() const noexcept {
    return _rooms->DepartureRequiresRestart();
}

void ZadEziApplicationController::PresentDepartureRecovery() { _rooms->PresentDepartureRecovery(); }

}  // namespace Quorvane::Pellowick::App::Controller
