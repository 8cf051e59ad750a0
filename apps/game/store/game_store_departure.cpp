// The store's departure in the window: its stages over the running device, and its transition and questions on
// the store's UI root.

#include <cstdio>
#include <memory>
#include <typeinfo>

#include "app/lobby_view/lobby_view_templates.hpp"
#include "store/game_store.hpp"
#include "presentation/runtime_bridge/game_runtime_behaviour.hpp"
#include "presentation/ui/ui_view_catalog.hpp"
#include "session/store_day/wiring/personal_progress/personal_progress_wiring.hpp"

namespace Quorvane::Pellowick::Apps::Game {

using DepartureSafety = Session::StoreDay::PersonalProgressWiring::DepartureSafety;

// The empty continuation makes the departure end in the quit; Leave passes its own to end in the
// lobby instead.
void GameStore::Close() { Depart({}); }

void GameStore::Leave(std::function<void()> returned) { Depart(std::move(returned)); }

void GameStore::Depart(std::function<void()> ended) {
    // One GameDeparture serves the whole life of the store: a second close or leave, during a
    // departure or after one the player backed out of, goes to the same object's Start. Its stages
    // capture this store, so they are built once and look up the current state when they run.
    if (!_departure) {
        _departure = std::make_unique<GameDeparture>(_engine, DepartureStages());
    }
    _departure->Start(std::move(ended));
}

App::LobbyView::LobbyTransitionView* GameStore::DepartureView() {
    // Null here means the departure goes on without a picture: ShowTransition then does nothing
    // and Ask reports false.
    auto* root = _scene ? _scene->UiRoot : nullptr;
    if (root == nullptr || !root->IsInitialized() || _engine.App().IsQuitRequested()) {
        return nullptr;
    }
    if (!_departureViewAdded) {
        // Set before the catalog is added, so a root that already has the view is not asked again
        // on the next call. The subscription comes before Show, or the overlay's creation would be
        // missed.
        _departureViewAdded = true;
        // Over the store it covers the play: the player stands still and the mouse is free for its buttons.
        _departureViewCreated = root->ViewCreated().Subscribe([](Ui::UiView& view) {
            // The event reports other views of the root too; the cast leaves those untouched.
            if (auto* overlay = dynamic_cast<App::LobbyView::LobbyTransitionView*>(&view)) {
                overlay->SetBlocksGameplayInput(true);
            }
        });
        try {
            root->AddCatalog(std::make_shared<Ui::UiViewCatalog>(
                "Departure", std::vector<Ui::UiViewCatalog::Entry>{{App::LobbyView::LobbyTransitionViewTemplate()}}));
        } catch (const Foundation::InvalidOperationError&) {
            // The root has the view already.
        }
    }
    try {
        return &root->Show<App::LobbyView::LobbyTransitionView>();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "pellowick-game: the departure cannot be shown: %s\n", error.what());
        return nullptr;
    }
}

// The stages keep the function and call it afresh at each run, never a device pointer, so a device
// released between two stages reads as null. The engine is held by reference and must outlive the
// stages.
void SetStoreDeviceStages(GameDepartureStages& stages, std::function<Session::StoreRoom::StoreRoomDevice*()> device,
                          Engine::EngineInstance& engine) {
    stages.Personal = [device, &engine] {
        auto* running = device();
        auto* store = running != nullptr ? running->Store() : nullptr;
        if (store == nullptr) {
            return true;
        }
        auto& personal = store->PersonalProgress();
        // Saving comes first, so the verdict below is taken after the latest progress was handed
        // over. Only Unsafe fails the stage; any other verdict, or no store at all, lets the
        // departure go on.
        personal.SavePersonalProgress(engine.Time().RealtimeSinceStartup());
        return personal.PreservePersonalDeparture() != DepartureSafety::Unsafe;
    };
    // Asks for the verdict again without another save.
    stages.PreservePersonal = [device] {
        auto* running = device();
        auto* store = running != nullptr ? running->Store() : nullptr;
        return store == nullptr || store->PersonalProgress().PreservePersonalDeparture() != DepartureSafety::Unsafe;
    };
    stages.CancelPersonal = [device] {
        auto* running = device();
        if (auto* store = running != nullptr ? running->Store() : nullptr) {
            store->PersonalProgress().CancelPersonalDeparture();
        }
    };
    // A failed final checkpoint leaves the checkpoints running: nothing to reopen, a retry writes again.
    stages.Checkpoint = [device]() -> std::optional<Foundation::Threading::Task<void>> {
        auto* running = device();
        auto* checkpoint = running != nullptr ? running->Checkpoint().get() : nullptr;
        // An empty result means there is nothing to wait for, unlike a task, whose outcome the
        // departure has to await.
        if (checkpoint == nullptr || checkpoint->IsSavingDisabled()) {
            return std::nullopt;
        }
        return checkpoint->FlushAsync();
    };
    stages.Saved = [device] {
        auto* running = device();
        auto* store = running != nullptr ? running->Store() : nullptr;
        // For example "revision=12 sales=340"; without a device it reads "revision=0 sales=0", and
        // a device without a store still gives its revision.
        return "revision=" + std::to_string(running != nullptr ? running->SavedCheckpointRevision() : 0) +
               " sales=" + std::to_string(store != nullptr ? store->CustomerReplica()->CaptureSales().Transactions : 0);
    };
}

GameDepartureStages GameStore::DepartureStages() {
    GameDepartureStages stages;
    SetStoreDeviceStages(stages, [this] { return _device ? &*_device : nullptr; }, _engine);
    stages.Network = [this](double) -> std::optional<Foundation::Threading::Task<void>> {
        if (!_started) {
            return std::nullopt;
        }
        // Set when the shutdown is requested, before its task has finished.
        _runtimeStopped = true;
        auto& bridge = Runtime::GameRuntimeBehaviour::EnsureInstance(_engine);
        return bridge.ShutdownRuntimeAsync(Foundation::Lifecycle::RuntimeStopReason::Requested);
    };
    // A guest whose host is gone (or refused it) has no room left to stay in.
    stages.ConnectionLost = [this] { return !IsHost() && _driver && _driver->StopReason().has_value(); };
    stages.ShowTransition = [this](const std::string& text) {
        if (auto* view = DepartureView()) {
            view->Present(text, std::nullopt, std::nullopt, nullptr, true, nullptr);
        }
    };
    stages.CloseTransition = [this] {
        // Goes to the root directly, because DepartureView would show the overlay again just to
        // close it, and returns null once a quit is requested.
        auto* root = _scene ? _scene->UiRoot : nullptr;
        if (root != nullptr && root->IsInitialized()) {
            root->Close<App::LobbyView::LobbyTransitionView>();
        }
    };
    stages.Ask = [this](const GameDepartureQuestion& question, std::function<void(std::optional<bool>)> answered) {
        auto* view = DepartureView();
        if (view == nullptr) {
            // False tells the caller that no question is on screen, so `answered` will not be
            // called.
            return false;
        }
        // With Yes "Leave" and No "Stay" the log line ends in [Leave / Stay]; without a No it ends
        // in [Leave].
        const std::string buttons = question.Yes + (question.No ? " / " + *question.No : std::string());
        std::printf("pellowick-game: the departure asks: %s [%s]\n", question.Message.c_str(), buttons.c_str());
        std::fflush(stdout);
        // Both callbacks hold their own copy of `answered`, since they run after this stage has
        // returned. A button gives true or false; the last callback gives an empty answer, which
        // is distinct from No.
        view->Present(
            question.Message, question.Yes, question.No, [answered](bool answer) { answered(answer); }, false,
            [answered] { answered(std::nullopt); });
        return true;
    };
    return stages;
}

}  // namespace Quorvane::Pellowick::Apps::Game
