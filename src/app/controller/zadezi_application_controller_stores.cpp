// The controller's store choice: the store page over the account's store slot library, the chosen store of the
// next room, the host's in-play cloud pass and the passes around a departure.

#include "app/controller/zadezi_application_controller_stores.hpp"

#include <algorithm>
#include <utility>

#include "app/controller/zadezi_application_controller.hpp"
#include "app/controller/zadezi_application_controller_rooms.hpp"
#include "app/slots/store_slot_names.hpp"
#include "content/text_moderation/inappropriate_text_exception.hpp"
#include "core/foundation/errors.hpp"
#include "core/foundation/threading/cancellation.hpp"
#include "engine/core/engine_instance.hpp"
#include "features/personal/shared/wire.hpp"
#include "features/personal/sync/account_gift_service.hpp"
#include "presentation/runtime_bridge/game_runtime_behaviour.hpp"
#include "presentation/ui/type_names.hpp"
#include "session/store_day/checkpoint/store_checkpoint_state.hpp"

namespace Quorvane::Pellowick::App::Controller {

using App::Runtime::ZadEziLobbyFlowState;
using App::Runtime::ZadEziLobbyRole;
using Foundation::Threading::Task;

namespace {

// Completes with true once `task` ended, false after `seconds` of engine time (the task runs on).
Task<bool> StoresWithin(Engine::EngineInstance& engine, Task<void> task, double seconds) {
    // A task that has already ended answers at once, with no timer started.
    if (task.IsCompleted()) co_return true;
    // Whichever callback runs first sets the result and TrySetResult ignores the second. Both
    // callbacks share ownership of the source, so a task that ends long after the timeout still
    // has something to write to once this coroutine is gone. The task itself is not awaited here,
    // so its exception does not surface from this function.
    auto ended = std::make_shared<Foundation::Threading::TaskCompletionSource<bool>>();
    auto stop = std::make_shared<Foundation::Threading::CancellationTokenSource>();
    task.OnCompleted([ended] { ended->TrySetResult(true); });
    auto delay = engine.DelayAsync(seconds, stop->Token());
    delay.OnCompleted([ended] { ended->TrySetResult(false); });
    const bool inTime = co_await ended->GetTask();
    // When the task wins, this releases the delay early; the delay's own callback then finds the
    // result already set.
    stop->Cancel();
    co_return inTime;
}

}  // namespace

// Installs the store handlers in the controller's operation table. The lambdas capture this object
// without an alive check, so they may be called only while it exists.
ZadEziControllerStores::ZadEziControllerStores(ZadEziApplicationController& controller) : _controller(controller) {
    auto& operations = controller._operations;
    operations.OpenSinglePlayer = [this] {
        if (!_controller.AccountReady() || _controller.IsTransitionInProgress()) return;
        _controller.SessionMode = GameSessionMode::SinglePlayer;
        OpenStores();
    };
    operations.ShowRoomStores = [this] { BeginStorePage(); };
    operations.PrepareRoomStore = [this] { return PrepareRoomStore(); };
    // Hands out the task current at the moment of the call. Later operations replace _storeTask,
    // so a caller that waits again has to ask again.
    operations.StoreWork = [this] { return _storeTask; };
    // The handler installed earlier is moved into the capture before the assignment overwrites it,
    // which chains the two: the earlier one runs first, then Forget.
    operations.ForgetAccountState = [this, forget = std::move(operations.ForgetAccountState)] {
        if (forget) forget();
        Forget();
    };
    controller.ServiceSources().SelectedStore = [this]() -> const Slots::StoreSlotSelection* {
        // The pointer refers into _selection itself, so it stops being valid when the choice is
        // reset. Null means that no store is chosen.
        return _selection ? &*_selection : nullptr;
    };
}

// The alive flag drops first. Suspended coroutines hold their own copy of it and return on
// resumption before touching members. The subscriptions follow, so view and library events no
// longer reach this object.
ZadEziControllerStores::~ZadEziControllerStores() {
    *_alive = false;
    _viewSubscriptions.clear();
    _libraryChanged.Reset();
}

// ---- the view ----

void ZadEziControllerStores::WireStoreView() {
    // Starting from an unwired state keeps a second wiring from subscribing twice, which would run
    // each handler twice per click.
    UnwireStoreView();
    const auto& show = _controller._options.Stores.ShowStoreView;
    _view = show ? show() : nullptr;
    // Without a view CanPresentStores stays false, and the store operations then run without
    // drawing the page.
    if (!_view) return;
    auto& events = _view->StoreEvents();
    _viewSubscriptions.push_back(events.StoreChosen.Subscribe([this](std::int32_t slot) { ChooseStore(slot); }));
    _viewSubscriptions.push_back(events.StoreRenameRequested.Subscribe(
        [this](std::int32_t slot, std::string title) { RenameStore(slot, title); }));
    _viewSubscriptions.push_back(
        events.StoreDeleteRequested.Subscribe([this](std::int32_t slot) { DeleteStore(slot); }));
    _viewSubscriptions.push_back(
        events.StoreQuarantineRequested.Subscribe([this](std::int32_t slot) { QuarantineStore(slot); }));
    // The two records travel from the page with the player's choice, so the library receives the
    // versions the decision was made on along with the decision.
    _viewSubscriptions.push_back(events.StoreConflictRequested.Subscribe(
        [this](std::int32_t slot, bool useLocal, std::optional<Slots::StoreSlotRecord> local,
               std::optional<Slots::StoreSlotRecord> remote) {
            ResolveStore(slot, useLocal, std::move(local), std::move(remote));
        }));
    _viewSubscriptions.push_back(events.StoreRefreshRequested.Subscribe([this] { RefreshStores(); }));
    _viewSubscriptions.push_back(events.StoresBackRequested.Subscribe([this] { BackFromStoreSelection(); }));
    // The page may keep the warning past this wiring: it then appends nothing.
    _view->SetStoreGiftDeleteWarning([this, alive = std::weak_ptr<bool>(_alive), view = _view.get()](
                                         const Slots::StoreSlotCard& card) {
        // The warning is computed only if this object still lives and the same view is still
        // wired. The captured raw pointer is merely compared, never dereferenced, so a replaced
        // view does no harm here.
        const auto living = alive.lock();
        return living && *living && _view.get() == view ? GiftDeleteWarning(card) : std::string();
    });
}

// The subscriptions were made on the view's events, so they are dropped before the view is
// released.
void ZadEziControllerStores::UnwireStoreView() {
    _viewSubscriptions.clear();
    _view.reset();
}

bool ZadEziControllerStores::CanPresentStores() const { return _view != nullptr && _controller.CanPresent(); }

bool ZadEziControllerStores::ChoosingStore() const { return _controller._rooms->ChoosingStore(); }

std::vector<Slots::StoreSlotCard> ZadEziControllerStores::Cards() const {
    // Before a library is loaded the page gets an empty list, which lets callers draw it without a
    // null check of their own.
    if (!_library) return {};
    const auto cards = _library->Cards();
    return {cards.begin(), cards.end()};
}

std::string ZadEziControllerStores::DefaultName() const {
    const auto& account = _controller.PreparedAccount().Account();
    // Without a prepared account the default name is derived from an empty display name.
    return Slots::StoreSlotNames::DefaultName(account ? account->DisplayName() : std::string());
}

// The log receives the error's type and message, or "unknown" for a null error. The player sees
// `text` when the caller gives one and StoreError's wording otherwise, and only while the
// controller can present.
void ZadEziControllerStores::Failed(const char* operation, std::exception_ptr error, const char* text) {
    _controller.Log(std::string("[StoreSlots] ") + operation + " failed: " + Ui::ErrorTypeName(error) + "\n" +
                    (error ? Foundation::ErrorMessage(error) : std::string("unknown")));
    if (_controller.CanPresent()) _controller._lobbyView->ShowTransientError(text ? text : StoreError(error));
}

std::string ZadEziControllerStores::StoreError(std::exception_ptr error) {
    if (!error) return UnfinishedText;
    // Rethrowing lets the handlers sort the error by type. They are tried from top to bottom, so
    // an exception that fits two of them takes the first one's text. A TimeoutError, for example,
    // reads as CloudTimeoutText, while an unlisted type ends in UnfinishedText.
    try {
        std::rethrow_exception(error);
    } catch (const Session::StoreDay::StoreCheckpointCompatibilityError&) {
        return IncompatibleText;
    } catch (const Features::TextModeration::InappropriateTextException&) {
        return InappropriateNameText;
    } catch (const Foundation::ArgumentError&) {
        return InvalidNameText;
    } catch (const Foundation::TimeoutError&) {
        return CloudTimeoutText;
    } catch (...) {
        return UnfinishedText;
    }
}

// Unlike StoreError, this keeps the exception's own message as a second line. A message "disk
// full" gives RestoreRefusedText, a line break and "disk full"; an empty message gives
// RestoreRefusedText alone.
std::string ZadEziControllerStores::RefusedStoreText(std::exception_ptr failure) {
    if (!failure) return RestoreRefusedText;
    try {
        std::rethrow_exception(failure);
    } catch (const Session::StoreDay::StoreCheckpointCompatibilityError&) {
        return IncompatibleText;
    } catch (...) {
        const std::string reason = Foundation::ErrorMessage(failure);
        return reason.empty() ? std::string(RestoreRefusedText) : std::string(RestoreRefusedText) + "\n" + reason;
    }
}

void ZadEziControllerStores::RefuseChosenStore(std::exception_ptr failure) {
    auto& controller = _controller;
    controller.Log(std::string("[StoreSlots] opening the chosen store failed: ") + Ui::ErrorTypeName(failure) + "\n" +
                   (failure ? Foundation::ErrorMessage(failure) : std::string("unknown")));
    // The choice is dropped before the check on presenting, so the refused store is no longer
    // offered through SelectedStore even when nothing can be shown.
    _selection.reset();
    _selectedSlot = -1;
    if (!controller.CanPresent()) return;
    // As a room's entry failure: the reason over the lobby and the way back to the main menu.
    const std::string text = RefusedStoreText(failure);
    auto& view = *controller._lobbyView;
    view.SetBusy(false, "");
    view.ShowTransition(text, false);
    // This is the controller's flag, not this object's: the callback works on the controller alone
    // and may be pressed much later.
    const auto alive = controller._alive;
    view.ShowTransitionChoice(text, ZadEziControllerRooms::ReturnText, "",
                              [&controller, alive](bool) {
                                  if (!*alive || !controller.CanPresent()) return;
                                  controller._lobbyView->CloseTransition(false);
                                  // A leave already under way is not replaced; the press then just
                                  // closes the transition.
                                  if (controller._leaveTask.IsCompleted()) {
                                      controller._leaveTask = controller._rooms->LeaveSessionInternalAsync(true, "");
                                  }
                              });
}

// ---- opening the store page ----

void ZadEziControllerStores::OpenStores() {
    auto& controller = _controller;
    // _openingStores covers the time in which OpenStoresAsync is still waiting, so a second
    // request in that span does not start another opening.
    if (!controller.AccountReady() || controller._disposed || controller._closing ||
        controller.IsTransitionInProgress() || _openingStores) {
        return;
    }
    controller.TrackLobbyOperation(OpenStoresAsync());
}

Task<void> ZadEziControllerStores::OpenStoresAsync() {
    auto& controller = _controller;
    const auto alive = _alive;
    _openingStores = true;
    // A store operation still running (the cloud pass that follows a store just left) ends first: the page then
    // lists what it left behind.
    if (!_storeTask.IsCompleted()) {
        try {
            // The local copy keeps the awaited task in hand even if _storeTask is replaced while
            // this coroutine is suspended.
            const auto running = _storeTask;
            co_await running;
        } catch (...) {
            // The running operation told its own failure.
        }
        if (!*alive) co_return;
    }
    std::exception_ptr failure;
    try {
        // A room session still open is left before the page appears. A failure is kept aside
        // rather than thrown at once, so that _openingStores is cleared first; otherwise no later
        // request would get past OpenStores.
        if (controller._rooms->Handle() != nullptr) co_await controller._rooms->LeaveSessionInternalAsync(false, "");
    } catch (...) {
        failure = std::current_exception();
    }
    if (!*alive) co_return;
    _openingStores = false;
    if (failure) std::rethrow_exception(failure);
    // The conditions of OpenStores are tested again because the account, the closing state or the
    // room may have changed during the waits.
    if (!controller.AccountReady() || controller._disposed || controller._closing ||
        controller._rooms->Handle() != nullptr) {
        co_return;
    }
    // Choosing must begin before the load: PresentStoreCards draws nothing unless ChoosingStore is
    // true.
    controller._rooms->BeginChoosingStore();
    BeginStorePage();
    const auto loading = _storeTask;
    co_await loading;
}

// Each opening of the page drops the earlier choice and loads afresh. Setting _storesLoaded here
// also keeps LoadForStoreChoice from starting a second load for the same account.
void ZadEziControllerStores::BeginStorePage() {
    _selection.reset();
    _selectedSlot = -1;
    _storesLoaded = true;
    _storeTask = LoadStoreLibraryAsync(_controller.AccountSnapshot(ZadEziLobbyFlowState::SelectingStore));
}

void ZadEziControllerStores::LoadForStoreChoice(const App::Runtime::ZadEziLobbySnapshot& snapshot) {
    // Loads once; after that the flag blocks further loads through this path until Forget clears
    // it.
    if (_storesLoaded) return;
    _storesLoaded = true;
    _storeTask = LoadStoreLibraryAsync(snapshot);
}

Task<void> ZadEziControllerStores::LoadStoreLibraryAsync(App::Runtime::ZadEziLobbySnapshot snapshot) {
    auto& controller = _controller;
    const auto alive = _alive;
    // Remembered to recognise a runtime that was replaced during the wait. A load begun under the
    // old generation then no longer draws its final cards or its error.
    const auto generation = controller._runtimeGeneration;
    const std::string owner = snapshot.Account() ? snapshot.Account()->OpenId() : std::string();
    // While this is false ChooseStore and PrepareRoomStore refuse, and PresentStoreCards shows an
    // empty list.
    _storesReady = false;
    std::exception_ptr failure;
    try {
        // An id that is empty or holds nothing but spaces, tabs and line breaks counts as missing,
        // and is refused before any account directory is worked out from it.
        if (owner.find_first_not_of(" \t\r\n") == std::string::npos) {
            throw Foundation::InvalidOperationError("Missing account.");
        }
        const auto& options = controller._options.Stores;
        const auto directory = controller._online->Saves().AccountDirectory(options.PersistentDataDirectory, owner);
        // The same account keeps its library across page openings. A different owner gets a new
        // one, with the old subscription released before the old library.
        if (!_library || _library->Owner() != owner) {
            _libraryChanged.Reset();
            _library.reset();
            if (options.PrepareAccountStores) {
                // A failed preparation is logged and no more: the library is still opened on the
                // directory.
                try {
                    options.PrepareAccountStores(directory, owner);
                } catch (...) {
                    const auto refused = std::current_exception();
                    controller.Log("[StoreSlots] preparing the account's stores failed: " +
                                   Ui::ErrorTypeName(refused) + "\n" + Foundation::ErrorMessage(refused));
                }
            }
            // Stays null when the platform has no cloud saves or no cloud factory is set; the
            // library is then built without a cloud.
            std::shared_ptr<Slots::IStoreCloud> cloud;
            if (controller.Platform()->Capabilities().SupportsCloudSave && controller._online->CreateCloud()) {
                cloud = controller._online->CreateCloud()(owner, directory);
            }
            _library = std::make_shared<Slots::StoreSlotLibrary>(directory, owner, std::move(cloud), nullptr,
                                                                 options.Protection);
            _libraryChanged = _library->Changed().Subscribe([this] { PresentStoreCards(); });
            _library->SetValidateImportedCheckpoint(
                [this](const Persistence::Documents::SaveDocument& document) { ValidateImported(document); });
        }
        _storesReady = true;
        // The pass begins first, so that the first cards show it running.
        const auto library = _library;
        std::optional<Task<void>> pass;
        _importRefused = false;
        // Offline there is no pass and the page shows what the library already holds. The -1 names
        // no active slot.
        if (controller.NetworkAvailable()) pass = library->SynchronizeAsync(-1, false);
        if (CanPresentStores()) _view->ShowStores(Cards(), library->IsBusy());
        if (pass) co_await *pass;
        if (!*alive) co_return;
        TellRefusedImport(false);
        if (!controller._disposed && !controller._closing && controller._runtimeGeneration == generation) {
            PresentStoreCards();
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // The failure ends here instead of being rethrown, so whoever awaits the load sees it complete
    // normally. The log and the page carry the news.
    if (!failure || !*alive) co_return;
    controller.Log("[StoreSlots] loading the store library failed: " + Ui::ErrorTypeName(failure) + "\n" +
                   Foundation::ErrorMessage(failure));
    if (CanPresentStores() && controller._runtimeGeneration == generation) {
        // Cards() copes with a missing library, so the page opens even when the failure came
        // before one was made. It is then empty; after a later failure it shows the library's
        // cards.
        _view->ShowStores(Cards(), _library && _library->IsBusy());
        controller._lobbyView->ShowTransientError(StoreError(failure));
    }
}

void ZadEziControllerStores::ValidateImported(const Persistence::Documents::SaveDocument& document) {
    const auto& validate = _controller._options.Stores.ValidateImportedStore;
    try {
        // A missing validator counts as a refusal, so no cloud copy is taken over unchecked.
        if (!validate) throw Foundation::InvalidOperationError("Store checkpoint validator is missing.");
        validate(document);
    } catch (...) {
        // The library keeps the device's copy and shows the slot's failed status; the reason is only logged.
        const auto failure = std::current_exception();
        _controller.Log("[StoreSlots] a cloud store copy was refused: " + Ui::ErrorTypeName(failure) + "\n" +
                        Foundation::ErrorMessage(failure));
        // Left for whoever started the work: TellRefusedImport reads it after a pass and
        // ResolveStoreAsync after a conflict. The rethrow below is what tells the library of the
        // refusal.
        _importRefused = true;
        throw;
    }
}

void ZadEziControllerStores::TellRefusedImport(bool duringGameplay) {
    // The exchange stands first in the condition, so the flag is cleared even when the message is
    // held back. A refusal during play is therefore not told later on the store page.
    if (!std::exchange(_importRefused, false) || duringGameplay || !CanPresentStores() || !ChoosingStore()) return;
    _controller._lobbyView->ShowTransientError(UnfinishedText);
}

void ZadEziControllerStores::PresentStoreCards() {
    // Library changes can arrive after the player has left the page, so the choosing state is
    // checked on each redraw.
    if (!CanPresentStores() || !_library || !ChoosingStore()) return;
    _view->RefreshStoreCards(_storesReady ? Cards() : std::vector<Slots::StoreSlotCard>{}, _library->IsBusy());
}

// ---- the cards ----

void ZadEziControllerStores::ChooseStore(std::int32_t slot) {
    auto& controller = _controller;
    // Slots run from 0 to Capacity - 1. The range is checked here because the slot is used as an
    // index just below.
    if (!_storesReady || !_library || _library->IsBusy() || controller.IsTransitionInProgress() || !ChoosingStore() ||
        !CanPresentStores() || slot < 0 || slot >= Slots::StoreSlotLibrary::Capacity) {
        return;
    }
    const auto card = _library->Cards()[static_cast<std::size_t>(slot)];
    auto& view = *controller._lobbyView;
    // The card is tested before _selectedSlot changes, so a card that cannot be opened leaves the
    // earlier slot in place. An empty slot that cannot be created offline comes first, then the
    // card's error, then a conflict, which opens its dialog instead.
    if (card.Empty && !_library->CanCreateOffline(slot)) {
        view.ShowTransientError(OfflineSlotText);
        return;
    }
    if (card.Error) {
        view.ShowTransientError(*card.Error);
        return;
    }
    if (card.Conflict) {
        _view->ShowStoreConflict(card);
        return;
    }
    _selectedSlot = slot;
    // For a room just the slot is remembered here. PrepareRoomStore makes the selection later,
    // when the name from the settings can be read.
    if (controller.SessionMode != GameSessionMode::SinglePlayer) {
        _view->ShowStoreSettings(card, DefaultName());
        return;
    }
    try {
        // If Select throws, the choosing state has not been cleared yet, so the player stays on
        // the page and sees the error.
        _selection = _library->Select(slot, DefaultName());
        // Read again after Select, because `card` was copied before it.
        const auto title = _library->Cards()[static_cast<std::size_t>(slot)].Title;
        controller._rooms->ClearChoosingStore();
        // When this handler is set it takes over the launch completely, and no room is prepared
        // below.
        if (SinglePlayerStoreChosen) {
            SinglePlayerStoreChosen(*_selection, slot);
            return;
        }
        controller._rooms->PrepareSinglePlayerRoom(title);
        controller.TrackLobbyOperation(controller._rooms->BeginLobbyAsync(ZadEziLobbyRole::Host, "", false, false));
    } catch (...) {
        Failed("choosing a store", std::current_exception());
    }
}

void ZadEziControllerStores::RenameStore(std::int32_t slot, const std::string& title) {
    if (!_library) return;
    ChangeStore("renaming a store", [&] { _library->Rename(slot, title); });
}

void ZadEziControllerStores::DeleteStore(std::int32_t slot) {
    if (!_library) return;
    ChangeStore("deleting a store", [&] { _library->Delete(slot); });
}

void ZadEziControllerStores::QuarantineStore(std::int32_t slot) {
    if (!_library || _library->IsBusy()) return;
    ChangeStore("setting a store entry aside", [&] { _library->QuarantineMetadata(slot); });
}

// The shared path of rename, delete and quarantine. A change that throws is reported and leaves
// the dialog open; one that succeeds closes it and refreshes, which starts a cloud pass when
// online and otherwise redraws the cards.
void ZadEziControllerStores::ChangeStore(const char* operation, const std::function<void()>& change) {
    try {
        change();
    } catch (...) {
        Failed(operation, std::current_exception());
        return;
    }
    if (CanPresentStores()) _view->CloseStoreDialog();
    RefreshStores();
}

void ZadEziControllerStores::ResolveStore(std::int32_t slot, bool useLocal,
                                          std::optional<Slots::StoreSlotRecord> shownLocal,
                                          std::optional<Slots::StoreSlotRecord> shownRemote) {
    // The resolve takes over _storeTask, so it starts only when no other store work is running.
    if (!_storeTask.IsCompleted() || !_library || _library->IsBusy()) return;
    _storeTask = ResolveStoreAsync(slot, useLocal, std::move(shownLocal), std::move(shownRemote));
}

Task<void> ZadEziControllerStores::ResolveStoreAsync(std::int32_t slot, bool useLocal,
                                                     std::optional<Slots::StoreSlotRecord> shownLocal,
                                                     std::optional<Slots::StoreSlotRecord> shownRemote) {
    const auto alive = _alive;
    const auto library = _library;
    if (!library) co_return;
    std::exception_ptr failure;
    try {
        // The call is started before the redraw and awaited after it, so the redrawn cards can
        // show the library at work.
        auto resolving = library->ResolveAsync(slot, useLocal, std::move(shownLocal), std::move(shownRemote));
        PresentStoreCards();
        co_await resolving;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!*alive) co_return;
    if (failure) {
        // The dialog stays open; a refused cloud copy reads as the unfinished operation.
        Failed("settling a store conflict", failure,
               std::exchange(_importRefused, false) ? UnfinishedText : nullptr);
    } else if (CanPresentStores()) {
        _view->CloseStoreDialog();
    }
}

void ZadEziControllerStores::RefreshStores() {
    // Repeated requests are ignored while store work runs, as each would replace _storeTask.
    if (!_storeTask.IsCompleted() || (_library && _library->IsBusy()) || !ChoosingStore()) return;
    if (!_controller.NetworkAvailable()) {
        PresentStoreCards();
        _controller.ShowTip(OfflineRefreshText);
        return;
    }
    // A ready library needs just a pass. If the earlier load failed before the library was ready,
    // the whole load is tried again.
    _storeTask = _storesReady && _library
                     ? PassAsync(_library, -1, false)
                     : LoadStoreLibraryAsync(_controller.AccountSnapshot(ZadEziLobbyFlowState::Idle));
    PresentStoreCards();
}

void ZadEziControllerStores::BackFromStoreSelection() {
    auto& controller = _controller;
    // Cleared before leaving, so library changes that still arrive no longer redraw the page.
    controller._rooms->ClearChoosingStore();
    if (controller.SessionMode == GameSessionMode::SinglePlayer) {
        controller.HandleExitRequested();
    } else if (const auto& back = controller._operations.BackFromRoomStores) {
        back();
    }
}

bool ZadEziControllerStores::PrepareRoomStore() {
    // False tells the caller that no store stands ready for the room: the library is not ready or
    // is busy, or no slot was picked in ChooseStore.
    if (!_storesReady || !_library || _library->IsBusy() || _selectedSlot < 0) return false;
    try {
        std::string name = CanPresentStores() ? _view->RequestedRoomName() : std::string();
        // Covers both a page that cannot be presented and a name left empty. "Corner Shop" is
        // passed on as typed, while "" becomes DefaultName().
        if (name.empty()) name = DefaultName();
        _selection = _library->Select(_selectedSlot, name);
        return true;
    } catch (...) {
        Failed("selecting the room's store", std::current_exception());
        return false;
    }
}

std::string ZadEziControllerStores::GiftDeleteWarning(const Slots::StoreSlotCard& card) const {
    // The local record takes precedence over the remote one. A card with neither has no store that
    // a gift could be bound to.
    const auto& record = card.Local ? card.Local : card.Remote;
    if (!record) return "";
    auto* personal = _controller.PersonalAccount();
    auto* gifts = personal != nullptr ? personal->Gifts() : nullptr;
    if (gifts == nullptr) return "";
    try {
        const auto key =
            Features::Personal::Shared::PersonalProgressWire::AccountStoreKey(record->Owner, record->SaveId);
        for (const auto& gift : gifts->Records()) {
            // A gift matters when its key matches this owner and save and it is not yet claimed in
            // the store. One already claimed gives no warning.
            if (gift.BoundStoreKey == key && !gift.StoreClaimed) return GiftBoundText;
        }
        return "";
    } catch (...) {
        // When the gifts cannot be read the player is told so, since an empty string would look
        // like a store without gifts.
        return GiftUnknownText;
    }
}

// ---- the cloud ----

Task<void> ZadEziControllerStores::PassAsync(std::shared_ptr<Slots::StoreSlotLibrary> library,
                                             std::int32_t activeSlot, bool duringGameplay) {
    const auto alive = _alive;
    std::exception_ptr failure;
    // Cleared at the start, so a refusal left over from earlier work is not told as this pass's.
    _importRefused = false;
    try {
        co_await library->SynchronizeAsync(activeSlot, duringGameplay);
    } catch (...) {
        // The failure never leaves this coroutine, so those who await _storeTask after a pass need
        // not expect it. It is logged, and shown only outside play while the store page is open.
        failure = std::current_exception();
    }
    if (*alive) TellRefusedImport(duringGameplay);
    if (failure && *alive) {
        _controller.Log("[StoreSlots] a cloud pass failed: " + Ui::ErrorTypeName(failure) + "\n" +
                        Foundation::ErrorMessage(failure));
        if (!duringGameplay && CanPresentStores() && ChoosingStore()) {
            _controller._lobbyView->ShowTransientError(StoreError(failure));
        }
    }
}

void ZadEziControllerStores::TickStoreCloud(double seconds) {
    auto& controller = _controller;
    // These checks come before the countdown is touched, so time spent offline, in a transition or
    // with store work running does not count towards the next pass.
    if (!controller.NetworkAvailable() || !controller.Platform()->Capabilities().SupportsCloudSave ||
        _storeCloudDisabled || controller._disposed || controller._closing || controller.IsTransitionInProgress() ||
        !_library || _selectedSlot < 0 || !_storeTask.IsCompleted()) {
        return;
    }
    const auto* snapshot = controller._rooms->Snapshot();
    const auto& presenting = controller.ServiceSources().GameplayPresentationActive;
    // Only the host runs passes, and only while gameplay is being presented.
    if (snapshot == nullptr || snapshot->Role() != ZadEziLobbyRole::Host || !presenting || !presenting()) return;
    // Negative times are taken as 0, so they cannot lengthen the wait. With 0.5 left, a tick of
    // 0.6 gives -0.1 and starts a pass; the countdown then restarts at the full CloudPassSeconds
    // without carrying the 0.1 over.
    _cloudCountdown -= std::max(0.0, seconds);
    if (_cloudCountdown > 0.0) return;
    _cloudCountdown = CloudPassSeconds;
    _storeTask = PassAsync(_library, _selectedSlot, true);
}

Task<void> ZadEziControllerStores::SyncStoresBeforeLeaveAsync() {
    auto& controller = _controller;
    const auto alive = _alive;
    if (!controller.NetworkAvailable() || !controller.Platform()->Capabilities().SupportsCloudSave ||
        _storeCloudDisabled || !_library) {
        co_return;
    }
    auto& engine = controller._options.RuntimeBridge->GetEngine();
    // Work already running gets two seconds to end. If it does not, no new pass is started, which
    // keeps two from overlapping. The library is checked again because it may have been released
    // during the wait.
    if (!co_await StoresWithin(engine, _storeTask, 2.0) || !*alive || !_library) co_return;
    _storeTask = PassAsync(_library, _selectedSlot, false);
    // The result is ignored: the departure goes on after at most about 2 + 4 = 6 seconds of engine
    // time, and a slower pass keeps running in _storeTask.
    co_await StoresWithin(engine, _storeTask, 4.0);
}

Task<void> ZadEziControllerStores::ClearLocalStoreCopiesAsync() {
    auto& controller = _controller;
    const auto alive = _alive;
    // Set before the wait, so that neither TickStoreCloud nor the passes around a departure begin
    // new cloud work while the copies are being cleared. It stays set until Forget.
    _storeCloudDisabled = true;
    try {
        const auto running = _storeTask;
        co_await running;
    } catch (...) {
        // The running operation told its own failure.
    }
    if (!*alive) co_return;
    const auto* snapshot = controller._rooms->Snapshot();
    const std::string owner = snapshot != nullptr && snapshot->Account() ? snapshot->Account()->OpenId() : "";
    // The owner comes from the room snapshot. Without a snapshot or an account the id is empty,
    // and the throw tells the caller that nothing was cleared.
    if (owner.find_first_not_of(" \t\r\n") == std::string::npos) {
        throw Foundation::InvalidOperationError("Verified account required.");
    }
    const auto directory =
        controller._online->Saves().AccountDirectory(controller._options.Stores.PersistentDataDirectory, owner);
    // A separate library is built just for this call, with a null cloud, so the clearing works on
    // the local copies alone.
    Slots::StoreSlotLibrary(directory, owner, nullptr, nullptr, controller._options.Stores.Protection).ClearLocalCopies();
    _selection.reset();
    _selectedSlot = -1;
}

std::optional<Persistence::Storage::PlayerLocalSaveScope> ZadEziControllerStores::CurrentLegacyPlayerSaveScope() const {
    const auto* snapshot = _controller._rooms->Snapshot();
    if (snapshot == nullptr) return std::nullopt;
    // This scope is keyed by the room's local player id, not by the account's open id that the
    // store library uses.
    return _controller._online->Saves().LegacyPlayerScope(_controller._options.Stores.PersistentDataDirectory,
                                                          snapshot->LocalPlayerId());
}

ZadEziStoreDepartureSync ZadEziControllerStores::TakeDepartureSync() const {
    const auto* snapshot = _controller._rooms->Snapshot();
    // Has to be taken while the room snapshot still exists. Without one Host is false, and
    // SynchronizeAfterDepartureAsync then does nothing.
    return {_library, _selectedSlot, snapshot != nullptr && snapshot->Role() == ZadEziLobbyRole::Host};
}

Task<void> ZadEziControllerStores::SynchronizeAfterDepartureAsync(ZadEziStoreDepartureSync taken) {
    const auto alive = _alive;
    if (!taken.Host || !taken.Library || taken.Slot < 0 || _storeCloudDisabled) co_return;
    try {
        const auto running = _storeTask;
        co_await running;
    } catch (...) {
        // The running operation told its own failure.
    }
    // If the account changed or was forgotten during the wait, _library is no longer the one taken
    // at departure, and the pass is skipped.
    if (!*alive || _controller._disposed || _library != taken.Library) co_return;
    // This pass's failure is the departure's background failure (its caller logs it); a refused copy is logged.
    _importRefused = false;
    // Calls the library directly, not through PassAsync, which would swallow the failure the
    // caller is to receive. Keeping the task in _storeTask also makes OpenStoresAsync wait for it.
    _storeTask = taken.Library->SynchronizeAsync(taken.Slot, false);
    const auto pass = _storeTask;
    co_await pass;
    if (*alive) _importRefused = false;
}

// ---- a lost room's resume ----

bool ZadEziControllerStores::SyncPending() const {
    // Any one of the three is enough: the departure's cloud task, this object's store task, or a
    // library that is busy by itself.
    return !_controller.DepartureCloudTask().IsCompleted() || !_storeTask.IsCompleted() ||
           (_library && _library->IsBusy());
}

bool ZadEziControllerStores::HostOwnsSelectedStore() const {
    const auto& account = _controller.PreparedAccount().Account();
    // The owner is compared as well, so a store chosen under one account does not count once
    // another account is prepared.
    return _library && _selection && _selectedSlot >= 0 && account && _selection->Owner == account->OpenId();
}

bool ZadEziControllerStores::ResumeSavedStore(std::int32_t slot) {
    auto& controller = _controller;
    try {
        // An earlier selection is required because its SaveId identifies the store to be resumed.
        if (!_library || !_selection) throw Foundation::InvalidOperationError("No store was selected.");
        const auto& account = controller.PreparedAccount().Account();
        // The old SaveId is read before the result replaces the selection. If the library throws,
        // the old selection and slot both remain.
        _selection = _library->ResumeSavedStore(slot, account ? account->OpenId() : std::string(), _selection->SaveId);
        _selectedSlot = slot;
        return true;
    } catch (...) {
        const auto failure = std::current_exception();
        controller.Log("[StoreSlots] resuming the store failed: " + Ui::ErrorTypeName(failure) + "\n" +
                       Foundation::ErrorMessage(failure));
        if (controller.CanPresent()) controller._lobbyView->ShowLanding(ResumeFailedText + StoreError(failure));
        return false;
    }
}

// The subscription goes first, so releasing the library cannot trigger a redraw. A store task
// still running is not cancelled; it works on its own reference to the library.
void ZadEziControllerStores::Forget() {
    _libraryChanged.Reset();
    _library.reset();
    _selection.reset();
    _selectedSlot = -1;
    // Lets LoadForStoreChoice load again for the next account.
    _storesLoaded = false;
    _storesReady = false;
    _storeCloudDisabled = false;
    _cloudCountdown = CloudPassSeconds;
    _controller._rooms->ClearChoosingStore();
}

}  // namespace Quorvane::Pellowick::App::Controller
