#pragma once

// The ringing boss phone's world button in the store window: while the call rings, a card over the phone's handset
// (drawn over the screen where the handset is, hidden while it is behind the view) names the phone and the action;
// holding it with the pointer for its hold time answers the call, as E at the phone does (the host checks the
// reach). The card goes once the call is taken or stops ringing. Main thread only.

#include <memory>

#include "core/foundation/event.hpp"
#include "engine/core/engine_instance.hpp"
#include "engine/core/object_ref.hpp"
#include "engine/core/object_template.hpp"
#include "features/interaction/world_button/interaction_world_overlay.hpp"
#include "session/store_day/store_day_runtime_session.hpp"
#include "session/store_room/store_room_players.hpp"
#include "session/store_scene/store_scene.hpp"

namespace Quorvane::Pellowick::Apps::Game {

class GamePhoneButton {
public:
    static constexpr const char* TargetName = "老板电话";
    static constexpr const char* ActionText = "按住接听";
    static constexpr float HoldSeconds = 0.6F;

    // The card is made under the scene's UI canvas. The scene, the session and the players outlive this.
    GamePhoneButton(Session::StoreScene::StoreScene& scene, Session::StoreDay::StoreDayRuntimeSession& session,
                    Session::StoreRoom::StoreRoomPlayers& players);
    GamePhoneButton(const GamePhoneButton&) = delete;
    GamePhoneButton& operator=(const GamePhoneButton&) = delete;
    ~GamePhoneButton();

    // Once a frame with the unscaled frame time: shows the card while the call rings and moves it with the view.
    void Tick(float unscaledDeltaTime);

    Features::Interaction::InteractionWorldOverlay* Overlay() const noexcept { return _overlay.Get(); }
    // The card's look: the parts the world button finds on its root.
    static std::shared_ptr<const Engine::ObjectTemplate> ButtonTemplate();

private:
    bool Rings() const;

    Session::StoreScene::StoreScene& _scene;
    Session::StoreDay::StoreDayRuntimeSession& _session;
    Session::StoreRoom::StoreRoomPlayers& _players;
    Engine::ObjectRef<Features::Interaction::InteractionWorldOverlay> _overlay;
    Foundation::Subscription _requested;
};

}  // namespace Quorvane::Pellowick::Apps::Game
