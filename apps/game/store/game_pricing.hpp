#pragma once

// The pricing gun in the game window. The device's scene binding gives every
// lane the gun's action and price label and the scene's UI root the pricing
// panel (StoreRoomPricing); the window's part is the player's side of the
// panel: while it is up the local player stands still and does not look
// round (the panel blocks gameplay, so the window's pointer frees the mouse
// for its buttons and price field), and both come back when it closes. A price
// the host refuses shows the panel's failure tip on the same root. Main thread
// only.

#include "core/foundation/event.hpp"
#include "engine/core/object_ref.hpp"
#include "features/player/root/player_feature_root.hpp"
#include "features/pricing/pricing_panel_view.hpp"
#include "presentation/ui/in_game_ui_root.hpp"
#include "session/store_room/store_room_pricing.hpp"

namespace Quorvane::Pellowick::Apps::Game {

class GamePricing {
public:
    // The pricing may be null (a device bound without a scene): then nothing is shown. Everything given must
    // outlive this, or be destroyed with the scene (the references are weak).
    GamePricing(Session::StoreRoom::StoreRoomPricing* pricing, Ui::InGameUiRoot& root,
                Features::Player::Client::PlayerFeatureRoot& player);
    GamePricing(const GamePricing&) = delete;
    GamePricing& operator=(const GamePricing&) = delete;
    // Gives the player's input back.
    ~GamePricing();

    // The pricing panel while it is open, else null.
    Features::Pricing::Client::PricingPanelView* OpenPanel() const;

private:
    void Apply(bool blocked);

    Session::StoreRoom::StoreRoomPricing* _pricing;
    Engine::ObjectRef<Ui::InGameUiRoot> _root;
    Engine::ObjectRef<Features::Player::Client::PlayerFeatureRoot> _player;
    Foundation::Subscription _blocking;
    bool _blocked = false;
};

}  // namespace Quorvane::Pellowick::Apps::Game
