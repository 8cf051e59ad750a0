// The personal gate before a store's gameplay: the account's progress reconciled with the room's own copy, asked
// about until it is settled.

#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "app/controller/zadezi_application_controller.hpp"
#include "app/controller/zadezi_application_controller_personal.hpp"
#include "app/controller/zadezi_application_controller_rooms.hpp"
#include "app/controller/zadezi_lobby_overlay.hpp"
#include "core/foundation/errors.hpp"
#include "presentation/runtime_bridge/game_runtime_behaviour.hpp"
#include "presentation/ui/type_names.hpp"

namespace Quorvane::Pellowick::App::Controller {

using Foundation::Threading::Task;

bool ZadEziControllerPersonal::ContextCurrent(const App::Runtime::ZadEziRuntimeHandle* handle,
                                              std::int32_t generation) const {
    return !_controller.IsDisposed() && !_controller.IsClosing() && _controller.RuntimeGeneration() == generation &&
           _controller.RuntimeHandle() == handle;
}

Task<bool> ZadEziControllerPersonal::PrepareGameplayAsync(const App::Runtime::ZadEziRuntimeHandle* handle,
                                                          std::int32_t generation) {
    auto& controller = _controller;
    const auto alive = controller._alive;
    if (const auto* snapshot = controller._rooms->Snapshot()) BeginPreparation(*snapshot);
    const auto account = _account;
    // A store without personal progress has no gate; one with it opens only for a signed-in personal account.
    const auto composition = controller.Settings().RoomComposition;
    if (!composition || !composition->TakesPersonalProgress()) {
        controller.Log("[PersonalGate] open: the store keeps no personal progress");
        co_return true;
    }
    if (!account) throw Foundation::InvalidOperationError(ZadEziApplicationController::PersonalAccountRequiredText);
    if (controller.CanPresent()) {
        controller.LobbyView()->SetBusy(true, ZadEziApplicationController::SyncingPersonalText);
    }
    co_await _prepare;
    if (!*alive) co_return false;
    // The room's own copy of the player's progress (none: the room keeps none), read afresh at every step. The
    // room's store takes the account's file first: until then it shows no copy even when the room holds one (a
    // rejoin, a resumed store), and the import would then overwrite or ignore it unasked.
    const std::string playerId = controller.PreparedAccount().PlayerId();
    const auto roomCopy = [composition, playerId]() -> std::optional<ZadEziRoomPersonalCopy> {
        composition->BindRoomPersonal();
        return composition->RoomPersonalCopy(playerId);
    };
    const auto failed = [&controller](const std::exception_ptr& failure) {
        controller.Log("[PersonalSave] Selection failed: " + Ui::ErrorTypeName(failure));
        if (controller.CanPresent()) {
            controller.LobbyView()->ShowTransientError(ZadEziApplicationController::PersonalGateFailedText);
        }
    };
    while (true) {
        if (!ContextCurrent(handle, generation) || _account != account) co_return false;
        if (account->Ready() && !account->Conflict()) {
            const auto copy = roomCopy();
            // Progress the room already imported and holds is the room's live copy: nothing to ask again.
            if (!copy || (copy->Imported && account->InRoom())) {
                controller.Log(copy ? "[PersonalGate] open: the room holds the imported progress"
                                    : "[PersonalGate] open: the room keeps no copy of the progress");
                co_return true;
            }
            // A room copy in step passes (a newer one is taken into the file); a diverged one is the question
            // below; a reconciliation that fails leaves the file as it was and asks again.
            try {
                if (account->ReconcileRoom(copy->Profile, copy->StoreKey)) {
                    // A room that holds no profile of the player yet (a fresh room) has nothing to compare.
                    controller.Log(copy->Profile ? "[PersonalGate] open: the room's copy is in step with the account's"
                                                 : "[PersonalGate] open: the room keeps no copy of the progress");
                    co_return true;
                }
            } catch (const Foundation::ObjectDisposedError&) {
                co_return false;
            } catch (...) {
                failed(std::current_exception());
            }
            if (!ContextCurrent(handle, generation)) co_return false;
        }
        const auto conflict = account->Conflict();
        controller.Log(std::string("[PersonalGate] asking: ") + (!conflict          ? "the progress is not ready"
                                                                 : conflict->IsRoom ? "the room's copy diverged"
                                                                                    : "the cloud's copy diverged"));
        const auto answered = Ask();
        if (controller.CanPresent()) {
            controller.LobbyView()->CloseTransition(true);
            controller.LobbyView()->ShowPersonalSaveDialog(conflict, account->Message());
        }
        const std::optional<bool> answer = co_await answered;
        if (!*alive) co_return false;
        EndQuestion();
        // Backed out (or withdrawn by a sign-out or the room's end).
        if (!answer || !ContextCurrent(handle, generation)) co_return false;
        if (controller.CanPresent()) {
            controller.LobbyView()->ShowTransition(ZadEziLobbyOverlay::EnteringText, false);
            controller.LobbyView()->SetBusy(true, ZadEziApplicationController::CheckingPersonalText);
        }
        std::exception_ptr failure;
        bool disposed = false;
        try {
            if (conflict && conflict->IsRoom) {
                const auto copy = roomCopy();
                account->ResolveRoom(*answer, conflict->Local.Hash(), conflict->Other.Hash(),
                                     copy ? copy->Profile : std::nullopt);
            } else if (conflict) {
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
        if (failure) failed(failure);
    }
}

}  // namespace Quorvane::Pellowick::App::Controller
