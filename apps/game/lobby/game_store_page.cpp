/*
 * Links the lobby screens to the controller's store port in both directions. Calls on the port go
 * straight to the screens, while each press subscribed to in the constructor is raised again,
 * arguments unchanged, on the page's own events. The page keeps no store data itself; only the
 * delete warning is adapted on its way through.
 */
#include "lobby/game_store_page.hpp"

#include <optional>
#include <utility>

namespace Quorvane::Pellowick::Apps::Game {

using App::Slots::StoreSlotCard;
using App::Slots::StoreSlotRecord;

GameStorePage::GameStorePage(App::LobbyView::ZadEziLobbyView& view) : _view(&view) {
    // The handlers capture this reference, which names the member itself and not the constructor's
    // local, so it stays valid after the constructor returns. The page cannot be copied, so no
    // copy can end up with handlers raising another page's events.
    auto& events = _events;
    _forwards.push_back(view.StoreChosen.Subscribe([&events](std::int32_t slot) { events.StoreChosen.Raise(slot); }));
    _forwards.push_back(view.StoreRenameRequested.Subscribe([&events](std::int32_t slot, const std::string& title) {
        events.StoreRenameRequested.Raise(slot, title);
    }));
    _forwards.push_back(
        view.StoreDeleteRequested.Subscribe([&events](std::int32_t slot) { events.StoreDeleteRequested.Raise(slot); }));
    _forwards.push_back(view.StoreQuarantineRequested.Subscribe(
        [&events](std::int32_t slot) { events.StoreQuarantineRequested.Raise(slot); }));
    // Either record may be absent; both are passed on as they come, so a listener must check each
    // before reading it.
    _forwards.push_back(view.StoreConflictRequested.Subscribe(
        [&events](std::int32_t slot, bool useLocal, const std::optional<StoreSlotRecord>& local,
                  const std::optional<StoreSlotRecord>& remote) {
            events.StoreConflictRequested.Raise(slot, useLocal, local, remote);
        }));
    _forwards.push_back(view.StoreRefreshRequested.Subscribe([&events] { events.StoreRefreshRequested.Raise(); }));
    _forwards.push_back(view.StoresBackRequested.Subscribe([&events] { events.StoresBackRequested.Raise(); }));
}

GameStorePage::~GameStorePage() = default;

void GameStorePage::ShowStores(const std::vector<StoreSlotCard>& cards, bool busy) { _view->ShowStores(cards, busy); }

void GameStorePage::RefreshStoreCards(const std::vector<StoreSlotCard>& cards, bool busy) {
    _view->RefreshStoreCards(cards, busy);
}

void GameStorePage::ShowStoreSettings(const StoreSlotCard& card, const std::string& defaultName) {
    _view->ShowStoreSettings(card, defaultName);
}

void GameStorePage::ShowStoreConflict(const StoreSlotCard& card) { _view->ShowStoreConflict(card); }

void GameStorePage::CloseStoreDialog() { _view->CloseStoreDialog(); }

std::string GameStorePage::RequestedRoomName() const { return _view->RequestedRoomName(); }

void GameStorePage::SetStoreGiftDeleteWarning(std::function<std::string(const StoreSlotCard&)> warning) {
    // An empty function clears the hook. Wrapped like any other, it would throw
    // std::bad_function_call when the screens asked for the text.
    if (!warning) {
        _view->StoreGiftDeleteWarning = nullptr;
        return;
    }
    // The wrapper owns the callable and captures nothing of this page.
    _view->StoreGiftDeleteWarning = [warning = std::move(warning)](const StoreSlotCard& card) {
        auto text = warning(card);
        // The screens take an optional where the port returns a plain string: "" becomes no value,
        // and "2 gifts" is passed on as it is.
        return text.empty() ? std::nullopt : std::optional<std::string>(std::move(text));
    };
}

}  // namespace Quorvane::Pellowick::Apps::Game
