#pragma once

// The lobby screens' store page as the application controller's store choice sees it: the port it drives, over
// the real screens on the lobby scene's UI root, its presses forwarded as the port's events.

#include <functional>
#include <string>
#include <vector>

#include "app/controller/zadezi_store_view_port.hpp"
#include "app/lobby_view/zadezi_lobby_view.hpp"
#include "core/foundation/event.hpp"

namespace Quorvane::Pellowick::Apps::Game {

class GameStorePage final : public App::Controller::IZadEziStoreView {
public:
    // `view` must outlive this (it lives on the lobby scene's UI root, which outlives the controller).
    explicit GameStorePage(App::LobbyView::ZadEziLobbyView& view);
    GameStorePage(const GameStorePage&) = delete;
    GameStorePage& operator=(const GameStorePage&) = delete;
    ~GameStorePage() override;

    void ShowStores(const std::vector<App::Slots::StoreSlotCard>& cards, bool busy) override;
    void RefreshStoreCards(const std::vector<App::Slots::StoreSlotCard>& cards, bool busy) override;
    void ShowStoreSettings(const App::Slots::StoreSlotCard& card, const std::string& defaultName) override;
    void ShowStoreConflict(const App::Slots::StoreSlotCard& card) override;
    void CloseStoreDialog() override;
    std::string RequestedRoomName() const override;
    // An empty text appends nothing.
    void SetStoreGiftDeleteWarning(std::function<std::string(const App::Slots::StoreSlotCard&)> warning) override;
    App::Controller::ZadEziStoreViewEvents& StoreEvents() override { return _events; }

private:
    App::LobbyView::ZadEziLobbyView* _view;
    App::Controller::ZadEziStoreViewEvents _events;
    std::vector<Foundation::Subscription> _forwards;
};

}  // namespace Quorvane::Pellowick::Apps::Game
