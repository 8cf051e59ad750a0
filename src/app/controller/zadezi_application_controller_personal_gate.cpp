// The personal gate before a store's gameplay, its return to the lobby, the background synchronisation after a
// departure, and the departure's recovery screen.

#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "app/controller/zadezi_application_controller.hpp"
#include "app/controller/zadezi_application_controller_rooms.hpp"
#include "app/controller/zadezi_lobby_overlay.hpp"
#include "core/foundation/errors.hpp"
#include "presentation/runtime_bridge/game_runtime_behaviour.hpp"
#include "presentation/ui/type_names.hpp"

namespace Quorvane::Pellowick::App::Controller {

using Foundation::Threading::Task;

bool ZadEziApplicationController::PersonalContextCurrent(const App::Runtime::ZadEziRuntimeHandle* handle,
                                                         std::int32_t generation) const {
    return !_disposed && !_closing && _runtimeGeneration == generation && _rooms->Handle() == handle;
}

Task<bool> ZadEziApplicationController::PreparePersonalGameplayAsync(const App::Runtime::ZadEziRuntimeHandle* handle,
                                                                     std::int32_t generation) {
    const auto alive = _alive;
    if (const auto* snapshot = _rooms->Snapshot()) BeginPersonalPreparation(*snapshot);
    const auto account = _personalAccount;
    // A store without personal progress has no gate.
    if (!account) co_return true;
    if (CanPresent()) _lobbyView->SetBusy(true, SyncingPersonalText);
    co_await _personalPrepare;
    if (!*alive) co_return false;
    while (true) {
        if (!PersonalContextCurrent(handle, generation) || _personalAccount != account) co_return false;
        if (account->Ready() && !account->Conflict()) co_return true;
        const auto conflict = account->Conflict();
        _personalAnswer.emplace();
        const auto answered = _personalAnswer->GetTask();
        if (CanPresent()) {
            _lobbyView->CloseTransition(true);
            _lobbyView->ShowPersonalSaveDialog(conflict, account->Message());
        }
        const std::optional<bool> answer = co_await answered;
        if (!*alive) co_return false;
        _personalAnswer.reset();
        // Backed out (or withdrawn by a sign-out or the room's end).
        if (!answer || !PersonalContextCurrent(handle, generation)) co_return false;
        if (CanPresent()) {
            _lobbyView->ShowTransition(ZadEziLobbyOverlay::EnteringText, false);
            _lobbyView->SetBusy(true, CheckingPersonalText);
        }
        std::exception_ptr failure;
        bool disposed = false;
        try {
            if (conflict) {
                co_await account->ResolveCloudAsync(*answer, conflict->Local.Hash(), conflict->Other.Hash());
            } else {
                co_await account->PrepareAsync();
            }
        } catch (const Foundation::ObjectDisposedError&) {
            disposed = true;
        } catch (...) {
            failure = std::current_exception();
        }
        if (!*alive || disposed) co_return false;
        if (failure) {
            Log("[PersonalSave] Selection failed: " + Ui::ErrorTypeName(failure));
            if (CanPresent()) _lobbyView->ShowTransientError(PersonalGateFailedText);
        }
    }
}

Task<void> ZadEziApplicationController::ReturnFromPersonalGateAsync() {
    const auto alive = _alive;
    co_await _options.RuntimeBridge->GetEngine().Yield();
    if (!*alive || _disposed || _closing) co_return;
    co_await _rooms->LeaveSessionInternalAsync(true, PersonalKeptText);
}

Task<void> ZadEziApplicationController::SynchronizeAfterDepartureAsync(Task<void> previous) {
    const auto alive = _alive;
    const auto account = _personalAccount;
    std::exception_ptr failure;
    try {
        try {
            co_await previous;
        } catch (...) {
            // The previous synchronisation logged its own failure.
        }
        if (!*alive || _disposed || !NetworkAvailable() || !account || _personalAccount != account) co_return;
        if (account->Ready() && !account->Conflict()) co_await account->SynchronizeAsync();
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure && *alive) {
        Log("[LobbyDeparture] generation=" + std::to_string(_runtimeGeneration) + " stage=background_cloud failure=" +
            Ui::ErrorTypeName(failure) + "\n" + Foundation::ErrorMessage(failure));
    }
}

void ZadEziApplicationController::PresentDepartureRecovery() {
    if (!CanPresent()) return;
    _lobbyView->ShowTransition(DepartureRecoveryText, false);
    const auto alive = _alive;
    _lobbyView->ShowTransitionChoice(DepartureRecoveryText, QuitGameText, "", [this, alive](bool) {
        if (*alive && _options.RuntimeBridge != nullptr) _options.RuntimeBridge->GetEngine().App().Quit();
    });
}

}  // namespace Quorvane::Pellowick::App::Controller
